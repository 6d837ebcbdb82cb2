// The Avalon configuration flash of the board driver model.
#include "AvalonFlashModel.h"

#include <algorithm>
#include <cstring>

namespace korva_test {
namespace {

// The sum is formed in 64 bits so that a high address cannot wrap round and pass: 0xFFFFFFFF with
// length 2 gives 0x100000001 and is refused. A range that ends exactly at kSize fits.
bool fits(std::uint32_t address, std::uint32_t length) {
  return std::uint64_t{address} + length <= AvalonFlashModel::kSize;
}

}  // namespace

// Starts fully erased, since program can only turn ones into zeros.
AvalonFlashModel::AvalonFlashModel() : content_(kSize, 0xFF) {}

std::uint32_t AvalonFlashModel::readStatus() {
  std::uint32_t value = controller_.status();
  // With three busy reads set, the three status reads after an erase show kBusy and the fourth
  // shows the controller's own status.
  if (busyReadsLeft_ > 0) {
    --busyReadsLeft_;
    value |= kBusy;
  }
  return value;
}

void AvalonFlashModel::writeControl(std::uint32_t word) {
  operations_.push_back({Operation::Control, word, 0});
  const std::optional<std::uint32_t> sector = controller_.control(word);
  if (!sector) return;
  std::fill_n(content_.begin() + static_cast<std::ptrdiff_t>(*sector * kSectorSize), kSectorSize, 0xFF);
  operations_.push_back({Operation::Erase, *sector, 0});
  busyReadsLeft_ = eraseBusyReads_;
}

bool AvalonFlashModel::program(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) {
  if (!fits(address, length)) return false;
  // Logged before the protection check, so an ignored write still shows up in operations().
  operations_.push_back({Operation::Write, address, length});
  if (protectedFlash()) return true;  // the flash ignores it; the driver cannot tell
  // Programming 0x3C over 0xF0 leaves 0x30; only an erase brings ones back.
  for (std::uint32_t i = 0; i < length; ++i) content_[address + i] &= data[i];
  return true;
}

bool AvalonFlashModel::read(std::uint32_t address, std::uint8_t* data, std::uint32_t length) {
  if (!fits(address, length)) return false;
  operations_.push_back({Operation::Read, address, length});
  std::memcpy(data, content_.data() + address, length);
  // Flips the bit in the caller's copy alone; content_ keeps the true byte.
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
