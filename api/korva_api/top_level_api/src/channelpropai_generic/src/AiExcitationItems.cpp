// The excitation and sensor supply items of an AI channel and the
// excitation rules behind them.
#include "AiExcitationItems.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "AiChannelAccess.h"
#include "AiChannelRecord.h"
#include "AiRangeChecks.h"
#include "AiRangeHelpers.h"
#include "AiRangeItems.h"
#include "AiValueNames.h"
#include "AiValueText.h"
#include "AmplifierRange.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardBackendInterfaces.h"
#include "BoardDocuments.h"
#include "ChannelPropSupport.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "ReferenceNodes.h"
#include "StringUtils.h"
#include "TraceResultLog.h"
#include "ValueText.h"
#include "signatures/ChannelEepromSignatures.h"

namespace {

// The mode code for which SetChannelPropAiExcitation switches the range unit along with the
// excitation; in other modes the range unit stays as stored.
constexpr uint32_t kBridgeModeCode = 5;
constexpr uint32_t kMilliAmpere = 0x21003u;
// A bridge range is a ratio to its excitation: this range unit goes with a voltage excitation, the
// next one with a current excitation.
constexpr uint32_t kMilliVoltPerVolt = 0x50000u;
constexpr uint32_t kMilliVoltPerMilliAmpere = 0x60000u;
// The range re-derivation after a clamped amplifier range settles within
// three rounds; a range that still moves then answers -121211.
constexpr int kRangeRounds = 3;

// Two codes stand for no unit, so a plain test against UNIT_NONE would let a marker through. After
// convertValueUnit the same test tells whether the result can be used as a value.
bool hasUnit(uint32_t unit) { return unit != UNIT_NONE && unit != UNIT_NONE_MARKER; }

// The range unit a bridge channel has once the excitation is of the
// request's kind: only a voltage or a current switches it. 0 for a range
// unit no bridge has.
uint32_t bridgeRangeUnitFor(uint32_t rangeUnit, uint32_t requestUnit) {
  // Tested before the request's kind, so a range in any other unit answers 0 even for a voltage
  // request; SetChannelPropAiExcitation turns that 0 into ERR_INTERNAL_ERROR.
  if (rangeUnit != kMilliVoltPerVolt && rangeUnit != kMilliVoltPerMilliAmpere) return 0;
  // A channel at 0x50000 that gets a request in mA ends at 0x60000, while a request in V leaves it
  // at 0x50000. The range numbers themselves are not touched.
  switch (unitKindOf(requestUnit)) {
    case UNITKIND_VOLTAGE:
      return kMilliVoltPerVolt;
    case UNITKIND_CURRENT:
      return kMilliVoltPerMilliAmpere;
    default:
      return rangeUnit;
  }
}

// The excitation definition the mode's reference node selects, when one of
// the mode's properties lists "Excitation"; the given one otherwise.
Prop::Property excitationByReference(const Prop::PropertyMap& modeMap, const BOARD_AI_CHANNEL_PROP& record,
                                     uint32_t excitationUnit, Prop::Property definition) {
  const Prop::Property* node = getReferenceNodeType(modeMap, "Excitation");
  if (!node) return definition;
  // The reference names a record member, and that member's value selects the node. Both callers
  // pass the channel's stored record, so the settings in force select the definition, not those of
  // a request.
  const std::string name = getReferenceNodeUnit(modeMap, "Excitation");
  return resolveChannelPropertyNode(*node, getAiChannelMember(record, name), modeMap, "Excitation", excitationUnit);
}

// The float a stored value with unit has in the definition's unit; the
// value itself when it cannot be converted (a marker, no unit).
float inUnit(float value, uint32_t unit, uint32_t target) {
  // Kinds are compared first because a voltage has no value in mA: 5 V with a target in mA comes
  // back as 5, while 5 V with a target in mV becomes 5000.
  if (!hasUnit(unit) || unitKindOf(unit) != unitKindOf(target)) return value;
  return convertValueUnit(VALUEUNIT{value, unit}, target).Val;
}

// The excitation a property's "Default" names; the channel's excitation is
// not used when it names none of its values.
void writeExcitationDefault(const Prop::Property& property, uint32_t unit, BOARD_AI_CHANNEL_PROP& record) {
  // The element can be missing although the property has a Default attribute. Flag, number and
  // unit are therefore written together and agree in both cases.
  const Prop::IDElement* element = property.defaultElement();
  record.ExcitationNotUsed = element == nullptr;
  record.Excitation = element ? element->value.asFloat() : kNotUsedFloat;
  record.ExcitationUnit = element ? unit : UNIT_NONE_MARKER;
}

// The first property of the mode named prefix... that has a "Default".
const Prop::Property* firstWithDefault(const Prop::PropertyMap& properties) {
  // The callers have already narrowed the map to one name prefix with collectModeProperties, so
  // the attribute is the single test here. The pointer refers into the map passed in and must not
  // outlive it.
  for (const auto& [name, property] : properties) {
    if (property.findAttribute("Default")) return &property;
  }
  return nullptr;
}

}  // namespace

// Gathers what the definition lookups need: board model, mode name and mode map. The board number
// indexes g_boardProps without a check, so it must be valid; the model can be missing, which is
// why callers test board or modeMap before they go on.
AiChannelModel aiChannelModel(int board, int channel) {
  AiChannelModel found;
  const auto object = getBoardMgr().part<BoardDocuments>(board);
  found.board = object ? object->getPropBoard() : nullptr;
  const char* mode = GetChannelModeName(g_boardProps[board], channel, Prop::kChannelAI);
  found.mode = mode ? mode : "";
  if (found.board) found.modeMap = found.board->findModePropertyMap(channel, Prop::kChannelAI, found.mode);
  return found;
}

// Compares the whole key without regard to case, and the first match in map order wins. The result
// points into modeMap; null means that the mode has no such property.
const Prop::Property* findInputTypeProperty(const Prop::PropertyMap& modeMap) {
  for (const auto& [key, property] : modeMap) {
    if (StringUtils::equalsNoCase(std::string(key.view()), "InputType")) return &property;
  }
  return nullptr;
}

Prop::Property inputTypeDefinition(const Prop::PropertyMap& modeMap, uint32_t inputType, const char* item,
                                   bool listOnly) {
  const Prop::Property* node = findInputTypeProperty(modeMap);
  // With listOnly, a mode whose InputType property is missing or carries no ReferenceNode
  // attribute gets an empty property instead of a fallback.
  if (listOnly && (!node || !node->findAttribute("ReferenceNode"))) return {};
  return resolveReferenceNode(node ? *node : Prop::Property::empty(), inputType, modeMap, item);
}

// Alternates between deriving the hardware range and testing it against the amplifier limits. A
// clamp reported as WARNING_AI_RANGE_ADJUSTED is carried back into the logical range and the
// derivation starts again; any other merged result ends the loop at once.
int fitAmplifierRange(int board, int channel, int result, bool takeDerivedResult) {
  BOARD_AI_CHANNEL_PROP& record = aiChannelRecord(board, channel);
  for (int round = 0; round < kRangeRounds; ++round) {
    const int derived = CalculateRangeForHW(board, channel);
    // The derived result counts only while nothing has been reported: an excitation warning passed
    // in by the caller is not overwritten by it. Without takeDerivedResult it is dropped.
    if (takeDerivedResult && result == ERR_NONE) result = derived;
    // Looked up again in each round, because the record's range may have moved in the round before
    // and may now fall under another definition.
    const Prop::Property definition = airangechecks::FindRangeProp(board, channel, record);
    const int limits = korva_trace::logResult(airangechecks::TestAmplifierLimits(definition, record, record));
    result = mergeErrorCode(result, limits);
    // The merged result decides, not the limit test alone, so the code the caller passed in also
    // has a say in whether another round runs.
    if (result != WARNING_AI_RANGE_ADJUSTED) break;
    const int back = korva_trace::logResult(amplifierrange::AmplifierRangeToLogicalRange(board, channel, record));
    result = mergeErrorCode(WARNING_AI_RANGE_ADJUSTED, back);
  }
  return result;
}

// Hands the channel's record to the board's updater, if there is one. A missing board part,
// backend or updater is no failure here and answers ERR_NONE.
int updateChannelShuntResistance(int board, int channel) {
  const auto object = getBoardMgr().part<BoardBackendAccess>(board);
  const std::shared_ptr<KorvaBoardBackends> backends = object ? object->getBackends() : nullptr;
  const std::shared_ptr<paramupdateai::IfChannelUpdate> updater = backends ? backends->getChannelUpdateAI() : nullptr;
  if (!updater) return ERR_NONE;
  return korva_trace::logResult(updater->updateShuntResistance(aiChannelRecord(board, channel)));
}

std::string valueWithUnitText(const VALUEUNIT& value) {
  std::ostringstream text;
  writeValueUnit(text, value);
  return text.str();
}

const char* shuntTargetUnitName(uint32_t excitationUnit) {
  switch (unitKindOf(excitationUnit)) {
    case UNITKIND_VOLTAGE:
      return "mV/V";
    case UNITKIND_CURRENT:
      return "mV/mA";
    default:
      return "";
  }
}

// The plain item gives number and unit, as in "5 V"; an item that asks for a unit gives the
// converted number alone.
int GetChannelPropAiExcitation_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval) {
  korva_trace::AiItemGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropAiExcitation_Str",
                                       nBoardNo, nChannelNo, pcItem, sval);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const BOARD_AI_CHANNEL_PROP& stored = aiChannelRecord(nBoardNo, nChannelNo);
  const std::string unit = unitName(stored.ExcitationUnit);
  // Comes before the item is looked at, so an unused excitation reads as the not-used marker
  // whichever unit was asked for.
  if (stored.ExcitationNotUsed) {
    sval = formatAiFloat(kNotUsedFloat, kAiAnyKind);
    return ERR_NONE;
  }
  // The stored excitation is a value in its unit, whatever marker its
  // number equals.
  if (pcItem && StringUtils::equalsNoCase(pcItem, "Excitation")) {
    sval = formatAiNumber(stored.Excitation) + " " + unit;
    return ERR_NONE;
  }
  float converted = 0.0f;
  const int rc =
      valueForAsUnitItem("Excitation", pcItem, VALUEUNIT{stored.Excitation, unitFromName(unit)}, &converted, true);
  if (rc != ERR_NONE) return korva_trace::logResult(trace, rc);
  sval = formatAiNumber(converted);
  return ERR_NONE;
}

int SetChannelPropAiExcitation_Str(int nBoardNo, int nChannelNo, const char* value) {
  BOARD_AI_CHANNEL_PROP request;
  initAiChannelPropValues(request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  // An unused excitation answers before the text is parsed, so even unreadable text gets the
  // warning. This path cannot switch an unused excitation on, whereas the record setter tests the
  // request's flag and can.
  if (aiChannelRecord(nBoardNo, nChannelNo).ExcitationNotUsed) return WARNING_AI_EXCITATION_NOT_USED;
  VALUEUNIT parsed{0.0f, UNIT_NONE};
  // A number that comes out of the parser without a unit is refused, since the unit decides
  // between voltage and current.
  if (!parseValueUnitChecked(&parsed, value, getAIPropertyCodeFromName) || !hasUnit(parsed.Unit)) {
    return ERROR_AI_EXCITATION_NOT_VALID;
  }
  request.Excitation = parsed.Val;
  request.ExcitationUnit = parsed.Unit;
  return SetChannelPropAiExcitation(nBoardNo, nChannelNo, request);
}

// Checks the request against the mode's definition, stores what was accepted, then brings range,
// shunt target and shunt resistance in line with it. The address is not checked here, so callers
// must pass a valid board and channel.
int SetChannelPropAiExcitation(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiExcitation", nBoardNo,
                                          nChannelNo, request);
  BOARD_AI_CHANNEL_PROP& rec = aiChannelRecord(nBoardNo, nChannelNo);
  // A request that uses no excitation (the mode before a monitor mode, say)
  // asks for none.
  if (request.ExcitationNotUsed) return WARNING_AI_EXCITATION_NOT_USED;
  const VALUEUNIT req{request.Excitation, request.ExcitationUnit};
  // Held in a local until the request is accepted: a refused request must not leave the bridge
  // with a new range unit beside its old excitation.
  uint32_t rangeUnit = rec.RangeUnit;
  if (rec.Mode == kBridgeModeCode) {
    rangeUnit = bridgeRangeUnitFor(rec.RangeUnit, req.Unit);
    if (rangeUnit == 0) return ERR_INTERNAL_ERROR;
  }
  const AiChannelModel model = aiChannelModel(nBoardNo, nChannelNo);
  if (!model.modeMap) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode props not found");
    return ERR_INTERNAL_ERROR;
  }
  const Prop::Property definition = excitationByReference(
      *model.modeMap, rec, excitationUnitForRangeUnit(rangeUnit),
      model.board->resolveProperty(nChannelNo, Prop::kChannelAI, model.mode, "Excitation", req.Unit));
  const Prop::ValueVariant* unitAttribute = definition.findAttribute("Unit");
  if (!unitAttribute) return ERROR_AI_EXCITATION_NOT_VALID;
  // List and limits are numbers in the definition's unit. With a definition in V, a request of
  // 5000 mV is checked as 5.
  const VALUEUNIT conv = convertValueUnit(req, unitFromName(unitAttribute->toString()));
  if (!hasUnit(conv.Unit)) return ERROR_AI_EXCITATION_NOT_VALID;

  // The check works on the stored excitation in the definition's unit.
  uint8_t& updateNeeded = aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded;
  float work = inUnit(rec.Excitation, rec.ExcitationUnit, conv.Unit);
  int result = ERR_NONE;
  bool stored = true;
  // A listed value skips limits and rounding, so the update flag is set by hand here; in the other
  // branches the check functions get a pointer to it.
  if (Prop::indexOf(definition.values, Prop::ValueVariant(conv.Val)) >= 0) {
    work = conv.Val;
    updateNeeded = 1;
  } else {
    const int verdict = CheckProgMinMax(&updateNeeded, &work, conv.Val, definition);
    if (verdict == kAdjustedTooHigh || verdict == kAdjustedTooLow) {
      result = WARNING_AI_EXCITATION_ADJUSTED;
    } else if (verdict == kNoProgLimits) {
      switch (AdjustFloatToLower(&updateNeeded, &work, conv.Val, definition, 1)) {
        case ERR_NONE:
          break;
        case kValueAdjusted:
          result = WARNING_AI_EXCITATION_ADJUSTED;
          break;
        // Too high and too low are errors, yet stored stays true: work is written back and the
        // range steps below still run.
        case kAdjustedTooHigh:
          result = ERROR_AI_EXCITATION_TO_HIGH;
          break;
        case kAdjustedTooLow:
          result = ERROR_AI_EXCITATION_TO_LOW;
          break;
        case kValueNotUsed:
          result = WARNING_AI_EXCITATION_NOT_USED;
          stored = false;
          break;
        default:
          result = ERROR_AI_EXCITATION_NOT_VALID;
          stored = false;
          break;
      }
    } else if (verdict != ERR_NONE) {
      result = ERROR_AI_EXCITATION_NOT_VALID;
      stored = false;
    }
  }
  // Nothing stored: the channel stays as it was, its range unit included.
  if (!stored) return korva_trace::logResult(trace, result);
  rec.RangeUnit = rangeUnit;
  // Back from the definition's unit to the caller's, so 5000 mV checked as 5 V is stored as 5000
  // mV and reads back in the unit it was set in.
  rec.Excitation = convertValueUnit(VALUEUNIT{work, conv.Unit}, req.Unit).Val;
  rec.ExcitationUnit = req.Unit;
  rec.ExcitationNotUsed = false;
  korva_trace::logResult(trace, result);

  // Works on the record and not on the request, so it must follow the four writes above.
  result = fitAmplifierRange(nBoardNo, nChannelNo, result, true);
  (void)amplifierrange::AmplifierRangeToLogicalRange(nBoardNo, nChannelNo, rec);

  // The shunt target follows the excitation only between used and not used.
  const VALUEUNIT target = getShuntTargetDefault(*model.modeMap, rec.ExcitationUnit);
  // A target already in use is kept even if the default for the new excitation has another number;
  // it is replaced when exactly one of the two is the not-used marker.
  if (isNotUsedFloat(rec.ShuntTarget.Val) != isNotUsedFloat(target.Val)) rec.ShuntTarget = target;

  // Comes last because the updater is given the record as a whole and has to find excitation,
  // range and target settled.
  const int shunt = updateChannelShuntResistance(nBoardNo, nChannelNo);
  return mergeErrorCode(shunt, result);
}

// Works the other way round from SetChannelPropAiExcitation: the range unit is given and the
// excitation has to follow it. A range unit that is not one of the two bridge units is an internal
// error.
int _setExcitationForBridge(int nBoardNo, int nChannelNo) {
  korva_trace::AiExcitationStepTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "_setExcitationForBridge", nBoardNo,
                                           nChannelNo);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AI_CHANNEL_PROP& rec = aiChannelRecord(nBoardNo, nChannelNo);
  uint32_t wantedKind = 0;
  if (rec.RangeUnit == kMilliVoltPerVolt) {
    wantedKind = UNITKIND_VOLTAGE;
  } else if (rec.RangeUnit == kMilliVoltPerMilliAmpere) {
    wantedKind = UNITKIND_CURRENT;
  } else {
    return ERR_INTERNAL_ERROR;
  }
  // An excitation of the right kind keeps its value: 5 V under an mV/V range stays, while 10 mA
  // under the same range gives way to the mode's default voltage.
  if (hasUnit(rec.ExcitationUnit) && unitKindOf(rec.ExcitationUnit) == wantedKind) return ERR_NONE;
  const uint32_t unit = excitationUnitForRangeUnit(rec.RangeUnit);
  const std::string key = std::string("Excitation Unit='") + unitName(unit) + "'";
  const AiChannelModel model = aiChannelModel(nBoardNo, nChannelNo);
  const Prop::ValueVariant value = model.modeMap ? model.modeMap->defaultValueOf(key) : Prop::ValueVariant();
  rec.Excitation = value.asFloat();
  rec.ExcitationUnit = unit;
  rec.ExcitationNotUsed = false;
  return korva_trace::logResult(trace, updateChannelShuntResistance(nBoardNo, nChannelNo));
}

// Pairs ranges with currents by position: the range entry that covers the channel's range picks
// the current at the same index. The mode's two lists must therefore keep the same order.
int _setExcitationForResistance(int nBoardNo, int nChannelNo) {
  korva_trace::AiExcitationStepTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "_setExcitationForResistance",
                                           nBoardNo, nChannelNo);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AI_CHANNEL_PROP& rec = aiChannelRecord(nBoardNo, nChannelNo);
  const AiChannelModel model = aiChannelModel(nBoardNo, nChannelNo);
  if (!model.board) return ERROR_AI_RANGE_NOT_VALID;
  const Prop::Property ranges =
      model.board->resolveProperty(nChannelNo, Prop::kChannelAI, model.mode, "range", rec.RangeUnit);
  const Prop::ValueVariant* rangeUnit = ranges.findAttribute("Unit");
  if (!rangeUnit) return ERROR_AI_RANGE_NOT_VALID;
  // The end farther from zero decides: a range from -50 to 200 needs an entry of at least 200.
  const float magnitude = std::fmax(std::fabs(rec.RangeMax), std::fabs(rec.RangeMin));
  const VALUEUNIT g = convertValueUnit(VALUEUNIT{magnitude, rec.RangeUnit}, unitFromName(rangeUnit->toString()));
  if (!hasUnit(g.Unit)) return ERROR_AI_EXCITATION_NOT_VALID;
  const auto range = Prop::findNotBelow(ranges.values, Prop::ValueVariant(g.Val));
  if (range == ranges.values.end()) return ERROR_AI_RANGE_NOT_VALID;
  // With range values 100, 1000 and 10000, a range up to 300 finds 1000 at index 1 and so takes
  // the second current.
  const std::size_t position = static_cast<std::size_t>(range - ranges.values.begin());
  const Prop::Property currents =
      model.board->resolveProperty(nChannelNo, Prop::kChannelAI, model.mode, "Excitation", kMilliAmpere);
  const Prop::ValueVariant* currentUnit = currents.findAttribute("Unit");
  if (!currentUnit) return ERROR_AI_RANGE_NOT_VALID;
  // The size is tested before the element is touched. A list of currents that is too short, or an
  // entry that is no float, leaves the stored excitation unchanged.
  if (currents.values.size() <= position || currents.values[position].value.tag() != Prop::ValueVariant::Float) {
    return ERROR_AI_RANGE_NOT_VALID;
  }
  rec.Excitation = currents.values[position].value.asFloat();
  rec.ExcitationUnit = unitFromName(currentUnit->toString());
  rec.ExcitationNotUsed = false;
  return korva_trace::logResult(trace, updateChannelShuntResistance(nBoardNo, nChannelNo));
}

int GetChannelPropAiSensorSupply_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval) {
  korva_trace::AiItemGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropAiSensorSupply_Str",
                                       nBoardNo, nChannelNo, pcItem, sval);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const VALUEUNIT& supply = aiChannelRecord(nBoardNo, nChannelNo).SensorSupply;
  sval = isValidValueUnit(supply) ? valueWithUnitText(supply) : formatAiFloat(supply.Val, kAiAnyKind);
  return ERR_NONE;
}

int SetChannelPropAiSensorSupply_Str(int nBoardNo, int nChannelNo, const char* value) {
  BOARD_AI_CHANNEL_PROP request;
  initAiChannelPropValues(request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  if (aiChannelRecord(nBoardNo, nChannelNo).SensorSupply.Val == kNotUsedFloat) return WARNING_AI_SENSORSUPPLY_NOT_USED;
  // Keywords are tried before numbers. Off and Auto travel as their code with a marker unit, an
  // unknown name is parsed as a number with unit, and any other keyword leaves the initial values
  // for the record setter to judge.
  const uint32_t code = getAIPropertyCodeFromName(value, kAnyKeywordKind);
  if (code == kMarkerOff || code == kMarkerAuto) {
    request.SensorSupply = VALUEUNIT{static_cast<float>(code), UNIT_NONE_MARKER};
  } else if (code == kMarkerParamNotKnown) {
    request.SensorSupply = parseValueUnit(value);
    if (!hasUnit(request.SensorSupply.Unit)) return ERROR_AI_SENSORSUPPLY_NOT_VALID;
  }
  return SetChannelPropAiSensorSupply(nBoardNo, nChannelNo, request);
}

// Unlike the excitation, an accepted supply is stored in the definition's unit and not in the
// caller's, and no range or shunt step follows. The address must already be valid.
int SetChannelPropAiSensorSupply(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiSensorSupply",
                                          nBoardNo, nChannelNo, request);
  const AiChannelModel model = aiChannelModel(nBoardNo, nChannelNo);
  if (!model.board) return ERROR_AI_SENSORSUPPLY_NOT_VALID;
  const Prop::Property definition =
      model.board->resolveProperty(nChannelNo, Prop::kChannelAI, model.mode, "SensorSupply", request.SensorSupply.Unit);
  const Prop::ValueVariant* unit = definition.findAttribute("Unit");
  if (!unit) return ERROR_AI_SENSORSUPPLY_NOT_VALID;
  const VALUEUNIT conv = convertValueUnit(request.SensorSupply, unitFromName(unit->toString()));
  if (!hasUnit(conv.Unit)) return ERROR_AI_SENSORSUPPLY_NOT_VALID;
  VALUEUNIT& stored = aiChannelRecord(nBoardNo, nChannelNo).SensorSupply;
  uint8_t& updateNeeded = aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded;
  if (Prop::indexOf(definition.values, Prop::ValueVariant(conv.Val)) >= 0) {
    stored = conv;
    updateNeeded = 1;
    return ERR_NONE;
  }
  float work = 0.0f;
  switch (CheckProgMinMax(&updateNeeded, &work, conv.Val, definition)) {
    case ERR_NONE:
      stored = conv;
      return ERR_NONE;
    case kAdjustedTooHigh:
    case kAdjustedTooLow:
      stored = VALUEUNIT{work, conv.Unit};
      return korva_trace::logResult(trace, WARNING_AI_SENSORSUPPLY_ADJUSTED);
    case kNoProgLimits:
      break;
    default:
      return korva_trace::logResult(trace, ERROR_AI_SENSORSUPPLY_NOT_VALID);
  }
  const int adjusted = AdjustFloatToLower(&updateNeeded, &work, conv.Val, definition, 1);
  switch (adjusted) {
    // Too high and too low leave the stored supply alone, whereas the excitation setter writes its
    // work value back in these cases.
    case kAdjustedTooHigh:
      return korva_trace::logResult(trace, ERROR_AI_SENSORSUPPLY_TO_HIGH);
    case kAdjustedTooLow:
      return korva_trace::logResult(trace, ERROR_AI_SENSORSUPPLY_TO_LOW);
    case kValueNotValid:
      return korva_trace::logResult(trace, ERROR_AI_SENSORSUPPLY_NOT_VALID);
    case kValueAdjusted:
      stored = VALUEUNIT{work, conv.Unit};
      return korva_trace::logResult(trace, WARNING_AI_SENSORSUPPLY_ADJUSTED);
    case kValueNotUsed:
      stored = VALUEUNIT{work, conv.Unit};
      return korva_trace::logResult(trace, WARNING_AI_SENSORSUPPLY_NOT_USED);
    default:
      // A positive code without a case above is passed on with nothing stored; zero and negative
      // codes store the fitted value first.
      if (adjusted > 0) return korva_trace::logResult(trace, adjusted);
      stored = VALUEUNIT{work, conv.Unit};
      return korva_trace::logResult(trace, adjusted);
  }
}

// Fills the excitation fields from the mode's defaults. A record without a range is left as it is,
// since the excitation unit is derived from the range unit.
void getExcitationDefault(const Prop::Board& model, const Prop::PropertyMap& modeMap, int nBoardNo, int nChannelNo,
                          const char* modeName, BOARD_AI_CHANNEL_PROP& record) {
  if (record.RangeNotUsed) return;
  const std::string mode = modeName ? modeName : "";
  const uint32_t unit = excitationUnitForRangeUnit(record.RangeUnit);
  // The range unit implies no excitation unit, so the mode's own variants are searched. The blank
  // at the end of the prefix asks for names that go on after the word, such as Excitation
  // Unit='V'.
  if (unit == kNoExcitationUnit) {
    const Prop::PropertyMap variants = model.collectModeProperties(nChannelNo, Prop::kChannelAI, mode, "Excitation ");
    const Prop::Property* variant = firstWithDefault(variants);
    if (!variant) return;
    const Prop::ValueVariant* variantUnit = variant->findAttribute("Unit");
    writeExcitationDefault(*variant, variantUnit ? unitFromName(variantUnit->toString()) : record.ExcitationUnit,
                           record);
    return;
  }
  (void)getBoardMgr();
  // The reference is resolved with the channel's stored record, not with the record being filled,
  // so the selecting setting has to be stored before this runs.
  const Prop::Property definition =
      excitationByReference(modeMap, aiChannelRecord(nBoardNo, nChannelNo), unit,
                            model.resolveProperty(nChannelNo, Prop::kChannelAI, mode, "Excitation", unit));
  // Without a Default attribute the record stays untouched; a Default that names no value marks
  // the excitation as not used.
  if (!definition.findAttribute("Default")) return;
  writeExcitationDefault(definition, unit, record);
}

void getSensorSupplyDefault(const Prop::Board& model, const Prop::PropertyMap& modeMap, int nChannelNo,
                            const char* modeName, BOARD_AI_CHANNEL_PROP& record) {
  (void)modeMap;
  const Prop::PropertyMap variants =
      model.collectModeProperties(nChannelNo, Prop::kChannelAI, modeName ? modeName : "", "SensorSupply ");
  const Prop::Property* variant = firstWithDefault(variants);
  if (!variant) {
    // A mode without a default for the supply marks it as not used, which later makes
    // SetChannelPropAiSensorSupply_Str refuse new values.
    record.SensorSupply = VALUEUNIT{kNotUsedFloat, UNIT_NONE_MARKER};
    return;
  }
  const Prop::ValueVariant* unit = variant->findAttribute("Unit");
  if (!unit) return;
  const Prop::IDElement* element = variant->defaultElement();
  const float value = element ? element->value.asFloat() : kNotUsedFloat;
  // The not-used number gets the marker unit, so that it cannot be taken for a supply value in a
  // real unit.
  record.SensorSupply = VALUEUNIT{value, value == kNotUsedFloat ? UNIT_NONE_MARKER : unitFromName(unit->toString())};
}

// The excitation's kind picks the definition: with a voltage it is the ShuntTarget in mV/V. If
// definition, default value or unit is missing, the answer is the not-used marker, which
// SetChannelPropAiExcitation compares with the stored target.
VALUEUNIT getShuntTargetDefault(const Prop::PropertyMap& modeMap, uint32_t excitationUnit) {
  const Prop::Property* target =
      modeMap.findPrefixedWithAttribute("ShuntTarget", "Unit", Prop::ValueVariant(shuntTargetUnitName(excitationUnit)));
  const Prop::IDElement* element = target ? target->defaultElement() : nullptr;
  const Prop::ValueVariant* unit = target ? target->findAttribute("Unit") : nullptr;
  if (!element || !unit) return VALUEUNIT{kNotUsedFloat, UNIT_NONE_MARKER};
  return VALUEUNIT{element->value.asFloat(), unitFromName(unit->toString())};
}
