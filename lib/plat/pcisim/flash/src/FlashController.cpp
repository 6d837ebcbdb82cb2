// The Avalon flash controller's command rules.
#include "pcisim/FlashController.h"

namespace pcisim {

std::optional<std::uint32_t> FlashController::control(std::uint32_t word) {
  const std::uint32_t command = word & 0xFF;
  const std::uint32_t argument = word >> 8;
  if (command == kWriteEnable) {
    writeEnabled_ = true;
    return std::nullopt;
  }
  if (command != kEraseSector && command != kWriteStatus) return std::nullopt;
  // Both commands need the latch and clear it.
  const bool enabled = writeEnabled_;
  writeEnabled_ = false;
  if (!enabled) return std::nullopt;
  if (command == kWriteStatus) {
    status_ = argument & 0xFC;
    return std::nullopt;
  }
  if (protectedFlash() || argument >= kSize / kSectorSize) return std::nullopt;
  return argument;
}

}  // namespace pcisim
