// The I2C master of the board's FPGA (`t_i2c_wb`) behind its bridge
// registers of BAR 1, the clock lock that selects the bus, and the request
// front the I2C requests call. The front keeps one transfer together: a
// start makes the caller's file the bus owner until its stop, so the bytes
// of two programs cannot interleave.
#pragma once
#include <cstdint>

#include "korva/korva_bar.h"
#include "korva/korva_common.h"
#include "korva/korva_power.h"

namespace korva {

inline constexpr std::uint32_t I2C_CTRL_REG = 0x50;
inline constexpr std::uint32_t I2C_BRIDGE_CMD_REG = 0x54;
inline constexpr std::uint32_t I2C_BRIDGE_DATA_REG = 0x58;
inline constexpr std::uint32_t I2C_CLOCKSOURCE_MAX = 12;

struct t_i2c_wb {
  t_power power;
  t_bar* bar1 = nullptr;
  const t_log* log = nullptr;
};

struct t_i2c_clock_lock {
  t_i2c_wb* master = nullptr;
  const t_log* log = nullptr;
  kos::SpinLock lock;
  std::uint32_t current = 0;  // guarded by lock: the last source selected successfully
};

struct t_i2c_front {
  t_i2c_wb* master = nullptr;
  t_i2c_clock_lock* clock = nullptr;
  const t_log* log = nullptr;
  // For log lines: the address byte of the last start and the clock source
  // current at it.
  std::uint32_t start_address = 0;
  std::uint32_t start_clock = 0;
  // The file whose transfer runs, from its start to its stop (or the first
  // failure, or its cleanup); null while the bus is free. Requests set it
  // one at a time (the control queue), a file's cleanup clears it from any
  // thread: owner_lock guards it.
  kos::SpinLock owner_lock;
  const kos::File* bus_owner = nullptr;
};

// The master (a power object whose resume initialises the core), the clock
// lock and the front over it; null when the pool is exhausted.
t_i2c_front* t_i2c_new(t_power_list* powers, const t_log* log, t_bar* bar1);
void t_i2c_delete(t_i2c_front* front);

const char* i2c_clock_name(std::uint32_t source);

// Each answers a driver result code; `file` is the requesting file.
std::uint32_t i2c_set_clocksource(t_i2c_front* front, const kos::File* file, std::uint32_t source);
std::uint32_t i2c_write_start(t_i2c_front* front, const kos::File* file, std::uint8_t byte);
std::uint32_t i2c_write(t_i2c_front* front, const kos::File* file, std::uint8_t byte);
std::uint32_t i2c_write_stop(t_i2c_front* front, const kos::File* file, std::uint8_t byte);
std::uint32_t i2c_read(t_i2c_front* front, const kos::File* file, std::uint8_t* byte);
std::uint32_t i2c_read_stop(t_i2c_front* front, const kos::File* file, std::uint8_t* byte);
// The file's cleanup: a transfer it left open no longer holds the bus.
void i2c_file_gone(t_i2c_front* front, const kos::File* file);
// True while `file`'s transfer holds the bus (from its start to its stop).
bool i2c_holds_bus(t_i2c_front* front, const kos::File* file);

}  // namespace korva
