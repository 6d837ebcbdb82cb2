// The AI record member registry and its reset and formatter tables.
#include "AiMemberRegistry.h"

#include <cmath>
#include <mutex>

#include "AiValueNames.h"
#include "AiValueText.h"
#include "ValueText.h"

namespace {

constexpr uint32_t kNotUsedCode = 0x7FFFFC00u;

// Guards the building of the three tables; afterwards they are only read.
std::mutex g_registryLock;

using Record = tagBOARD_AI_CHANNEL_PROP;

void fillMembers(AiMemberMap& map) {
  map.add<myuni::Scalar>("shuntresistance", [](Record* r) { return &r->ShuntResistance; });
  map.add<uint32_t>("shunttype", [](Record* r) { return &r->ShuntType; });
  map.add<float>("Excitation", [](Record* r) { return &r->Excitation; });
  map.add<uint32_t>("ExcitationUnit", [](Record* r) { return &r->ExcitationUnit; });
  map.add<uint32_t>("OutputValueType", [](Record* r) { return &r->OutputValueType; });
  map.add<uint32_t>("OutputValueWindowType", [](Record* r) { return &r->OutputValueWindowType; });
  map.add<myuni::Scalar>("OutputValueWindow", [](Record* r) { return &r->OutputValueWindow; });
  map.add<myuni::Scalar>("DutyCycle", [](Record* r) { return &r->DutyCycle; });
  map.add<myuni::Scalar>("Symmetry", [](Record* r) { return &r->Symmetry; });
  map.add<uint32_t>("WaveForm", [](Record* r) { return &r->Waveform; });
  map.add<uint32_t>("AutoRanging", [](Record* r) { return &r->AutoRanging; });
  map.add<uint32_t>("InputType", [](Record* r) { return &r->InputType; });
  map.add<uint32_t>("firfilter_advantialiasing", [](Record* r) { return &r->FIRAdvAntiAliasing; });
  map.add<uint32_t>("firfilter_delaycompensation", [](Record* r) { return &r->FIRDelayCompensation; });
  map.add<float>("firfilter_delay", [](Record* r) { return &r->FIRDelay; });
  map.add<float>("firfilter_passfreq", [](Record* r) { return &r->FIRPassFreq; });
  map.add<uint32_t>("firfilter_type", [](Record* r) { return &r->FIRType; });
  map.add<float>("firfilter_lowcutofffreq_0", [](Record* r) { return &r->FIRLowCutOffFreq[0]; });
  map.add<float>("firfilter_lowcutofffreq_1", [](Record* r) { return &r->FIRLowCutOffFreq[1]; });
  map.add<float>("firfilter_lowcutofffreq_2", [](Record* r) { return &r->FIRLowCutOffFreq[2]; });
  map.add<float>("firfilter_highcutofffreq_0", [](Record* r) { return &r->FIRHighCutOffFreq[0]; });
  map.add<float>("firfilter_highcutofffreq_1", [](Record* r) { return &r->FIRHighCutOffFreq[1]; });
  map.add<float>("firfilter_highcutofffreq_2", [](Record* r) { return &r->FIRHighCutOffFreq[2]; });
  map.add<uint32_t>("firfilter_skipper_0", [](Record* r) { return &r->FIRSkipper[0]; });
  map.add<uint32_t>("firfilter_skipper_1", [](Record* r) { return &r->FIRSkipper[1]; });
  map.add<uint32_t>("firfilter_skipper_2", [](Record* r) { return &r->FIRSkipper[2]; });
  map.add<uint32_t>("firfilter_window", [](Record* r) { return &r->FIRWindow; });
  map.add<uint32_t>("firfilter_length", [](Record* r) { return &r->FIRTapsLength; });
  map.add<float>("bridgeres", [](Record* r) { return &r->BridgeResistance; });
  map.add<float>("hpfilter_val", [](Record* r) { return &r->HPFilterVal; });
  map.add<float>("hpiirfilter_val", [](Record* r) { return &r->HPIIRFilterVal; });
}

void fillResetGroups(AiMemberResetGroups& groups) {
  // The range is held by the record's range ends and unit, which have no
  // registered names of their own; markAiMemberNotUsed writes them directly.
  groups.emplace("range", std::vector<std::string>{"rangemin", "rangemax", "rangeunit"});
  groups.emplace("shunttype", std::vector<std::string>{"shunttype", "shuntresistance"});
  groups.emplace("Excitation", std::vector<std::string>{"Excitation", "ExcitationUnit"});
}

AiValueFormatter valueNameIn(uint32_t kind) {
  return [kind](const Prop::ValueVariant& value, const Prop::ValueVariant&) {
    return std::string(getAIPropertyCodeName(value.asUInt() | kind, 0));
  };
}

std::string floatValueText(const Prop::ValueVariant& value, const Prop::ValueVariant&) {
  return formatAiFloat(value.asFloat(), kAiAnyKind);
}

void fillFormatters(AiValueFormatters& formatters) {
  formatters.emplace("range", formatRangeValue);
  formatters.emplace("shuntresistance", formatValueWithUnit);
  formatters.emplace("shunttype", valueNameIn(0x70000));
  formatters.emplace("OutputValueWindowType", valueNameIn(0x600000));
  formatters.emplace("OutputValueWindow", formatValueWithUnit);
  formatters.emplace("DutyCycle", formatValueWithUnit);
  formatters.emplace("Symmetry", formatValueWithUnit);
  formatters.emplace("hpiirfilter_val", floatValueText);
  formatters.emplace("hpfilter_val", formatValueWithUnit);
  formatters.emplace("Excitation", formatValueWithUnit);
  formatters.emplace("firfilter_type", valueNameIn(0x100000));
  formatters.emplace("firfilter_delaycompensation", valueNameIn(0));
  for (const char* name : {"firfilter_lowcutofffreq_0", "firfilter_lowcutofffreq_1", "firfilter_lowcutofffreq_2",
                           "firfilter_highcutofffreq_0", "firfilter_highcutofffreq_1", "firfilter_highcutofffreq_2",
                           "firfilter_skipper_0", "firfilter_skipper_1", "firfilter_skipper_2"}) {
    formatters.emplace(name, formatValueWithUnit);
  }
  formatters.emplace("firfilter_window", valueNameIn(0xF0000));
  formatters.emplace("firfilter_length", formatValueWithUnit);
  formatters.emplace("bridgeres",
                     [](const Prop::ValueVariant& value, const Prop::ValueVariant&) { return value.toString(); });
}

template <class Table, class Fill>
const Table& buildOnce(Table& table, Fill fill) {
  std::lock_guard<std::mutex> lock(g_registryLock);
  if (table.empty()) fill(table);
  return table;
}

// The range members that have no registered name.
bool markRangeMember(BOARD_AI_CHANNEL_PROP& record, std::string_view name) {
  const myuni::CaseInsensitiveLess less;
  const auto is = [&](std::string_view n) { return !less(name, n) && !less(n, name); };
  const float marker = static_cast<float>(kNotUsedCode);
  if (is("rangemin")) {
    record.RangeMin = marker;
  } else if (is("rangemax")) {
    record.RangeMax = marker;
  } else if (is("rangeunit")) {
    record.RangeUnit = kNotUsedCode;
  } else {
    return false;
  }
  return true;
}

void markOne(const AiMemberMap& map, BOARD_AI_CHANNEL_PROP& record, std::string_view name) {
  if (markRangeMember(record, name)) return;
  map.set(&record, name, static_cast<int>(kNotUsedCode));
}

}  // namespace

const AiMemberMap& getAiMemberMap() {
  static AiMemberMap map;
  return buildOnce(map, fillMembers);
}

const AiMemberResetGroups& getAiMemberResetGroups() {
  static AiMemberResetGroups groups;
  return buildOnce(groups, fillResetGroups);
}

const AiValueFormatters& getAiValueFormatters() {
  static AiValueFormatters formatters;
  return buildOnce(formatters, fillFormatters);
}

Prop::ValueVariant getAiMemberValue(const BOARD_AI_CHANNEL_PROP& record, std::string_view name) {
  Prop::ValueVariant value;
  getAiMemberMap().get(&record, name, value);
  return value;
}

bool setAiMemberValue(BOARD_AI_CHANNEL_PROP& record, std::string_view name, const Prop::ValueVariant& value,
                      const Prop::Property& property) {
  if (value.tag() == Prop::ValueVariant::ValueUnit) {
    const Prop::ValueVariant withUnit(VALUEUNIT{value.asValueUnit().Val, getPropertyUnitCode(property)});
    return getAiMemberMap().set(&record, name, withUnit);
  }
  return getAiMemberMap().set(&record, name, value);
}

void markAiMemberNotUsed(BOARD_AI_CHANNEL_PROP& record, std::string_view name) {
  const AiMemberMap& map = getAiMemberMap();
  const AiMemberResetGroups& groups = getAiMemberResetGroups();
  if (const auto group = groups.find(name); group != groups.end()) {
    for (const std::string& member : group->second) markOne(map, record, member);
    return;
  }
  map.set(&record, name, static_cast<int>(kNotUsedCode));
}

uint32_t getPropertyUnitCode(const Prop::Property& property) {
  const Prop::ValueVariant* unit = property.findAttribute("Unit");
  if (!unit || !unit->isText()) return UNIT_NONE;
  const std::string text = unit->toString();
  return text.empty() ? UNIT_NONE : unitFromName(text);
}

std::string formatAiItemValue(const Prop::ValueVariant& value, const Prop::ValueVariant& unit, std::string_view name) {
  const AiValueFormatters& formatters = getAiValueFormatters();
  if (const auto it = formatters.find(name); it != formatters.end()) return it->second(value, unit);
  return formatValueWithUnit(value, unit);
}

std::string formatValueWithUnit(const Prop::ValueVariant& value, const Prop::ValueVariant& unit) {
  if (value.isNumeric() && unit.isText()) return value.toString() + " " + unit.toString();
  return value.toString();
}

std::string formatRangeValue(const Prop::ValueVariant& value, const Prop::ValueVariant& unit) {
  const Prop::ValueSpan span = value.asSpan();
  const float first = span.high;
  if (std::isfinite(first) && std::fabs(first) < 4294967296.0f) {
    switch (static_cast<uint32_t>(static_cast<int64_t>(first))) {
      case 0x7FFFF100u:
        return "on";
      case 0x7FFFF200u:
        return "off";
      case 0x7FFFF400u:
        return "auto";
      case 0x7FFFF800u:
        return "PARAM_NOT_KNOWN";
      case kNotUsedCode:
        return "PARAM_NOT_USED";
      default:
        break;
    }
  }
  const std::string text = value.toString();
  ValueUnitRange parsed;
  parseValueUnitRangeText(&parsed, text.c_str());
  const auto noUnit = [](uint32_t code) { return code == UNIT_NONE || code == UNIT_NONE_MARKER; };
  if (noUnit(parsed.first.Unit) || noUnit(parsed.second.Unit)) return text + unit.toString();
  return text;
}
