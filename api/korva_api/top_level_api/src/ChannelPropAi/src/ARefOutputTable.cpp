// The analog-reference output table and its lookup.
#include "ARefOutputTable.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::array<CodeNameRow, kARefOutputRowCount> kARefOutputs = {{
    {0x00020001, "RefPosOutDis"},
    {0x00020002, "RefNegOutDis"},
    {0x00020003, "RefCmrOutDis"},
    {0x00020004, "RefPosOutEn"},
    {0x00020005, "RefNegOutEn"},
    {0x00020006, "RefCmrOutEn"},
    {0x00020007, "RefExtSE"},
    {0x00020008, "RefExtDiff"},
    // no code 9
    {0x0002000A, "Disable"},
    {0x0002000B, "RefPos"},
    {0x0002000C, "RefNeg"},
    {0x0002000D, "RefCmr"},
    {0x0002000E, "SE_SHORT_EVEN_REF_POS_ODD"},
    {0x0002000F, "SE_SHORT_ODD_REF_POS_EVEN"},
    // markers
    {PROP_MARKER_NAME_UNKNOWN, "PARAM_NOT_KNOWN"},
    {PROP_MARKER_NOT_SUPPORTED, "PARAM_NOT_USED"},
    {PROP_MARKER_AUTO, "Auto"},
    {PROP_MARKER_OTHER, "Off"},
    {PROP_MARKER_NAME_UNKNOWN, ""},
}};

}  // namespace

const CodeNameRow* getARefOutputTable() { return kARefOutputs.data(); }

uint32_t lookupARefKeywordCode(const char* text, uint32_t kindCode) {
  if (text == nullptr) return PROP_MARKER_NAME_UNKNOWN;
  const uint32_t code = nameToCode(text, kindCode, getARefOutputTable());
  return (code & 0xFFFF0000u) == 0x7FFF0000u ? code : (code & 0xFFFFu);
}

std::string aRefOutputCodeToName(int value, int unit) {
  const char* name = codeToName(static_cast<uint32_t>(value), static_cast<uint32_t>(unit), getARefOutputTable());
  return name ? name : "";
}

int32_t aRefOutputNameToCode(const char* name, int unit) {
  // Unit 0 admits every row, which the table lookup spells UNIT_NONE.
  const uint32_t filter = unit == 0 ? UNIT_NONE : static_cast<uint32_t>(unit);
  const uint32_t code = nameToCode(name, filter, getARefOutputTable());
  return static_cast<int32_t>((code & 0xFFFF0000u) == 0x7FFF0000u ? code : (code & 0xFFFFu));
}

std::string aRefOutputValueToText(float value, int unit) {
  // Only a whole number within the code range names a code: 2.5 is a value,
  // and NaN or infinity have no integer to look up.
  const double number = static_cast<double>(value);
  if (std::isfinite(number) && std::trunc(number) == number && number >= INT32_MIN && number <= UINT32_MAX) {
    const auto code = static_cast<uint32_t>(static_cast<int64_t>(number));
    std::string name = aRefOutputCodeToName(static_cast<int>(code), unit);
    if (!name.empty()) return name;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%0.7G", number);
  return text;
}
