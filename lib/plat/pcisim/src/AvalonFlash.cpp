// BAR 3 of the Avalon board function: the configuration flash in its file.
#include "pcisim/AvalonFlash.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ApiLog.h"

namespace pcisim {

AvalonFlash::~AvalonFlash() { flush(); }

void AvalonFlash::load() {
  if (!content_.empty()) return;
  content_.assign(kSize, 0xFF);
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;  // not written yet: erased
  in.read(reinterpret_cast<char*>(content_.data()), kSize);
}

bool AvalonFlash::flush() {
  if (dirtyFrom_ >= dirtyTo_) return true;
  std::error_code ec;
  const bool exists = std::filesystem::exists(file_, ec);
  bool written = false;
  if (!exists) {
    // The first write makes the whole flash, so that no byte of the file
    // reads other than the flash does.
    std::filesystem::create_directories(file_.parent_path(), ec);
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content_.data()), kSize);
    written = static_cast<bool>(out);
  } else {
    std::fstream out(file_, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(dirtyFrom_);
    out.write(reinterpret_cast<const char*>(content_.data() + dirtyFrom_), dirtyTo_ - dirtyFrom_);
    written = static_cast<bool>(out);
  }
  if (!written) {
    KORVA_LOG(LogOnError, "pcisim: cannot write the firmware flash to {}", file_.string());
    return false;
  }
  dirtyFrom_ = kSize;
  dirtyTo_ = 0;
  return true;
}

std::uint32_t AvalonFlash::read32(std::uint32_t offset) {
  if (offset == kStatus) return controller_.status();
  if (offset >= kSize) return 0;
  load();
  flush();
  std::uint32_t value = 0;
  std::memcpy(&value, content_.data() + offset, 4);
  return value;
}

void AvalonFlash::write32(std::uint32_t offset, std::uint32_t value) {
  if (offset == kControl) {
    flush();
    const std::optional<std::uint32_t> sector = controller_.control(value);
    if (!sector) return;
    load();
    std::fill_n(content_.begin() + static_cast<std::ptrdiff_t>(*sector * kSectorSize), kSectorSize, 0xFF);
    dirtyFrom_ = std::min(dirtyFrom_, *sector * kSectorSize);
    dirtyTo_ = std::max(dirtyTo_, (*sector + 1) * kSectorSize);
    flush();
    return;
  }
  if (offset >= kSize || controller_.protectedFlash()) return;
  load();
  std::uint8_t bytes[4];
  std::memcpy(bytes, &value, 4);
  for (std::uint32_t i = 0; i < 4; ++i) content_[offset + i] &= bytes[i];
  dirtyFrom_ = std::min(dirtyFrom_, offset);
  dirtyTo_ = std::max(dirtyTo_, offset + 4);
}

}  // namespace pcisim
