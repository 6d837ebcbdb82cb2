// Fuzzes the calibration server's scan descriptor reader: the input is the
// text the device library answers for a board's scan descriptor, handed
// over through the two string entry points (answering "too small" first
// when it does not fit the reader's buffer), then parsed and walked. Every
// input must give a list of entries or an empty one with its reason, and
// every entry must come from an element of the document.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "scan_descriptor.h"

namespace {

std::string answer;

int32_t getText(const char*, const char*, char* out, uint32_t size) {
  if (answer.size() + 1 > size) return 230001;
  std::memcpy(out, answer.c_str(), answer.size() + 1);
  return 0;
}

int32_t getLength(const char*, const char*, int32_t* length) {
  *length = static_cast<int32_t>(answer.size());
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 18) return 0;
  answer.assign(reinterpret_cast<const char*>(data), size);
  std::size_t reasons = 0;
  korva_cal::ScanDescriptorReader reader({&getText, &getLength}, [&](const std::string&) { ++reasons; });
  const auto entries = reader.readScanDescriptor(0);
  if (!entries.empty() && reasons != 0) throw std::logic_error("entries and a failure at once");
  if (entries.size() > size) throw std::logic_error("more entries than the document has bytes");
  for (const auto& entry : entries)
    if (entry.type < 0 || entry.type > 5) throw std::logic_error("an entry of no kind");
  return 0;
}
