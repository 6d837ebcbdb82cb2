// BAR 3 of the Avalon board function: the 16 MiB configuration flash,
// memory-mapped, with its controller's status and control registers behind
// it, kept in <root>/hw/<instance>/flash.bin. The file is made at the first
// write; bytes nobody wrote read 0xFF, as an erased flash does. Its
// controller keeps the rules of `FlashController`; programming only clears
// bits. Changes
// reach the file before the next read, control write or clock step, and at
// the latest when the function goes. Not thread-safe: the function calls it
// under its lock.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "pcisim/FlashController.h"

namespace pcisim {

class AvalonFlash {
 public:
  static constexpr std::uint32_t kSize = FlashController::kSize;
  static constexpr std::uint32_t kSectorSize = FlashController::kSectorSize;
  static constexpr std::uint32_t kStatus = FlashController::kStatusRegister;
  static constexpr std::uint32_t kControl = FlashController::kControlRegister;

  explicit AvalonFlash(std::filesystem::path file) : file_(std::move(file)) {}
  ~AvalonFlash();
  AvalonFlash(const AvalonFlash&) = delete;
  AvalonFlash& operator=(const AvalonFlash&) = delete;

  // Offsets are multiples of 4 (the caller checks); beyond the flash and
  // its two registers BAR 3 reads 0 and drops writes.
  std::uint32_t read32(std::uint32_t offset);
  void write32(std::uint32_t offset, std::uint32_t value);
  // Writes what changed to the file; false when it cannot be written (the
  // flash keeps the bytes and tries again at the next flush).
  bool flush();
  const std::filesystem::path& file() const { return file_; }

 private:
  void load();

  std::filesystem::path file_;
  std::vector<std::uint8_t> content_;  // empty until the first access
  FlashController controller_;
  std::uint32_t dirtyFrom_ = kSize, dirtyTo_ = 0;
};

}  // namespace pcisim
