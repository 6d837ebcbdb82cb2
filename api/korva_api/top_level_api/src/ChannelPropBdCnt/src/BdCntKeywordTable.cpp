// The board-counter keyword table and its lookups.
#include "BdCntKeywordTable.h"

#include <array>

#include "CntKeywordTable.h"

namespace {

// The high 16 bits of a code are its kind and the low 16 bits its value: 0x00020100 is value 0x100
// of kind 2, "TRIG1". Names repeat across kinds, so row order matters when every kind is searched:
// "Period" then gives 3 from the counter modes, not 0 from the sub-modes. Keep the markers behind
// the kinds and the empty name last, since it ends the table.
constexpr std::array<CodeNameRow, kBdCntKeywordRowCount> kBdCntKeywords = {{
    // counter mode
    {0x00010001, "Events"},
    {0x00010002, "GatedEvents"},
    {0x00010003, "Period"},
    {0x00010004, "PulseWidth"},
    {0x00010005, "TwoPulseEdgeSep"},
    {0x00010006, "Encoder"},
    {0x00010007, "Up/Down"},
    // used
    {0x00160001, "True"},
    {0x00160000, "False"},
    // signal source: "TRIG0" is 0xFF, the others step by 0x100 with gaps
    {0x0002000C, "High"},
    {0x000200F0, "Low"},
    {0x000200FF, "TRIG0"},
    {0x00020100, "TRIG1"},
    {0x00020200, "TRIG2"},
    {0x00020300, "TRIG3"},
    {0x00020400, "TRIG4"},
    {0x00020500, "TRIG5"},
    {0x00020600, "TRIG6"},
    {0x00020700, "TRIG7"},
    {0x00020800, "STAR_HUB"},
    {0x00020900, "ACQ_SYNC"},
    {0x00020A00, "AUX"},
    {0x00020B00, "ACQ_Start"},
    {0x00020D00, "PLL_CLK"},
    {0x00020E00, "ACQ_CLK"},
    {0x00020F00, "MCLK"},
    {0x00021000, "IntSig0"},
    {0x00021100, "IntSig1"},
    {0x00021200, "CLK10"},
    {0x00021400, "12.8MHz"},
    {0x00021600, "IRIG_IO"},
    {0x00021700, "PPS"},
    {0x00021800, "ExtSync00"},
    {0x00021900, "ExtSync01"},
    {0x00021A00, "ExtSync02"},
    {0x00021B00, "ExtSync03"},
    {0x00021C00, "PTP_CLK"},
    {0x00021D00, "PPS_REC"},
    {0x00021E00, "CONV_CLK"},
    {0x00021F00, "FPGA_TEMP_SENSOR"},
    {0x00022000, "FIFO"},
    {0x00022100, "DI1"},
    {0x00022200, "DI2"},
    {0x00022300, "DI3"},
    {0x00022400, "DI4"},
    {0x00022500, "DI5"},
    {0x00022600, "DI6"},
    {0x00022700, "DI7"},
    {0x00022800, "DI8"},
    // inverted
    {0x00030000, "False"},
    {0x00030001, "True"},
    // count down
    {0x00060000, "False"},
    {0x00060001, "True"},
    // reset
    {0x00070000, "False"},
    {0x00070001, "True"},
    {0x00070002, "OnReStart"},
    {0x00070003, "OnSignal"},
    // repeat last value
    {0x00100000, "False"},
    {0x00100001, "True"},
    // encoder mode
    {0x00110000, "X1"},
    {0x00110001, "X2"},
    {0x00110002, "X4"},
    {0x00110003, "A-Up/B-Down"},
    // encoder reset
    {0x00120000, "A_Low and B_Low"},
    {0x00120010, "A_High and B_Low"},
    {0x00120001, "A_Low and B_High"},
    {0x00120011, "A_High and B_High"},
    // sub-mode
    {0x00130000, "Period"},
    {0x00130001, "TwoPulseEdgeSep"},
    {0x00130002, "Frequency"},
    // sub-channel input: this "Auto" comes before the marker of that name
    {0x00140000, "Event_Main"},
    {0x00140001, "Time_Main"},
    {0x00140002, "Encoder_Main"},
    {0x00140003, "Auto"},
    // "UsedSub" as the board property document gives it
    {0x00170000, "False"},
    {0x00170001, "True"},
    // TEDS support
    {0x00150000, "False"},
    {0x00150001, "True"},
    // markers
    {PROP_MARKER_NAME_UNKNOWN, "PARAM_NOT_KNOWN"},
    {PROP_MARKER_NOT_SUPPORTED, "PARAM_NOT_USED"},
    {PROP_MARKER_AUTO, "Auto"},
    {PROP_MARKER_OTHER, "Off"},
    {PROP_MARKER_NAME_UNKNOWN, ""},
}};

}  // namespace

// No length goes with the pointer, so a reader has to stop at the row with the empty name. The
// table is static and constant, and the pointer stays valid for the whole run.
const CodeNameRow* getBdCntKeywordTable() { return kBdCntKeywords.data(); }

// A kindCode of 0xFFFF0000 searches every kind; any other value limits the search to that kind and
// the markers. "TRIG1" in 0x20000 gives 0x100, while "TRIG0" in 0x10000 gives the unknown marker
// 0x7FFFF800.
uint32_t lookupBdCntKeywordCode(const char* text, uint32_t kindCode) {
  return lookupKeywordTableCode(getBdCntKeywordTable(), text, kindCode);
}

// For items that hold a number, a marker word must win over a table row of the same name. "Auto"
// over every kind gives 0x7FFFF400 here, but 3, the sub-channel input, from the plain lookup.
uint32_t lookupBdCntFloatKeywordCode(const char* text, uint32_t kindCode) {
  const uint32_t marker = propertyMarkerCodeOf(text);
  // Zero means the text is no marker word, so it is looked up as an ordinary name.
  return marker != 0 ? marker : lookupBdCntKeywordCode(text, kindCode);
}
