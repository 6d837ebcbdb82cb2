// The Avalon configuration flash of the board driver model.
#include "AvalonFlashModel.h"

#include <algorithm>
#include <cstring>

namespace korva_test {
namespace {

constexpr std::uint32_t kWriteEnable = 4;
constexpr std::uint32_t kEraseSector = 2;
constexpr std::uint32_t kWriteStatus = 3;

bool fits(std::uint32_t address, std::uint32_t length) {
  return std::uint64_t{address} + length <= AvalonFlashModel::kSize;
}

}  // namespace

AvalonFlashModel::AvalonFlashModel() : content_(kSize, 0xFF) {}

std::uint32_t AvalonFlashModel::readStatus() {
  std::uint32_t value = status_ | (writeEnabled_ ? kWriteEnableLatch : 0);
  if (busyReadsLeft_ > 0) {
    --busyReadsLeft_;
    value |= kBusy;
  }
  return value;
}

void AvalonFlashModel::writeControl(std::uint32_t word) {
  operations_.push_back({Operation::Control, word, 0});
  const std::uint32_t command = word & 0xFF;
  const std::uint32_t argument = word >> 8;
  if (command == kWriteEnable) {
    writeEnabled_ = true;
    return;
  }
  if (command != kEraseSector && command != kWriteStatus) return;
  // Both commands need the latch and clear it.
  const bool enabled = writeEnabled_;
  writeEnabled_ = false;
  if (!enabled) return;
  if (command == kWriteStatus) {
    status_ = argument & 0xFC;
    return;
  }
  if (protectedFlash() || argument >= kSize / kSectorSize) return;
  std::fill_n(content_.begin() + static_cast<std::ptrdiff_t>(argument * kSectorSize), kSectorSize, 0xFF);
  operations_.push_back({Operation::Erase, argument, 0});
  busyReadsLeft_ = eraseBusyReads_;
}

bool AvalonFlashModel::program(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) {
  if (!fits(address, length)) return false;
  operations_.push_back({Operation::Write, address, length});
  if (protectedFlash()) return true;  // the flash ignores it; the driver cannot tell
  for (std::uint32_t i = 0; i < length; ++i) content_[address + i] &= data[i];
  return true;
}

bool AvalonFlashModel::read(std::uint32_t address, std::uint8_t* data, std::uint32_t length) {
  if (!fits(address, length)) return false;
  operations_.push_back({Operation::Read, address, length});
  std::memcpy(data, content_.data() + address, length);
  if (corruptAt_ && *corruptAt_ >= address && *corruptAt_ - address < length) data[*corruptAt_ - address] ^= 1;
  return true;
}

std::vector<std::uint32_t> AvalonFlashModel::controlWrites() const {
  std::vector<std::uint32_t> words;
  for (const Operation& op : operations_)
    if (op.kind == Operation::Control) words.push_back(op.value);
  return words;
}

std::vector<std::uint32_t> AvalonFlashModel::erasedSectors() const {
  std::vector<std::uint32_t> sectors;
  for (const Operation& op : operations_)
    if (op.kind == Operation::Erase) sectors.push_back(op.value);
  return sectors;
}

}  // namespace korva_test
