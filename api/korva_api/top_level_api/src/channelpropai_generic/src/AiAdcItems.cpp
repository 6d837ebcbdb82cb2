// The converter, power, module and linearisation items of an AI channel.
#include "AiAdcItems.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "AiChannelAccess.h"
#include "AiChannelRecord.h"
#include "AiItemSteps.h"
#include "AiItemText.h"
#include "AiValueNames.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "ChannelPropSupport.h"
#include "KorvaBoardMgr.h"
#include "ValueText.h"
#include "signatures/PropertyHandlerSignatures.h"
#include "xpugi/text.h"

namespace {

// Sets and prints the converter mode, linearisation table, power limits and related read-back
// items of an analog input channel. A text setter fills a fresh request record and hands it to the
// record setter, which tests it against the properties of the channel's current mode, stores it in
// the channel record and raises UpdateNeeded. The two power items share one pair of setters driven
// by a small descriptor, and most getters share getAdcField, which prints one field of the record.
// The channel module is the exception: it is read from the board's configuration document and not
// from the record.
constexpr uint32_t kLinearisationNames = 0xC0000u;

// The member pointer tells the shared setAiEnumItem which record field this item works on, so the
// converter mode and the linearisation table differ by their descriptor and the value passed, not
// by code of their own.
constexpr AiEnumItem kAdcModeItem{"adcmode",
                                  &BOARD_AI_CHANNEL_PROP::AdcMode,
                                  WARNING_AI_ADCMODE_NOT_USED,
                                  ERROR_AI_ADCMODE_NOT_VALID,
                                  "AdcMode not found",
                                  false,
                                  false};
constexpr AiEnumItem kLinearisationItem{"LinearisationTable",
                                        &BOARD_AI_CHANNEL_PROP::LinearisationTable,
                                        WARNING_AI_LINEARISATIONTABLE_NOT_USED,
                                        ERROR_AI_LINEARISATIONTABLE_NOT_VALID,
                                        "Mode not found",
                                        false,
                                        false};

// One of the two power items.
struct AdcPowerItem {
  // The key under which findModeProperty looks for the item in the current mode.
  const char* keyword;
  // Selects the same field in the request and in the stored record, which lets one function serve
  // both power items.
  VALUEUNIT BOARD_AI_CHANNEL_PROP::*field;
  // Answered when the stored number is kNotUsedFloat; also handed to absentItemAnswer when the
  // mode has no such property.
  int notUsed;
  int notValid;
};
constexpr AdcPowerItem kPowerPeakItem{"powerpeak", &BOARD_AI_CHANNEL_PROP::PowerPeak, WARNING_AI_POWERPEAK_NOT_USED,
                                      ERROR_AI_POWERPEAK_NOT_VALID};
// The spelling of the keyword is a lookup key, so it has to agree with the property name and
// cannot be changed here alone.
constexpr AdcPowerItem kPowerContinousItem{"powercontinous", &BOARD_AI_CHANNEL_PROP::PowerContinous,
                                           WARNING_AI_POWERCONTINOUS_NOT_USED, ERROR_AI_POWERCONTINOUS_NOT_VALID};

int setAdcPowerRecord(const char* name, int board, int channel, const BOARD_AI_CHANNEL_PROP& request,
                      const AdcPowerItem& item) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, name, board, channel, request);
  if (const int rc = checkAiChannelAddress(board, channel); rc != ERR_NONE) return rc;
  // A reference into the record, taken after the address check because board and channel select
  // the entry. The assignment at the end writes through it.
  VALUEUNIT& stored = aiChannelRecord(board, channel).*item.field;
  // The marker in the record says that the item does not apply to the channel. It is tested before
  // anything is written, so a request cannot replace it here.
  if (stored.Val == kNotUsedFloat) return item.notUsed;
  const Prop::Property* property = findModeProperty(board, channel, item.keyword);
  if (!property) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
    return absentItemAnswer(item.notUsed);
  }
  const VALUEUNIT requested = request.*item.field;
  // The request has to be among the values the property lists. It is not moved to a neighbouring
  // value: what is not listed is refused, and the record and UpdateNeeded stay as they were.
  if (!aiListHoldsValueUnit(*property, requested)) return item.notValid;
  // Raised for an accepted request even if it equals the stored value.
  aiUpdateEntry(board, channel).UpdateNeeded = 1;
  stored = requested;
  return ERR_NONE;
}

int setAdcPowerText(const char* name, int board, int channel, const char* text, const AdcPowerItem& item,
                    int (*setter)(int, int, BOARD_AI_CHANNEL_PROP)) {
  korva_trace::StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, board, channel, text);
  BOARD_AI_CHANNEL_PROP request;
  // Gives the other fields their initial values; the power field chosen by the descriptor is the
  // one this function sets afterwards.
  initAiChannelPropValues(request);
  if (const int rc = checkAiChannelAddress(board, channel); rc != ERR_NONE) return rc;
  // Comes before the text is read, so an item not in use answers notUsed even for text that could
  // not be parsed. The setter repeats the test for callers that come with a record.
  if ((aiChannelRecord(board, channel).*item.field).Val == kNotUsedFloat) return item.notUsed;
  // A power value is "Auto", "Off" or a number with its unit.
  const uint32_t marker = getAIPropertyCodeFromName(text, kAiMarkerNamesOnly);
  if (marker == kMarkerAuto || marker == kMarkerOff) {
    // "Auto" and "Off" travel in the same number field as a power: the marker code becomes the
    // float, and UNIT_NONE_MARKER keeps it apart from a quantity with a unit. The setter then
    // still checks whether the mode lists that marker.
    request.*item.field = VALUEUNIT{static_cast<float>(marker), UNIT_NONE_MARKER};
  } else {
    VALUEUNIT parsed{0.0f, UNIT_NONE};
    // The tests run from left to right: the text must exist before it is parsed, and parsed is
    // judged after the parser has filled it.
    if (!text || !parseValueUnitChecked(&parsed, text) || !isValidValueUnit(parsed)) return item.notValid;
    request.*item.field = parsed;
  }
  return setter(board, channel, request);
}

// The print argument is a plain function pointer, so the lambdas passed below must not capture
// anything. It runs after the address check, and on a bad address sval keeps its old text.
int getAdcField(const char* name, int board, int channel, std::string& sval,
                std::string (*print)(const BOARD_AI_CHANNEL_PROP&)) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, board, channel, sval);
  if (const int rc = checkAiChannelAddress(board, channel); rc != ERR_NONE) return rc;
  sval = print(aiChannelRecord(board, channel));
  return ERR_NONE;
}

std::string adcPowerText(const VALUEUNIT& value) {
  std::string text;
  // A unit without a name prints its number.
  if (!aiValueUnitText(value, text)) text = aiNumberText(value.Val);
  return text;
}

}  // namespace

int SetChannelPropAiAdcMode(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiAdcMode", nBoardNo,
                                          nChannelNo, AiChnProp);
  // AdcMode is passed on its own; the other fields of the request serve the trace.
  return setAiEnumItem(trace, nBoardNo, nChannelNo, AiChnProp.AdcMode, kAdcModeItem);
}

int SetChannelPropAiAdcMode_Str(int nBoardNo, int nChannelNo, const char* String) {
  int32_t mode = 0;
  // The mode is given as a number and not as a name. The text is judged before board and channel,
  // so unreadable text on an unknown board answers the mode error.
  if (!readAiStrictInteger(String, mode)) return ERROR_AI_ADCMODE_NOT_VALID;
  BOARD_AI_CHANNEL_PROP request;
  initAiChannelPropValues(request);
  // The conversion to unsigned does not refuse negative numbers: -1 becomes 4294967295. Whether a
  // code is allowed is left to setAiEnumItem.
  request.AdcMode = static_cast<uint32_t>(mode);
  return SetChannelPropAiAdcMode(nBoardNo, nChannelNo, request);
}

int SetChannelPropAiLinearisationTable(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiLinearisationTable",
                                          nBoardNo, nChannelNo, AiChnProp);
  return setAiEnumItem(trace, nBoardNo, nChannelNo, AiChnProp.LinearisationTable, kLinearisationItem);
}

int SetChannelPropAiLinearisationTable_Str(int nBoardNo, int nChannelNo, const char* String) {
  BOARD_AI_CHANNEL_PROP request;
  initAiChannelPropValues(request);
  // An unknown name is not caught here; whatever code the lookup gives goes on to the setter. The
  // name selection must be the one the getter prints with, so that a printed name can be read
  // back.
  request.LinearisationTable = getAIPropertyCodeFromName(String, kLinearisationNames);
  return SetChannelPropAiLinearisationTable(nBoardNo, nChannelNo, request);
}

int SetChannelPropAiPowerPeak(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  return setAdcPowerRecord("SetChannelPropAiPowerPeak", nBoardNo, nChannelNo, AiChnProp, kPowerPeakItem);
}
int SetChannelPropAiPowerContinous(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  return setAdcPowerRecord("SetChannelPropAiPowerContinous", nBoardNo, nChannelNo, AiChnProp, kPowerContinousItem);
}
int SetChannelPropAiPowerPeak_Str(int nBoardNo, int nChannelNo, const char* String) {
  // Descriptor and setter have to belong to the same field: the text is stored through the
  // descriptor, and the setter reads its own field from the request. A mixed pair would check a
  // field that still has its initial value.
  return setAdcPowerText("SetChannelPropAiPowerPeak_Str", nBoardNo, nChannelNo, String, kPowerPeakItem,
                         SetChannelPropAiPowerPeak);
}
int SetChannelPropAiPowerContinous_Str(int nBoardNo, int nChannelNo, const char* String) {
  return setAdcPowerText("SetChannelPropAiPowerContinous_Str", nBoardNo, nChannelNo, String, kPowerContinousItem,
                         SetChannelPropAiPowerContinous);
}

int GetChannelPropAiAdcMode_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAdcField("GetChannelPropAiAdcMode_Str", nBoardNo, nChannelNo, sval,
                     [](const BOARD_AI_CHANNEL_PROP& r) { return aiUnsignedText(r.AdcMode); });
}
// The field printed here also tells GetChannelPropAiAdcPhaseCompensation_Str whether the channel
// has a converter.
int GetChannelPropAiAdcMaxSampleRate_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAdcField("GetChannelPropAiAdcMaxSampleRate_Str", nBoardNo, nChannelNo, sval,
                     [](const BOARD_AI_CHANNEL_PROP& r) { return aiUnsignedText(r.AdcMaxSampleRate); });
}
int GetChannelPropAiModuleSerialNumber_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAdcField("GetChannelPropAiModuleSerialNumber_Str", nBoardNo, nChannelNo, sval,
                     [](const BOARD_AI_CHANNEL_PROP& r) { return aiUnsignedText(r.ModuleSerialNumber); });
}
int GetChannelPropAiLinearisationTable_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAdcField(
      "GetChannelPropAiLinearisationTable_Str", nBoardNo, nChannelNo, sval,
      [](const BOARD_AI_CHANNEL_PROP& r) { return aiCodeText(r.LinearisationTable, kLinearisationNames); });
}
int GetChannelPropAiPowerPeak_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAdcField("GetChannelPropAiPowerPeak_Str", nBoardNo, nChannelNo, sval,
                     [](const BOARD_AI_CHANNEL_PROP& r) { return adcPowerText(r.PowerPeak); });
}
int GetChannelPropAiPowerContinous_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAdcField("GetChannelPropAiPowerContinous_Str", nBoardNo, nChannelNo, sval,
                     [](const BOARD_AI_CHANNEL_PROP& r) { return adcPowerText(r.PowerContinous); });
}

int GetChannelPropAiAdcPhaseCompensation_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "GetChannelPropAiAdcPhaseCompensation_Str", nBoardNo, nChannelNo, sval);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const BOARD_AI_CHANNEL_PROP& record = aiChannelRecord(nBoardNo, nChannelNo);
  // A converter the channel does not have has no phase compensation either.
  if (record.AdcMaxSampleRate == kMarkerParamNotUsed) {
    const float phase = record.AdcPhaseCompensation;
    // Without a converter the answer is the name of the marker if the field holds one, else an
    // empty text. Both count as success.
    sval = isAiMarkerFloat(phase) ? getAIPropertyCodeName(static_cast<uint32_t>(phase), 0) : "";
    return ERR_NONE;
  }
  std::string unit;
  // A mode without the property, or a property without "Unit", leaves the unit empty and the bare
  // number is printed. Otherwise the unit follows without a blank, as in "12.5ns" for a unit of
  // "ns".
  if (const Prop::Property* property = findModeProperty(nBoardNo, nChannelNo, "adcphasecompensation")) {
    if (const Prop::ValueVariant* attribute = property->findAttribute("Unit")) unit = attribute->toString();
  }
  char number[64];
  // Nine significant digits are enough to get the same float back from the text, at the price of
  // showing its rounding: 0.1 prints as 0.100000001.
  std::snprintf(number, sizeof number, "%.*g", 9, static_cast<double>(record.AdcPhaseCompensation));
  sval = std::string(number) + unit;
  return ERR_NONE;
}

int GetChannelPropAiChannelModule_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropAiChannelModule_Str",
                                       nBoardNo, nChannelNo, sval);
  // An unknown board is the manager's empty board, which has no document.
  const auto board = getBoardMgr().part<BoardDocuments>(nBoardNo);
  // The channel number goes into the path unchecked; channel 3 gives
  // "/ModularChannelConfig/AI3/ChannelModule". A number the document does not know matches no node
  // and ends in an empty text.
  const std::string path = "/ModularChannelConfig/AI" + std::to_string(nChannelNo) + "/ChannelModule";
  const pugi::xml_node config = board ? board->getChannelConfigNode() : pugi::xml_node();
  // Cleared before the first exit, so a board without a document or a channel without a module
  // answers an empty text with success and not the caller's old text.
  sval.clear();
  if (!config) return ERR_NONE;
  // The path is absolute, so it is evaluated from the root of the document and not below the
  // configuration node.
  if (const pugi::xpath_node module = config.root().select_node(path.c_str())) sval = xpugi::getText(module);
  return ERR_NONE;
}
