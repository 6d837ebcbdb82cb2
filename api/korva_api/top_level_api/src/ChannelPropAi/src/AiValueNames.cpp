// The AI value-name dictionary and its lookups.
#include "AiValueNames.h"

#include <initializer_list>
#include <utility>

namespace {

using AiNameList = std::initializer_list<std::pair<uint16_t, const char*>>;

// Builds one dictionary that maps AI value codes to names and back, and answers lookups in both
// directions. A row pairs a kind, which fills the upper 16 bits of a code, with the numbers and
// names for the lower 16. The first call of aiValueNames() flattens the rows into the dictionary
// in table order. Both lookups go through that call, so a caller needs no set-up step. A name
// shared by several kinds is resolved by the kind mask the caller passes.
struct AiNameKind {
  // Already shifted: the low 16 bits must stay zero because the number is OR-ed into them. 0x60000
  // with number 15 gives the code 0x6000F.
  uint32_t kind;
  // An initializer_list does not own its elements. The rows below are initialised in place, so
  // their backing arrays live as long as the table; a list copied out of a temporary would dangle.
  AiNameList names;
};

// Kinds in insertion order: names that several kinds share are found, under
// any kind, in the kind inserted first.
const AiNameKind kAiValueNameKinds[] = {
    {0x10000,
     {{0, "Calibration"},
      {1, "Voltage"},
      {2, "Resistance"},
      {3, "RTD-Temperature"},
      {4, "IEPE"},
      {5, "Bridge"},
      {6, "Current"},
      {7, "Charge"},
      {8, "Potentiometer"},
      {9, "Frequency"},
      {10, "ExcCurrentMonitor"},
      {11, "ExcVoltMonitor"},
      {12, "CAN"},
      {13, "KAD-BR-TH-K"},
      {14, "KAD-BR-TH-J"},
      {15, "KAD-BR-TH-T"},
      {16, "KAD-BR-ACC"},
      {17, "KAD-BR-ACC-S1"},
      {18, "KAD-V-ACC"},
      {19, "KAD-V-ACC-S1"},
      {20, "KAD-BR-V-200"},
      {21, "KAD-BR-CH-50"},
      {22, "KAD-BR-CH-50-L-S1"},
      {23, "KAD-BR-CH-50-L-S2"},
      {24, "KAD-V-CHA-50"},
      {25, "KAD-BR-CH-100"},
      {26, "KAD-BR-TH-E"},
      {27, "KAD-BR-TH-N"},
      {28, "KAD-BR-TH-R"},
      {29, "KAD-BR-TH-S"},
      {30, "KAD-BR-TH-B"},
      {31, "KAD-BR-TH-L"},
      {32, "KAD-BR-TH-C"},
      {33, "KAD-BR-TH-U"},
      {34, "KAD-BR-RTD"},
      {35, "KAD-V-RTD"},
      {36, "KAD-BR-LVDT"},
      {37, "KAD-BR-TH-K-V2"},
      {38, "KAD-BR-TH-J-V2"},
      {39, "KAD-BR-TH-T-V2"},
      {40, "KAD-BR-TH-E-V2"},
      {41, "KAD-BR-TH-N-V2"},
      {42, "KAD-BR-TH-R-V2"},
      {43, "KAD-BR-TH-S-V2"},
      {44, "KAD-BR-TH-B-V2"},
      {45, "KAD-BR-TH-L-V2"},
      {46, "KAD-BR-TH-C-V2"},
      {47, "KAD-BR-TH-U-V2"},
      {48, "KAD-BR-CH-5-V2"},
      {49, "KAD-BR-CH-100-V2"},
      {50, "MonitorOutput"},
      {51, "MathOutput"},
      {52, "ConstOutput"},
      {53, "KAD-V-600-V2"},
      {54, "FunctionGenerator"},
      {55, "ModeOff"},
      {56, "StreamOutput"},
      {57, "KAD-BR-V-200-2"},
      {58, "ChannelSum"},
      {59, "KAD2-ACC"}}},
    {0x20000, {{0, "Bessel"}, {1, "Butterworth"}, {2, "Chepyshev"}}},
    {0x40000, {{0, "Bessel"}, {1, "Butterworth"}, {2, "Chepyshev"}}},
    {0xA0000, {{0, "Bessel"}, {1, "Butterworth"}}},
    {0xE0000, {{0, "Bessel"}}},
    {0xF0000,
     {{0, "RECTANGULAR"},
      {1, "HANN"},
      {2, "HAMMING"},
      {3, "BLACKMAN"},
      {4, "BLACKMAN_HARRIS"},
      {5, "FLAT_TOP"},
      {6, "BARTLETT"},
      {7, "KAISER"},
      {8, "COSINE"}}},
    {0x100000, {{0, "Lowpass"}, {1, "Highpass"}, {2, "Bandpass"}, {3, "Bandstop"}}},
    {0x900000, {{2, "Manual"}}},
    {0x60000,
     {{0, "Short"},
      {1, "CalSource"},
      {2, "Input"},
      {3, "SE"},
      {4, "DIFF"},
      {5, "BRFULL"},
      {6, "BRFULL5W"},
      {7, "BRHALF"},
      {8, "BRHALF4W"},
      {9, "BRQUARTER3W"},
      {10, "BRQUARTER4W"},
      {11, "BRFULLINDUCTIVE"},
      {12, "BRHALFINDUCTIVE"},
      {13, "CompletionVoltage"},
      {14, "LineVoltageDrop"},
      {15, "TypeK"},
      {16, "TypeJ"},
      {17, "TypeT"},
      {18, "TypeR"},
      {19, "TypeS"},
      {20, "TypeN"},
      {21, "TypeE"},
      {22, "TypeB"},
      {23, "TypeL"},
      {24, "TypeC"},
      {25, "TypeU"},
      {31, "EXCCUR"},
      {32, "EXCVOLT"},
      {33, "ExtRef"},
      {34, "CURRLOOP"},
      {35, "3Wire"},
      {36, "3WireType2"},
      {37, "CURRLOOP2"},
      {38, "IEPEBias"},
      {39, "IEPECurrent"},
      {40, "IEPETEDSScan"},
      {41, "InputHi"},
      {42, "InputLo"}}},
    {0x200000, {{0, "HighSpeed"}, {1, "HighResolution"}}},
    {0x300000, {{0, "AI0"},       {1, "AI1"},       {2, "AI2"},       {3, "AI3"},       {4, "AI4"},
                {5, "AI5"},       {6, "AI6"},       {7, "AI7"},       {8, "CONST0"},    {9, "CONST1"},
                {10, "CONST2"},   {11, "CONST3"},   {12, "CONST4"},   {13, "CONST5"},   {14, "CONST6"},
                {15, "CONST7"},   {16, "PATTERN0"}, {17, "PATTERN1"}, {18, "PATTERN2"}, {19, "PATTERN3"},
                {20, "PATTERN4"}, {21, "PATTERN5"}, {22, "PATTERN6"}, {23, "PATTERN7"}, {24, "ZERO"}}},
    {0x400000, {{0, "Add"}, {1, "Sub"}, {2, "Mult"}}},
    {0x500000, {{0, "ACT"}, {1, "AVG"}, {2, "RMS"}}},
    {0x600000, {{0, "Moving"}, {1, "Fixed"}}},
    {0x700000, {{0, "Input"}, {1, "Output"}, {2, "InputOutput"}}},
    {0x800000,
     {{0, "Sine"}, {1, "Square"}, {2, "Triangle"}, {3, "PATTERN0"}, {4, "PATTERN1"}, {5, "PATTERN2"}, {6, "PATTERN3"}}},
    {0x70000, {{0, "Internal"}, {1, "External"}}},
    {0xB0000,
     {{1, "pt"},
      {2, "TypeK"},
      {3, "TypeJ"},
      {4, "TypeT"},
      {5, "TypeE"},
      {6, "TypeN"},
      {7, "TypeR"},
      {8, "TypeS"},
      {9, "TypeB"},
      {10, "TypeL"},
      {11, "TypeC"},
      {12, "Typeu"}}},
    {0xC0000,
     {{1, "none"},
      {2, "ptx"},
      {3, "pt_test"},
      {4, "TypeK"},
      {5, "TypeJ"},
      {6, "TypeT"},
      {7, "TypeE"},
      {8, "TypeN"},
      {9, "TypeR"},
      {10, "TypeS"},
      {11, "TypeB"},
      {12, "TypeL"},
      {13, "TypeC"},
      {14, "TypeU"}}},
    {0x90000, {{0, "False"}, {1, "True"}}},
    {0xD0000, {{1, "High"}, {2, "1M"}}},
    // Markers of every kind; the empty name for 0x7FFFF800 is dropped, so
    // that code always reads "PARAM_NOT_KNOWN".
    {0x7FFF0000,
     {{0xF800, "PARAM_NOT_KNOWN"},
      {0xFC00, "PARAM_NOT_USED"},
      {0xF400, "Auto"},
      {0xF200, "Off"},
      {0xF100, "On"},
      {0xF800, ""}}},
};

// An entry whose code is already present is dropped from both indices.
void addAiValueName(ValueNameDictionary& dictionary, uint32_t code, const char* name) {
  // The test is on the code, not the name, so a name may occur under several codes: "TypeK" goes
  // in as 0x6000F, 0xB0002 and 0xC0004. For a repeated code the earlier row wins, which makes row
  // order matter within a kind too.
  if (dictionary.codeToName.find(code) != dictionary.codeToName.end()) return;
  dictionary.add(code, name);
}

}  // namespace

// Returns the same object on every call, so callers may keep the reference. It is const and not
// changed after it is built, which lets threads read it without a lock.
const ValueNameDictionary& aiValueNames() {
  // Built by the first call, however many threads make it at once; a later
  // call only tests the guard of the static, where a once flag would cost
  // a call into the thread library on every look-up.
  static const ValueNameDictionary dictionary = [] {
    ValueNameDictionary built;
    // Table order is insertion order. "TypeK" under any kind gives 15 because the 0x60000 row
    // stands before 0xB0000 and 0xC0000; moving rows changes such answers.
    for (const AiNameKind& kind : kAiValueNameKinds) {
      for (const auto& [n, name] : kind.names) addAiValueName(built, kind.kind | n, name);
    }
    return built;
  }();
  return dictionary;
}

// With a kind as mask, the code may be the bare number: 1 under 0x20000 is "Butterworth". With
// mask 0 the full code is expected, as 0x6000F for "TypeK". A number the kind does not name gives
// an empty string, so callers must test for that as well as for null.
const char* getAIPropertyCodeName(uint32_t code, uint32_t kindMask) {
  return codeToNameMap(code, kindMask, aiValueNames());
}

// An unknown, empty or null name gives 0x7FFFF800, the same code as the name "PARAM_NOT_KNOWN".
// Zero is a valid answer, for example for "Lowpass", and does not signal failure.
uint32_t getAIPropertyCodeFromName(const char* name, uint32_t kindMask) {
  const uint32_t code = nameToCodeMap(name, kindMask, aiValueNames());
  // An ordinary code loses its kind: "KAD2-ACC" is found as 0x1003B and returned as 59, so the
  // caller must remember the kind. A marker keeps all 32 bits; cut to 0xF800, "not known" would
  // look like the plain number 63488.
  return (code & 0xFFFF0000u) == 0x7FFF0000u ? code : (code & 0xFFFFu);
}
