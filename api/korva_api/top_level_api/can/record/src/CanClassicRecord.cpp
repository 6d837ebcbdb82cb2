// The classic CAN frame record's encoder.
#include "CanClassicRecord.h"

#include <algorithm>
#include <cstring>

namespace can {

namespace {
void putWord(std::uint8_t* record, std::size_t index, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) record[4 * index + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
}  // namespace

bool encodeClassicRecord(const ClassicRecordFrame& frame, std::uint8_t* record) {
  if (frame.port < 0 || frame.port > 3) return false;
  std::memset(record, 0, kClassicRecordBytes);
  std::uint32_t header = frame.extended ? (frame.id & 0x1FFFFFFFu) | kClassicRecordExtended : (frame.id & 0x7FFu) << 18;
  if (frame.remote) header |= kClassicRecordRemote;
  const std::uint32_t length = std::min(frame.length, kClassicRecordDataBytes);
  putWord(record, 0, header);
  putWord(record, 1, ((1u << frame.port) << 4 | length) << 24);
  putWord(record, 2, frame.timeStamp);
  for (std::uint32_t i = 0; i < length && frame.data; ++i) record[12 + i] = frame.data[length - 1 - i];
  return true;
}

}  // namespace can
