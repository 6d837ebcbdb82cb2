// Fuzzes the calibration server's hardware-check table: the input is the
// check document the device library answers for a board. A passing board
// must have stored a passing verdict under BRDNAME, and the same document
// parsed again must give the same verdict.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "check_results.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 18) return 0;
  const std::string document(reinterpret_cast<const char*>(data), size);
  korva_cal::CheckResults table;
  const bool passed = table.parseCheckResults(document);
  if (passed) {
    std::string verdict = table.lookup("brdname");
    for (char& c : verdict)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (verdict != "TRUE" && verdict != "NA") throw std::logic_error("a passing board without a passing verdict");
  }
  if (table.parseCheckResults(document) != passed) throw std::logic_error("the same document decided twice");
  return 0;
}
