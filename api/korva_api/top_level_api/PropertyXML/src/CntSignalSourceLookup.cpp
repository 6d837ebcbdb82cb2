// The counter signal sources' value-name lookup, over the rows of the
// counter keyword table in table order.
#include "CntSignalSourceLookup.h"

#include <array>

#include "ValueText.h"

namespace {

// The counter keyword table: 83 named rows and the end row.
constexpr std::array<CodeNameRow, 84> kCntSourceKeywords = {{
    {0x00010001, "Events"},
    {0x00010002, "GatedEvents"},
    {0x00010003, "Period"},
    {0x00010004, "PulseWidth"},
    {0x00010005, "TwoPulseEdgeSep"},
    {0x00010006, "Encoder"},
    {0x00010007, "Up/Down"},
    {0x00160001, "True"},
    {0x00160000, "False"},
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
    {0x00030000, "False"},
    {0x00030001, "True"},
    {0x00060000, "False"},
    {0x00060001, "True"},
    {0x00070000, "False"},
    {0x00070001, "True"},
    {0x00070002, "OnReStart"},
    {0x00070003, "OnSignal"},
    {0x00100000, "False"},
    {0x00100001, "True"},
    {0x00110000, "X1"},
    {0x00110001, "X2"},
    {0x00110002, "X4"},
    {0x00110003, "A-Up/B-Down"},
    {0x00120000, "A_Low and B_Low"},
    {0x00120010, "A_High and B_Low"},
    {0x00120001, "A_Low and B_High"},
    {0x00120011, "A_High and B_High"},
    {0x00130000, "Period"},
    {0x00130001, "TwoPulseEdgeSep"},
    {0x00130002, "Frequency"},
    {0x00140000, "Event_Main"},
    {0x00140001, "Time_Main"},
    {0x00140002, "Encoder_Main"},
    {0x00140003, "Auto"},
    {0x00150000, "False"},
    {0x00150001, "True"},
    {0x00170000, "False"},
    {0x00170001, "True"},
    {0x7FFFF800, "PARAM_NOT_KNOWN"},
    {0x7FFFFC00, "PARAM_NOT_USED"},
    {0x7FFFF400, "Auto"},
    {0x7FFFF200, "Off"},
    {0x7FFFF800, ""},
}};

}  // namespace

// Makes two passes over the same table, so a marker wins whatever group context selects. Used as
// the lookup of XML2Elements_F, the answer decides the child's fate: 0x7FFFF200 and 0x7FFFF400 are
// stored as floats, 0x7FFFF800 lets the text be parsed as a number, and another code drops the
// child. A text such as "2.5" matches no row in either pass and so reaches the number parser.
uint32_t lookupCntSignalSourceCode(const char* name, uint32_t context) {
  // The filter of the marker kind matches the marker rows alone.
  const uint32_t marker = nameToGroupValue(name, UNIT_KIND_ANY, kCntSourceKeywords.data());
  // A marker goes back as its full 32-bit code, since the float converter compares all the bits:
  // "Off" must arrive as 0x7FFFF200.
  if (marker != PROP_MARKER_NAME_UNKNOWN) return marker;
  // Row order matters here when context is 0xFFFF0000, because names repeat across groups:
  // "Period" then gives 3 from row 0x00010003, while context 0x00130000 gives 0 from row
  // 0x00130000. Zero is therefore a real answer, as it is for "False", and only 0x7FFFF800 tells
  // that the name was not found.
  return nameToGroupValue(name, context, kCntSourceKeywords.data());
}
