// The analog-output items of the AI channel records and the board's output
// constants and lookup tables.
#include "AoItems.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "AiChannelAccess.h"
#include "AiChannelRecord.h"
#include "AiRangeChecks.h"
#include "AiRangeItems.h"
#include "AiValueNames.h"
#include "AiValueText.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "ChannelPropAiGeneric.h"
#include "ChannelPropSupport.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "TraceResultLog.h"
#include "ValueText.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

constexpr uint32_t kOutputModeKind = 0x200000u;
constexpr uint32_t kSourceChannelKind = 0x300000u;
constexpr uint32_t kMathOperationKind = 0x400000u;
constexpr uint32_t kOutputValueTypeKind = 0x500000u;
constexpr uint32_t kWindowTypeKind = 0x600000u;
constexpr uint32_t kDirectionKind = 0x700000u;
constexpr uint32_t kWaveformKind = 0x800000u;
constexpr int kAoCoefficientCount = 9;

int checkAoAddress(int board, int channel) {
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  if (channel < 0 || channel >= kAiChannelRecordCount) return ERR_AI_CHANNEL_NOT_VALID;
  return ERR_NONE;
}

bool aoHasUnit(uint32_t unit) { return unit != UNIT_NONE && unit != UNIT_NONE_MARKER; }

// A code of the kind, a marker whole; 0x7FFFF800 for a name the kind lacks.
uint32_t aoChoiceCode(const char* text, uint32_t kind) { return getAIPropertyCodeFromName(text ? text : "", kind); }

// An enumerated item: one of its definition's values, never clamped to a
// limit (a clamped choice would be another choice): 771 for anything else.
// The caller has checked board and channel.
int setAoChoice(int board, int channel, const char* name, uint32_t requested, uint32_t* field, int c, bool dependent) {
  if (*field == kMarkerParamNotUsed) return -c;
  Prop::Property definition;
  if (dependent) {
    definition = findPropertyGenericDependentNode(board, channel, name);
  } else if (const Prop::Property* own = findModeProperty(board, channel, name)) {
    definition = *own;
  }
  if (definition.isEmpty()) {
    KORVA_LOG(LogOnError, "{} not found", name);
    return absentItemAnswer(c);
  }
  if (Prop::indexOf(definition.values, Prop::ValueVariant(requested)) < 0) return ERR_INVALID_VALUE;
  aiUpdateEntry(board, channel).UpdateNeeded = 1;
  *field = requested;
  return ERR_NONE;
}

int getAoChoice(int board, int channel, uint32_t BOARD_AI_CHANNEL_PROP::*field, uint32_t kind, std::string& sval) {
  if (const int rc = checkAoAddress(board, channel); rc != ERR_NONE) return rc;
  sval = getAIPropertyCodeName(aiChannelRecord(board, channel).*field, kind);
  return ERR_NONE;
}

// The request of a value-with-unit item: "Off" and "Auto" as markers
// without unit, other value names as {0, no unit}, else a number with a
// unit name. None for a number without unit.
bool parseAoValueUnit(const char* text, VALUEUNIT& request) {
  const uint32_t code = aoChoiceCode(text, kAiAnyKind);
  if (code == kMarkerOff || code == kMarkerAuto) {
    request = VALUEUNIT{static_cast<float>(code), UNIT_NONE_MARKER};
  } else if (code == kMarkerParamNotKnown) {
    request = parseValueUnit(text ? text : "");
    if (!isValidValueUnit(request)) return false;
  } else {
    request = VALUEUNIT{0.0f, UNIT_NONE};
  }
  return true;
}

enum class AoTemplate { Own, DependentNode };

int setAoValueUnit(int board, int channel, const char* text, const char* name, VALUEUNIT BOARD_AI_CHANNEL_PROP::*field,
                   int c, AoTemplate form) {
  if (const int rc = checkAoAddress(board, channel); rc != ERR_NONE) return rc;
  VALUEUNIT& stored = aiChannelRecord(board, channel).*field;
  if (stored.Val == kNotUsedFloat) return -c;
  VALUEUNIT request{0.0f, UNIT_NONE};
  if (!parseAoValueUnit(text, request)) return c + 1;
  return form == AoTemplate::Own ? setChannelPropGeneric(board, channel, name, &request, &stored, c)
                                 : setChannelPropGenericDependentNode(board, channel, name, &request, &stored, c);
}

int getAoValueUnit(int board, int channel, VALUEUNIT BOARD_AI_CHANNEL_PROP::*field, std::string& sval) {
  if (const int rc = checkAoAddress(board, channel); rc != ERR_NONE) return rc;
  const VALUEUNIT& stored = aiChannelRecord(board, channel).*field;
  sval = isValidValueUnit(stored) ? formatValueUnit(stored) : formatAiFloat(stored.Val, kAiAnyKind);
  return ERR_NONE;
}

// The variant "<item> Unit='<unit name>'" of a value-with-unit item.
std::string unitVariant(const char* item, uint32_t unit) {
  return std::string(item) + " Unit='" + (aoHasUnit(unit) ? unitName(unit) : "") + "'";
}

// The offset default of the mode for the amplitude unit: the defaults of
// both "Amplitude" and "Offset" in that unit are needed, else the marker.
VALUEUNIT offsetDefaultFor(const Prop::PropertyMap* mode, uint32_t unit) {
  const VALUEUNIT none{kNotUsedFloat, UNIT_NONE_MARKER};
  if (!mode) return none;
  const Prop::Property* amplitude = mode->find(unitVariant("Amplitude", unit));
  const Prop::Property* offset = mode->find(unitVariant("Offset", unit));
  if (!amplitude || !offset || !amplitude->defaultElement()) return none;
  const Prop::IDElement* fallback = offset->defaultElement();
  return fallback ? VALUEUNIT{fallback->value.asFloat(), unit} : none;
}

// A whole text as a float; none when anything follows the number.
bool strictAoFloat(const char* text, float& value) {
  if (!text || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const float number = std::strtof(text, &end);
  if (end == text || *end != '\0' || errno == ERANGE) return false;
  value = number;
  return true;
}

// "<keyword><digit>" in any case; the digit, or -1.
int numberedItem(const char* item, std::string_view keyword) {
  if (!item) return -1;
  const std::string_view text(item);
  if (text.size() != keyword.size() + 1) return -1;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != keyword[i]) return -1;
  }
  const char digit = text.back();
  return digit >= '0' && digit <= '9' ? digit - '0' : -1;
}

std::shared_ptr<Prop::Board> aoModel(int board) {
  const auto object = getBoardMgr().part<BoardDocuments>(board);
  return object ? object->getPropBoard() : nullptr;
}

}  // namespace

// ---- enumerated items --------------------------------------------------------

int GetChannelPropAoOutputMode_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAoChoice(nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::OutputMode, kOutputModeKind, sval);
}
int SetChannelPropAoOutputMode_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAoAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  return setAoChoice(nBoardNo, nChannelNo, "OutputMode", aoChoiceCode(value, kOutputModeKind),
                     &aiChannelRecord(nBoardNo, nChannelNo).OutputMode, 125000, false);
}
int GetChannelPropAoSourceChannel_A_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAoChoice(nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::SourceChannel_A, kSourceChannelKind, sval);
}
int SetChannelPropAoSourceChannel_A_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAoAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  return setAoChoice(nBoardNo, nChannelNo, "sourcechannel_a", aoChoiceCode(value, kSourceChannelKind),
                     &aiChannelRecord(nBoardNo, nChannelNo).SourceChannel_A, 125001, false);
}
int GetChannelPropAoSourceChannel_B_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAoChoice(nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::SourceChannel_B, kSourceChannelKind, sval);
}
int SetChannelPropAoSourceChannel_B_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAoAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  return setAoChoice(nBoardNo, nChannelNo, "sourcechannel_b", aoChoiceCode(value, kSourceChannelKind),
                     &aiChannelRecord(nBoardNo, nChannelNo).SourceChannel_B, 125001, false);
}
int GetChannelPropAoMathOperation_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAoChoice(nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::MathOperation, kMathOperationKind, sval);
}
int SetChannelPropAoMathOperation_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAoAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  return setAoChoice(nBoardNo, nChannelNo, "MathOperation", aoChoiceCode(value, kMathOperationKind),
                     &aiChannelRecord(nBoardNo, nChannelNo).MathOperation, 125002, false);
}
int GetChannelPropAoOutputValueType_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAoChoice(nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::OutputValueType, kOutputValueTypeKind, sval);
}
int SetChannelPropAoOutputValueType_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAoAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const uint32_t requested = aoChoiceCode(value, kOutputValueTypeKind);
  return setChannelPropGenericReferenceNode(nBoardNo, nChannelNo, "OutputValueType", &requested,
                                            &aiChannelRecord(nBoardNo, nChannelNo).OutputValueType, 125003,
                                            ERROR_AO_OUTPUT_VALUE_TYPE_NOT_VALID, {}, kOutputValueTypeKind);
}
int GetChannelPropAoOutputValueWindowType_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAoChoice(nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::OutputValueWindowType, kWindowTypeKind, sval);
}
int SetChannelPropAoOutputValueWindowType_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAoAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  return setAoChoice(nBoardNo, nChannelNo, "OutputValueWindowType", aoChoiceCode(value, kWindowTypeKind),
                     &aiChannelRecord(nBoardNo, nChannelNo).OutputValueWindowType, 125005, true);
}
int GetChannelPropAoDirection_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAoChoice(nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::Direction, kDirectionKind, sval);
}
int SetChannelPropAoDirection_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAoAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  return setAoChoice(nBoardNo, nChannelNo, "Direction", aoChoiceCode(value, kDirectionKind),
                     &aiChannelRecord(nBoardNo, nChannelNo).Direction, 125214, false);
}
int GetChannelPropAoWaveform_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAoChoice(nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::Waveform, kWaveformKind, sval);
}
int SetChannelPropAoWaveform_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAoAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const uint32_t requested = aoChoiceCode(value, kWaveformKind);
  // An unused waveform warns like every other unused item (-125314).
  return setChannelPropGenericReferenceNode(nBoardNo, nChannelNo, "WaveForm", &requested,
                                            &aiChannelRecord(nBoardNo, nChannelNo).Waveform, ERROR_AO_WAVEFORM_NOT_USED,
                                            ERROR_AO_WAVEFORM_NOT_VALID, {}, kWaveformKind);
}

// ---- values with units -------------------------------------------------------

int GetChannelPropAoOutputValueWindow_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAoValueUnit(nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::OutputValueWindow, sval);
}
int SetChannelPropAoOutputValueWindow_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setAoValueUnit(nBoardNo, nChannelNo, value, "OutputValueWindow", &BOARD_AI_CHANNEL_PROP::OutputValueWindow,
                        125006, AoTemplate::DependentNode);
}
int GetChannelPropAoPhase_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAoValueUnit(nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::Phase, sval);
}
int SetChannelPropAoPhase_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setAoValueUnit(nBoardNo, nChannelNo, value, "Phase", &BOARD_AI_CHANNEL_PROP::Phase, 125406, AoTemplate::Own);
}
int GetChannelPropAoFrequency_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAoValueUnit(nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::Frequency, sval);
}
int SetChannelPropAoFrequency_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setAoValueUnit(nBoardNo, nChannelNo, value, "Frequency", &BOARD_AI_CHANNEL_PROP::Frequency, 125506,
                        AoTemplate::Own);
}
int GetChannelPropAoDutycycle_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAoValueUnit(nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::DutyCycle, sval);
}
int SetChannelPropAoDutycycle_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setAoValueUnit(nBoardNo, nChannelNo, value, "DutyCycle", &BOARD_AI_CHANNEL_PROP::DutyCycle, 125606,
                        AoTemplate::DependentNode);
}
int GetChannelPropAoSymmetry_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAoValueUnit(nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::Symmetry, sval);
}
int SetChannelPropAoSymmetry_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setAoValueUnit(nBoardNo, nChannelNo, value, "Symmetry", &BOARD_AI_CHANNEL_PROP::Symmetry, 126006,
                        AoTemplate::DependentNode);
}

int GetChannelPropAoAmplitude_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAoValueUnit(nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::Amplitude, sval);
}

int SetChannelPropAoAmplitude_Str(int nBoardNo, int nChannelNo, const char* value) {
  korva_trace::StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropAoAmplitude_Str", nBoardNo,
                                       nChannelNo, value);
  if (const int rc = checkAoAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AI_CHANNEL_PROP& stored = aiChannelRecord(nBoardNo, nChannelNo);
  constexpr int c = ERROR_AO_AMPLITUDE_NOT_USED;
  if (stored.Amplitude.Val == kNotUsedFloat) return -c;
  VALUEUNIT request{0.0f, UNIT_NONE};
  if (!parseAoValueUnit(value, request)) return c + 1;
  const std::string selector = unitVariant("Amplitude", request.Unit);
  const bool sameKind = isSameUnitKind(request, stored.Amplitude.Unit);
  const int r = setChannelPropGeneric(nBoardNo, nChannelNo, selector.c_str(), &request, &stored.Amplitude, c);
  // No variant of the request's unit: a unit the amplitude does not take.
  if (r == absentItemAnswer(c)) return c + 1;
  // Offset and range follow a stored amplitude only: a refused request
  // leaves the channel as it was.
  if (r != ERR_NONE && r != -(c + 2) && r != -(c + 3)) return r;
  const std::shared_ptr<Prop::Board> model = aoModel(nBoardNo);
  const char* mode = GetChannelModeName(g_boardProps[nBoardNo], nChannelNo, Prop::kChannelAI);
  const Prop::PropertyMap* modeMap =
      model && mode ? model->findModePropertyMap(nChannelNo, Prop::kChannelAI, mode) : nullptr;
  if (!sameKind) stored.Offset = offsetDefaultFor(modeMap, stored.Amplitude.Unit);
  stored.RangeUnit = stored.Amplitude.Unit;
  const Prop::Property range = airangechecks::FindRangeProp(nBoardNo, nChannelNo, stored);
  if (const Prop::IDElement* fallback = range.defaultElement()) {
    const Prop::ValueSpan span = fallback->value.asSpan();
    stored.RangeMax = span.high;
    stored.RangeMin = span.low;
    if (const Prop::ValueVariant* unit = range.findAttribute("Unit")) stored.RangeUnit = unitFromName(unit->toString());
  }
  const int c2 = korva_trace::logResult(trace, CalculateRangeForHW(nBoardNo, nChannelNo));
  return mergeErrorCode(r, c2);
}

int GetChannelPropAoOffset_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getAoValueUnit(nBoardNo, nChannelNo, &BOARD_AI_CHANNEL_PROP::Offset, sval);
}

int SetChannelPropAoOffset_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAoAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  BOARD_AI_CHANNEL_PROP& stored = aiChannelRecord(nBoardNo, nChannelNo);
  constexpr int c = ERROR_AO_OFFSET_NOT_USED;
  if (stored.Offset.Val == kNotUsedFloat) return -c;
  VALUEUNIT request{0.0f, UNIT_NONE};
  if (!parseAoValueUnit(value, request) || !isSameUnitKind(request, stored.Amplitude.Unit)) return c + 1;
  const std::string selector = unitVariant("Offset", request.Unit);
  const int r = setChannelPropGeneric(nBoardNo, nChannelNo, selector.c_str(), &request, &stored.Offset, c);
  return r == absentItemAnswer(c) ? c + 1 : r;
}

// ---- full-scale gain and coefficients ----------------------------------------

int GetChannelPropAoFullScaleGain_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  if (const int rc = checkAoAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  sval = formatAiFloat(aiChannelRecord(nBoardNo, nChannelNo).FullScaleGain, kAiAnyKind);
  return ERR_NONE;
}

int SetChannelPropAoFullScaleGain_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAoAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const uint32_t code = aoChoiceCode(value, kAiAnyKind);
  float x = static_cast<float>(code);
  if (code == kMarkerParamNotKnown && (!value || std::sscanf(value, "%f", &x) != 1)) {
    return ERROR_AO_FULL_SCALE_NOT_VALID;
  }
  return setChannelPropGeneric(nBoardNo, nChannelNo, "fullscalegain", &x,
                               &aiChannelRecord(nBoardNo, nChannelNo).FullScaleGain, ERROR_AO_FULL_SCALE_NOT_USED);
}

int GetChannelPropAoCoefficient_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                    std::string& sval) {
  const int n = numberedItem(pcItem, "coefficient");
  if (n < 0 || n >= kAoCoefficientCount) return ERR_TARGET_UNKNOWN;
  if (const int rc = checkAoAddress(Target.nNo, SubTarget.nNo); rc != ERR_NONE) return rc;
  const float stored = aiChannelRecord(Target.nNo, SubTarget.nNo).Coefficient[n];
  sval = formatAiFloat(stored, kAiAnyKind);
  return isNotUsedFloat(stored) ? WARNING_AO_COEFFICIENT_NOT_USED : ERR_NONE;
}

int SetChannelPropAoCoefficient_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                    const char* value) {
  // The record holds coefficients 0..8: the digit 9 names none of them.
  const int n = numberedItem(pcItem, "coefficient");
  if (n < 0 || n >= kAoCoefficientCount) return ERR_TARGET_UNKNOWN;
  const int board = Target.nNo;
  const int channel = SubTarget.nNo;
  if (const int rc = checkAoAddress(board, channel); rc != ERR_NONE) return rc;
  float& stored = aiChannelRecord(board, channel).Coefficient[n];
  if (isNotUsedFloat(stored)) return WARNING_AO_COEFFICIENT_NOT_USED;
  const uint32_t code = aoChoiceCode(value, kAiAnyKind);
  float x = static_cast<float>(code);
  if (code != kMarkerOff && code != kMarkerAuto && !strictAoFloat(value, x)) return ERROR_AO_COEFFICIENT_NOT_VALID;
  // The mode defines each coefficient by its own name.
  const std::string name = "Coefficient" + std::to_string(n);
  return setChannelPropGeneric(board, channel, name.c_str(), &x, &stored, ERROR_AO_COEFFICIENT_NOT_USED);
}

// ---- board constants and lookup tables ---------------------------------------

int GetChannelPropAoConst_Str(const TargetInfo& Target, const TargetInfo&, const char* pcItem, std::string& sval) {
  const int n = numberedItem(pcItem, "const");
  if (n < 0) return ERR_TARGET_UNKNOWN;
  if (Target.nNo < 0 || Target.nNo >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  const auto& constants = g_boardProps[Target.nNo].AoConstantValues;
  const auto it = constants.find("Const" + std::to_string(n));
  if (it == constants.end()) return ERR_INTERNAL_ERROR;
  sval = formatAiFloat(static_cast<float>(it->second), kAiAnyKind);
  return ERR_NONE;
}

int SetChannelPropAoConst_Str(const TargetInfo& Target, const TargetInfo&, const char* pcItem, const char* value) {
  const int n = numberedItem(pcItem, "const");
  if (n < 0) return ERR_TARGET_UNKNOWN;
  float requested = 0.0f;
  if (!strictAoFloat(value, requested)) return ERR_INVALID_VALUE;
  const int board = Target.nNo;
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  const std::string key = "Const" + std::to_string(n);
  const std::shared_ptr<Prop::Board> model = aoModel(board);
  // The description reader keeps the board-wide output sections beside the
  // channels' modes.
  const auto section = model ? model->sharedSections.modes.find(std::string_view("SourceChannel_A_CONST"))
                             : decltype(model->sharedSections.modes)::const_iterator{};
  const Prop::Property* definition =
      model && section != model->sharedSections.modes.end() ? Prop::findProperty(&section->second, key) : nullptr;
  if (!definition) return ERR_INTERNAL_ERROR;
  auto& constants = g_boardProps[board].AoConstantValues;
  const auto it = constants.find(key);
  float accepted = it == constants.end() ? 0.0f : static_cast<float>(it->second);
  // Channel -1: checked and stored without an update flag of its own.
  const int r = setChannelPropGenericValue(board, -1, &requested, &accepted, ERROR_AO_SOURCE_CHANNEL_A_CONST_NOT_USED,
                                           *definition);
  if (r > 0) return r;
  constants[key] = static_cast<int64_t>(std::trunc(accepted));
  const int32_t channels = describedChannelCount(board, Prop::kChannelAI);
  for (int channel = 0; channel < channels && channel < kAiChannelRecordCount; ++channel) {
    aiUpdateEntry(board, channel).UpdateNeeded = 1;
  }
  return r;
}

int GetChannelPropAoLookupCsv_Str(const TargetInfo& Target, const TargetInfo&, const char* pcItem, std::string& sval) {
  const int n = numberedItem(pcItem, "lookupcsv");
  if (n < 0) return ERR_TARGET_UNKNOWN;
  if (Target.nNo < 0 || Target.nNo >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  const auto& patterns = g_boardProps[Target.nNo].AoPatternMemory;
  const auto it = patterns.find("LookupCsv" + std::to_string(n));
  if (it == patterns.end()) return ERR_TARGET_UNKNOWN;
  sval = it->second.text;
  return ERR_NONE;
}

int SetChannelPropAoLookupCsv_Str(const TargetInfo& Target, const TargetInfo&, const char* pcItem, const char* value) {
  const int n = numberedItem(pcItem, "lookupcsv");
  if (n < 0) return ERR_TARGET_UNKNOWN;
  if (Target.nNo < 0 || Target.nNo >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  auto& patterns = g_boardProps[Target.nNo].AoPatternMemory;
  const auto it = patterns.find("LookupCsv" + std::to_string(n));
  if (it == patterns.end()) return ERR_TARGET_UNKNOWN;
  std::vector<int32_t> samples;
  const std::string text = value ? value : "";
  if (!parseLookupTable(samples, text)) return ERR_INVALID_VALUE;
  it->second.values.assign(samples.begin(), samples.end());
  it->second.text = text;
  return ERR_NONE;
}
