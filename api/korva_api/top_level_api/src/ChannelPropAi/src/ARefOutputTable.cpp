// The analog-reference output table and its lookup.
#include "ARefOutputTable.h"

#include <array>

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
