// The I2C master: the bridge protocol, bus selection, the byte operations
// with their poll budgets and the arbitration recovery.
#include "korva/korva_i2c.h"

#include "korva/korva_results.h"
#include "kos/clock.h"

namespace korva {
namespace {

constexpr std::uint32_t CYCLE_WRITE = 0x70000;
constexpr std::uint32_t CYCLE_READ = 0x60000;
constexpr std::uint32_t REG_TXRX = 3;
constexpr std::uint32_t REG_CMD_STATUS = 4;
constexpr std::uint32_t STATUS_NO_ACK = 0x80;
constexpr std::uint32_t STATUS_ARBITRATION_LOST = 0x20;
constexpr int kTransferPolls = 500;  // 10 us apart
constexpr int kAckPolls = 999;       // 10 us apart
constexpr int kReadPolls = 200;      // 50 us apart
constexpr int kRecoveryStops = 9;

void bridge(t_i2c_wb* m, std::uint32_t command) { t_bar_write32(m->bar1, I2C_BRIDGE_CMD_REG, command); }

std::uint32_t bridge_data(t_i2c_wb* m) {
  std::uint32_t v = 0;
  t_bar_read32(m->bar1, I2C_BRIDGE_DATA_REG, &v);
  return v;
}

void core_write(t_i2c_wb* m, std::uint32_t reg, std::uint32_t value) {
  bridge(m, CYCLE_WRITE | reg << 8 | value);
  bridge(m, reg << 8 | value);
}

kos::NTSTATUS wb_resume(t_power* p) {
  auto* m = reinterpret_cast<t_i2c_wb*>(p);
  log_debug(m->log, "i2c wb: init: %s", "100kHz");
  static const std::uint32_t kInit[] = {0x00000, 0x70000, 0x00000, 0x70100, 0x00100,
                                        0x70041, 0x00041, 0x702C0, 0x002C0};
  for (std::uint32_t command : kInit) bridge(m, command);
  return kos::STATUS_SUCCESS;
}

void wb_del(t_power*) {}  // the front frees the master with itself

const t_power_ops kWbOps = {wb_del, nullptr, nullptr, nullptr, nullptr, wb_resume};

// 512 when the transfer ends (status bits 1..0 read 01), else 791.
std::uint32_t wait_transfer(t_i2c_wb* m, std::uint32_t* status) {
  std::uint32_t s = 0;
  for (int i = 0; i < kTransferPolls; ++i) {
    kos::stallUs(10);
    s = bridge_data(m) & 0xFF;
    if ((s & 0x3) == 0x1) {
      *status = s;
      return ApiSuccess;
    }
  }
  *status = s;
  log_error(m->log, "i2c transfer failed: timeout (wb status: 0x%X)", s);
  return ApiI2CTimeout;
}

std::uint32_t recover_arbitration(t_i2c_wb* m, const char* failure) {
  log_error(m->log, "i2c/wb: sending %d stop bits to recover from arbitration loss", kRecoveryStops);
  for (int i = 0; i < kRecoveryStops; ++i) {
    bridge(m, CYCLE_WRITE | REG_CMD_STATUS << 8 | 0x40);
    bridge(m, REG_CMD_STATUS << 8 | 0x40);
    std::uint32_t status = 0;
    if (wait_transfer(m, &status) != ApiSuccess) {
      log_error(m->log, "i2c/wb: still seeing error after dirty-stop hack");
      break;
    }
  }
  log_error(m->log, "%s", failure);
  return ApiI2CArbitrationLost;
}

std::uint32_t wb_write(t_i2c_wb* m, std::uint8_t byte, std::uint32_t command, const char* failure) {
  core_write(m, REG_TXRX, byte);
  core_write(m, REG_CMD_STATUS, command);
  bridge(m, CYCLE_READ | REG_CMD_STATUS << 8);
  std::uint32_t status = 0;
  if (wait_transfer(m, &status) != ApiSuccess) {
    log_error(m->log, "%s", failure);
    return ApiI2CTimeout;
  }
  if (status & STATUS_ARBITRATION_LOST) {
    log_error(m->log, "i2c transfer failed: arbitration lost (wb status: 0x%X)", status);
    return recover_arbitration(m, failure);
  }
  for (int i = 0; i < kAckPolls; ++i) {
    if (!(bridge_data(m) & STATUS_NO_ACK)) return ApiSuccess;
    kos::stallUs(10);
  }
  log_error(m->log, "i2c/wb: no ack");
  log_error(m->log, "%s", failure);
  return ApiI2CNoAckSeen;
}

std::uint32_t wb_read(t_i2c_wb* m, std::uint32_t command, std::uint32_t expected, const char* timeout_text,
                      std::uint8_t* byte) {
  core_write(m, REG_CMD_STATUS, command);
  bridge(m, CYCLE_READ | REG_CMD_STATUS << 8);
  for (int i = 0; i < kReadPolls; ++i) {
    if ((bridge_data(m) & 0xFF) == expected) {
      bridge(m, REG_TXRX << 8);
      bridge(m, CYCLE_READ | REG_TXRX << 8);
      *byte = static_cast<std::uint8_t>(bridge_data(m) & 0xFF);
      return ApiSuccess;
    }
    kos::stallUs(50);
  }
  log_error(m->log, timeout_text, kReadPolls, 50);
  return ApiI2CTimeout;
}

std::uint32_t select_clock(t_i2c_clock_lock* clock, std::uint32_t source) {
  if (source > I2C_CLOCKSOURCE_MAX) {
    log_debug(clock->log, "i2c wb: invalid clocksource value: %x", source);
    return ApiI2CInvalidClocksource;
  }
  std::uint32_t unused = 0;
  t_bar_read32(clock->master->bar1, I2C_CTRL_REG, &unused);
  t_bar_write32(clock->master->bar1, I2C_CTRL_REG, 0x8000u << source);
  return ApiSuccess;
}

std::uint32_t current_clock(t_i2c_clock_lock* clock) {
  clock->lock.acquire();
  const std::uint32_t source = clock->current;
  clock->lock.release();
  return source;
}

// Another file's transfer holds the bus.
void set_owner(t_i2c_front* front, const kos::File* file) {
  front->owner_lock.acquire();
  front->bus_owner = file;
  front->owner_lock.release();
}

bool foreign(t_i2c_front* front, const kos::File* file) {
  front->owner_lock.acquire();
  const kos::File* owner = front->bus_owner;
  front->owner_lock.release();
  if (!owner || owner == file) return false;
  log_error(front->log, "i2c: bus is held by another file's transfer (clock %d, addr 0x%x)", front->start_clock,
            front->start_address);
  return true;
}

char direction(std::uint32_t address) { return (address & 1) ? 'r' : 'w'; }

}  // namespace

t_i2c_front* t_i2c_new(t_power_list* powers, const t_log* log, t_bar* bar1) {
  t_i2c_wb* master = pool_new<t_i2c_wb>();
  t_i2c_clock_lock* clock = pool_new<t_i2c_clock_lock>();
  t_i2c_front* front = pool_new<t_i2c_front>();
  if (!master || !clock || !front) {
    pool_delete(master);
    pool_delete(clock);
    pool_delete(front);
    return nullptr;
  }
  master->power.ops = &kWbOps;
  master->power.name = "t_i2c_wb";
  master->bar1 = bar1;
  master->log = log;
  clock->master = master;
  clock->log = log;
  front->master = master;
  front->clock = clock;
  front->log = log;
  power_register(powers, &master->power);
  return front;
}

void t_i2c_delete(t_i2c_front* front) {
  if (!front) return;
  pool_delete(front->master);
  pool_delete(front->clock);
  pool_delete(front);
}

const char* i2c_clock_name(std::uint32_t source) {
  static const char* const kNames[] = {"None",    "SCL_CH0", "SCL_CH1", "SCL_CH2", "SCL_CH3", "SCL_CH4", "SCL_CH5",
                                       "SCL_CH6", "SCL_CH7", "SCL_PLL", "SCL_EEP", "SCL_CLK", "SCL_CON"};
  return source <= I2C_CLOCKSOURCE_MAX ? kNames[source] : "bummer clock";
}

std::uint32_t i2c_set_clocksource(t_i2c_front* front, const kos::File* file, std::uint32_t source) {
  if (foreign(front, file)) return ApiI2CBusNotOwned;
  t_i2c_clock_lock* clock = front->clock;
  clock->lock.acquire();
  const std::uint32_t rc = select_clock(clock, source);
  if (rc == ApiSuccess)
    clock->current = source;
  else
    log_error(clock->log, "i2c txn: lock clk: cannot set clocksource (wanted to set to %d)", source);
  clock->lock.release();
  return rc;
}

std::uint32_t i2c_write_start(t_i2c_front* front, const kos::File* file, std::uint8_t byte) {
  if (foreign(front, file)) return ApiI2CBusNotOwned;
  front->start_address = byte;
  front->start_clock = current_clock(front->clock);
  set_owner(front, file);
  const std::uint32_t rc = wb_write(front->master, byte, 0x90, "i2c/wb: write start failed");
  if (rc != ApiSuccess) {
    set_owner(front, nullptr);
    log_error(front->log, "i2c start failed: clock %s(%d), addr 0x%x (0x%x+%c)", i2c_clock_name(front->start_clock),
              front->start_clock, byte, byte >> 1, direction(byte));
  }
  return rc;
}

std::uint32_t i2c_write(t_i2c_front* front, const kos::File* file, std::uint8_t byte) {
  if (foreign(front, file)) return ApiI2CBusNotOwned;
  const std::uint32_t rc = wb_write(front->master, byte, 0x10, "i2c/wb: write data failed");
  if (rc != ApiSuccess) {
    set_owner(front, nullptr);
    log_error(front->log, "i2c legacy (write/nostartnostop): write failed, clock %d, addr %x", front->start_clock,
              front->start_address);
  }
  return rc;
}

std::uint32_t i2c_write_stop(t_i2c_front* front, const kos::File* file, std::uint8_t byte) {
  if (foreign(front, file)) return ApiI2CBusNotOwned;
  const std::uint32_t rc = wb_write(front->master, byte, 0x50, "i2c/wb: write data+stop failed");
  set_owner(front, nullptr);
  if (rc != ApiSuccess)
    log_error(front->log, "i2c legacy (write/nostartstop): write error: clock %d, addr 0x%x (0x%x+%c)",
              current_clock(front->clock), front->start_address, front->start_address >> 1,
              direction(front->start_address));
  return rc;
}

std::uint32_t i2c_read(t_i2c_front* front, const kos::File* file, std::uint8_t* byte) {
  if (foreign(front, file)) return ApiI2CBusNotOwned;
  const std::uint32_t rc =
      wb_read(front->master, 0x20, 0x41, "i2c wb: read nostartnostop: timeout after %d retries, interval %d us", byte);
  if (rc != ApiSuccess) {
    set_owner(front, nullptr);
    log_error(front->log, "i2c legacy (read/nostartnostop): read error");
  }
  return rc;
}

std::uint32_t i2c_read_stop(t_i2c_front* front, const kos::File* file, std::uint8_t* byte) {
  if (foreign(front, file)) return ApiI2CBusNotOwned;
  const std::uint32_t rc =
      wb_read(front->master, 0x68, 0x81, "i2c wb: read nostartstop: timeout after %d retries, interval %d us", byte);
  set_owner(front, nullptr);
  if (rc != ApiSuccess)
    log_error(front->log, "i2c legacy (read/nostartstop): read error: %s (%d)", result_name(rc), rc);
  return rc;
}

void i2c_file_gone(t_i2c_front* front, const kos::File* file) {
  front->owner_lock.acquire();
  if (front->bus_owner == file) front->bus_owner = nullptr;
  front->owner_lock.release();
}

bool i2c_holds_bus(t_i2c_front* front, const kos::File* file) {
  front->owner_lock.acquire();
  const bool holds = file && front->bus_owner == file;
  front->owner_lock.release();
  return holds;
}

}  // namespace korva
