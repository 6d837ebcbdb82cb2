// The digital keyword table and its lookup.
#include "DiKeywordTable.h"

#include <array>

#include "CntKeywordTable.h"

namespace {

// The kinds stand in this order: 1, 2, 3, 4, 7, 5, 6, 8.
constexpr std::array<CodeNameRow, kDiKeywordRowCount> kDiKeywords = {{
    // Mode
    {0x00010001, "DI"},
    {0x00010002, "DO"},
    {0x00010003, "DIO"},
    {0x00010004, "Overflow"},
    {0x00010005, "IEPE_S"},
    {0x00010006, "IEPE_O"},
    {0x00010007, "BUS_SHORT_VCC"},
    {0x00010008, "BUS_SHORT_GND"},
    {0x00010009, "BUS_OPEN"},
    {0x0001000A, "CANL_SHORT_GND"},
    {0x0001000B, "CANH_SHORT_VCC"},
    {0x0001000C, "CANH_SHORT_CANL"},
    {0x0001000D, "BUS_FAULT_DETECT"},
    {0x0001000E, "CAN_RTX_ACTIVE"},
    {0x0001000F, "CAN_RX_ERROR"},
    {0x00010010, "CAN_TX_ERROR"},
    {0x00010011, "CAN_ERROR_ACTIVE"},
    {0x00010012, "CAN_ERROR_PASSIVE"},
    {0x00010013, "CAN_BUS_OFF"},
    {0x00010014, "CAN_ERR_FRAME_TX"},
    {0x00010015, "CAN_RX"},
    {0x00010016, "CAN_TX"},
    {0x00010017, "FrequencyClock"},
    {0x00010018, "IRIG"},
    {0x00010019, "PPS"},
    {0x0001001A, "CLK10"},
    {0x0001001B, "CustomSignalOut"},
    // Used
    {0x00020000, "False"},
    {0x00020001, "True"},
    // direction
    {0x00030001, "input"},
    {0x00030002, "output"},
    {0x00030003, "inputoutput"},
    // ContinuousOutput
    {0x00040000, "False"},
    {0x00040001, "True"},
    // InvertSignal
    {0x00070000, "False"},
    {0x00070001, "True"},
    // IrigCode
    {0x00050000, "CodeB_DC"},
    // IrigSource
    {0x00060000, "IRIG_GEN"},
    // Source: value 12 has no name
    {0x00080000, "LOW"},
    {0x00080001, "TRIG0"},
    {0x00080002, "TRIG1"},
    {0x00080003, "TRIG2"},
    {0x00080004, "TRIG3"},
    {0x00080005, "TRIG4"},
    {0x00080006, "TRIG5"},
    {0x00080007, "TRIG6"},
    {0x00080008, "TRIG7"},
    {0x00080009, "ACQ_SYNC"},
    {0x0008000A, "AUX"},
    {0x0008000B, "ACQ_START"},
    {0x0008000D, "CONV_CLK"},
    {0x0008000E, "FREQ_OUT_DO0"},
    {0x0008000F, "FREQ_OUT_DO1"},
    {0x00080010, "FREQ_OUT_DO2"},
    {0x00080011, "FREQ_OUT_DO3"},
    {0x00080012, "FREQ_OUT1"},
    {0x00080013, "CLK10"},
    {0x00080014, "GEN_CLK"},
    {0x00080015, "IRIG_GEN"},
    {0x00080016, "PPS"},
    {0x00080017, "CLK_PTP"},
    {0x00080018, "PPS_REC"},
    // markers
    {PROP_MARKER_NAME_UNKNOWN, "PARAM_NOT_KNOWN"},
    {PROP_MARKER_NOT_SUPPORTED, "PARAM_NOT_USED"},
    {PROP_MARKER_AUTO, "Auto"},
    {PROP_MARKER_OTHER, "Off"},
    {PROP_MARKER_NAME_UNKNOWN, ""},
}};

}  // namespace

// Callers get only a pointer and no row count, so a walk over the table has to stop at the last
// row, the one with the empty name. The array is a constant with static storage, so the pointer
// stays valid and nobody frees it. Row order matters as well as content: moving a kind's block can
// change which row a search across all kinds meets first.
const CodeNameRow* getDiKeywordTable() { return kDiKeywords.data(); }

// The kind sits in the upper 16 bits of kindCode, and the result is the lower 16 bits of the
// matching row: "CLK10" gives 26 (0x1A) for 0x10000 but 19 (0x13) for 0x80000. Markers come back
// whole, and an unknown name gives 0x7FFFF800. Zero is therefore a real answer, as for "CodeB_DC".
uint32_t lookupDiKeywordCode(const char* text, uint32_t kindCode) {
  // With 0xFFFF0000 the first row of that name wins, so "IRIG_GEN" gives 0 from 0x00060000, not 21
  // from 0x00080015.
  return lookupKeywordTableCode(getDiKeywordTable(), text, kindCode);
}
