// The counter keyword table and its lookups.
#include "CntKeywordTable.h"

#include <array>

namespace {

constexpr std::array<CodeNameRow, kCntKeywordRowCount> kCntKeywords = {{
    // Mode
    {0x00010001, "Events"},
    {0x00010002, "GatedEvents"},
    {0x00010003, "Period"},
    {0x00010004, "PulseWidth"},
    {0x00010005, "TwoPulseEdgeSep"},
    {0x00010006, "Encoder"},
    {0x00010007, "Up/Down"},
    // Used, UsedSub
    {0x00160001, "True"},
    {0x00160000, "False"},
    // Source_A, Source_B, Source_Z: "AUX" after "AcqSync", the AI inputs
    // out of numeric order; the first row of a name wins.
    {0x00020001, "Trig0"},
    {0x00020002, "Trig1"},
    {0x00020003, "Trig2"},
    {0x00020004, "Trig3"},
    {0x00020005, "Trig4"},
    {0x00020006, "Trig5"},
    {0x00020007, "Trig6"},
    {0x00020008, "Trig7"},
    {0x00020009, "StarHub"},
    {0x0002000B, "AcqSync"},
    {0x0002000A, "AUX"},
    {0x0002000C, "AcqStart"},
    {0x0002000D, "PLL_CLK"},
    {0x0002000E, "ACQ_CLK"},
    {0x0002000F, "MCLK"},
    {0x00020010, "IntSig0"},
    {0x00020011, "IntSig1"},
    {0x00020012, "CLK10"},
    {0x00020013, "CLK12M8"},
    {0x00020014, "Input_A"},
    {0x00020015, "Input_B"},
    {0x00020016, "Input_Z"},
    {0x0002001A, "40MHz"},
    {0x0002001F, "50MHz"},
    {0x0002002B, "Input_AI1"},
    {0x0002002C, "Input_AI2"},
    {0x0002001B, "Input_AI3"},
    {0x0002001C, "Input_AI4"},
    {0x0002001D, "Input_AI7"},
    {0x0002001E, "Input_AI8"},
    {0x00020020, "DI1"},
    {0x00020021, "DI2"},
    {0x00020022, "DI3"},
    {0x00020023, "DI4"},
    {0x00020024, "DI5"},
    {0x00020025, "DI6"},
    {0x00020026, "DI7"},
    {0x00020027, "DI8"},
    {0x00020028, "PPS"},
    {0x00020029, "PPS_REC"},
    {0x0002002A, "CONV_CLK"},
    // Inverted_A, Inverted_B, Inverted_Z
    {0x00030000, "False"},
    {0x00030001, "True"},
    // CountDown
    {0x00060000, "False"},
    {0x00060001, "True"},
    // Reset
    {0x00070000, "False"},
    {0x00070001, "True"},
    {0x00070002, "OnReStart"},
    {0x00070003, "OnSignal"},
    // RepeatLastValue
    {0x00100000, "False"},
    {0x00100001, "True"},
    // EncoderMode
    {0x00110000, "X1"},
    {0x00110001, "X2"},
    {0x00110002, "X4"},
    {0x00110003, "A-Up/B-Down"},
    // EncoderReset: bit 4 input A high, bit 0 input B high
    {0x00120000, "A_Low and B_Low"},
    {0x00120010, "A_High and B_Low"},
    {0x00120001, "A_Low and B_High"},
    {0x00120011, "A_High and B_High"},
    // ModeSub
    {0x00130000, "Period"},
    {0x00130001, "TwoPulseEdgeSep"},
    {0x00130002, "Frequency"},
    // InputSub: this "Auto" comes before the marker of that name
    {0x00140000, "Event_Main"},
    {0x00140001, "Time_Main"},
    {0x00140002, "Encoder_Main"},
    {0x00140003, "Auto"},
    // SupportTEDS
    {0x00150000, "False"},
    {0x00150001, "True"},
    // "UsedSub" as the board property document gives it
    {0x00170000, "False"},
    {0x00170001, "True"},
    // markers
    {PROP_MARKER_NAME_UNKNOWN, "PARAM_NOT_KNOWN"},
    {PROP_MARKER_NOT_SUPPORTED, "PARAM_NOT_USED"},
    {PROP_MARKER_AUTO, "Auto"},
    {PROP_MARKER_OTHER, "Off"},
    {PROP_MARKER_NAME_UNKNOWN, ""},
}};

}  // namespace

const CodeNameRow* getCntKeywordTable() { return kCntKeywords.data(); }

uint32_t lookupKeywordTableCode(const CodeNameRow* table, const char* text, uint32_t kindCode) {
  // The counter-family tables answer 0xFFFFFFFF for a null text.
  if (text == nullptr) return 0xFFFFFFFFu;
  return nameToGroupValue(text, kindCode, table);
}

uint32_t lookupCntKeywordCode(const char* text, uint32_t kindCode) {
  return lookupKeywordTableCode(getCntKeywordTable(), text, kindCode);
}

uint32_t propertyMarkerCodeOf(const char* text) {
  // The marker rows and the end row close the table.
  const uint32_t code = nameToCode(text, 0xFFFF0000u, kCntKeywords.data() + (kCntKeywordRowCount - 5));
  return code == PROP_MARKER_NAME_UNKNOWN || code == 0xFFFFFFFFu ? 0 : code;
}

uint32_t lookupCntFloatKeywordCode(const char* text, uint32_t kindCode) {
  const uint32_t marker = propertyMarkerCodeOf(text);
  return marker != 0 ? marker : lookupCntKeywordCode(text, kindCode);
}
