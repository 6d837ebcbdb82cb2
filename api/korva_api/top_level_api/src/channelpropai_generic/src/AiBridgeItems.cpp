// The sensor-circuit items of an AI channel.
#include "AiBridgeItems.h"

#include <cmath>
#include <cstring>

#include "AiChannelAccess.h"
#include "AiChannelRecord.h"
#include "AiExcitationItems.h"
#include "AiMemberRegistry.h"
#include "AiRangeItems.h"
#include "AiValueNames.h"
#include "AiValueText.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ChannelPropSupport.h"
#include "ErrorMerge.h"
#include "ReferenceNodes.h"
#include "StringUtils.h"
#include "TraceResultLog.h"
#include "ValueText.h"
#include "signatures/ChannelEepromSignatures.h"

namespace {

// Turns host text into checked changes of a channel's stored sensor circuit, and stored fields
// back into text. A text setter fills one field of a freshly initialised request and hands it to
// the record setter of the same name, which tests it against the definitions of the channel's
// current mode before it writes the shared channel record and raises the channel's update flag.
// The settings depend on each other: bridge resistance, shunt type and shunt target end in a
// recompute of the shunt resistance, while a fixed shunt or a new sensor resistance sets the range
// again. A non-zero answer therefore does not prove that nothing was stored.
constexpr uint32_t kOhmUnit = 0x30000u;
constexpr uint32_t kShuntTypeKind = 0x70000u;
constexpr uint32_t kSensorTypeKind = 0xB0000u;
constexpr uint32_t kAmpereKind = 0x20000u;

// The value text of a field: a marker by its name, else "%0.7G".
std::string valueText(float value) { return formatAiFloat(value, kAiAnyKind); }

// A field that holds a marker instead of a measurement is no valid value with unit, so its number
// alone goes through the marker names and no unit is appended.
std::string valueUnitFieldText(const VALUEUNIT& field) {
  return isValidValueUnit(field) ? valueWithUnitText(field) : valueText(field.Val);
}

// The shunt-type definition of the channel's input type: the occurrence
// the input type's "Type" selects when its "ReferenceNode" lists it, else
// the mode's own.
Prop::Property shuntTypeDefinition(const Prop::PropertyMap& modeMap, const BOARD_AI_CHANNEL_PROP& rec) {
  return inputTypeDefinition(modeMap, rec.InputType, "shunttype", false);
}

// A number with an optional unit of resistance, in Ohm. Value names and
// numbers followed by anything but a unit of resistance are no resistance.
bool parseResistanceInOhm(const char* text, float& ohm) {
  // An infinite or NaN number is refused here, before the text is looked at for a unit.
  VALUEUNIT parsed{0.0f, UNIT_NONE};
  if (!text || !parseValueUnitChecked(&parsed, text) || !std::isfinite(parsed.Val)) return false;
  // Skips all characters a number can consist of, so that what is left is the unit. "350" leaves
  // nothing and is taken as 350 Ohm, while "0.35 kOhm" leaves "kOhm" and is converted to 350.
  const char* rest = text + std::strspn(text, "\t +-.0123456789Ee");
  if (*rest == '\0') {
    ohm = parsed.Val;
    return true;
  }
  // A unit of another kind, such as volts, is refused instead of being read as a bare number.
  if (!isValidValueUnit(parsed) || unitKindOf(parsed.Unit) != UNITKIND_RESISTANCE) return false;
  // The output is written before the last check, so a caller may use it after a true answer only.
  ohm = convertValueUnit(parsed, kOhmUnit).Val;
  return std::isfinite(ohm);
}

// The value-with-unit request of a text: "Off" and "Auto" as their
// markers, any other value name as {0, no unit}, else a number with a unit
// ({0, no unit} when the text gives none).
VALUEUNIT valueUnitRequest(const char* text) {
  // Names are looked up before numbers. The not-known marker means the text is no value name, and
  // just then it is parsed as a number with unit.
  const uint32_t code = getAIPropertyCodeFromName(text, kAnyKeywordKind);
  if (code == kMarkerOff || code == kMarkerAuto) return VALUEUNIT{static_cast<float>(code), UNIT_NONE_MARKER};
  if (code == kMarkerParamNotKnown) return parseValueUnit(text);
  // The missing unit is the signal for a refusal: the shunt and sensor resistance setters test for
  // it and answer with their not-valid error.
  return VALUEUNIT{0.0f, UNIT_NONE};
}

}  // namespace

// The item name chooses the unit of the answer. The plain item gives the stored Ohm number, other
// items go through the conversion for items that name a unit. The output text stays untouched when
// an error is returned.
int GetChannelPropAiBridgeResistance_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval) {
  korva_trace::AiItemGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropAiBridgeResistance_Str",
                                       nBoardNo, nChannelNo, pcItem, sval);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const float stored = aiChannelRecord(nBoardNo, nChannelNo).BridgeResistance;
  // The plain item bypasses the conversion, so a marker in the field is shown by its name. A null
  // item name takes the conversion path below.
  if (pcItem && StringUtils::equalsNoCase(pcItem, "bridgeres")) {
    sval = valueText(stored);
    return ERR_NONE;
  }
  float converted = 0.0f;
  const int rc = valueForAsUnitItem("bridgeres", pcItem, VALUEUNIT{stored, kOhmUnit}, &converted);
  if (rc != ERR_NONE) return korva_trace::logResult(trace, rc);
  sval = valueText(converted);
  return ERR_NONE;
}

int SetChannelPropAiBridgeResistance_Str(int nBoardNo, int nChannelNo, const char* value) {
  BOARD_AI_CHANNEL_PROP request;
  initAiChannelPropValues(request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  // Tested before the text is parsed, so a channel without a bridge resistance answers with the
  // not-used warning even for text that is no resistance.
  if (aiChannelRecord(nBoardNo, nChannelNo).BridgeResistance == kNotUsedFloat) {
    return WARNING_AI_BRIDGERESISTANCE_NOT_USED;
  }
  if (!parseResistanceInOhm(value, request.BridgeResistance)) return ERROR_AI_BRIDGERESISTANCE_NOT_VALID;
  return SetChannelPropAiBridgeResistance(nBoardNo, nChannelNo, request);
}

// Validates in three stages: a value listed in the definition is taken as it is, another one is
// held against the limits, and one beyond a limit is replaced by that limit. Each store is
// followed by the shunt recompute, whose answer is returned although the new bridge resistance is
// already in the record.
int SetChannelPropAiBridgeResistance(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiBridgeResistance",
                                          nBoardNo, nChannelNo, request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AI_CHANNEL_PROP& rec = aiChannelRecord(nBoardNo, nChannelNo);
  const float old = rec.BridgeResistance;
  const float req = request.BridgeResistance;
  // A stored not-used marker blocks the item; a request cannot switch it on.
  if (old == kNotUsedFloat) return WARNING_AI_BRIDGERESISTANCE_NOT_USED;
  const AiChannelModel model = aiChannelModel(nBoardNo, nChannelNo);
  if (!model.modeMap) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode props not found");
    return ERR_INTERNAL_ERROR;
  }
  if (!findInputTypeProperty(*model.modeMap)) {
    KORVA_TRACE_LOG(trace, LogOnError, "InputType props not found");
    return ERR_INTERNAL_ERROR;
  }
  // Without a reference list the input type selects no bridge resistance.
  const Prop::Property definition = inputTypeDefinition(*model.modeMap, rec.InputType, "bridgeres", true);
  // Held as a reference so that the two storing branches can raise the flag, while a refused or
  // repeated value leaves it as it was.
  uint8_t& updateNeeded = aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded;
  // The list is searched first because it may hold values that the limit check would not pass,
  // such as a marker.
  if (Prop::indexOf(definition.values, Prop::ValueVariant(req)) < 0) {
    // Markers are stored as ordinary floats, so an unlisted one has to be stopped here or the
    // limit check would compare it as a number of Ohm.
    if (isPropertyMarkerValue(req) || !std::isfinite(req)) return ERROR_AI_BRIDGERESISTANCE_NOT_VALID;
    float limited = 0.0f;
    // No update flag is handed to the check; the flag is raised below, next to the write. With an
    // upper limit of 10000 Ohm, a request of 20000 stores 10000 and still answers with the
    // too-high error.
    const int verdict = CheckProgMinMax(nullptr, &limited, req, definition);
    if (verdict == kAdjustedTooHigh || verdict == kAdjustedTooLow) {
      // The limit is stored, and the shunt follows it like any stored value.
      updateNeeded = 1;
      rec.BridgeResistance = limited;
      const int limit =
          verdict == kAdjustedTooHigh ? ERROR_AI_BRIDGERESISTANCE_TO_HIGH : ERROR_AI_BRIDGERESISTANCE_TO_LOW;
      korva_trace::logResult(trace, limit);
      // The limit error and the answer of the recompute are joined into one code, so the recompute
      // does not hide that the request was cut.
      return mergeErrorCode(limit, updateChannelShuntResistance(nBoardNo, nChannelNo));
    }
    if (verdict != ERR_NONE) return ERROR_AI_BRIDGERESISTANCE_NOT_VALID;
  }
  // Comes after the validation, so repeating the stored value is still refused if the current
  // input type no longer allows it. An accepted repeat skips the flag and the recompute.
  if (old == req) return ERR_NONE;
  updateNeeded = 1;
  rec.BridgeResistance = req;
  return korva_trace::logResult(trace, updateChannelShuntResistance(nBoardNo, nChannelNo));
}

int GetChannelPropAiShuntType_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::AiValueGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropAiShuntType_Str",
                                        nBoardNo, nChannelNo, sval);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  sval = getAIPropertyCodeName(aiChannelRecord(nBoardNo, nChannelNo).ShuntType, kShuntTypeKind);
  return ERR_NONE;
}

// The name is not checked here. A text that names no shunt type gives a code the definition does
// not list, and the record setter refuses it.
int SetChannelPropAiShuntType_Str(int nBoardNo, int nChannelNo, const char* value) {
  BOARD_AI_CHANNEL_PROP request;
  initAiChannelPropValues(request);
  request.ShuntType = getAIPropertyCodeFromName(value, kShuntTypeKind);
  return SetChannelPropAiShuntType(nBoardNo, nChannelNo, request);
}

// The shunt type decides where the shunt resistance comes from. A type with a fixed resistance
// writes that value, and the range follows if it is in ampere. Any other type either leaves the
// field to the derivation of the board family or marks it not used first. The list of allowed
// types depends on the input type, which must be set before.
int SetChannelPropAiShuntType(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiShuntType", nBoardNo,
                                          nChannelNo, request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AI_CHANNEL_PROP& rec = aiChannelRecord(nBoardNo, nChannelNo);
  const AiChannelModel model = aiChannelModel(nBoardNo, nChannelNo);
  if (!model.modeMap) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode props not found");
    return ERR_INTERNAL_ERROR;
  }
  const Prop::Property definition = shuntTypeDefinition(*model.modeMap, rec);
  const auto entry = Prop::find(definition.values, Prop::ValueVariant(request.ShuntType));
  if (entry == definition.values.end()) return ERROR_AI_SHUNTTYPE_NOT_VALID;
  // Raised for a repeated type as well: the old type is not compared, and the resistance below is
  // worked out again each time.
  aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded = 1;
  rec.ShuntType = request.ShuntType;
  if (const Prop::ValueVariant* fixed = entry->attributes.find("shuntresistance")) {
    rec.ShuntResistance = VALUEUNIT{fixed->asFloat(), kOhmUnit};
    // A range in ampere has to be set again, because the same current drops another voltage over
    // another shunt: 0.02 A gives 1 V over 50 Ohm but 0.1 V over 5 Ohm. Ranges of other kinds are
    // left alone.
    if (!isSameUnitKind(VALUEUNIT{rec.RangeMax, rec.RangeUnit}, kAmpereKind)) return ERR_NONE;
    // The request is a copy of the record, so a write to the record during the call cannot change
    // the values being asked for.
    return korva_trace::logResult(trace, SetChannelPropAiRange(nBoardNo, nChannelNo, BOARD_AI_CHANNEL_PROP(rec)));
  }
  // Without a fixed resistance the board family derives it, when the mode
  // says so in its one shunt-resistance definition.
  const Prop::PropertyMap resistances = model.modeMap->collectPrefixed("shuntresistance");
  // The "Config" attribute counts with exactly one definition. None or several give a null
  // pointer, which the next test treats like a mode without derivation.
  const Prop::ValueVariant* config =
      resistances.size() == 1 ? resistances.begin()->second.findAttribute("Config") : nullptr;
  if (!config || !StringUtils::equalsNoCase(config->toString(), "Derived")) {
    // Clears the resistance an earlier fixed type may have left, which would otherwise be read as
    // that of the new type.
    rec.ShuntResistance = VALUEUNIT{kNotUsedFloat, UNIT_NONE_MARKER};
  }
  // The family's own derivation (a bridge's shunt from its target) has the
  // last word, as after every other set it depends on: a load that sets the
  // shunt type after the excitation ends where the sets it saved ended.
  return korva_trace::logResult(trace, updateChannelShuntResistance(nBoardNo, nChannelNo));
}

int GetChannelPropAiShuntResistance_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::AiValueGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropAiShuntResistance_Str",
                                        nBoardNo, nChannelNo, sval);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  sval = valueUnitFieldText(aiChannelRecord(nBoardNo, nChannelNo).ShuntResistance);
  return ERR_NONE;
}

// Needs a unit in the text: "50 Ohm" goes on to the record setter, "50" is refused. "Off" and
// "Auto" carry the marker unit, pass this test and are judged by the record setter.
int SetChannelPropAiShuntResistance_Str(int nBoardNo, int nChannelNo, const char* value) {
  BOARD_AI_CHANNEL_PROP request;
  initAiChannelPropValues(request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  if (aiChannelRecord(nBoardNo, nChannelNo).ShuntResistance.Val == kNotUsedFloat) {
    return WARNING_AI_SHUNTRESISTANCE_NOT_USED;
  }
  request.ShuntResistance = valueUnitRequest(value);
  if (request.ShuntResistance.Unit == UNIT_NONE) return ERROR_AI_SHUNTRESISTANCE_NOT_VALID;
  return SetChannelPropAiShuntResistance(nBoardNo, nChannelNo, request);
}

// The host cannot choose a shunt resistance freely. The request must match the fixed resistance of
// the stored shunt type, or repeat the value already held; everything else is refused. To get
// another resistance, the shunt type has to be set first.
int SetChannelPropAiShuntResistance(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiShuntResistance",
                                          nBoardNo, nChannelNo, request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AI_CHANNEL_PROP& rec = aiChannelRecord(nBoardNo, nChannelNo);
  const VALUEUNIT& req = request.ShuntResistance;
  const AiChannelModel model = aiChannelModel(nBoardNo, nChannelNo);
  if (!model.modeMap) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode props not found");
    return ERR_INTERNAL_ERROR;
  }
  const Prop::Property definition = shuntTypeDefinition(*model.modeMap, rec);
  for (const Prop::IDElement& entry : definition.values) {
    // Entries of other shunt types are passed over, so a resistance that belongs to another type
    // does not switch the type.
    if (entry.value.asUInt() != rec.ShuntType) continue;
    const Prop::ValueVariant* fixed = entry.attributes.find("shuntresistance");
    // The request in Ohm: a power of ten above one keeps a whole number exact.
    if (!fixed || !valueUnitEqual(req, VALUEUNIT{fixed->asFloat(), kOhmUnit})) continue;
    // The range answer is kept and returned at the end, so a warning or error of the range does
    // not keep the resistance from being stored.
    const int result =
        korva_trace::logResult(trace, SetChannelPropAiRange(nBoardNo, nChannelNo, BOARD_AI_CHANNEL_PROP(rec)));
    // Kept as the host wrote it: the same resistance in another unit too.
    if (rec.ShuntResistance.Unit != req.Unit || valueUnitNotEqual(rec.ShuntResistance, req)) {
      aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded = 1;
      rec.ShuntResistance = req;
    }
    return result;
  }
  // A resistance the family derives (a bridge's shunt from its target) is
  // not the host's to choose, but the one it reads, as a saved
  // configuration holds it in the seven digits it is written with, is no
  // change.
  const VALUEUNIT held = convertValueUnit(rec.ShuntResistance, kOhmUnit);
  // Both sides are brought to Ohm so that a host may repeat a value in another unit.
  const VALUEUNIT asked = convertValueUnit(req, kOhmUnit);
  // The tolerance is relative, one millionth of the held value. For 350 Ohm it is 0.00035, so
  // 350.0003 counts as unchanged and 350.001 is refused. Nothing is written in either case, so the
  // held value keeps its full precision.
  if (isValidValueUnit(held) && isValidValueUnit(asked) &&
      std::fabs(held.Val - asked.Val) <= 1e-6f * std::fabs(held.Val)) {
    return ERR_NONE;
  }
  return ERROR_AI_SHUNTRESISTANCE_NOT_VALID;
}

int GetChannelPropAiShuntTarget_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::AiValueGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropAiShuntTarget_Str",
                                        nBoardNo, nChannelNo, sval);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  sval = valueUnitFieldText(aiChannelRecord(nBoardNo, nChannelNo).ShuntTarget);
  return ERR_NONE;
}

int SetChannelPropAiShuntTarget_Str(int nBoardNo, int nChannelNo, const char* value) {
  BOARD_AI_CHANNEL_PROP request;
  initAiChannelPropValues(request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  if (isNotUsedFloat(aiChannelRecord(nBoardNo, nChannelNo).ShuntTarget.Val)) return WARNING_AI_SHUNTTARGET_NOT_USED;
  request.ShuntTarget = valueUnitRequest(value);
  // Stricter than the shunt resistance setter, which tests just for a missing unit: here the
  // request has to be a valid value with unit.
  if (!isValidValueUnit(request.ShuntTarget)) return ERROR_AI_SHUNTTARGET_NOT_VALID;
  return SetChannelPropAiShuntTarget(nBoardNo, nChannelNo, request);
}

// The target is checked in the unit of the definition but stored in the unit of the request. The
// not-used test is repeated here because this setter can be called without the text setter.
int SetChannelPropAiShuntTarget(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiShuntTarget",
                                          nBoardNo, nChannelNo, request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AI_CHANNEL_PROP& rec = aiChannelRecord(nBoardNo, nChannelNo);
  const VALUEUNIT& req = request.ShuntTarget;
  if (isNotUsedFloat(rec.ShuntTarget.Val)) return WARNING_AI_SHUNTTARGET_NOT_USED;
  const AiChannelModel model = aiChannelModel(nBoardNo, nChannelNo);
  if (!model.modeMap) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode props not found");
    return ERR_INTERNAL_ERROR;
  }
  // A mode can hold several target definitions under this prefix. The one whose "Unit" fits the
  // present excitation unit is taken, so the excitation must be set before the target.
  const Prop::Property* definition = model.modeMap->findPrefixedWithAttribute(
      "ShuntTarget", "Unit", Prop::ValueVariant(shuntTargetUnitName(rec.ExcitationUnit)));
  if (!definition) {
    KORVA_TRACE_LOG(trace, LogOnError, "Shunt target props not found");
    return ERR_INTERNAL_ERROR;
  }
  // The request in the definition's unit must be one of its values or lie
  // within its limits.
  const VALUEUNIT conv = convertValueUnit(req, getPropertyUnitCode(*definition));
  // A request whose unit cannot be converted to that of the definition ends here.
  if (!isValidValueUnit(conv) || !std::isfinite(conv.Val)) return ERROR_AI_SHUNTTARGET_NOT_VALID;
  if (Prop::indexOf(definition->values, Prop::ValueVariant(conv.Val)) < 0) {
    float probe = 0.0f;
    // Any verdict but success refuses the request, so unlike the bridge resistance a target beyond
    // a limit is not replaced by the limit. The adjusted number in the probe is dropped.
    if (CheckProgMinMax(nullptr, &probe, conv.Val, *definition) != ERR_NONE) return ERROR_AI_SHUNTTARGET_NOT_VALID;
  }
  // An unchanged target leaves the flag and the shunt resistance alone.
  if (!valueUnitNotEqual(rec.ShuntTarget, req)) return ERR_NONE;
  aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded = 1;
  rec.ShuntTarget = req;
  return korva_trace::logResult(trace, updateChannelShuntResistance(nBoardNo, nChannelNo));
}

int GetChannelPropAiSensorType_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::AiValueGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropAiSensorType_Str",
                                        nBoardNo, nChannelNo, sval);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  sval = getAIPropertyCodeName(aiChannelRecord(nBoardNo, nChannelNo).SensorType, kSensorTypeKind);
  return ERR_NONE;
}

// As with the shunt type, an unknown name is refused by the record setter, because its code is not
// in the definition's list.
int SetChannelPropAiSensorType_Str(int nBoardNo, int nChannelNo, const char* value) {
  BOARD_AI_CHANNEL_PROP request;
  initAiChannelPropValues(request);
  request.SensorType = getAIPropertyCodeFromName(value, kSensorTypeKind);
  return SetChannelPropAiSensorType(nBoardNo, nChannelNo, request);
}

int SetChannelPropAiSensorType(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiSensorType", nBoardNo,
                                          nChannelNo, request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AI_CHANNEL_PROP& rec = aiChannelRecord(nBoardNo, nChannelNo);
  // The stored marker is tested before the definition is looked for, so a channel without a sensor
  // type gives the not-used warning and logs no missing mode.
  if (rec.SensorType == kMarkerParamNotUsed) return WARNING_AI_SENSORTYPE_NOT_USED;
  const AiChannelModel model = aiChannelModel(nBoardNo, nChannelNo);
  // A missing mode and a mode without this item give the same null definition and so the same
  // answer.
  const Prop::Property* definition = model.modeMap ? model.modeMap->find("SensorType") : nullptr;
  if (!definition) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
    return absentItemAnswer(WARNING_AI_SENSORTYPE_NOT_USED);
  }
  if (Prop::indexOf(definition->values, Prop::ValueVariant(request.SensorType)) < 0) {
    return ERROR_AI_SENSORTYPE_NOT_VALID;
  }
  // The type has no dependent settings here, so a change needs the flag alone and a repeated type
  // changes nothing.
  if (request.SensorType != rec.SensorType) {
    aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded = 1;
    rec.SensorType = request.SensorType;
  }
  return ERR_NONE;
}

int GetChannelPropAiSensorRes0_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::AiValueGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropAiSensorRes0_Str",
                                        nBoardNo, nChannelNo, sval);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  sval = valueUnitFieldText(aiChannelRecord(nBoardNo, nChannelNo).SensorRes0);
  return ERR_NONE;
}

// The early refusals return before the range is touched. Once the record setter has run, the range
// is set again from the record as it is then, so it sees a new resistance if one was stored and
// the old one if not.
int SetChannelPropAiSensorRes0_Str(int nBoardNo, int nChannelNo, const char* value) {
  BOARD_AI_CHANNEL_PROP request;
  initAiChannelPropValues(request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  if (aiChannelRecord(nBoardNo, nChannelNo).SensorRes0.Val == kNotUsedFloat) return WARNING_AI_SENSORRES0_NOT_USED;
  request.SensorRes0 = valueUnitRequest(value);
  if (request.SensorRes0.Unit == UNIT_NONE) return ERROR_AI_SENSORRES0_NOT_VALID;
  const int result = SetChannelPropAiSensorRes0(nBoardNo, nChannelNo, request);
  // The range follows the sensor resistance, whatever became of it.
  const int range =
      SetChannelPropAiRange(nBoardNo, nChannelNo, BOARD_AI_CHANNEL_PROP(aiChannelRecord(nBoardNo, nChannelNo)));
  // Both steps have run by now; merging keeps a refusal of the resistance from being hidden by a
  // successful range, and the other way round.
  return mergeErrorCode(result, range);
}

// Tries the listed values, then the limits, and without limits lets the value be adjusted to the
// definition. An accepted request is stored in its own unit, an adjusted one in that of the
// definition. Values that are too high or too low are reported and not stored.
int SetChannelPropAiSensorRes0(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiSensorRes0", nBoardNo,
                                          nChannelNo, request);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const AiChannelModel model = aiChannelModel(nBoardNo, nChannelNo);
  const Prop::Property* definition = model.modeMap ? model.modeMap->find("SensorRes0") : nullptr;
  if (!definition) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
    return absentItemAnswer(WARNING_AI_SENSORRES0_NOT_USED);
  }
  const VALUEUNIT& req = request.SensorRes0;
  if (req.Val == kNotUsedFloat) return WARNING_AI_SENSORRES0_NOT_USED;
  // The definition's numbers are in its "Unit", Ohm without one.
  const uint32_t definitionUnit = definition->findAttribute("Unit") ? getPropertyUnitCode(*definition) : kOhmUnit;
  // The kinds are compared before converting, so volts are refused for a definition in Ohm while
  // kOhm passes.
  if (!isValidValueUnit(req) || unitKindOf(req.Unit) != unitKindOf(definitionUnit)) {
    return ERROR_AI_SENSORRES0_NOT_VALID;
  }
  // The definition is compared as plain numbers, so 0.1 kOhm must become 100 before it can match a
  // listed 100 Ohm.
  const float wanted = convertValueUnit(req, definitionUnit).Val;
  if (!std::isfinite(wanted)) return ERROR_AI_SENSORRES0_NOT_VALID;
  BOARD_AI_CHANNEL_PROP& rec = aiChannelRecord(nBoardNo, nChannelNo);
  uint8_t& updateNeeded = aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded;
  if (Prop::indexOf(definition->values, Prop::ValueVariant(wanted)) >= 0) {
    updateNeeded = 1;
    rec.SensorRes0 = req;
    return ERR_NONE;
  }
  float work = 0.0f;
  // The check receives the update flag itself, which is why the accepting case below does not
  // raise it.
  switch (CheckProgMinMax(&updateNeeded, &work, wanted, *definition)) {
    case ERR_NONE:
      rec.SensorRes0 = req;
      return ERR_NONE;
    case kAdjustedTooHigh:
      return korva_trace::logResult(trace, ERROR_AI_SENSORRES0_TO_HIGH);
    case kAdjustedTooLow:
      return korva_trace::logResult(trace, ERROR_AI_SENSORRES0_TO_LOW);
    // A definition without limits gives no verdict on the value, so it goes on to the adjustment;
    // all other verdicts end the call above.
    case kNoProgLimits:
      break;
    default:
      return korva_trace::logResult(trace, ERROR_AI_SENSORRES0_NOT_VALID);
  }
  switch (const int adjusted = AdjustFloatToHigher(&updateNeeded, &work, wanted, *definition)) {
    case kValueAdjusted:
      // The adjusted number is in the definition's unit and must be stored with it. If 500 comes
      // back for a definition in Ohm, pairing it with a request's kOhm would make it a thousand
      // times too large.
      rec.SensorRes0 = VALUEUNIT{work, definitionUnit};
      return korva_trace::logResult(trace, WARNING_AI_SENSORRES0_ADJUSTED);
    case kAdjustedTooHigh:
      return korva_trace::logResult(trace, ERROR_AI_SENSORRES0_TO_HIGH);
    case kAdjustedTooLow:
      return korva_trace::logResult(trace, ERROR_AI_SENSORRES0_TO_LOW);
    case ERR_NONE:
      rec.SensorRes0 = req;
      return ERR_NONE;
    default:
      // Positive codes are passed on as they are; the remaining ones become the not-valid error.
      return korva_trace::logResult(trace, adjusted > 0 ? adjusted : ERROR_AI_SENSORRES0_NOT_VALID);
  }
}
