// The Avalon board's firmware flash (`av_firmware_flash`), memory-mapped
// as BAR 3: the operations behind KORVA_AVALON_WRITE_FIRMWARE_FLASH and
// KORVA_AVALON_READ_FIRMWARE_FLASH, over the caller's locked buffer.
#pragma once
#include <cstdint>

#include "korva/korva_bar.h"
#include "korva/korva_common.h"
#include "korva/korva_ioctl.h"

namespace korva {

// What moves between the caller's buffer and BAR 3 at a time: a whole
// image is never held in pool memory.
inline constexpr std::uint32_t AV_FLASH_PIECE = 4096;

struct av_firmware_flash {
  t_flash flash;  // first: the request layer's interface
  t_bar* bar = nullptr;
  const t_log* log = nullptr;
};

// Null when the pool is exhausted.
av_firmware_flash* av_firmware_flash_new(t_bar* bar3, const t_log* log);
void av_firmware_flash_delete(av_firmware_flash* flash);

}  // namespace korva
