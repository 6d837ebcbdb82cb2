// Fuzzes the explorer's reader of a board's firmware information (the
// firmware check's answer, from the local library or a remote node) and the
// warning made from it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exq/board_firmware_status.h"
#include "exq/listing_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string installed, latest, file;
  exq::parseFirmwareInfo(text, &installed, &latest, &file);
  exq::parseFirmwareInfo(text, nullptr, &latest, nullptr);
  exq::firmwareWarningText(0, text);
  exq::firmwareWarningText(-260901, text);
  return 0;
}
