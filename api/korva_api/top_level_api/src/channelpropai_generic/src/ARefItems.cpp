// The analog-reference items and the numeric reference helpers.
#include "ARefItems.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <pugixml.hpp>

#include "ARefOutputTable.h"
#include "AiValueText.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "ChannelPropSupport.h"
#include "KorvaBoardMgr.h"
#include "MakeTargetString.h"
#include "PropBoard.h"
#include "TraceResultLog.h"
#include "ValueText.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

// Reads and changes the analog reference of a board: its mode, value and unit live in one record
// per board in g_boardProps, and the board's property model decides what that record may hold. A
// text setter turns its text into a request, checks it against the definition of the stored mode,
// writes the record and raises UpdateNeeded for the channel; nothing is sent to the hardware here.
// Choosing a mode resets value and unit to the defaults of that mode, so a mode has to be set
// before its value. Where a definition has no program limits, the calibration entries of the base
// EEPROM stand in for them. SetARef0Mode and SetARef0Val take plain numbers and go through the
// generic string command instead.
constexpr const char* kARefValuePrefix = "Value ";
// The codes are matched by position when mapResultKind turns a check result into an answer, so
// their order is part of the meaning: too high, too low, not valid, not used, adjusted.
constexpr ChannelItemCodes kARefValueCodes{ERROR_AREF_VALUE_TO_HIGH, ERROR_AREF_VALUE_TO_LOW,
                                           ERROR_AREF_VALUE_NOT_VALID, WARNING_AREF_VALUE_NOT_USED,
                                           WARNING_AREF_VALUE_ADJUSTED};

// Two codes mean "no unit": UNIT_NONE, and UNIT_NONE_MARKER, which a mode change stores until a
// default supplies a real unit. Both have to be ruled out before a number is treated as a
// quantity.
bool aRefHasUnit(uint32_t unit) { return unit != UNIT_NONE && unit != UNIT_NONE_MARKER; }

// 0, or the code for a board outside 0..128 or a channel other than 0.
int checkARefAddress(int board, int channel) {
  // The board number indexes g_boardProps directly, so this test has to come before any use of
  // aRefRecord or aRefUpdateEntry, which check nothing themselves.
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  if (channel != 0) return ERR_AREF_CHANNEL_NOT_VALID;
  return ERR_NONE;
}

// Null when the board has no documents object, so callers test the result. They keep the shared
// pointer in a local while they work with the model.
std::shared_ptr<Prop::Board> aRefModel(int board) {
  const auto object = getBoardMgr().part<BoardDocuments>(board);
  return object ? object->getPropBoard() : nullptr;
}

BOARD_AREF_CHANNEL_PROP& aRefRecord(int board) { return g_boardProps[board].ARefChnProp; }
BOARD_CHANNEL_UPDATE_ENTRY& aRefUpdateEntry(int board, int channel) {
  return g_boardProps[board].UpdateState.ARefChannel[channel];
}

const char* aRefModeName(int board) { return GetChannelModeName(g_boardProps[board], 0, Prop::kChannelARef); }

// The value definition of a mode for a unit's quantity kind; empty when none.
Prop::Property aRefValueDefinition(int board, int channel, const char* mode, uint32_t unit) {
  // A missing model or mode name gives an empty definition. aRefDefinitionUnit then finds no
  // "Unit" in it, and the callers refuse the request without a test of their own.
  const std::shared_ptr<Prop::Board> model = aRefModel(board);
  if (!model || !mode) return {};
  return model->resolveProperty(channel, Prop::kChannelARef, mode, "Value", unit);
}

// The unit the definition's "Unit" attribute names; none without one.
std::optional<uint32_t> aRefDefinitionUnit(const Prop::Property& definition) {
  const Prop::ValueVariant* unit = definition.findAttribute("Unit");
  if (!unit) return std::nullopt;
  return unitFromCName(unit->toString().c_str());
}

// The "BaseCal/IntRef" element of the board's base EEPROM document.
pugi::xml_node aRefCalibrationNode(int board, const char* path) {
  // The path is relative to the root element of the document. An empty node stands for a board
  // without the object, without the document or without a match, so callers need to test just the
  // node.
  const auto object = getBoardMgr().part<BoardFacetAccess>(board);
  const std::shared_ptr<pugi::xml_document> document = object ? object->getBaseE2PromXML() : nullptr;
  if (!document) return {};
  return document->document_element().select_node(path).node();
}

// A whole text as an integer; none for anything else.
std::optional<long> aRefStrictInteger(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // strtol reports overflow through errno and leaves it alone on success, so an old error has to
  // be cleared first. The end test refuses trailing text: "12" gives 12, "12V" gives none.
  errno = 0;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return number;
}

// The entry the definition's "Default" names by its "ID"; null when the
// default is no integer or no entry has that "ID".
const Prop::IDElement* aRefDefaultEntry(const Prop::Property& definition) {
  const Prop::ValueVariant* def = definition.findAttribute("Default");
  if (!def) return nullptr;
  const std::optional<long> wanted = aRefStrictInteger(def->toString());
  // This exit also protects the comparison below: two empty optionals are equal, so a default that
  // is no integer would otherwise match the first entry whose "ID" is no integer either.
  if (!wanted) return nullptr;
  for (const Prop::IDElement& element : definition.values) {
    const Prop::ValueVariant* id = element.attributes.find("ID");
    if (id && aRefStrictInteger(id->toString()) == wanted) return &element;
  }
  return nullptr;
}

float aRefEntryAsFloat(const Prop::ValueVariant& value) {
  // Entries can carry their number as text or in binary form. Text without a leading number gives
  // 0 from atof, and a tag not listed gives 0 as well.
  switch (value.tag()) {
    case Prop::ValueVariant::Text:
      return static_cast<float>(std::atof(value.toString().c_str()));
    case Prop::ValueVariant::UInt:
      return static_cast<float>(value.asUInt());
    case Prop::ValueVariant::Float:
      return value.asFloat();
    default:
      return 0.0f;
  }
}

// Formats through the output table, which is meant for markers such as kNotUsedFloat;
// aRefNumberText below is for real quantities.
std::string aRefValueText(float value) { return formatChannelFloat(getARefOutputTable(), value); }
std::string aRefNumberText(float value) { return formatAiNumber(value); }

// Whether the current mode defines the value in a unit of wanted's kind.
bool aRefUnitAccepted(int board, int channel, uint32_t wanted) {
  const Prop::Property definition = aRefValueDefinition(board, channel, aRefModeName(board), wanted);
  // Converts a zero of the wanted unit into the unit of the definition and looks just at the
  // resulting unit: none means that the two cannot be converted. The optional is tested first
  // because it is dereferenced in the same expression.
  const std::optional<uint32_t> unit = aRefDefinitionUnit(definition);
  return unit && aRefHasUnit(wanted) && aRefHasUnit(convertValueUnit(VALUEUNIT{0.0f, wanted}, *unit).Unit);
}

}  // namespace

int GetChannelPropARefMode_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  if (const int rc = checkARefAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  sval = aRefOutputCodeToName(static_cast<int>(aRefRecord(nBoardNo).Mode), static_cast<int>(kARefKind));
  return ERR_NONE;
}

int SetChannelPropARefMode_Str(int nBoardNo, int nChannelNo, const char* value) {
  BOARD_AREF_CHANNEL_PROP request;
  // A null text is looked up as an empty name. Mode is the one field filled in, and the one field
  // SetChannelPropARefMode reads from the request.
  request.Mode = static_cast<uint32_t>(aRefOutputNameToCode(value ? value : "", static_cast<int>(kARefKind)));
  return SetChannelPropARefMode(nBoardNo, nChannelNo, request);
}

int SetChannelPropARefMode(int nBoardNo, int nChannelNo, const BOARD_AREF_CHANNEL_PROP& request) {
  if (const int rc = checkARefAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const std::string name = aRefOutputCodeToName(static_cast<int>(request.Mode), static_cast<int>(kARefKind));
  const std::shared_ptr<Prop::Board> model = aRefModel(nBoardNo);
  // The code needs a name, and the board's model must offer a mode of that name on this channel.
  // The same test has therefore just passed when SetChannelPropARefDefault repeats it.
  if (name.empty() || !model || !model->findMode(nChannelNo, Prop::kChannelARef, name)) {
    return ERROR_AREF_MODE_NOT_VALID;
  }
  SetChannelPropARefDefault(nBoardNo, nChannelNo, request);
  return ERR_NONE;
}

int SetChannelPropARefDefault(int nBoardNo, int nChannelNo, const BOARD_AREF_CHANNEL_PROP& ARefChnProp) {
  const std::string name = aRefOutputCodeToName(static_cast<int>(ARefChnProp.Mode), static_cast<int>(kARefKind));
  // The range is tested here because the mode check runs before checkARefAddress. A board out of
  // range thus ends as "Mode not found" with -1, not as ERR_BOARD_NOT_FOUND.
  const std::shared_ptr<Prop::Board> model =
      nBoardNo >= 0 && nBoardNo < kBoardPropCount ? aRefModel(nBoardNo) : nullptr;
  if (name.empty() || !model || !model->findMode(nChannelNo, Prop::kChannelARef, name)) {
    KORVA_LOG(LogAlways, "Mode not found");
    return -1;
  }
  // Still needed after the mode check: a channel other than 0 for which the model does define the
  // mode is stopped here, before the record of channel 0 is overwritten.
  if (const int rc = checkARefAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AREF_CHANNEL_PROP& stored = aRefRecord(nBoardNo);
  stored.Mode = ARefChnProp.Mode;
  // Set before the search for a default, so that a mode whose default names no unit does not keep
  // the unit of the previous mode.
  stored.Value.unit = UNIT_NONE_MARKER;
  const Prop::PropertyMap definitions =
      model->collectModeProperties(nChannelNo, Prop::kChannelARef, name, kARefValuePrefix);
  // A mode without a value definition does not use the value; one whose
  // definitions name no valid default starts from 0 without unit, so that
  // no value of the previous mode survives the change.
  stored.ValueNotUsed = definitions.empty();
  stored.Value.value = stored.ValueNotUsed ? kNotUsedFloat : 0.0f;
  // The first definition with a usable default wins and ends the loop; those without one are
  // passed over. Value and unit are taken from the same definition, so they fit together.
  for (const auto& [definitionName, definition] : definitions) {
    const Prop::IDElement* entry = aRefDefaultEntry(definition);
    if (!entry) continue;
    stored.Value.value = aRefEntryAsFloat(entry->value);
    if (const std::optional<uint32_t> unit = aRefDefinitionUnit(definition)) stored.Value.unit = *unit;
    break;
  }
  // Raised even when the mode is the one already stored, because value and unit have been reset.
  aRefUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded = 1;
  return ERR_NONE;
}

int GetChannelPropARefValueUnit_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropARefValueUnit_Str",
                                       nBoardNo, nChannelNo, sval);
  if (const int rc = checkARefAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const uint32_t unit = aRefRecord(nBoardNo).Value.unit;
  // A record without a real unit answers an empty text and success, which
  // GetChannelPropARefValue_Str relies on when it joins number and unit.
  sval = aRefHasUnit(unit) ? unitName(unit) : "";
  return ERR_NONE;
}

int GetChannelPropARefValue_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropARefValue_Str", nBoardNo,
                                       nChannelNo, sval);
  if (const int rc = checkARefAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  std::string unitText;
  GetChannelPropARefValueUnit_Str(nBoardNo, nChannelNo, unitText);
  const BOARD_AREF_CHANNEL_PROP& record = aRefRecord(nBoardNo);
  // An unused value prints the text of the not-used marker. The blank is added even when the unit
  // text is empty, here and in the normal answer below.
  if (record.ValueNotUsed) {
    sval = aRefValueText(kNotUsedFloat) + " " + unitText;
    return ERR_NONE;
  }
  const BoardValueWithUnit& stored = record.Value;
  // A value with a unit is a number, whatever marker its number equals.
  std::string valueText = aRefHasUnit(stored.unit) ? aRefNumberText(stored.value) : aRefValueText(stored.value);
  if (aRefHasUnit(stored.unit)) {
    KORVA_LOG(LogDeveloperDebug, " VALUEUNIT vu = {{Val = {:f}; Unit = 0x{:08X}}}, ", stored.value, stored.unit);
    const Prop::Property definition = aRefValueDefinition(nBoardNo, nChannelNo, aRefModeName(nBoardNo), stored.unit);
    // Without program limits the stored number is a request for a calibrated reference, so the
    // answer is the calibration value that lookupRealValue picks, converted back to the stored
    // unit. If none is found the getter fails and leaves sval as it was.
    if (!HasProgMinMax(definition)) {
      XMLAREFVAL calibrated;
      if (lookupRealValue(nBoardNo, nChannelNo, VALUEUNIT{stored.value, stored.unit}, &calibrated) != ERR_NONE) {
        return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
      }
      valueText = aRefNumberText(convertValueUnit(VALUEUNIT{calibrated.Value, calibrated.Unit}, stored.unit).Val);
    }
  }
  sval = valueText + " " + unitText;
  return ERR_NONE;
}

int SetChannelPropARefUnit(int nBoardNo, int nChannelNo, const BOARD_AREF_CHANNEL_PROP& request) {
  if (const int rc = checkARefAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const uint32_t wanted = request.Value.unit;
  if (!aRefUnitAccepted(nBoardNo, nChannelNo, wanted)) return ERROR_AREF_UNIT_NOT_VALID;
  BoardValueWithUnit& stored = aRefRecord(nBoardNo).Value;
  // Just the unit changes: the stored number is not converted, so 2.5 stays 2.5 under the new
  // unit. Naming the unit already stored raises no update.
  if (stored.unit != wanted) {
    stored.unit = wanted;
    aRefUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded = 1;
  }
  return ERR_NONE;
}

int SetChannelPropARefValue_Str(int nBoardNo, int nChannelNo, const char* value) {
  korva_trace::StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropARefValue_Str", nBoardNo,
                                       nChannelNo, value);
  if (!value) return ERROR_AREF_VALUE_NOT_VALID;
  if (const int rc = checkARefAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AREF_CHANNEL_PROP& stored = aRefRecord(nBoardNo);
  // Tested before the text is parsed, so in a mode without a value even unreadable text gets this
  // warning and not an error.
  if (stored.ValueNotUsed) return WARNING_AREF_VALUE_NOT_USED;
  const VALUEUNIT parsed = parseValueUnit(value, lookupARefKeywordCode);
  if (!aRefHasUnit(parsed.Unit)) return ERROR_AREF_VALUE_NOT_VALID;
  // The unit goes through its name and back, so its code comes from unitFromCName, the same source
  // as the units of the definitions it is compared with.
  VALUEUNIT request{parsed.Val, unitFromCName(unitName(parsed.Unit))};
  // The whole request is checked before anything is stored.
  if (!aRefUnitAccepted(nBoardNo, nChannelNo, request.Unit)) {
    KORVA_LOG(LogDeveloperDebug, "ValueUnit setting failed");
    return korva_trace::logResult(trace, ERROR_AREF_VALUE_NOT_VALID);
  }
  uint8_t changed = 0;
  const int result = checkARefValue(nBoardNo, nChannelNo, aRefModeName(nBoardNo), &changed, request);
  // Too high and too low count as accepted: checkARefValue has already put the value to use into
  // request.Val, which is stored, while the caller still receives the code. Other errors leave the
  // record untouched.
  const bool accepted = result == ERR_NONE || result == WARNING_AREF_VALUE_ADJUSTED ||
                        result == ERROR_AREF_VALUE_TO_HIGH || result == ERROR_AREF_VALUE_TO_LOW;
  if (!accepted) return korva_trace::logResult(trace, result);
  stored.Value.value = request.Val;
  stored.Value.unit = request.Unit;
  aRefUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded = 1;
  return korva_trace::logResult(trace, result);
}

// The request is input and output: its number is converted to the definition's unit, checked there
// and written back in the caller's unit. With a definition in volts, 2500 mV is checked as 2.5 and
// returned in mV. On a not-valid answer the request keeps its number.
int checkARefValue(int nBoardNo, int nChannelNo, const char* modeName, uint8_t* updateNeeded, VALUEUNIT& request) {
  if (const int rc = checkARefAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const Prop::Property definition = aRefValueDefinition(nBoardNo, nChannelNo, modeName, request.Unit);
  const std::optional<uint32_t> unit = aRefDefinitionUnit(definition);
  if (!unit) return ERROR_AREF_VALUE_NOT_VALID;
  const VALUEUNIT converted = convertValueUnit(request, *unit);
  if (!aRefHasUnit(converted.Unit)) return ERROR_AREF_VALUE_NOT_VALID;
  float accepted = converted.Val;
  int kind = CheckProgMinMax(updateNeeded, &accepted, converted.Val, definition);
  if (kind == kNoProgLimits) {
    // A reference of calibrated voltages: the largest one not above the
    // request, then the allowed value that names it.
    XMLAREFVAL calibrated;
    if (lookupRealValue(nBoardNo, nChannelNo, VALUEUNIT{converted.Val, *unit}, &calibrated) != ERR_NONE ||
        calibrated.Index < 0) {
      return ERROR_AREF_VALUE_NOT_VALID;
    }
    accepted = converted.Val;
    // The search starts from the calibrated voltage and not from the request. With calibration
    // entries 2.498 and 4.997, a request of 3 V is looked up as 2.498.
    kind = AdjustFloatToHigher(updateNeeded, &accepted, calibrated.Value, definition);
    // Returned as it is, because it is an error code and not a result kind that mapResultKind
    // should translate.
    if (kind == ERR_INTERNAL_ERROR) return kind;
  }
  const int result = mapResultKind(kind, kARefValueCodes);
  if (result == ERROR_AREF_VALUE_NOT_VALID || result == WARNING_AREF_VALUE_NOT_USED) return result;
  request.Val = convertValueUnit(VALUEUNIT{accepted, *unit}, request.Unit).Val;
  return result;
}

int lookupRealValue(int nBoardNo, int nChannelNo, VALUEUNIT vuIn, XMLAREFVAL* pValue) {
  if (const int rc = checkARefAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  if (!pValue) return ERR_PARAM_INVALID;
  // The definition of the request's quantity kind: the stored unit may
  // still be the one of the previous request.
  const Prop::Property definition = aRefValueDefinition(nBoardNo, nChannelNo, aRefModeName(nBoardNo), vuIn.Unit);
  const std::optional<uint32_t> unit = aRefDefinitionUnit(definition);
  if (!unit) return ERROR_AREF_VALUE_NOT_VALID;
  const float target = convertValueUnit(vuIn, *unit).Val;
  const pugi::xml_node entries = aRefCalibrationNode(nBoardNo, "BaseCal/IntRef");
  if (!entries || !entries.first_child()) return ERR_INTERNAL_ERROR;
  int32_t position = 0;
  int32_t kept = -1;
  float best = std::numeric_limits<float>::lowest();
  for (pugi::xml_node entry = entries.first_child(); entry; entry = entry.next_sibling(), ++position) {
    float number = 0.0f;
    // An entry without a number is skipped but still counted, since the loop header advances
    // position on continue too. The index therefore remains the place among the child nodes.
    if (std::sscanf(entry.text().get(), "%f", &number) != 1) continue;
    // With >= the later of two equal entries is kept.
    if (number <= target && number >= best) {
      best = number;
      kept = position;
    }
  }
  *pValue = XMLAREFVAL{kept, kept < 0 ? 0.0f : best, *unit};
  // The result has been written even on this failure, with index -1 and value 0, when no entry
  // lies at or below the target.
  return kept < 0 ? ERR_INTERNAL_ERROR : ERR_NONE;
}

int SetARef0Mode(int nBoardNo, int32_t nVal) {
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  // The string command expects a mode name, so the code is translated first; a code without a name
  // ends here and sends no command.
  const std::string name = aRefOutputCodeToName(nVal, static_cast<int>(kARefKind));
  if (name.empty()) return ERR_INTERNAL_ERROR;
  return InternalSetParamStruct_str(MakeTargetString(nBoardNo, kTargetStringARef, 0), "Mode", name);
}

int SetARef0Val(int nBoardNo, int32_t nVal) {
  if (nVal < 1 || nVal > 8) {
    KORVA_LOG(LogOnError, "{}", getErrorConstantText(ERROR_INTCAL_REF_VAL_NOT_VALID));
    return ERROR_INTCAL_REF_VAL_NOT_VALID;
  }
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return ERR_INTERNAL_ERROR;
  // Values count from 1 but the calibration elements from 0: nVal 3 reads BaseCal/IntRef/ID2. Its
  // text, for example "2.498", is then sent as "2.498V", so the value passes as text and is not
  // rounded by a float conversion in this function.
  const pugi::xml_node entry = aRefCalibrationNode(nBoardNo, ("BaseCal/IntRef/ID" + std::to_string(nVal - 1)).c_str());
  if (!entry) return ERR_INTERNAL_ERROR;
  return InternalSetParamStruct_str(MakeTargetString(nBoardNo, kTargetStringARef, 0), "Value",
                                    std::string(entry.text().get()) + "V");
}
