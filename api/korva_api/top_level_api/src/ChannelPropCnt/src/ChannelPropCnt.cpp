// The counter channel items: rows, getters, setters, mode defaults and the
// scan descriptors.
#include "ChannelPropCnt.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "BoardRings.h"
#include "ChannelPropSupport.h"
#include "CntKeywordTable.h"
#include "CntThresHold.h"
#include "KorvaBoardMgr.h"
#include "MakeTargetString.h"
#include "PropBoard.h"
#include "PropertyTable.h"
#include "ScanDescriptors.h"
#include "signatures/ChannelFrameSignatures.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

constexpr int kCntRecords = 16;
using Record = BOARD_CNT_CHANNEL_PROP;
using korva_trace::CntRecordSetterTrace;
using korva_trace::StringGetterTrace;
using korva_trace::StringSetterTrace;

constexpr uint32_t kind(uint32_t k) { return k << 16; }

Record& recordOf(int board, int channel) { return g_boardProps[board].CntChnProp[channel]; }
uint8_t* updateFlagOf(int board, int channel) { return &g_boardProps[board].UpdateState.CntChannel[channel]; }

int checkAddress(int board, int channel) {
  return checkChannelAddress(board, channel, kCntRecords, ERR_CNT_CHANNEL_NOT_VALID);
}

#define KORVA_CNT_RECORD_TRACE(name) \
  CntRecordSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, name, board, channel, channel)

// ---- code items ------------------------------------------------------------

// Where the item's entry is looked up, and when its handler and setter
// refuse a stored "PARAM_NOT_USED".
struct CntCodeItem {
  const char* getterName;
  const char* setterName;
  const char* recordSetterName;
  const char* entry;
  uint32_t kindCode;
  uint32_t Record::*field;
  bool handlerRefusesMarker;
  bool setterRefusesMarker;
  bool unchangedFirst;  // an unchanged value answers 0 before the entry is looked up
  bool byMode;          // the entry below the channel's mode, else the channel's own
  bool lockedWhileAcquiring;
  int notUsed;
  int notValid;
};

// clang-format off
constexpr CntCodeItem kUsed{"GetChannelPropCntUsed_Str", "SetChannelPropCntUsed_Str", "SetChannelPropCntUsed",
    "Used", kind(0x16), &Record::Used, true, true, false, false, true,
    WARNING_CNT_USED_NOT_USED, ERROR_CNT_USED_NOT_VALID};
constexpr CntCodeItem kUsedSub{"GetChannelPropCntUsedSub_Str", "SetChannelPropCntUsedSub_Str",
    "SetChannelPropCntUsedSub", "UsedSub", kind(0x16), &Record::UsedSub, true, true, false, false, true,
    WARNING_CNT_USED_NOT_USED, ERROR_CNT_USED_NOT_VALID};
constexpr CntCodeItem kSourceA{"GetChannelPropCntSourceA_Str", "SetChannelPropCntSourceA_Str",
    "SetChannelPropCntSourceA", "Source_A", kind(2), &Record::SourceA, true, true, false, true, false,
    WARNING_CNT_SOURCEA_NOT_USED, ERROR_CNT_SOURCEA_NOT_VALID};
constexpr CntCodeItem kSourceB{"GetChannelPropCntSourceB_Str", "SetChannelPropCntSourceB_Str",
    "SetChannelPropCntSourceB", "Source_B", kind(2), &Record::SourceB, true, true, true, true, false,
    WARNING_CNT_SOURCEB_NOT_USED, ERROR_CNT_SOURCEB_NOT_VALID};
constexpr CntCodeItem kSourceZ{"GetChannelPropCntSourceZ_Str", "SetChannelPropCntSourceZ_Str",
    "SetChannelPropCntSourceZ", "Source_Z", kind(2), &Record::SourceZ, true, true, true, true, false,
    WARNING_CNT_SOURCEZ_NOT_USED, ERROR_CNT_SOURCEZ_NOT_VALID};
constexpr CntCodeItem kInvertedA{"GetChannelPropCntInvertedA_Str", "SetChannelPropCntInvertedA_Str",
    "SetChannelPropCntInvertedA", "Inverted_A", kind(3), &Record::InvertedA, true, true, true, true, false,
    WARNING_CNT_INVERTEDA_NOT_USED, ERROR_CNT_INVERTEDA_NOT_VALID};
constexpr CntCodeItem kInvertedB{"GetChannelPropCntInvertedB_Str", "SetChannelPropCntInvertedB_Str",
    "SetChannelPropCntInvertedB", "Inverted_B", kind(3), &Record::InvertedB, true, true, true, true, false,
    WARNING_CNT_INVERTEDB_NOT_USED, ERROR_CNT_INVERTEDB_NOT_VALID};
constexpr CntCodeItem kInvertedZ{"GetChannelPropCntInvertedZ_Str", "SetChannelPropCntInvertedZ_Str",
    "SetChannelPropCntInvertedZ", "Inverted_Z", kind(3), &Record::InvertedZ, true, true, true, true, false,
    WARNING_CNT_INVERTEDZ_NOT_USED, ERROR_CNT_INVERTEDZ_NOT_VALID};
constexpr CntCodeItem kCountDown{"GetChannelPropCntCountDown_Str", "SetChannelPropCntCountDown_Str",
    "SetChannelPropCntCountDown", "CountDown", kind(6), &Record::CountDown, true, false, false, true, false,
    WARNING_CNT_COUNTDOWN_NOT_USED, ERROR_CNT_COUNTDOWN_NOT_VALID};
constexpr CntCodeItem kReset{"GetChannelPropCntReset_Str", "SetChannelPropCntReset_Str", "SetChannelPropCntReset",
    "Reset", kind(7), &Record::Reset, true, true, false, true, false,
    WARNING_CNT_RESET_NOT_USED, ERROR_CNT_RESET_NOT_VALID};
constexpr CntCodeItem kRepeatLastVal{"GetChannelPropCntRepeatLastVal_Str", "SetChannelPropCntRepeatLastVal_Str",
    "SetChannelPropCntRepeatLastVal", "RepeatLastValue", kind(0x10), &Record::RepeatLastVal, true, true, true, true,
    false, WARNING_CNT_REPEATLASTVALUE_NOT_USED, ERROR_CNT_REPEATLASTVALUE_NOT_VALID};
constexpr CntCodeItem kEncoderMode{"GetChannelPropCntEncoderMode_Str", "SetChannelPropCntEncoderMode_Str",
    "SetChannelPropCntEncoderMode", "EncoderMode", kind(0x11), &Record::EncoderMode, false, true, true, true, false,
    WARNING_CNT_ENCODERMODE_NOT_USED, ERROR_CNT_ENCODERMODE_NOT_VALID};
constexpr CntCodeItem kEncoderReset{"GetChannelPropCntEncoderReset_Str", "SetChannelPropCntEncoderReset_Str",
    "SetChannelPropCntEncoderReset", "EncoderReset", kind(0x12), &Record::EncoderReset, false, true, true, true, false,
    WARNING_CNT_ENCODERRESET_NOT_USED, ERROR_CNT_ENCODERRESET_NOT_VALID};
constexpr CntCodeItem kModeSub{"GetChannelPropCntModeSub_Str", "SetChannelPropCntModeSub_Str",
    "SetChannelPropCntModeSub", "Mode_Sub", kind(0x13), &Record::ModeSub, false, true, false, false, false,
    WARNING_CNT_MODESUB_NOT_USED, ERROR_CNT_MODESUB_NOT_VALID};
constexpr CntCodeItem kInputSub{"GetChannelPropCntInputSub_Str", "SetChannelPropCntInputSub_Str",
    "SetChannelPropCntInputSub", "Source_Sub", kind(0x14), &Record::InputSub, false, true, false, false, false,
    WARNING_CNT_INPUTSUB_NOT_USED, ERROR_CNT_INPUTSUB_NOT_VALID};
// clang-format on

int setCodeItem(const CntCodeItem& item, int board, int channel, const Record& requested) {
  KORVA_CNT_RECORD_TRACE(item.recordSetterName);
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  uint32_t& stored = recordOf(board, channel).*item.field;
  if (item.setterRefusesMarker && stored == kMarkerParamNotUsed) return item.notUsed;
  const uint32_t value = requested.*item.field;
  if (item.unchangedFirst && value == stored) return ERR_NONE;
  const Prop::Property* node = findChannelItemNode(board, channel, Prop::kChannelCNT, item.entry, item.byMode);
  if (!node) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
    return ERR_INTERNAL_ERROR;
  }
  if (Prop::indexOf(node->values, Prop::ValueVariant(value)) < 0) return item.notValid;
  if (value == stored) return ERR_NONE;
  if (item.lockedWhileAcquiring && g_boardProps[board].AcqRunning) return ERR_DAQ_ALREADY_STARTED;
  *updateFlagOf(board, channel) = 1;
  stored = value;
  return ERR_NONE;
}

int setCodeItemText(const CntCodeItem& item, int board, int channel, const char* text) {
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, item.setterName, board, channel, text);
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  if (item.handlerRefusesMarker && recordOf(board, channel).*item.field == kMarkerParamNotUsed) return item.notUsed;
  // Names only: an unknown word arrives as "PARAM_NOT_KNOWN", which no
  // entry lists.
  Record requested{};
  requested.*item.field = lookupCntKeywordCode(text, item.kindCode);
  return setCodeItem(item, board, channel, requested);
}

int getCodeItem(const CntCodeItem& item, int board, int channel, std::string& text) {
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, item.getterName, board, channel, text);
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  text = cntCodeToName(recordOf(board, channel).*item.field, item.kindCode);
  return ERR_NONE;
}

template <const CntCodeItem& Item>
int setCodeText(int board, int channel, const char* text) {
  return setCodeItemText(Item, board, channel, text);
}
template <const CntCodeItem& Item>
int getCode(int board, int channel, std::string& text) {
  return getCodeItem(Item, board, channel, text);
}

// ---- float items -----------------------------------------------------------

enum class Rounding { kNone, kHigher, kLower };

// A float item: validated against the entry below the mode (kNone: the
// value is parsed and refused as not built, nothing stored).
struct CntFloatItem {
  const char* getterName;
  const char* setterName;
  const char* recordSetterName;
  const char* entry;
  float Record::*field;
  Rounding rounding;
  ChannelItemCodes codes;
};

// clang-format off
constexpr CntFloatItem kFilterA{"GetChannelPropCntFilterA_Str", "SetChannelPropCntFilterA_Str",
    "SetChannelPropCntFilterA", "Filter_A", &Record::FilterA, Rounding::kHigher,
    {ERROR_CNT_FILTERA_TO_HIGH, ERROR_CNT_FILTERA_TO_LOW, ERROR_CNT_FILTERA_NOT_VALID, WARNING_CNT_FILTERA_NOT_USED,
     WARNING_CNT_FILTERA_ADJUSTED}};
constexpr CntFloatItem kFilterB{"GetChannelPropCntFilterB_Str", "SetChannelPropCntFilterB_Str",
    "SetChannelPropCntFilterB", "Filter_B", &Record::FilterB, Rounding::kHigher,
    {ERROR_CNT_FILTERB_TO_HIGH, ERROR_CNT_FILTERB_TO_LOW, ERROR_CNT_FILTERB_NOT_VALID, WARNING_CNT_FILTERB_NOT_USED,
     WARNING_CNT_FILTERB_ADJUSTED}};
constexpr CntFloatItem kFilterZ{"GetChannelPropCntFilterZ_Str", "SetChannelPropCntFilterZ_Str",
    "SetChannelPropCntFilterZ", "Filter_Z", &Record::FilterZ, Rounding::kHigher,
    {ERROR_CNT_FILTERZ_TO_HIGH, ERROR_CNT_FILTERZ_TO_LOW, ERROR_CNT_FILTERZ_NOT_VALID, WARNING_CNT_FILTERZ_NOT_USED,
     WARNING_CNT_FILTERZ_ADJUSTED}};
constexpr CntFloatItem kHPFilterA{"GetChannelPropCntHPFilterA_Str", "SetChannelPropCntHPFilterA_Str",
    "SetChannelPropCntHPFilterA", "HPFilter_Val_A", &Record::HPFilterA, Rounding::kLower,
    {ERROR_CNT_HPFILTERA_TO_HIGH, ERROR_CNT_HPFILTERA_TO_LOW, ERROR_CNT_HPFILTERA_NOT_VALID,
     WARNING_CNT_HPFILTERA_NOT_USED, WARNING_CNT_HPFILTERA_ADJUSTED}};
// Parsed, not taken: 100011.
constexpr CntFloatItem kThresholdA{"GetChannelPropCntThresholdA_Str", "SetChannelPropCntThresholdA_Str", nullptr,
    nullptr, &Record::ThresholdA, Rounding::kNone,
    {0, 0, ERROR_CNT_THRESHOLDA_NOT_VALID, WARNING_CNT_THRESHOLDA_NOT_USED, 0}};
constexpr CntFloatItem kThresholdB{"GetChannelPropCntThresholdB_Str", "SetChannelPropCntThresholdB_Str", nullptr,
    nullptr, &Record::ThresholdB, Rounding::kNone,
    {0, 0, ERROR_CNT_THRESHOLDB_NOT_VALID, WARNING_CNT_THRESHOLDB_NOT_USED, 0}};
constexpr CntFloatItem kThresholdZ{"GetChannelPropCntThresholdZ_Str", "SetChannelPropCntThresholdZ_Str", nullptr,
    nullptr, &Record::ThresholdZ, Rounding::kNone,
    {0, 0, ERROR_CNT_THRESHOLDZ_NOT_VALID, WARNING_CNT_THRESHOLDZ_NOT_USED, 0}};
constexpr CntFloatItem kRetriggerA{"GetChannelPropCntReTriggerA_Str", "SetChannelPropCntReTriggerA_Str", nullptr,
    nullptr, &Record::ReTriggerA, Rounding::kNone,
    {0, 0, ERROR_CNT_RETRIGGERA_NOT_VALID, WARNING_CNT_RETRIGGERA_NOT_USED, 0}};
constexpr CntFloatItem kRetriggerB{"GetChannelPropCntReTriggerB_Str", "SetChannelPropCntReTriggerB_Str", nullptr,
    nullptr, &Record::ReTriggerB, Rounding::kNone,
    {0, 0, ERROR_CNT_RETRIGGERB_NOT_VALID, WARNING_CNT_RETRIGGERB_NOT_USED, 0}};
constexpr CntFloatItem kRetriggerZ{"GetChannelPropCntReTriggerZ_Str", "SetChannelPropCntReTriggerZ_Str", nullptr,
    nullptr, &Record::ReTriggerZ, Rounding::kNone,
    {0, 0, ERROR_CNT_RETRIGGERZ_NOT_VALID, WARNING_CNT_RETRIGGERZ_NOT_USED, 0}};
constexpr CntFloatItem kHPFilterB{"GetChannelPropCntHPFilterB_Str", "SetChannelPropCntHPFilterB_Str", nullptr,
    nullptr, &Record::HPFilterB, Rounding::kNone,
    {0, 0, ERROR_CNT_HPFILTERB_NOT_VALID, WARNING_CNT_HPFILTERB_NOT_USED, 0}};
constexpr CntFloatItem kHPFilterZ{"GetChannelPropCntHPFilterZ_Str", "SetChannelPropCntHPFilterZ_Str", nullptr,
    nullptr, &Record::HPFilterZ, Rounding::kNone,
    {0, 0, ERROR_CNT_HPFILTERZ_NOT_VALID, WARNING_CNT_HPFILTERZ_NOT_USED, 0}};
// clang-format on

int setFloatItem(const CntFloatItem& item, int board, int channel, const Record& requested) {
  KORVA_CNT_RECORD_TRACE(item.recordSetterName);
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  const Prop::Property* node = findChannelItemNode(board, channel, Prop::kChannelCNT, item.entry, true);
  if (!node) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
    return ERR_INTERNAL_ERROR;
  }
  const float value = requested.*item.field;
  if (const int marker = refuseUnlistedMarker(value, *node, item.codes.notValid); marker != ERR_NONE) return marker;
  float* stored = &(recordOf(board, channel).*item.field);
  uint8_t* flag = updateFlagOf(board, channel);
  int result = CheckProgMinMax(flag, stored, value, *node);
  if (result == kNoProgLimits) {
    result = item.rounding == Rounding::kLower ? AdjustFloatToLower(flag, stored, value, *node, 0)
                                               : AdjustFloatToHigher(flag, stored, value, *node);
  }
  return mapResultKind(result, item.codes);
}

int setFloatItemText(const CntFloatItem& item, int board, int channel, const char* text) {
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, item.setterName, board, channel, text);
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  if (isNotUsedFloat(recordOf(board, channel).*item.field)) return item.codes.notUsed;
  Record requested{};
  if (!parseCntFloat(text, requested.*item.field)) return item.codes.notValid;
  if (item.rounding == Rounding::kNone) return ERR_FUNCTION_NOT_IMPLEMENTED;
  return setFloatItem(item, board, channel, requested);
}

int getFloatItem(const CntFloatItem& item, int board, int channel, std::string& text) {
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, item.getterName, board, channel, text);
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  text = formatCntFloat(recordOf(board, channel).*item.field);
  return ERR_NONE;
}

template <const CntFloatItem& Item>
int setFloatText(int board, int channel, const char* text) {
  return setFloatItemText(Item, board, channel, text);
}
template <const CntFloatItem& Item>
int getFloat(int board, int channel, std::string& text) {
  return getFloatItem(Item, board, channel, text);
}

// ---- sample-rate divider ---------------------------------------------------

int setSampleRateDividerText(int board, int channel, const char* text) {
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropCntSampleRateDivider_Str", board,
                          channel, text);
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  if (recordOf(board, channel).SampleRateDivider == kMarkerParamNotUsed) return WARNING_CNT_SAMPLERATEDIVIDER_NOT_USED;
  Record requested{};
  uint32_t value = lookupCntKeywordCode(text, kAnyKeywordKind);
  if (value == kMarkerParamNotKnown) {
    if (!text) return ERROR_CNT_SAMPLERATEDIVIDER_NOT_VALID;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
      return ERROR_CNT_SAMPLERATEDIVIDER_NOT_VALID;
    value = static_cast<uint32_t>(static_cast<int32_t>(number));
  }
  requested.SampleRateDivider = value;
  return SetChannelPropCntSampleRateDivider(board, channel, requested);
}

int getSampleRateDivider(int board, int channel, std::string& text) {
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropCntSampleRateDivider_Str", board,
                          channel, text);
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  text = formatCntFloat(static_cast<float>(recordOf(board, channel).SampleRateDivider));
  return ERR_NONE;
}

// ---- mode and defaults -----------------------------------------------------

const Prop::PropertyMap* currentModeMap(int board, int channel) {
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  const char* mode = GetChannelModeName(g_boardProps[board], channel, Prop::kChannelCNT);
  return model && mode && *mode ? model->findModePropertyMap(channel, Prop::kChannelCNT, mode) : nullptr;
}

// The thresholds of inputs B and Z under their descriptions' old spelling
// "Treshold_", else under the right one.
const char* inputThresholdName(const Prop::PropertyMap* mode, const char* misspelt, const char* spelt) {
  return mode && !mode->contains(misspelt) && mode->contains(spelt) ? spelt : misspelt;
}

std::vector<ChannelDefaultField> cntDefaultFields(int board, int channel) {
  Record& r = recordOf(board, channel);
  const Prop::PropertyMap* mode = currentModeMap(board, channel);
  return {{&r.SourceA, nullptr, nullptr, "Source_A"},
          {&r.InvertedA, nullptr, nullptr, "Inverted_A"},
          {nullptr, &r.FilterA, nullptr, "Filter_A"},
          {nullptr, &r.ThresholdA, nullptr, "Threshold_A"},
          {nullptr, &r.ReTriggerA, nullptr, "Retrigger_A"},
          {nullptr, &r.HPFilterA, nullptr, "HPFilter_Val_A"},
          {&r.SourceZ, nullptr, nullptr, "Source_Z"},
          {&r.InvertedZ, nullptr, nullptr, "Inverted_Z"},
          {nullptr, &r.FilterZ, nullptr, "Filter_Z"},
          {nullptr, &r.ThresholdZ, nullptr, inputThresholdName(mode, "Treshold_Z", "Threshold_Z")},
          {nullptr, &r.ReTriggerZ, nullptr, "Retrigger_Z"},
          {&r.SourceB, nullptr, nullptr, "Source_B"},
          {&r.InvertedB, nullptr, nullptr, "Inverted_B"},
          {nullptr, &r.FilterB, nullptr, "Filter_B"},
          {nullptr, &r.ThresholdB, nullptr, inputThresholdName(mode, "Treshold_B", "Threshold_B")},
          {nullptr, &r.ReTriggerB, nullptr, "Retrigger_B"},
          {&r.CountDown, nullptr, nullptr, "CountDown"},
          {&r.Reset, nullptr, nullptr, "Reset"},
          {&r.RepeatLastVal, nullptr, nullptr, "RepeatLastValue"},
          {nullptr, &r.Threshold, nullptr, "Threshold"},
          {nullptr, &r.ReTrigger, nullptr, "ReTrigger"},
          {&r.EncoderMode, nullptr, nullptr, "EncoderMode"},
          {&r.EncoderReset, nullptr, nullptr, "EncoderReset"},
          {&r.SampleRateDivider, nullptr, nullptr, "SampleRateDivider"}};
}

// The sub-channel's mode and input from the channel's own entries; an
// entry without default leaves its field.
void loadSubChannelDefaults(int board, int channel) {
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  const Prop::PropertyMap* own = model ? model->findChannelPropertyMap(channel, Prop::kChannelCNT) : nullptr;
  if (!own) return;
  Record& r = recordOf(board, channel);
  if (const Prop::ValueVariant v = own->defaultValueOf("Mode_Sub"); v.tag() != Prop::ValueVariant::None)
    r.ModeSub = v.asUInt();
  if (const Prop::ValueVariant v = own->defaultValueOf("Source_Sub"); v.tag() != Prop::ValueVariant::None)
    r.InputSub = v.asUInt();
}

const ChannelDefaultKind& cntDefaultKind() {
  static const ChannelDefaultKind kind{
      Prop::kChannelCNT,
      kCntRecords,
      ERR_CNT_CHANNEL_NOT_VALID,
      getCntKeywordTable(),
      ::kind(1),
      false,
      [](int board, int channel) -> uint32_t* { return &recordOf(board, channel).Mode; },
      &cntDefaultFields,
      &updateFlagOf,
      &loadSubChannelDefaults};
  return kind;
}

int setModeText(int board, int channel, const char* text) {
  Record requested{};
  requested.Mode = lookupCntKeywordCode(text, kind(1));
  return SetChannelPropCntMode(board, channel, requested);
}

int getMode(int board, int channel, std::string& text) {
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropCntMode_Str", board, channel, text);
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  text = cntCodeToName(recordOf(board, channel).Mode, kind(1));
  return ERR_NONE;
}

// ---- scan descriptors ------------------------------------------------------

int getScanDescriptorV1(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& text) {
  return GetChannelCntScanDescriptorGeneric_Str(target, subTarget, text, 1);
}
int getScanDescriptorV2(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& text) {
  return GetChannelCntScanDescriptorGeneric_Str(target, subTarget, text, 2);
}
int getScanDescriptorV3(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& text) {
  return GetChannelCntScanDescriptorGeneric_Str(target, subTarget, text, 3);
}

}  // namespace

const char* cntCodeToName(uint32_t value, uint32_t kindCode) {
  return lookupChannelKeywordName(getCntKeywordTable(), value, kindCode);
}

int expandCntChannelList(std::vector<int32_t>& list, int32_t board, int32_t selector) {
  list.clear();
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  const BOARD_PROP& record = g_boardProps[board];
  const std::vector<int32_t> group(record.ChannelGroups.CNT.begin(), record.ChannelGroups.CNT.end());
  const auto count = std::min<int32_t>(static_cast<int32_t>(record.FeatureInfo.Declared.CNT), kCntRecords);
  return expandChannelListFrom(list, board, selector, count, group, ERR_CNT_CHANNEL_NOT_VALID);
}

int SetChannelPropCntUsed(int b, int c, Record r) { return setCodeItem(kUsed, b, c, r); }
int SetChannelPropCntUsedSub(int b, int c, Record r) { return setCodeItem(kUsedSub, b, c, r); }
int SetChannelPropCntSourceA(int b, int c, Record r) { return setCodeItem(kSourceA, b, c, r); }
int SetChannelPropCntSourceB(int b, int c, Record r) { return setCodeItem(kSourceB, b, c, r); }
int SetChannelPropCntSourceZ(int b, int c, Record r) { return setCodeItem(kSourceZ, b, c, r); }
int SetChannelPropCntInvertedA(int b, int c, Record r) { return setCodeItem(kInvertedA, b, c, r); }
int SetChannelPropCntInvertedB(int b, int c, Record r) { return setCodeItem(kInvertedB, b, c, r); }
int SetChannelPropCntInvertedZ(int b, int c, Record r) { return setCodeItem(kInvertedZ, b, c, r); }
int SetChannelPropCntCountDown(int b, int c, Record r) { return setCodeItem(kCountDown, b, c, r); }
int SetChannelPropCntReset(int b, int c, Record r) { return setCodeItem(kReset, b, c, r); }
int SetChannelPropCntRepeatLastVal(int b, int c, Record r) { return setCodeItem(kRepeatLastVal, b, c, r); }
int SetChannelPropCntEncoderMode(int b, int c, Record r) { return setCodeItem(kEncoderMode, b, c, r); }
int SetChannelPropCntEncoderReset(int b, int c, Record r) { return setCodeItem(kEncoderReset, b, c, r); }
int SetChannelPropCntModeSub(int b, int c, Record r) { return setCodeItem(kModeSub, b, c, r); }
int SetChannelPropCntInputSub(int b, int c, Record r) { return setCodeItem(kInputSub, b, c, r); }
int SetChannelPropCntFilterA(int b, int c, Record r) { return setFloatItem(kFilterA, b, c, r); }
int SetChannelPropCntFilterB(int b, int c, Record r) { return setFloatItem(kFilterB, b, c, r); }
int SetChannelPropCntFilterZ(int b, int c, Record r) { return setFloatItem(kFilterZ, b, c, r); }
int SetChannelPropCntHPFilterA(int b, int c, Record r) { return setFloatItem(kHPFilterA, b, c, r); }

int SetChannelPropCntSampleRateDivider(int board, int channel, Record requested) {
  KORVA_CNT_RECORD_TRACE("SetChannelPropCntSampleRateDivider");
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  const Prop::Property* node = findChannelItemNode(board, channel, Prop::kChannelCNT, "SampleRateDivider", true);
  if (!node) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
    return ERR_INTERNAL_ERROR;
  }
  const uint32_t value = requested.SampleRateDivider;
  if (Prop::indexOf(node->values, Prop::ValueVariant(value)) < 0) return ERROR_CNT_SAMPLERATEDIVIDER_NOT_VALID;
  uint32_t& stored = recordOf(board, channel).SampleRateDivider;
  if (value != stored) {
    *updateFlagOf(board, channel) = 1;
    stored = value;
  }
  return ERR_NONE;
}

int SetChannelPropCntMode(int board, int channel, Record requested) {
  // Direct callers get the address check the router's expander makes.
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  const char* mode = cntCodeToName(requested.Mode, kind(1));
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  if (!mode || !*mode || !model || !model->findModePropertyMap(channel, Prop::kChannelCNT, mode))
    return ERROR_CNT_MODE_NOT_VALID;
  const uint32_t before = recordOf(board, channel).Mode;
  if (SetChannelPropCntDefault(board, channel, requested) == ERR_NONE && before != requested.Mode)
    *updateFlagOf(board, channel) = 1;
  return ERR_NONE;
}

int SetChannelPropCntDefault(int board, int channel, Record requested) {
  return runChannelDefaultSetter(cntDefaultKind(), board, channel, requested.Mode);
}

int GetChannelCntScanDescriptorGeneric_Str(const TargetInfo& target, const TargetInfo& subTarget, std::string& text,
                                           int version) {
  const int board = target.nNo;
  if (board == kAllBoards || subTarget.nNo == kChannelGroup) return ERR_TARGET_UNKNOWN;
  std::vector<int32_t> channels;
  // A board or channel the expander refuses leaves the list empty: an
  // empty answer.
  (void)expandCntChannelList(channels, board, subTarget.nNo);
  std::vector<std::string> names;
  for (const int32_t channel : channels) names.push_back(MakeTargetStringChannel(TargetKind::CNT, channel));
  if (names.empty()) {
    text.clear();
    return ERR_NONE;
  }
  return writeChannelScanDescriptors(board, names, version, text);
}

#undef KORVA_CNT_RECORD_TRACE

void registerCntProperties(PropertyTableBuilder& tables) {
  static constexpr Fanout kChannels{kSelectorExpanded, expandBoardList, kSelectorExpanded, expandCntChannelList};
  static constexpr Fanout kSelectors{kSelectorPassed, nullptr, kSelectorPassed, nullptr};
  using S = SetterForm1;
  using G = GetterForm1;
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec<S>(setCodeText<kUsed>, kChannels), callSpec<G>(getCode<kUsed>, kChannels), "used"},
      {callSpec<S>(setModeText, kChannels), callSpec<G>(getMode, kChannels), "countermode"},
      {callSpec<S>(setModeText, kChannels), callSpec<G>(getMode, kChannels), "mode"},
      {callSpec<S>(SetChannelPropCntThreshold_Str, kChannels), callSpec<G>(GetChannelPropCntThreshold_Str, kChannels),
       "threshold"},
      {callSpec<S>(SetChannelPropCntReTrigger_Str, kChannels), callSpec<G>(GetChannelPropCntReTrigger_Str, kChannels),
       "retrigger"},
      {callSpec<S>(setCodeText<kSourceA>, kChannels), callSpec<G>(getCode<kSourceA>, kChannels), "source_a"},
      {callSpec<S>(setCodeText<kInvertedA>, kChannels), callSpec<G>(getCode<kInvertedA>, kChannels), "inverted_a"},
      {callSpec<S>(setFloatText<kFilterA>, kChannels), callSpec<G>(getFloat<kFilterA>, kChannels), "filter_a"},
      {callSpec<S>(setFloatText<kRetriggerA>, kChannels), callSpec<G>(getFloat<kRetriggerA>, kChannels), "retrigger_a"},
      {callSpec<S>(setFloatText<kThresholdA>, kChannels), callSpec<G>(getFloat<kThresholdA>, kChannels), "threshold_a"},
      {callSpec<S>(setFloatText<kHPFilterA>, kChannels), callSpec<G>(getFloat<kHPFilterA>, kChannels),
       "hpfilter_val_a"},
      {callSpec<S>(setFloatText<kRetriggerB>, kChannels), callSpec<G>(getFloat<kRetriggerB>, kChannels), "retrigger_b"},
      {callSpec<S>(setFloatText<kThresholdB>, kChannels), callSpec<G>(getFloat<kThresholdB>, kChannels), "threshold_b"},
      {callSpec<S>(setFloatText<kHPFilterB>, kChannels), callSpec<G>(getFloat<kHPFilterB>, kChannels),
       "hpfilter_val_b"},
      {callSpec<S>(setFloatText<kRetriggerZ>, kChannels), callSpec<G>(getFloat<kRetriggerZ>, kChannels), "retrigger_z"},
      {callSpec<S>(setFloatText<kThresholdZ>, kChannels), callSpec<G>(getFloat<kThresholdZ>, kChannels), "threshold_z"},
      {callSpec<S>(setFloatText<kHPFilterZ>, kChannels), callSpec<G>(getFloat<kHPFilterZ>, kChannels),
       "hpfilter_val_z"},
      {callSpec<S>(setCodeText<kEncoderMode>, kChannels), callSpec<G>(getCode<kEncoderMode>, kChannels), "encodermode"},
      {callSpec<S>(setCodeText<kEncoderReset>, kChannels), callSpec<G>(getCode<kEncoderReset>, kChannels),
       "encoderreset"},
      {callSpec<S>(setCodeText<kSourceZ>, kChannels), callSpec<G>(getCode<kSourceZ>, kChannels), "source_z"},
      {callSpec<S>(setCodeText<kInvertedZ>, kChannels), callSpec<G>(getCode<kInvertedZ>, kChannels), "inverted_z"},
      {callSpec<S>(setFloatText<kFilterZ>, kChannels), callSpec<G>(getFloat<kFilterZ>, kChannels), "filter_z"},
      {callSpec<S>(setCodeText<kCountDown>, kChannels), callSpec<G>(getCode<kCountDown>, kChannels), "countdown"},
      {callSpec<S>(setCodeText<kReset>, kChannels), callSpec<G>(getCode<kReset>, kChannels), "reset"},
      {callSpec<S>(setCodeText<kSourceB>, kChannels), callSpec<G>(getCode<kSourceB>, kChannels), "source_b"},
      {callSpec<S>(setCodeText<kInvertedB>, kChannels), callSpec<G>(getCode<kInvertedB>, kChannels), "inverted_b"},
      {callSpec<S>(setFloatText<kFilterB>, kChannels), callSpec<G>(getFloat<kFilterB>, kChannels), "filter_b"},
      {callSpec<S>(setCodeText<kRepeatLastVal>, kChannels), callSpec<G>(getCode<kRepeatLastVal>, kChannels),
       "repeatlastvalue"},
      {callSpec<S>(setCodeText<kUsedSub>, kChannels), callSpec<G>(getCode<kUsedSub>, kChannels), "usedsub"},
      {callSpec<S>(setCodeText<kModeSub>, kChannels), callSpec<G>(getCode<kModeSub>, kChannels), "modesub"},
      {callSpec<S>(setCodeText<kModeSub>, kChannels), callSpec<G>(getCode<kModeSub>, kChannels), "mode_sub"},
      {callSpec<S>(setCodeText<kInputSub>, kChannels), callSpec<G>(getCode<kInputSub>, kChannels), "inputsub"},
      {callSpec<S>(setCodeText<kInputSub>, kChannels), callSpec<G>(getCode<kInputSub>, kChannels), "source_sub"},
      {kNoCall, callSpec<GetterForm4>(getScanDescriptorV1, kSelectors), "scandescriptor"},
      {kNoCall, callSpec<GetterForm4>(getScanDescriptorV2, kSelectors), "scandescriptor_v2"},
      {kNoCall, callSpec<GetterForm4>(getScanDescriptorV3, kSelectors), "scandescriptor_v3"},
      {callSpec<S>(setSampleRateDividerText, kChannels), callSpec<G>(getSampleRateDivider, kChannels),
       "sampleratedivider"},
  };
  tables.add(TargetKind::CNT, kRows);
}
