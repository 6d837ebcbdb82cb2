// BAR access (`t_bar`, one per PCI memory BAR, mapped while the hardware is
// prepared and checking every access against its length) and the board
// object (`t_board`: open handles and the board reset).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "korva/korva_common.h"
#include "korva/korva_power.h"

namespace korva {

struct t_bar {
  t_power power;
  KORVA_DEVICE_OBJECT* device = nullptr;
  const t_log* log = nullptr;
  std::uint32_t index = 0;
  std::uint32_t mapped = 0;
  volatile std::uint8_t* base = nullptr;
  std::uint64_t length = 0;
};

// Registered as a power object; null when the pool is exhausted.
t_bar* t_bar_new(KORVA_DEVICE_OBJECT* device, t_power_list* powers, const t_log* log, std::uint32_t index);
void t_bar_delete(t_bar* bar);
// False (hardware untouched) when the four bytes do not lie within the BAR.
bool t_bar_read32(t_bar* bar, std::uint32_t offset, std::uint32_t* value);
bool t_bar_write32(t_bar* bar, std::uint32_t offset, std::uint32_t value);
// On a register that reads all ones and on a file's open: the device fails
// when the board's vendor ID reads all ones (the board left the bus), its
// line saying `what` was read. Nothing above dispatch level.
void t_bar_notice_gone(t_bar* bar, const char* what);
// The block accesses' range check, for a caller that moves a block in
// pieces: false, with the BAR's range line naming `what`, when the block
// does not lie within the BAR.
bool t_bar_block_fits(t_bar* bar, std::uint64_t offset, std::uint64_t size, const char* what);
bool t_bar_read(t_bar* bar, std::uint64_t offset, void* buffer, std::size_t size);
bool t_bar_write(t_bar* bar, std::uint64_t offset, const void* buffer, std::size_t size);
std::uint64_t t_bar_length(const t_bar* bar);

// What the board object calls after a successful reset.
struct t_post_reset {
  void (*after_reset)(t_post_reset* hook) = nullptr;
};

struct t_i2c_front;

struct t_board {
  t_power power;
  t_bar* reset_bar = nullptr;
  t_i2c_front* i2c = nullptr;
  t_post_reset* hook = nullptr;
  const t_log* log = nullptr;
  std::atomic<std::int32_t> open_count{0};
  t_owner_registry* owners = nullptr;
};

inline constexpr std::uint32_t BOARD_RESET_REG = 0x08;
inline constexpr std::uint32_t BOARD_RESET_BITS = 0x1111;

t_board* t_board_new(t_power_list* powers, const t_log* log, t_bar* reset_bar, t_i2c_front* i2c, t_post_reset* hook,
                     t_owner_registry* owners);
void t_board_delete(t_board* board);
void t_board_open(t_board* board);
void t_board_close(t_board* board);
// 512, or 783 while another handle is open or a process owns a context.
std::uint32_t t_board_reset(t_board* board);

}  // namespace korva
