// The levels of the counter signal sources (target kind 4): each level is
// kept in percent of the source's full scale and set and read as a value
// with the unit of the property the level's first reference names.
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardDocuments.h"
#include "ChannelPropSupport.h"
#include "CntThresHold.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "PropertyTable.h"
#include "StringUtils.h"
#include "ValueText.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

// Reads and writes the two trigger levels of a named signal source, kept per board in
// CntChannelMap as percent of full scale. The registered handlers find the source's level pair,
// wrap it in one of the two small traits classes and let the shared getLevel or setLevel do the
// work. These evaluate the limits from the board's property model at each call, so a stored
// percentage follows the full scale when a setting changes. Setting one level does not compare it
// with the other.
class TriggerLevelTraitsThreshold final : public IfTriggerLevelTraits {
 public:
  using IfTriggerLevelTraits::IfTriggerLevelTraits;
  // Serves both as the key of the level's sub-entry in the model and as the item name that
  // getLevel compares with the request.
  const char* name() const override { return "Threshold"; }
  float get() const override { return levels_->threshold; }
  void set(float percent) override { levels_->threshold = percent; }
  int notUsedCode() const override { return WARNING_CNT_THRESHOLD_NOT_USED; }
  int notValidCode() const override { return ERROR_CNT_THRESHOLD_NOT_VALID; }
  int adjustedCode() const override { return WARNING_CNT_THRESHOLD_ADJUSTED; }
};

// Differs from the threshold class only in field, name and codes. The registered item "retrigger"
// still fits "ReTrigger", because getLevel compares item names without regard to case.
class TriggerLevelTraitsRetrigger final : public IfTriggerLevelTraits {
 public:
  using IfTriggerLevelTraits::IfTriggerLevelTraits;
  const char* name() const override { return "ReTrigger"; }
  float get() const override { return levels_->retrigger; }
  void set(float percent) override { levels_->retrigger = percent; }
  int notUsedCode() const override { return WARNING_CNT_RETRIGGER_NOT_USED; }
  int notValidCode() const override { return ERROR_CNT_RETRIGGER_NOT_VALID; }
  int adjustedCode() const override { return WARNING_CNT_RETRIGGER_ADJUSTED; }
};

// A unit code without a name also counts as no unit, since it could not be shown in a text.
bool hasValidUnit(const VALUEUNIT& value) {
  return value.Unit != UNIT_NONE && value.Unit != UNIT_NONE_MARKER && *unitName(value.Unit) != '\0';
}

// The level pair of the target's source on the target's board; null when
// the board or the source is unknown.
CounterSignalSourceLevels* levelsOf(const TargetInfo& target, const TargetInfo& subTarget, std::string& source) {
  const std::vector<std::string> segments = splitSignalSourceTarget(subTarget);
  // The source name is the second segment, so a shorter target cannot name a source.
  if (segments.size() < 2) return nullptr;
  source = segments[1];
  const int board = target.nNo;
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  // Searches without inserting, so a request for an unknown source does not add a level pair to
  // the board.
  const auto found = g_boardProps[board].CntChannelMap.find(source);
  // The pointer leads into the board's own map, so what the traits object sets is stored at once.
  return found == g_boardProps[board].CntChannelMap.end() ? nullptr : &found->second;
}

template <class Traits>
int getSourceLevel(const TargetInfo& target, const TargetInfo& subTarget, const char* item, std::string& text) {
  std::string source;
  CounterSignalSourceLevels* levels = levelsOf(target, subTarget, source);
  if (!levels) return ERR_TARGET_UNKNOWN;
  const Traits traits(levels);
  return traits.getLevel(target.nNo, source, item, text);
}

template <class Traits>
int setSourceLevel(const char* name, const TargetInfo& target, const TargetInfo& subTarget, const char* text) {
  // Built before the target is looked up, so a call for an unknown source is traced too.
  korva_trace::StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, target.nNo, subTarget.nNo, text);
  std::string source;
  CounterSignalSourceLevels* levels = levelsOf(target, subTarget, source);
  if (!levels) return ERR_TARGET_UNKNOWN;
  Traits traits(levels);
  return traits.setLevel(target.nNo, source, text);
}

// The unit word of "<name>[asUnit(<word>)]": the level name without regard
// to case, the selector exactly so; false for an item of another shape.
bool splitAsUnitSelector(std::string_view item, std::string_view name, std::string& word) {
  constexpr std::string_view kOpen = "[asUnit(";
  constexpr std::string_view kClose = ")]";
  // Leaves room for at least one character of the unit word. It also makes the item longer than
  // the name, so the comparison below stays within the view, which need not end in a zero.
  if (item.size() <= name.size() + kOpen.size() + kClose.size()) return false;
  if (strncasecmp(item.data(), name.data(), name.size()) != 0) return false;
  item.remove_prefix(name.size());
  if (item.substr(0, kOpen.size()) != kOpen) return false;
  // For "Threshold[asUnit(mV)]" 9 characters of name and 8 of opening are gone by now, and cutting
  // the 2 closing ones leaves "mV".
  item.remove_prefix(kOpen.size());
  if (item.size() < kClose.size() || item.substr(item.size() - kClose.size()) != kClose) return false;
  item.remove_suffix(kClose.size());
  if (item.empty()) return false;
  for (const char c : item) {
    // Letters, digits and underscore only, so a word with a slash or a bracket is refused. The
    // cast is needed because isalnum must not be given a negative char.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  word.assign(item);
  return true;
}

LevelLimitPair noLimits() { return {}; }

}  // namespace

std::vector<std::string> splitSignalSourceTarget(const TargetInfo& subTarget) {
  std::vector<std::string> segments;
  StringUtils::split(subTarget.text, "/", segments, true);
  // With the segments "x" and "PFI" and the index 3 the source becomes "PFI3"; an index of -1
  // means that none was split off.
  if (segments.size() == 2 && subTarget.nNo != -1) segments[1] += std::to_string(subTarget.nNo);
  return segments;
}

const Prop::NamedElements* findCounterSignalSource(int board, const std::string& name) {
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  // A board without a model answers like an unknown source, and both lead to ERR_TARGET_UNKNOWN in
  // the callers.
  if (!model) return nullptr;
  const auto found = model->signalSources.modes.find(name);
  return found == model->signalSources.modes.end() ? nullptr : &found->second;
}

Prop::Property findSourceLevelEntry(const Prop::NamedElements& source, const char* level) {
  const Prop::Property* sub = source.properties.find(level);
  // An empty property instead of null lets the callers pass its address to isCalculated without a
  // test of their own.
  return sub ? *sub : Prop::Property{};
}

uint32_t UnitReference::unitCode(int board) const {
  try {
    // Board 0, name "AI" and sub-path "ch0" give "BoardID0/AI/ch0".
    std::string target = "BoardID" + std::to_string(board) + "/" + name;
    if (!subPath.empty()) target += "/" + subPath;
    std::string text;
    // The value is asked for through the parameter interface, so the unit is that of the setting
    // as it stands now.
    if (InternalGetParamStruct_str(target, item, text) != ERR_NONE) return UNIT_NONE;
    return parseValueUnit(text.c_str()).Unit;
  } catch (const std::exception&) {
    return UNIT_NONE;
  }
}

LevelLimitPair evaluateLimitPair(int board, const char* lowName, const char* highName, const std::string&,
                                 const Prop::Property& sub) {
  // One missing attribute drops the other as well, so a pair is not made of one real limit and one
  // default.
  if (!sub.findAttribute(lowName) || !sub.findAttribute(highName)) return noLimits();
  const ProgLimitPair numbers = evaluateProgLimits(board, lowName, highName, &sub);
  uint32_t unit = UNIT_NONE_MARKER;
  if (!sub.settings.empty()) {
    // Only the first reference decides the unit, and both limits get it; units of further
    // references are not looked at.
    const auto& [variable, setting] = *sub.settings.begin();
    unit = UnitReference{setting.Type, setting.Path, setting.Item}.unitCode(board);
  }
  LevelLimitPair pair{{numbers.low.Val, unit}, {numbers.high.Val, unit}};
  // Expressions may come out in reverse, say 10 and -10. The clamping in setLevel needs the lower
  // limit first.
  if (valueUnitGreater(pair.low, pair.high)) std::swap(pair.low, pair.high);
  return pair;
}

int IfTriggerLevelTraits::getLevel(int board, const std::string& source, const char* item, std::string& text) const {
  const float level = get();
  // A marker is no percentage, so it is answered by name before the model and the limits are
  // consulted.
  if (isPropertyMarkerValue(level)) {
    text = formatCntFloat(level);
    return ERR_NONE;
  }
  const Prop::NamedElements* entry = findCounterSignalSource(board, source);
  if (!entry) return ERR_TARGET_UNKNOWN;
  const Prop::Property sub = findSourceLevelEntry(*entry, name());
  const LevelLimitPair full =
      isCalculated(&sub) ? evaluateLimitPair(board, "FullScaleMin", "FullScaleMax", source, sub) : noLimits();
  VALUEUNIT span = subtractValueUnits(full.high, full.low);
  if (hasValidUnit(full.high)) span = convertValueUnit(span, full.high.Unit);
  // For a full scale of -10 V to 10 V the span is 20 V; a level of 75 percent gives -10 V + 15 V =
  // 5 V.
  const VALUEUNIT value = addValueUnits(full.low, scaleValueUnit(span, level / 100.0f));
  const std::string_view requested = item ? item : "";
  if (StringUtils::equalsNoCase(requested, name())) {
    text = formatValueUnit(value);
    return ERR_NONE;
  }
  std::string unit;
  // A null item became an empty text above, fits neither form and ends here as an invalid command.
  if (!splitAsUnitSelector(requested, name(), unit)) return ERR_COMMAND_INVALID;
  float number = value.Val;
  // "NoUnit" skips the conversion and gives the number in the unit the value already has. For
  // another word the unit must be known and of the same kind: 5 V as "mV" gives 5000, while a
  // frequency unit is refused.
  if (unit != "NoUnit" && !isPropertyMarkerValue(value.Val)) {
    const uint32_t code = unitFromName(unit);
    if (code == UNIT_NONE || !hasValidUnit(value) || unitKindOf(code) != unitKindOf(value.Unit))
      return ERR_COMMAND_INVALID;
    number = convertValueUnit(value, code).Val;
  }
  text = formatCntFloat(number);
  return ERR_NONE;
}

int IfTriggerLevelTraits::setLevel(int board, const std::string& source, const char* text) {
  const Prop::NamedElements* entry = findCounterSignalSource(board, source);
  if (!entry) return ERR_TARGET_UNKNOWN;
  // Comes before the text is parsed, so a level marked as not used keeps its marker whatever text
  // is sent.
  if (isNotUsedFloat(get())) return notUsedCode();
  const Prop::Property sub = findSourceLevelEntry(*entry, name());
  const bool calculated = isCalculated(&sub);
  const LevelLimitPair prog = calculated ? evaluateLimitPair(board, "ProgMin", "ProgMax", source, sub) : noLimits();
  const LevelLimitPair full =
      calculated ? evaluateLimitPair(board, "FullScaleMin", "FullScaleMax", source, sub) : noLimits();
  const VALUEUNIT requested = parseValueUnit(text ? text : "");
  // Comparing with the lower limit is enough, because evaluateLimitPair gives both limits the same
  // unit.
  if (!hasValidUnit(requested) || !std::isfinite(requested.Val) ||
      unitKindOf(requested.Unit) != unitKindOf(prog.low.Unit))
    return notValidCode();
  VALUEUNIT effective = requested;
  // A value outside the range is stored at the nearer limit instead of being refused; the last
  // line then reports the adjustment.
  if (valueUnitLess(requested, prog.low)) {
    effective = prog.low;
  } else if (valueUnitGreater(requested, prog.high)) {
    effective = prog.high;
  }
  const VALUEUNIT span = subtractValueUnits(full.high, full.low);
  float percent = 0.0f;
  // An empty full scale cannot be divided by, so the level becomes 0 percent.
  if (span.Val != 0.0f) {
    // The value is brought to the unit of the span first: 500 mV on a scale of -10 V to 10 V is
    // 0.5 V, which lies 10.5 V above the lower end, so 100 * 10.5 / 20 = 52.5 percent is stored.
    const VALUEUNIT offset = subtractValueUnits(convertValueUnit(effective, span.Unit), full.low);
    percent = 100.0f * convertValueUnit(offset, span.Unit).Val / span.Val;
  }
  set(percent);
  // Compares the values with their units before the conversion to percent, so rounding in the
  // percentage does not count as an adjustment.
  return valueUnitNotEqual(effective, requested) ? adjustedCode() : ERR_NONE;
}

int GetCounterSignalSourceThreshold_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                        std::string& text) {
  return getSourceLevel<TriggerLevelTraitsThreshold>(target, subTarget, item, text);
}

int GetCounterSignalSourceRetrigger_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                        std::string& text) {
  return getSourceLevel<TriggerLevelTraitsRetrigger>(target, subTarget, item, text);
}

// The item is ignored when setting: the unit comes with the text, and a selector such as
// "[asUnit(mV)]" has no effect here.
int SetCounterSignalSourceThreshold_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*,
                                        const char* text) {
  return setSourceLevel<TriggerLevelTraitsThreshold>("SetCounterSignalSourceThreshold_Str", target, subTarget, text);
}

int SetCounterSignalSourceRetrigger_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*,
                                        const char* text) {
  return setSourceLevel<TriggerLevelTraitsRetrigger>("SetCounterSignalSourceRetrigger_Str", target, subTarget, text);
}

void registerCounterSignalSourceProperties(PropertyTableBuilder& tables) {
  static constexpr Fanout kSources{kSelectorExpanded, expandBoardList, kSelectorPassed, nullptr};
  // Matching by prefix is what lets an item with a unit selector reach the getters, which then
  // check the rest of the item themselves. Static storage keeps the rows in place after this
  // function returns.
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec<SetterForm4>(SetCounterSignalSourceThreshold_Str, kSources),
       callSpec<GetterForm4>(GetCounterSignalSourceThreshold_Str, kSources), "threshold", kMatchPrefix},
      {callSpec<SetterForm4>(SetCounterSignalSourceRetrigger_Str, kSources),
       callSpec<GetterForm4>(GetCounterSignalSourceRetrigger_Str, kSources), "retrigger", kMatchPrefix},
  };
  tables.add(TargetKind::CounterSignalSources, kRows);
}
