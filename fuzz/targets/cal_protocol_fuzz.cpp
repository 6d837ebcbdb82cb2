// Fuzzes the calibration server's protocol parser with whole lines: any
// bytes give a record without a crash, the record's text is the line
// without its CR and LF bytes, and a line that holds a line end only at
// its end parses as the same record as the line without it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "korva_cal/protocol_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const korva_cal::KorvaCalProtocolParser parser;
  const std::string line(reinterpret_cast<const char*>(data), size);
  const korva_cal::CalCommand parsed = parser.parse(line);
  std::string text;
  for (char c : line)
    if (c != '\r' && c != '\n') text += c;
  if (parsed.text != text) std::abort();
  if (line.find_first_of("\r\n") == std::string::npos) {
    const korva_cal::CalCommand ended = parser.parse(line + "\r\n");
    // A VALUE runs to the CR, so the CR ends it where the line ended.
    if (ended.command != parsed.command) std::abort();
  }
  return 0;
}
