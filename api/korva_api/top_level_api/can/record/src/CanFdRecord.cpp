// The CAN FD received-frame record's port and time words.
#include "CanFdRecord.h"

namespace can {
namespace {

std::uint32_t fdRecordWord(const std::uint8_t* record, std::size_t index) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(record[4 * index + i]) << (8 * i);
  return v;
}
void setFdRecordWord(std::uint8_t* record, std::size_t index, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) record[4 * index + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

void setCanFdRecordPort(std::uint8_t* record, std::uint32_t port) {
  const std::uint32_t w0 = fdRecordWord(record, 0) & ~(0xFu << kCanFdRecordPortShift);
  setFdRecordWord(record, 0, w0 | (port & 0xFu) << kCanFdRecordPortShift);
}

void setCanFdRecordTime(std::uint8_t* record, std::uint32_t seconds, std::uint32_t nanoseconds) {
  setFdRecordWord(record, 2, nanoseconds);
  setFdRecordWord(record, 3, seconds);
}

}  // namespace can
