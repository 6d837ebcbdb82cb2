// The I2C check: a named sequence of one- or two-byte writes.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "HardwareChecksCommon.h"
#include "I2CAccess.h"

namespace hwtest {
namespace {

// Trailing white space is cut before parsing because readHex accepts no leftover characters and
// the command length is counted from the text. Leading white space stays and makes readHex fail.
std::string trimmedEnd(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// Hexadecimal digits with an optional (or, when `prefixed`, required) "0x".
bool readHex(const std::string& text, bool prefixed, std::int32_t& value, int& digits) {
  // The prefix has to go before from_chars, which in base 16 takes digits only and would stop at
  // the "x".
  std::string_view view(text);
  if (view.size() >= 2 && (view.substr(0, 2) == "0x" || view.substr(0, 2) == "0X"))
    view.remove_prefix(2);
  else if (prefixed)
    return false;
  std::uint32_t read = 0;
  auto result = std::from_chars(view.data(), view.data() + view.size(), read, 16);
  // Refuses a bare "0x", trailing characters and numbers wider than 32 bits. `value` and `digits`
  // are then left as they were.
  if (view.empty() || result.ec != std::errc() || result.ptr != view.data() + view.size()) return false;
  // Keeps the bit pattern, so 0x80000000 becomes a negative number and the casts back to unsigned
  // restore it.
  value = static_cast<std::int32_t>(read);
  digits = static_cast<int>(view.size());
  return true;
}

}  // namespace

I2CTestStep::I2CTestStep(const pugi::xml_node& node) {
  int digits = 0;
  // readHex stands left of `&&`, so each attribute present is parsed even after an earlier one
  // failed, and one failure keeps `valid` false. An absent attribute changes neither the member
  // nor `valid`.
  if (pugi::xml_attribute a = node.attribute("Adress"))
    valid = readHex(trimmedEnd(a.value()), false, I2C_addr, digits) && valid;
  if (pugi::xml_attribute a = node.attribute("CMD")) {
    const std::string text = trimmedEnd(a.value());
    // Counts the digits behind "0x", leading zeros included, as they choose the kind of write:
    // "0x06" gives 2 and "0x0006" gives 4. A text without the prefix gets a meaningless length,
    // but readHex then marks the step invalid.
    I2C_cmdlen = static_cast<std::int32_t>(text.size()) - 2;
    valid = readHex(text, true, I2C_cmd, digits) && valid;
  }
  if (pugi::xml_attribute a = node.attribute("SCLSource"))
    valid = readHex(trimmedEnd(a.value()), false, I2C_scl, digits) && valid;
  KORVA_LOG(LogDeveloperDebug,
            "Address int I2C_addr = 0x{:08X}, CMD/length int I2C_cmd = 0x{:08X}, int I2C_cmdlen = {}, "
            "SCLSource int I2C_scl = 0x{:08X},",
            static_cast<std::uint32_t>(I2C_addr), static_cast<std::uint32_t>(I2C_cmd), I2C_cmdlen,
            static_cast<std::uint32_t>(I2C_scl));
}

// Runs the step once and leaves its outcome in I2CStep_result. The early returns leave I2C_tries
// untouched, since nothing was sent.
void I2CTestStep::execute(int board_no) {
  if (!valid) {
    KORVA_LOG(LogOnError, "I2C step with an address, command or bus that is no hexadecimal number");
    I2CStep_result = ERR_INTERNAL_ERROR;
    return;
  }
  std::shared_ptr<i2c::IfI2CAccess> access = getBoardI2CAccess(board_no);
  if (!access) {
    I2CStep_result = ERR_INTERNAL_ERROR;
    return;
  }
  // The definition holds the address in eight-bit form with the read/write bit lowest, and the
  // transport takes seven bits: 0x40 becomes 0x20.
  const auto address7 = static_cast<std::uint8_t>((static_cast<std::uint32_t>(I2C_addr) >> 1) & 0x7F);
  const auto bus = static_cast<std::uint32_t>(I2C_scl);
  int tries = -1;
  if (I2C_cmdlen == 2) {
    I2CStep_result = access->writeByte(address7, bus, static_cast<std::uint8_t>(I2C_cmd & 0xFF), tries);
  } else if (I2C_cmdlen == 4) {
    // The high byte goes out as the command and the low byte as its value: 0x1234 sends 0x12, then
    // 0x34.
    I2CStep_result = access->writeCommandByte(address7, bus, static_cast<std::uint8_t>((I2C_cmd >> 8) & 0xFF),
                                              static_cast<std::uint8_t>(I2C_cmd & 0xFF), tries);
  } else {
    KORVA_LOG(LogOnError, "I2C command length not supported");
    I2CStep_result = ERR_INTERNAL_ERROR;
    return;
  }
  I2C_tries = tries;
  if (I2CStep_result < 0) KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(I2CStep_result));
  if (I2CStep_result > 0) KORVA_LOG(LogOnError, "{}", getErrorConstantText(I2CStep_result));
}

// A node without TestStep children is itself the only step and is named by all the text below it.
// Otherwise the name comes from the attribute and each child becomes a step in document order.
I2CTest::I2CTest(const pugi::xml_node& node) {
  pugi::xpath_node_set steps = node.select_nodes("TestStep");
  if (steps.empty()) {
    std::string text;
    for (const pugi::xpath_node& piece : node.select_nodes(".//text()")) text += piece.node().value();
    I2C_name = trimmedEnd(text);
    I2C_steps.emplace_back(node);
  } else {
    if (pugi::xml_attribute name = node.attribute("Name"))
      I2C_name = name.value();
    else
      KORVA_LOG(LogOnError, "Name attribute unavailable on I2Csequence");
    for (const pugi::xpath_node& step : steps) I2C_steps.emplace_back(step.node());
  }
}

// Stops at the first step that is not ERR_NONE, warnings included. The return value says nothing
// about the outcome, which combine() puts into I2CTest_result.
int I2CTest::execute(int board_no) {
  for (I2CTestStep& step : I2C_steps) {
    step.execute(board_no);
    if (step.I2CStep_result != ERR_NONE) {
      KORVA_LOG(LogOnError, "Stop test sequence since this step has failed");
      break;
    }
  }
  combine();
  return ERR_NONE;
}

// Steps behind a stop take part with their initial result, so a stopped sequence can report that
// value instead of the failing step's.
void I2CTest::combine() {
  if (I2C_steps.empty()) {
    KORVA_LOG(LogOnWarning, "No test steps");
    return;
  }
  std::int32_t largest = I2C_steps.front().I2CStep_result;
  std::int32_t smallest = largest;
  std::int32_t tries = -1;
  for (const I2CTestStep& step : I2C_steps) {
    largest = std::max(largest, step.I2CStep_result);
    smallest = std::min(smallest, step.I2CStep_result);
    tries = std::max(tries, step.I2C_tries);
  }
  // An error, being positive, outranks a warning, which is negative: 0 and -5 give -5, while 776
  // and -5 give 776.
  I2CTest_result = largest > 0 ? largest : smallest;
  I2C_tries_needed = tries;
}

// Numbers the elements from `first`, so a caller can put further tests behind them without a name
// clash.
void appendI2CTestResults(const std::vector<I2CTest>& checks, pugi::xml_node parent, unsigned first) {
  unsigned index = first;
  for (const I2CTest& check : checks) {
    pugi::xml_node item = parent.append_child(fmt::format("ID{}", index++).c_str());
    item.append_attribute("Device") = check.I2C_name.c_str();
    item.append_attribute("Passed") = check.I2CTest_result == 0 ? "True" : "HardwareError";
    item.append_attribute("TriesNeeded") =
        check.I2C_tries_needed > 0 ? std::to_string(check.I2C_tries_needed).c_str() : "UnknownText";
  }
}

// True for an empty list as well, so callers have to look at the number of tests too.
bool allI2CTestsPassed(const std::vector<I2CTest>& checks) {
  return std::all_of(checks.begin(), checks.end(), [](const I2CTest& c) { return c.I2CTest_result == 0; });
}

}  // namespace hwtest
