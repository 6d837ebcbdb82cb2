// Fuzzes the calibration server's hardware-check table: the input is the
// check document the device library answers for a board. A passing board
// must have stored a passing verdict under BRDNAME, unless a check of that
// board is itself named BrdName (in any case): the checks are stored after
// the board, so the last such check's verdict is the one kept. The same
// document parsed again must give the same verdict.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>

#include "check_results.h"

namespace {

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The verdict of the last check named BrdName below the root's last child,
// read apart from the table; none when no check has that name.
std::optional<std::string> checkNamedBrdName(const std::string& document) {
  pugi::xml_document parsed;
  if (!parsed.load_string(document.c_str())) return std::nullopt;
  const pugi::xml_node last = parsed.document_element().last_child();
  std::optional<std::string> verdict;
  for (pugi::xml_node check : last.children("Check"))
    if (upper(check.attribute("Target").value()) == "BRDNAME") verdict = check.attribute("Passed").value();
  return verdict;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 18) return 0;
  const std::string document(reinterpret_cast<const char*>(data), size);
  korva_cal::CheckResults table;
  const bool passed = table.parseCheckResults(document);
  if (passed) {
    const std::string verdict = table.lookup("brdname");
    const std::optional<std::string> overwritten = checkNamedBrdName(document);
    if (overwritten) {
      if (verdict != *overwritten) throw std::logic_error("a check named BrdName not stored last");
    } else if (upper(verdict) != "TRUE" && upper(verdict) != "NA") {
      throw std::logic_error("a passing board without a passing verdict");
    }
  }
  if (table.parseCheckResults(document) != passed) throw std::logic_error("the same document decided twice");
  return 0;
}
