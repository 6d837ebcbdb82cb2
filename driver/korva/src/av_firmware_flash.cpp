// The firmware flash. Both directions check the whole range against BAR 3
// before anything moves, so a refused request leaves the flash and the
// caller's buffer as they were, and go through one pool piece.
#include "korva/av_firmware_flash.h"

#include <cstring>

#include "korva/korva_fatal.h"
#include "korva/korva_results.h"
#include "kos/trace.h"

namespace korva {
namespace {

av_firmware_flash* flash_of(t_flash* f) { return reinterpret_cast<av_firmware_flash*>(f); }

// The texts of one direction.
struct t_flash_direction {
  bool write;
  const char* debug;  // with offset and size
  const char* range;  // the BAR's range line names it
  const char* bar_failed;
  const char* copy_failed;
};
const t_flash_direction kFlashWrite = {true, "writing firmware flash (offset %u, size %u)", "write", "nix write BAR",
                                       "writing firmware flash: nix copy out"};
const t_flash_direction kFlashRead = {false, "reading firmware flash (offset %u, size %u)", "read", "nix read BAR",
                                      "reading firmware flash: nix copy in"};

// One piece between BAR 3 and `data`, in 32-bit accesses where the flash
// offset is aligned and single bytes at the edges: the flash window takes
// whole words, and a byte write is a read-modify-write of its word. The
// range is already checked.
bool flash_bar_move(t_bar* bar, std::uint64_t at, std::uint8_t* data, std::size_t n, bool write) {
  for (std::size_t i = 0; i < n;) {
    const std::uint64_t a = at + i;
    if (a % 4 == 0 && n - i >= 4) {
      std::uint32_t word = 0;
      if (write) std::memcpy(&word, data + i, 4);
      const auto reg = static_cast<std::uint32_t>(a);
      if (!(write ? t_bar_write32(bar, reg, word) : t_bar_read32(bar, reg, &word))) return false;
      if (!write) std::memcpy(data + i, &word, 4);
      i += 4;
    } else {
      if (!(write ? t_bar_write(bar, a, data + i, 1) : t_bar_read(bar, a, data + i, 1))) return false;
      ++i;
    }
  }
  return true;
}

std::uint32_t flash_move(t_flash* f, std::uint32_t offset, t_mem* memory, const t_flash_direction& d) {
  av_firmware_flash* flash = flash_of(f);
  const std::uint64_t size = t_mem_length(memory);
  if (size > 0xFFFFFFFFu) kos::fatal(FATAL_AV_FLASH_SIZE);
  log_debug(flash->log, d.debug, offset, static_cast<unsigned>(size));
  if (!t_bar_block_fits(flash->bar, offset, size, d.range)) {
    log_error(flash->log, "%s", d.bar_failed);
    return ApiMemoryError;
  }
  auto* piece = static_cast<std::uint8_t*>(kos::poolAllocate(kos::PoolType::NonPaged, AV_FLASH_PIECE, KORVA_POOL_TAG));
  if (!piece) {
    log_error(flash->log, "%s: no memory for the bounce buffer", d.range);
    return ApiMemoryError;
  }
  std::uint32_t rc = ApiSuccess;
  for (std::uint64_t done = 0; done < size && rc == ApiSuccess;) {
    const std::size_t n = static_cast<std::size_t>(size - done < AV_FLASH_PIECE ? size - done : AV_FLASH_PIECE);
    const std::uint64_t at = offset + done;
    const bool copied = d.write ? t_mem_read(memory, done, piece, n) : true;
    const bool moved = copied && flash_bar_move(flash->bar, at, piece, n, d.write);
    const bool back = moved && (d.write || t_mem_write(memory, done, piece, n));
    if (!copied || (moved && !back)) {
      log_error(flash->log, "%s", d.copy_failed);
      rc = ApiMemoryError;
    } else if (!moved) {
      log_error(flash->log, "%s", d.bar_failed);
      rc = ApiMemoryError;
    }
    done += n;
  }
  kos::poolFree(piece, KORVA_POOL_TAG);
  return rc;
}

std::uint32_t flash_write(t_flash* f, std::uint32_t offset, t_mem* memory) {
  return flash_move(f, offset, memory, kFlashWrite);
}
std::uint32_t flash_read(t_flash* f, std::uint32_t offset, t_mem* memory) {
  return flash_move(f, offset, memory, kFlashRead);
}

}  // namespace

av_firmware_flash* av_firmware_flash_new(t_bar* bar3, const t_log* log) {
  av_firmware_flash* flash = pool_new<av_firmware_flash>();
  if (!flash) return nullptr;
  flash->flash.write = flash_write;
  flash->flash.read = flash_read;
  flash->bar = bar3;
  flash->log = log;
  return flash;
}

void av_firmware_flash_delete(av_firmware_flash* flash) { pool_delete(flash); }

}  // namespace korva
