// The acquisition value-name table and its lookups.
#include "AcqValueNames.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kAcqMarkerKind = 0x7FFF0000u;

constexpr std::array<CodeNameRow, kAcqValueNameCount> kAcqValueNames = {{
    // "OperationMode"
    {0x00010001, "Master"},
    {0x00010000, "Slave"},
    {0x00010003, "Timing"},
    // "ExtTrigger": "False" is 15, not 0
    {0x0002000F, "False"},
    {0x00020001, "PosEdge"},
    {0x00020002, "NegEdge"},
    // "ExtClk"
    {0x00030000, "False"},
    {0x00030001, "PosEdge"},
    {0x00030002, "NegEdge"},
    // "StartCondition"
    {0x00040000, "False"},
    {0x00040001, "IntSig0"},
    {0x00040002, "IntSig1"},
    {0x00040003, "Auto"},
    // "DMABuffer0Enabled"
    {0x000E0000, "False"},
    {0x000E0001, "True"},
    // signal sources ("Source", "TrigSource")
    {0x00050000, "TRIG0"},
    {0x00050001, "TRIG1"},
    {0x00050002, "TRIG2"},
    {0x00050003, "TRIG3"},
    {0x00050004, "TRIG4"},
    {0x00050005, "TRIG5"},
    {0x00050006, "TRIG6"},
    {0x00050007, "TRIG7"},
    {0x00050040, "TRIG_OUT0"},
    {0x00050041, "TRIG_OUT1"},
    {0x00050042, "TRIG_OUT2"},
    {0x00050043, "TRIG_OUT3"},
    {0x00050044, "TRIG_OUT4"},
    {0x00050045, "TRIG_OUT5"},
    {0x00050046, "TRIG_OUT6"},
    {0x00050047, "TRIG_OUT7"},
    {0x00050048, "TRIG_IN0"},
    {0x00050049, "TRIG_IN1"},
    {0x0005004A, "TRIG_IN2"},
    {0x0005004B, "TRIG_IN3"},
    {0x0005004C, "TRIG_IN4"},
    {0x0005004D, "TRIG_IN5"},
    {0x0005004E, "TRIG_IN6"},
    {0x0005004F, "TRIG_IN7"},
    {0x00050035, "LBL0"},
    {0x00050036, "LBL1"},
    {0x00050037, "LBL2"},
    {0x00050038, "LBL3"},
    {0x00050039, "LBL4"},
    {0x0005003A, "LBL5"},
    {0x0005003B, "LBL6"},
    {0x0005003C, "LBL7"},
    {0x00050008, "STAR_HUB"},
    {0x00050009, "ACQ_SYNC"},
    {0x0005000A, "AUX"},
    {0x00050030, "EXT_CLK"},
    {0x00050031, "EXT_TRG"},
    {0x0005000B, "ACQ_Start"},
    {0x0005000D, "PLL_CLK"},
    {0x0005000E, "ACQ_CLK"},
    {0x0005000F, "MCLK"},
    {0x00050010, "IntSig0"},
    {0x00050011, "IntSig1"},
    {0x00050012, "CLK10"},
    {0x00050013, "80MHz"},
    {0x00050014, "12.8MHz"},
    {0x00050015, "IRIG_GEN"},
    {0x00050016, "IRIG_IO"},
    {0x00050056, "IRIG_IN"},
    {0x00050017, "PPS"},
    {0x00050018, "ExtSync00"},
    {0x00050019, "ExtSync01"},
    {0x0005001A, "ExtSync02"},
    {0x0005001B, "ExtSync03"},
    {0x0005001C, "ExtSync10"},
    {0x0005001D, "ExtSync11"},
    {0x0005001E, "ExtSync12"},
    {0x0005001F, "ExtSync13"},
    {0x00050020, "IRIG_CLK"},
    {0x00050021, "IRIG_DAT"},
    {0x00050022, "INA_CNT0"},
    {0x00050023, "INB_CNT0"},
    {0x00050024, "INZ_CNT0"},
    {0x000500F0, "Low"},
    {0x000500F1, "High"},
    {0x000500FF, "Disable"},
    {0x00050025, "VCXO_CLK"},
    {0x00050032, "PTP_CLK"},
    {0x00050033, "PPS_REC"},
    {0x00050034, "CONV_CLK"},
    {0x00050050, "ACQ_SYNC_RETURN"},
    {0x00050051, "ACQ_SyncStart"},
    {0x00050052, "CLK_EXT_In_Detect"},
    {0x00050053, "SYNC_IO_Slave_EN"},
    {0x00050054, "FreqOut0"},
    {0x00050055, "FreqOut1"},
    // on/off flags
    {0x00060000, "False"},
    {0x00060001, "True"},
    // "TimeSource"
    {0x00070000, "IRIG"},
    {0x00070001, "GPS"},
    {0x00070002, "System"},
    {0x00070003, "PPS"},
    // "OptionIrig"
    {0x00080000, "CodeA_AC"},
    {0x00080001, "CodeA_DC"},
    {0x00080004, "CodeA_TTL"},
    {0x00080002, "CodeB_AC"},
    {0x00080003, "CodeB_DC"},
    {0x00080005, "CodeB_TTL"},
    // "OverSampling": its own "Off" comes before the marker
    {0x000C0001, "Auto"},
    {0x000C0000, "Off"},
    // "ClockSelect"
    {0x000F0000, "OnBoard"},
    {0x000F0001, "ClkExtIn"},
    {0x000F0002, "ClkPXIStar"},
    {0x000F0003, "Auto"},
    {0x7FFFF200, "Off"},
    // "OptionExtClkSrc"
    {0x000A0000, "ExtSync01"},
    {0x7FFFFC00, "PARAM_NOT_USED"},
    {0x7FFFF800, ""},
}};

char acqNameFold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool acqNameEqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (acqNameFold(a[i]) != acqNameFold(b[i])) return false;
  }
  return true;
}

std::string foldedAcqName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = acqNameFold(c);
  return folded;
}

// The codes of each name (case folded) in table order, up to the end
// entry, and the end entry's code: every coded acquisition setting the
// configuration reads or writes looks its word up, and a walk of the
// whole table compared the word with a hundred names.
struct AcqNameIndex {
  std::unordered_map<std::string, std::vector<uint32_t>> codes;
  uint32_t endCode = 0;
};

const AcqNameIndex& acqNameIndex() {
  static const AcqNameIndex index = [] {
    AcqNameIndex built;
    const CodeNameRow* row = kAcqValueNames.data();
    for (; row->name != nullptr && row->name[0] != '\0'; ++row) {
      built.codes[foldedAcqName(row->name)].push_back(row->code);
    }
    built.endCode = row->code;
    return built;
  }();
  return index;
}

// As nameToCode on the table: the first entry of the name whose kind is
// the mask's (or any kind), else the end entry's code.
uint32_t indexedAcqCode(const char* name, uint32_t kindMask) {
  if (name == nullptr) return 0xFFFFFFFFu;
  const AcqNameIndex& index = acqNameIndex();
  const auto found = index.codes.find(foldedAcqName(name));
  if (found == index.codes.end()) return index.endCode;
  for (const uint32_t code : found->second) {
    const uint32_t kind = unitKindOf(code);
    if (kindMask != UNIT_NONE && kind != unitKindOf(kindMask) && kind != unitKindOf(UNIT_KIND_ANY)) continue;
    return code;
  }
  return index.endCode;
}

// The first entry of each code in table order: the acquisition items print
// every coded setting they write by its name, and a walk of the whole table
// compared the code with a hundred entries.
const std::unordered_map<uint32_t, const char*>& acqCodeIndex() {
  static const std::unordered_map<uint32_t, const char*> index = [] {
    std::unordered_map<uint32_t, const char*> built;
    for (const CodeNameRow* row = kAcqValueNames.data(); row->name != nullptr && row->name[0] != '\0'; ++row) {
      built.emplace(row->code, row->name);  // an earlier entry of the code stays
    }
    return built;
  }();
  return index;
}

// The table position of the first entry of the code, past the end when
// there is none: which of two matching entries comes first.
std::ptrdiff_t acqCodePosition(const char* name) {
  const CodeNameRow* table = kAcqValueNames.data();
  for (const CodeNameRow* row = table; row->name != nullptr && row->name[0] != '\0'; ++row) {
    if (row->name == name) return row - table;
  }
  return kAcqValueNameCount;
}

}  // namespace

const char* getAcqValueName(uint32_t code, uint32_t kindMask) {
  // As codeToName on the table: an entry matches when it is the marker of
  // that code, or when its code is the value in the mask's kind (a mask of
  // 0 takes the code whole); the first match in table order names it.
  const auto& index = acqCodeIndex();
  const auto lookup = [&index](uint32_t key) {
    const auto found = index.find(key);
    return found == index.end() ? nullptr : found->second;
  };
  const char* marker = unitKindOf(code) == unitKindOf(UNIT_KIND_ANY) ? lookup(code) : nullptr;
  const char* inKind = nullptr;
  if (kindMask != UNIT_NONE) {
    const uint32_t key = code | kindMask;
    const uint32_t kind = unitKindOf(key);
    if (kindMask == 0 || kind == unitKindOf(kindMask) || kind == unitKindOf(UNIT_KIND_ANY)) inKind = lookup(key);
  }
  if (marker != nullptr && inKind != nullptr && marker != inKind) {
    return acqCodePosition(marker) < acqCodePosition(inKind) ? marker : inKind;
  }
  if (marker != nullptr) return marker;
  return inKind != nullptr ? inKind : "";
}

const CodeNameRow* getAcqValueNameTable() { return kAcqValueNames.data(); }

uint32_t getAcqValueCode(const char* name, uint32_t kindMask) {
  const uint32_t code = indexedAcqCode(name, kindMask);
  return (code & 0xFFFF0000u) == kAcqMarkerKind ? code : (code & 0xFFFFu);
}

uint32_t getRouteItemValueKind(const char* elementName) {
  if (elementName == nullptr) return 0xFFFF0000u;
  const std::string_view name(elementName);
  if (acqNameEqualsIgnoringCase(name, "Source")) return 0x50000u;
  for (const char* toggle : {"Inverted", "GlitchFilt", "Divider", "DivHigh", "Inverted_Input", "StartSync"}) {
    if (acqNameEqualsIgnoringCase(name, toggle)) return 0x60000u;
  }
  return 0xFFFF0000u;
}

std::string formatAcqValue(float value, uint32_t kindMask) {
  if (std::isfinite(value) && value > -2147483649.0f && value < 4294967296.0f) {
    const auto code = static_cast<uint32_t>(static_cast<int64_t>(value));
    const char* name = getAcqValueName(code, kindMask);
    if (name != nullptr && name[0] != '\0') return name;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%0.7G", static_cast<double>(value));
  return text;
}
