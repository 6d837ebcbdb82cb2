// The check-result reader: the choice of formatter per check, the board
// rows' result words and the channel renumbering.
#include "report/check_result_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <regex>
#include <sstream>
#include <string_view>

#include "xpugi/text.h"

namespace {

// The sizes are compared first because std::equal reads as many characters from `b` as `a` has,
// and would run past the end of a shorter `b`.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// A text shorter than the prefix is cut to what it has and compares unequal; letter case counts.
bool beginsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The rules in the order they are tried; the first that holds wins.
enum class CheckKind { kI2C, kCAN, kAI, kBalance, kSelfJustage, kLegacy };

// A "Test" that names no known kind does not end the search: "ModeCheck" with target "CH1" and
// type "HardwareCheck" still comes out as kAI. Moving the target rules up would override documents
// that name their kind.
CheckKind checkKind(const pugi::xml_node& root, const pugi::xml_node& check) {
  const std::string test = xpugi::getAttributeValue(check, "Test");
  const std::string target = xpugi::getAttributeValue(check, "Target");
  const std::string type = xpugi::getAttributeValue(check, "Type");
  if (sameIgnoringCase(test, "I2CCheck")) return CheckKind::kI2C;
  if (sameIgnoringCase(test, "CANCheck")) return CheckKind::kCAN;
  if (sameIgnoringCase(test, "AICheck")) return CheckKind::kAI;
  if (sameIgnoringCase(test, "BalanceCheck")) return CheckKind::kBalance;
  if (sameIgnoringCase(test, "SelfJustageCheck")) return CheckKind::kSelfJustage;
  // Older documents carry no "Test": the target and the type tell the kind.
  if (sameIgnoringCase(target, "Base") && sameIgnoringCase(type, "CANCheck")) return CheckKind::kCAN;
  if (sameIgnoringCase(target, "Base") && sameIgnoringCase(type, "HardwareCheck")) return CheckKind::kI2C;
  if (beginsWith(target, "CH") && sameIgnoringCase(type, "HardwareCheck")) return CheckKind::kAI;
  // Here the root's name stands in for the type, which is why the root is passed along with the
  // check.
  if (beginsWith(target, "CH") && sameIgnoringCase(root.name(), "SelfJustage")) return CheckKind::kAI;
  return CheckKind::kLegacy;
}

// The channel number the library counts from 0, as the report's from 1;
// nothing for a target without a number after "AI" ("AIAll") or one too
// large to count on.
bool renumbered(const std::string& target, std::string& shown) {
  // Compiled once, on the first call. regex_match needs the whole text to fit, so "XAI4" is not a
  // match.
  static const std::regex aiTarget("(AI)(.*)", std::regex::ECMAScript);
  std::smatch match;
  if (!std::regex_match(target, match, aiTarget)) return false;
  const std::string rest = match[2].str();
  std::int64_t channel = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), channel);
  // from_chars reports a number too large for 64 bits as an error, and leaves `end` at the start
  // when there are no digits. It does accept a minus sign, so that is refused here, and INT64_MAX
  // is refused because adding 1 would overflow.
  if (error != std::errc() || end == rest.data() || rest.front() == '-' || channel == INT64_MAX) return false;
  shown = "CH" + std::to_string(channel + 1);
  return true;
}

}  // namespace

std::shared_ptr<TestResultFormatter> createCheckFormatter(const pugi::xml_node& root, const pugi::xml_node& check) {
  // A formatter works on a node inside the caller's document, so the document has to outlive the
  // call of format().
  switch (checkKind(root, check)) {
    case CheckKind::kI2C:
      return std::make_shared<I2CCheckFormatter>(check);
    case CheckKind::kCAN:
      return std::make_shared<CANCheckFormatter>(check);
    case CheckKind::kAI:
      return std::make_shared<AICheckFormatter>(check);
    case CheckKind::kBalance:
      return std::make_shared<BalanceCheckFormatter>(check);
    case CheckKind::kSelfJustage:
      return std::make_shared<SelfJustageCheckFormatter>(check);
    case CheckKind::kLegacy:
      break;
  }
  return std::make_shared<LegacyCheckFormatter>(check);
}

// The row must not be null. It is touched only after the whole text has parsed, so a failure
// leaves it as it was. Check rows are appended, not replaced: reading a second result into the
// same row needs its children cleared before. A document without boards also returns 0.
std::int32_t parseCheckResults(const std::string& text, const ReportItemPtr& row) {
  pugi::xml_document document;
  if (!document.load_buffer(text.data(), text.size(), pugi::parse_default)) return kCheckResultNotXml;
  const pugi::xml_node root = document.document_element();
  for (const pugi::xml_node& board : root.children()) {
    // The name only has to contain "BoardId", so the number after it is not read.
    if (std::string_view(board.name()).find("BoardId") == std::string_view::npos) continue;
    // With several boards in one document the last one decides the row's word, while the checks of
    // all are collected.
    row->result = resultDisplayText(xpugi::getAttributeValue(board, "Passed"));
    for (const pugi::xml_node& check : board.children("Check"))
      if (ReportItemPtr checkRow = createCheckFormatter(root, check)->format())
        row->children.push_back(std::move(checkRow));
  }
  return 0;
}

// A text that parses is written anew even if no target changes, without its comments and the white
// space between elements. A second run changes no more targets, since "CH1" no longer begins with
// "AI".
std::string renumberChannels(const std::string& text) {
  pugi::xml_document document;
  if (!document.load_buffer(text.data(), text.size(), pugi::parse_default)) return text;
  // The path fixes the depth: root element, any child of it, then "Check". Checks higher up or
  // deeper are left alone.
  for (const pugi::xpath_node& found : document.select_nodes("*/*/Check")) {
    pugi::xml_attribute target = found.node().attribute("Target");
    std::string shown;
    if (target && renumbered(target.value(), shown)) target.set_value(shown.c_str());
  }
  // The default parse keeps no declaration in the tree, so save() writes a plain one of its own;
  // format_raw adds no line breaks.
  std::ostringstream out;
  document.save(out, "", pugi::format_raw);
  return out.str();
}
