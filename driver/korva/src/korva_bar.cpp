// BARs and the board object.
#include "korva/korva_bar.h"

#include "korva/korva_fatal.h"
#include "korva/korva_results.h"
#include "kos/clock.h"
#include "kos/trace.h"

namespace korva {
namespace {

t_bar* bar_of(t_power* p) { return reinterpret_cast<t_bar*>(p); }

void bar_unmap(t_bar* bar) {
  if (bar->base) kos::unmapIoSpace(const_cast<std::uint8_t*>(bar->base), static_cast<std::size_t>(bar->length));
  bar->base = nullptr;
  bar->length = 0;
  bar->mapped = 0;
}

kos::NTSTATUS bar_prepare(t_power* p) {
  t_bar* bar = bar_of(p);
  log_debug(bar->log, "BAR%d: prepare_hardware()", bar->index);
  if (bar->mapped) kos::fatal(FATAL_BAR_PREPARED_TWICE);
  const kos::ResourceList* list = bar->device->resources;
  const std::uint32_t n = kos::resourceCount(list);
  std::uint32_t memory_number = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const kos::ResourceDescriptor* d = kos::resourceDescriptor(list, i);
    if (!d) {
      log_error(bar->log, "BAR%d: WdfResourceCmGetDescriptor() failed at #%d", bar->index, i);
      return kos::STATUS_DEVICE_CONFIGURATION_ERROR;
    }
    if (d->type != kos::ResourceType::Memory) continue;
    log_debug(bar->log, "BAR%d: found as resource %d, len %d", bar->index, memory_number, static_cast<int>(d->length));
    if (memory_number++ != bar->index) continue;
    bar->base = static_cast<volatile std::uint8_t*>(
        kos::mapIoSpace(d->start, static_cast<std::size_t>(d->length), kos::CacheType::NonCached));
    if (!bar->base) {
      log_error(bar->log, "BAR%d: cannot map", bar->index);
      bar_unmap(bar);
      return kos::STATUS_INSUFFICIENT_RESOURCES;
    }
    bar->length = d->length;
    bar->mapped = 1;
    return kos::STATUS_SUCCESS;
  }
  log_error(bar->log, "BAR%d: no resource found", bar->index);
  return kos::STATUS_DEVICE_CONFIGURATION_ERROR;
}

void bar_release(t_power* p) { bar_unmap(bar_of(p)); }

void bar_del(t_power* p) { t_bar_delete(bar_of(p)); }

const t_power_ops kBarOps = {bar_del, nullptr, bar_prepare, bar_release, nullptr, nullptr};

bool word_fits(const t_bar* bar, std::uint32_t offset) {
  if (!bar->mapped) kos::fatal(FATAL_BAR_NOT_MAPPED);
  if (offset % 4) kos::fatal(FATAL_BAR_UNALIGNED);
  return std::uint64_t{offset} + 4 <= bar->length;
}

void notice_gone_register(t_bar* bar, std::uint32_t offset) {
  if (korva_device_failed(bar->device)) return;
  char what[64];
  format(what, sizeof what, "BAR%u+0x%x reads all ones and so does the vendor ID", bar->index, offset);
  t_bar_notice_gone(bar, what);
}

}  // namespace

t_bar* t_bar_new(KORVA_DEVICE_OBJECT* device, t_power_list* powers, const t_log* log, std::uint32_t index) {
  t_bar* bar = pool_new<t_bar>();
  if (!bar) return nullptr;
  bar->power.ops = &kBarOps;
  bar->power.name = "t_bar";
  bar->device = device;
  bar->log = log;
  bar->index = index;
  power_register(powers, &bar->power);
  return bar;
}

void t_bar_delete(t_bar* bar) {
  if (!bar) return;
  if (bar->mapped) kos::fatal(FATAL_BAR_DELETED_MAPPED);
  pool_delete(bar);
}

bool t_bar_read32(t_bar* bar, std::uint32_t offset, std::uint32_t* value) {
  if (!word_fits(bar, offset)) return false;
  *value = kos::readRegisterUlong(reinterpret_cast<volatile std::uint32_t*>(bar->base + offset));
  if (*value == 0xFFFFFFFFu) notice_gone_register(bar, offset);
  return true;
}

// All ones is what a read of a board that left the bus answers, but a
// board that is there may hold all ones in a register: its configuration
// space decides, whose vendor ID reads all ones too once the board is
// gone. The interrupt service judges nothing (configuration access is not
// open at its level); the next request that reads the board does.
void t_bar_notice_gone(t_bar* bar, const char* what) {
  KORVA_DEVICE_OBJECT* device = bar->device;
  if (!device || !device->device || korva_device_failed(device) || kos::currentIrql() > kos::Irql::Dispatch) return;
  std::uint16_t vendor = 0;
  if (kos::readBusConfig(device->device, 0, &vendor, sizeof vendor) != sizeof vendor || vendor != 0xFFFF) return;
  char line[96];
  format(line, sizeof line, "%s: the board is gone", what);
  korva_fail_device(device, bar->log, line);
}

bool t_bar_write32(t_bar* bar, std::uint32_t offset, std::uint32_t value) {
  if (!word_fits(bar, offset)) return false;
  kos::writeRegisterUlong(reinterpret_cast<volatile std::uint32_t*>(bar->base + offset), value);
  kos::memoryBarrier();
  return true;
}

bool t_bar_block_fits(t_bar* bar, std::uint64_t offset, std::uint64_t size, const char* what) {
  if (!bar->mapped) kos::fatal(FATAL_BAR_NOT_MAPPED);
  if (offset + size <= bar->length && offset + size >= offset) return true;
  log_error(bar->log, "BAR%d: %s: range: %u(offset)+%u(size)>%u(barsize)", bar->index, what,
            static_cast<unsigned>(offset), static_cast<unsigned>(size), static_cast<unsigned>(bar->length));
  return false;
}

bool t_bar_read(t_bar* bar, std::uint64_t offset, void* buffer, std::size_t size) {
  if (!t_bar_block_fits(bar, offset, size, "read")) return false;
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (std::size_t i = 0; i < size; ++i) out[i] = kos::readRegisterUchar(bar->base + offset + i);
  return true;
}

bool t_bar_write(t_bar* bar, std::uint64_t offset, const void* buffer, std::size_t size) {
  if (!t_bar_block_fits(bar, offset, size, "write")) return false;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  for (std::size_t i = 0; i < size; ++i) kos::writeRegisterUchar(bar->base + offset + i, in[i]);
  kos::memoryBarrier();
  return true;
}

std::uint64_t t_bar_length(const t_bar* bar) { return bar->length; }

namespace {

t_board* board_of(t_power* p) { return reinterpret_cast<t_board*>(p); }

kos::NTSTATUS board_prepare(t_power* p) {
  if (t_board_reset(board_of(p)) != ApiSuccess) kos::fatal(FATAL_BOARD_PREPARE_RESET);
  return kos::STATUS_SUCCESS;
}

void board_del(t_power* p) { t_board_delete(board_of(p)); }

const t_power_ops kBoardOps = {board_del, nullptr, board_prepare, nullptr, nullptr, nullptr};

}  // namespace

t_board* t_board_new(t_power_list* powers, const t_log* log, t_bar* reset_bar, t_i2c_front* i2c, t_post_reset* hook,
                     t_owner_registry* owners) {
  t_board* board = pool_new<t_board>();
  if (!board) return nullptr;
  board->power.ops = &kBoardOps;
  board->power.name = "t_board";
  board->reset_bar = reset_bar;
  board->i2c = i2c;
  board->hook = hook;
  board->log = log;
  board->owners = owners;
  power_register(powers, &board->power);
  return board;
}

void t_board_delete(t_board* board) { pool_delete(board); }

void t_board_open(t_board* board) {
  board->open_count.fetch_add(1);
  // A board that left the bus before anything read it fails its device
  // here, so the opener's first request hears it.
  if (board->reset_bar) t_bar_notice_gone(board->reset_bar, "file create: the vendor ID reads all ones");
}
void t_board_close(t_board* board) { board->open_count.fetch_sub(1); }

std::uint32_t t_board_reset(t_board* board) {
  const std::int32_t open = board->open_count.load();
  bool refused = false;
  if (open >= 2) {
    log_error(board->log, "board is open multiple (%d) times", open);
    refused = true;
  } else if (owner_registry_any_owned(board->owners)) {
    log_error(board->log, "there are owners");
    refused = true;
  }
  if (refused) {
    log_error(board->log, "board reset failed: device in use");
    return ApiDeviceInUse;
  }
  t_bar_write32(board->reset_bar, BOARD_RESET_REG, BOARD_RESET_BITS);
  for (int i = 0; i < 100; ++i) {
    kos::stallUs(10);
    std::uint32_t v = 0;
    if (t_bar_read32(board->reset_bar, BOARD_RESET_REG, &v) && (v & BOARD_RESET_BITS) == 0) break;
  }
  if (board->hook && board->hook->after_reset) board->hook->after_reset(board->hook);
  return ApiSuccess;
}

}  // namespace korva
