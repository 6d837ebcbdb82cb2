// Small range rules that several AI items share.
#include "AiRangeHelpers.h"

#include <string>

#include "ChannelPropSupport.h"

namespace {

// Answers three stateless questions for the AI items: the excitation unit for a range unit, a
// mode's default amplitude and offset in a given unit, and whether a sensor adapter fits a mode. A
// missing answer comes back as a marker or false, not as an error code.
constexpr uint32_t kVoltUnit = 0x10000u;
constexpr uint32_t kMilliAmpereUnit = 0x21003u;

// A table and not a formula, because the modes do not follow the types evenly: type 9 has mode 20,
// type 10 has 57 and type 11 has 34.
struct AdapterMode {
  int32_t adapterType;
  uint32_t mode;
};

// Each sensor adapter and the one mode it is made for; types 26, 28 and 29
// have none.
constexpr AdapterMode kAdapterModes[] = {
    {2, 13},  {3, 14},  {4, 15},  {5, 16},  {6, 17},  {7, 18},  {8, 19},  {9, 20},  {10, 57}, {11, 34},
    {12, 35}, {13, 21}, {14, 22}, {15, 23}, {16, 24}, {17, 26}, {18, 27}, {19, 28}, {20, 29}, {21, 30},
    {22, 31}, {23, 32}, {24, 33}, {25, 25}, {27, 36}, {30, 37}, {31, 38}, {32, 39}, {33, 40}, {34, 41},
    {35, 42}, {36, 43}, {37, 44}, {38, 45}, {39, 46}, {40, 47}, {41, 48}, {42, 49}, {43, 53}, {44, 59},
};

// The default of the first entry named prefix... whose "Unit" is unitText.
const Prop::IDElement* defaultOfUnitEntry(const Prop::PropertyMap& mode, const char* prefix,
                                          const std::string& unitText) {
  // The name is compared without case, but the unit text must match exactly and nothing is
  // converted, so an entry in mV is not found for V. The first match decides, even when it has no
  // default.
  for (const auto& [name, property] : mode) {
    if (!Prop::startsWithIgnoringCase(name, prefix)) continue;
    const Prop::ValueVariant* unit = property.findAttribute("Unit");
    if (!unit || unit->toString() != unitText) continue;
    return property.defaultElement();
  }
  return nullptr;
}

}  // namespace

uint32_t excitationUnitForRangeUnit(uint32_t rangeUnit) {
  switch (unitKindOf(rangeUnit)) {
    case UNITKIND_RESISTANCE:
    case UNITKIND_SENSITIVITY_PER_CURRENT:
      return kMilliAmpereUnit;
    case UNITKIND_BRIDGE_RATIO:
      return kVoltUnit;
    default:
      return kNoExcitationUnit;
  }
}

AmplitudeOffset getDefaultAmplitudeOffset(const Prop::PropertyMap& mode, uint32_t unit) {
  const std::string unitText = unitName(unit);
  const Prop::IDElement* amplitude = defaultOfUnitEntry(mode, "Amplitude", unitText);
  const Prop::IDElement* offset = defaultOfUnitEntry(mode, "Offset", unitText);
  // Both values or neither: a default amplitude without its offset is reported as not used.
  if (!amplitude || !offset) {
    const VALUEUNIT notUsed{kNotUsedFloat, UNIT_NONE_MARKER};
    return {notUsed, notUsed};
  }
  return {VALUEUNIT{amplitude->value.asFloat(), unit}, VALUEUNIT{offset->value.asFloat(), unit}};
}

bool adapterTypeMatchesMode(uint32_t mode, int32_t adapterType) {
  // Types are unique in the table, so the first hit settles it: type 2 fits mode 13 alone, and
  // type 26 fits none.
  for (const AdapterMode& row : kAdapterModes) {
    if (row.adapterType == adapterType) return row.mode == mode;
  }
  return false;
}
