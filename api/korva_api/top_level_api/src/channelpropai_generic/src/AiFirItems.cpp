// The setters of the FIR filter items of an AI channel.
#include "AiFirItems.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "AiChannelAccess.h"
#include "AiItemSteps.h"
#include "AiItemText.h"
#include "AiValueNames.h"
#include "AllowedFloats.h"
#include "ApiErrorCodes.h"
#include "ChannelPropAiGeneric.h"
#include "ChannelPropSupport.h"

namespace {

// The code base of the FIR items in the generic setters.
constexpr int kFirCodeBase = ERROR_AI_FIRFILTER_VAL_TO_HIGH;
constexpr uint32_t kFirTypeNames = 0x100000u;
constexpr uint32_t kFirWindowNames = 0xF0000u;
constexpr uint32_t kFirAntiAliasingNames = 0x900000u;

constexpr ChannelItemCodes kFirCodes{ERROR_AI_FIRFILTER_VAL_TO_HIGH, ERROR_AI_FIRFILTER_VAL_TO_LOW,
                                     ERROR_AI_FIRFILTER_VAL_NOT_VALID, WARNING_AI_FIRFILTER_VAL_NOT_USED,
                                     WARNING_AI_FIRFILTER_VAL_ADJUSTED};

// The generic setters' answers from the code base in the FIR codes: a
// value clamped to "ProgMax" / "ProgMin" is too high / too low.
int firAnswer(int generic) {
  switch (generic) {
    case -kFirCodeBase:
      return WARNING_AI_FIRFILTER_VAL_NOT_USED;
    case kFirCodeBase + 1:
      return ERROR_AI_FIRFILTER_VAL_NOT_VALID;
    case -(kFirCodeBase + 2):
      return ERROR_AI_FIRFILTER_VAL_TO_HIGH;
    case -(kFirCodeBase + 3):
      return ERROR_AI_FIRFILTER_VAL_TO_LOW;
    default:
      return generic;
  }
}

// The field of an item in a checked channel's record.
template <class T>
using FirField = T& (*)(BOARD_AI_CHANNEL_PROP& record);

int setFirCode(int board, int channel, const char* keyword, const char* text, uint32_t names,
               FirField<uint32_t> field) {
  if (const int rc = checkAiChannelAddress(board, channel); rc != ERR_NONE) return rc;
  uint32_t requested = 0;
  if (!readAiCodeText(text, names, true, requested)) return ERROR_AI_FIRFILTER_VAL_NOT_VALID;
  return firAnswer(setChannelPropGenericDependentNode(board, channel, keyword, &requested,
                                                      &field(aiChannelRecord(board, channel)), kFirCodeBase));
}

int snapFirCutOff(const FirChannelRef& channelRef, const char* name, float* value, bool down) {
  if (!value) return ERR_INTERNAL_ERROR;
  const Prop::Property property = findPropertyGenericDependentNode(channelRef.board, channelRef.channel, name);
  if (property.isEmpty()) return ERR_INTERNAL_ERROR;
  uint8_t* flag = &aiUpdateEntry(channelRef.board, channelRef.channel).UpdateNeeded;
  const int kind =
      down ? AdjustFloatToLower(flag, value, *value, property, 0) : AdjustFloatToHigher(flag, value, *value, property);
  return mapResultKind(kind, kFirCodes);
}

int setFirCutOff(int board, int channel, const char* keyword, const char* text, FirField<float> fieldOf, bool lower) {
  if (const int rc = checkAiChannelAddress(board, channel); rc != ERR_NONE) return rc;
  float* field = &fieldOf(aiChannelRecord(board, channel));
  const int result = checkFIRCutOffValue({board, channel}, keyword, text, field);
  if (result != ERROR_AI_FIRFILTER_VAL_TO_HIGH && result != ERROR_AI_FIRFILTER_VAL_TO_LOW) return result;
  // A definition that lists no frequency (only "Off") has nothing to snap
  // to: the limits' answer stands.
  const Prop::Property snapTo = findPropertyGenericDependentNode(board, channel, keyword);
  if (!snapTo.isEmpty() && !listsAllowedFloat(snapTo)) return result;
  // The limit that was stored need not be an allowed value: move it onto
  // one of the item's own definition.
  return lower ? checkFIRCutOffBelow({board, channel}, keyword, field)
               : checkFIRCutOffAbove({board, channel}, keyword, field);
}

constexpr const char* kFirSkipperItems[] = {"firfilter_skipper_0", "firfilter_skipper_1", "firfilter_skipper_2"};
constexpr const char* kFirLowCutOffItems[] = {"firfilter_lowcutofffreq_0", "firfilter_lowcutofffreq_1",
                                              "firfilter_lowcutofffreq_2"};
constexpr const char* kFirHighCutOffItems[] = {"firfilter_highcutofffreq_0", "firfilter_highcutofffreq_1",
                                               "firfilter_highcutofffreq_2"};

}  // namespace

int checkFIRCutOffValue(const FirChannelRef& channelRef, const char* property, const char* valueText, float* out) {
  if (!out) return ERR_INTERNAL_ERROR;
  float requested = 0.0f;
  if (!readAiNumberText(valueText, requested)) {
    // A frequency written with its unit (or another of its kind).
    const Prop::Property definition = findPropertyGenericDependentNode(channelRef.board, channelRef.channel, property);
    double number = 0.0;
    if (!readPropertyNumber(valueText, &definition, number) || std::fabs(number) > FLT_MAX)
      return ERROR_AI_FIRFILTER_VAL_NOT_VALID;
    requested = static_cast<float>(number);
  }
  return firAnswer(setChannelPropGenericDependentNode(channelRef.board, channelRef.channel, property, &requested, out,
                                                      kFirCodeBase));
}

int checkFIRCutOffAbove(const FirChannelRef& channelRef, const char* name, float* value) {
  return snapFirCutOff(channelRef, name, value, true);
}

int checkFIRCutOffBelow(const FirChannelRef& channelRef, const char* name, float* value) {
  return snapFirCutOff(channelRef, name, value, false);
}

int SetChannelPropAiFIRAdvAntiAliasing_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const uint32_t requested = getAIPropertyCodeFromName(value, kFirAntiAliasingNames);
  const int result = setChannelPropGenericReferenceNode(nBoardNo, nChannelNo, "firfilter_advantialiasing", &requested,
                                                        &aiChannelRecord(nBoardNo, nChannelNo).FIRAdvAntiAliasing,
                                                        -WARNING_AI_FIRFILTER_VAL_NOT_USED,
                                                        ERROR_AI_FIRFILTER_VAL_NOT_VALID, {}, kFirAntiAliasingNames);
  // The delay in effect depends on the filter chain, refused or not.
  refreshEffectiveDelayCompensation(nBoardNo, nChannelNo);
  return result;
}

int SetChannelPropAiFIRType_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setFirCode(nBoardNo, nChannelNo, "firfilter_type", value, kFirTypeNames,
                    [](BOARD_AI_CHANNEL_PROP& r) -> uint32_t& { return r.FIRType; });
}
int SetChannelPropAiFIRWindow_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setFirCode(nBoardNo, nChannelNo, "firfilter_window", value, kFirWindowNames,
                    [](BOARD_AI_CHANNEL_PROP& r) -> uint32_t& { return r.FIRWindow; });
}
int SetChannelPropAiFIRDelayCompensation_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setFirCode(nBoardNo, nChannelNo, "firfilter_delaycompensation", value, kAiMarkerNamesOnly,
                    [](BOARD_AI_CHANNEL_PROP& r) -> uint32_t& { return r.FIRDelayCompensation; });
}
int SetChannelPropAiFIRTapsLength_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setFirCode(nBoardNo, nChannelNo, "firfilter_length", value, kAiMarkerNamesOnly,
                    [](BOARD_AI_CHANNEL_PROP& r) -> uint32_t& { return r.FIRTapsLength; });
}

template <int N>
int SetChannelPropAiFIRSkipper_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setFirCode(nBoardNo, nChannelNo, kFirSkipperItems[N], value, kAiMarkerNamesOnly,
                    [](BOARD_AI_CHANNEL_PROP& r) -> uint32_t& { return r.FIRSkipper[N]; });
}
template <int N>
int SetChannelPropAiFIRLowCutOffFreq_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setFirCutOff(
      nBoardNo, nChannelNo, kFirLowCutOffItems[N], value,
      [](BOARD_AI_CHANNEL_PROP& r) -> float& { return r.FIRLowCutOffFreq[N]; }, true);
}
template <int N>
int SetChannelPropAiFIRHighCutOffFreq_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setFirCutOff(
      nBoardNo, nChannelNo, kFirHighCutOffItems[N], value,
      [](BOARD_AI_CHANNEL_PROP& r) -> float& { return r.FIRHighCutOffFreq[N]; }, false);
}

template int SetChannelPropAiFIRSkipper_Str<0>(int, int, const char*);
template int SetChannelPropAiFIRSkipper_Str<1>(int, int, const char*);
template int SetChannelPropAiFIRSkipper_Str<2>(int, int, const char*);
template int SetChannelPropAiFIRLowCutOffFreq_Str<0>(int, int, const char*);
template int SetChannelPropAiFIRLowCutOffFreq_Str<1>(int, int, const char*);
template int SetChannelPropAiFIRLowCutOffFreq_Str<2>(int, int, const char*);
template int SetChannelPropAiFIRHighCutOffFreq_Str<0>(int, int, const char*);
template int SetChannelPropAiFIRHighCutOffFreq_Str<1>(int, int, const char*);
template int SetChannelPropAiFIRHighCutOffFreq_Str<2>(int, int, const char*);
