// The digital channel items: rows, getters, setters, mode defaults and the
// scan descriptors.
#include "ChannelPropDi.h"

#include <strings.h>

#include <algorithm>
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
#include "CntThresHold.h"
#include "ConfigurationRead.h"
#include "DiKeywordTable.h"
#include "KorvaBoardMgr.h"
#include "MakeTargetString.h"
#include "PropBoard.h"
#include "PropertyTable.h"
#include "ScanDescriptors.h"
#include "ValueText.h"
#include "signatures/ChannelFrameSignatures.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

constexpr int kDiRecords = 64;
using Record = BOARD_DI_CHANNEL_PROP;
using korva_trace::DiRecordSetterTrace;
using korva_trace::StringGetterTrace;
using korva_trace::StringSetterTrace;

// Moves a keyword kind into bits 31..16, where the table codes carry it: kind(3) is 0x00030000.
constexpr uint32_t kind(uint32_t k) { return k << 16; }

// Neither this nor updateFlagOf tests its indexes, so checkAddress has to pass first. The
// reference is to the live global record: a write through it takes effect at once.
Record& recordOf(int board, int channel) { return g_boardProps[board].DiChnProp[channel]; }
uint8_t* updateFlagOf(int board, int channel) { return &g_boardProps[board].UpdateState.DiChannel[channel]; }

int checkAddress(int board, int channel) {
  return checkChannelAddress(board, channel, kDiRecords, ERR_DI_CHANNEL_NOT_VALID);
}

// Uses the names board and channel of the function it stands in, so a setter that uses it must
// call its parameters so. It declares the local trace that KORVA_TRACE_LOG needs later in the same
// function.
#define KORVA_DI_RECORD_TRACE(name) \
  DiRecordSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, name, board, channel, channel)

// The result may be null when the model has no such property for the line. The direction, divider
// and frequency code here tests for that; setFloatRecord hands the pointer on as it is.
const Prop::Property* modeNode(int board, int channel, const char* item) {
  return findChannelItemNode(board, channel, Prop::kChannelDiscret, item, true);
}

// Stores a changed value unless the board acquires (514); the flag rises.
template <class Field>
int storeUnlessAcquiring(int board, int channel, Field& stored, Field value) {
  // Equality is tested before the acquisition state, so setting the value a line already has
  // succeeds even while the board acquires, and raises no flag.
  if (value == stored) return ERR_NONE;
  // The refusal comes before both writes, so a running acquisition leaves the record and its flag
  // as they were.
  if (g_boardProps[board].AcqRunning) return ERR_DAQ_ALREADY_STARTED;
  *updateFlagOf(board, channel) = 1;
  stored = value;
  return ERR_NONE;
}

// ---- the float items -------------------------------------------------------

int setThresholdValue(int board, int channel, float value) {
  // The float items call a setter with a bare number, while the public setters take a whole
  // record. The other fields may stay zero because the setter reads only its own item's field. The
  // two functions below do the same for their items.
  Record requested{};
  requested.Threshold = value;
  return SetChannelPropDiThreshold(board, channel, requested);
}
int setRetriggerValue(int board, int channel, float value) {
  Record requested{};
  requested.ReTrigger = value;
  return SetChannelPropDiReTrigger(board, channel, requested);
}
int setFilterValue(int board, int channel, float value) {
  Record requested{};
  requested.Filter = value;
  return SetChannelPropDiFilter(board, channel, requested);
}

// clang-format off
const ChannelFloatItem kThreshold{kDiRecords, ERR_DI_CHANNEL_NOT_VALID, getDiKeywordTable(),
    {ERROR_DI_THRESHOLD_TO_HIGH, ERROR_DI_THRESHOLD_TO_LOW, ERROR_DI_THRESHOLD_NOT_VALID, WARNING_DI_THRESHOLD_NOT_USED,
     WARNING_DI_THRESHOLD_ADJUSTED},
    [](int board, int channel) { return &recordOf(board, channel).Threshold; }, &setThresholdValue,
    Prop::kChannelDiscret, {"GetChannelPropDiThreshold_Str", nullptr, "SetChannelPropDiThreshold"}, "threshold"};
// The setter in this item leads through SetChannelPropDiReTrigger to setFloatRecord, which hands
// the same item to runChannelFloatRecordSetter. The pointer has to stay at the public setter if
// text input is to keep the step that raises the threshold after a new retrigger level.
const ChannelFloatItem kRetrigger{kDiRecords, ERR_DI_CHANNEL_NOT_VALID, getDiKeywordTable(),
    {ERROR_DI_RETRIGGER_TO_HIGH, ERROR_DI_RETRIGGER_TO_LOW, ERROR_DI_RETRIGGER_NOT_VALID, WARNING_DI_RETRIGGER_NOT_USED,
     WARNING_DI_RETRIGGER_ADJUSTED},
    [](int board, int channel) { return &recordOf(board, channel).ReTrigger; }, &setRetriggerValue,
    Prop::kChannelDiscret, {"GetChannelPropDiReTrigger_Str", nullptr, "SetChannelPropDiReTrigger"}, "retrigger"};
const ChannelFloatItem kFilter{kDiRecords, ERR_DI_CHANNEL_NOT_VALID, getDiKeywordTable(),
    {ERROR_DI_FILTER_TO_HIGH, ERROR_DI_FILTER_TO_LOW, ERROR_DI_FILTER_NOT_VALID, WARNING_DI_FILTER_NOT_USED,
     WARNING_DI_FILTER_ADJUSTED},
    [](int board, int channel) { return &recordOf(board, channel).Filter; }, &setFilterValue,
    Prop::kChannelDiscret, {"GetChannelPropDiFilter_Str", nullptr, "SetChannelPropDiFilter"}, "filter"};
// clang-format on

int setFloatRecord(const ChannelFloatItem& item, const char* node, int board, int channel, float value) {
  // Tested here and not left to the call below, because the arguments of that call already use
  // board and channel to find the model node and the flag.
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  return runChannelFloatRecordSetter(item, board, channel, value, modeNode(board, channel, node),
                                     updateFlagOf(board, channel));
}

int setThresholdText(int b, int c, const char* text) { return runChannelFloatSetter(kThreshold, b, c, text); }
int setRetriggerText(int b, int c, const char* text) { return runChannelFloatSetter(kRetrigger, b, c, text); }
int setFilterText(int b, int c, const char* text) { return runChannelFloatSetter(kFilter, b, c, text); }
// The threshold has no such one-line getter: getThreshold below has to weigh it against the
// retrigger level first.
int getRetrigger(int b, int c, std::string& text) { return runChannelFloatGetter(kRetrigger, b, c, text); }
int getFilter(int b, int c, std::string& text) { return runChannelFloatGetter(kFilter, b, c, text); }

// The effective threshold: above the retrigger level. The configuration
// keeps the stored one, which its setter takes again.
int getThreshold(int board, int channel, std::string& text) {
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropDiThreshold_Str", board, channel, text);
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  const Record& r = recordOf(board, channel);
  // Preset with the stored level, which is the answer as it stands while a configuration is being
  // read.
  float effective = r.Threshold;
  if (!isConfigurationRead()) CheckThreshHold(r.Threshold, r.ReTrigger, &effective);
  text = formatDiNumber(effective);
  return ERR_NONE;
}

// ---- the code items --------------------------------------------------------

// A code item served by the generic setter.
struct DiGenericItem {
  // The two names serve only the trace; the lookup in the model goes by keyword.
  const char* getterName;
  const char* setterName;
  const char* keyword;
  // Already shifted by kind(), so it can be handed to the table lookups as it is.
  uint32_t kindCode;
  // A member pointer chooses the record field, which lets one getter and one setter serve all five
  // items.
  uint32_t Record::*field;
  // The item's "not used" code. The next number, base + 1, is its "not valid" answer, so the two
  // codes must stay neighbours.
  int base;
};

// clang-format off
constexpr DiGenericItem kContinuousOutput{"GetChannelPropDiFrequencyClockContinuousOutput_Str",
    "SetChannelPropDiFrequencyClockContinuousOutput_Str", "ContinuousOutput", kind(4), &Record::ContinuousOutput,
    ERROR_DI_CONTINUOUS_OUTPUT_NOT_USED};
constexpr DiGenericItem kInvertSignal{"GetChannelPropDiFrequencyClockInvertSignal_Str",
    "SetChannelPropDiFrequencyClockInvertSignal_Str", "InvertSignal", kind(7), &Record::InvertSignal,
    ERROR_DI_INVERT_SIGNAL_NOT_USED};
constexpr DiGenericItem kIrigCode{"GetChannelPropDiIrigCode_Str", "SetChannelPropDiIrigCode_Str", "IrigCode", kind(5),
    &Record::IrigCode, ERROR_DI_IRIG_CODE_NOT_USED};
constexpr DiGenericItem kIrigSource{"GetChannelPropDiIrigSource_Str", "SetChannelPropDiIrigSource_Str", "IrigSource",
    kind(6), &Record::IrigSource, ERROR_DI_IRIG_SOURCE_NOT_USED};
constexpr DiGenericItem kSource{"GetChannelPropDiSource_Str", "SetChannelPropDiSource_Str", "Source", kind(8),
    &Record::Source, ERROR_DI_SOURCE_NOT_USED};
// clang-format on

int setGenericText(const DiGenericItem& item, int board, int channel, const char* text) {
  // The trace is opened before the address check, so a refused call is traced too.
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, item.setterName, board, channel, text);
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  uint32_t code = 0;
  // Whatever reason the parser has for refusing the text, the caller gets the item's own "not
  // valid" code, and the record is not touched.
  if (parseChannelCode(getDiKeywordTable(), text, item.kindCode, item.base + 1, code) != ERR_NONE) return item.base + 1;
  // The generic setter gets the address of the live field and not a copy, so it can store the new
  // code itself.
  return setChannelPropGenericDi(board, channel, item.keyword, code, &(recordOf(board, channel).*item.field),
                                 item.base);
}

// The stored value comes in by value, so the caller has read the record already and must have
// checked the address before that. The check in here would come too late to guard that read.
int getCodeText(const char* name, uint32_t stored, uint32_t kindCode, int board, int channel, std::string& text) {
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, board, channel, text);
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  text = lookupDiKeywordName(stored, kindCode);
  return ERR_NONE;
}

// The item is a template argument so that each instance is a plain function with the signature the
// property rows take; the item objects can be used this way because they have static storage.
template <const DiGenericItem& Item>
int setGeneric(int board, int channel, const char* text) {
  return setGenericText(Item, board, channel, text);
}
template <const DiGenericItem& Item>
int getGeneric(int board, int channel, std::string& text) {
  // Needed before the record is read for the call below. A refused address returns from here
  // without a getter trace, as that is opened in getCodeText.
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  return getCodeText(Item.getterName, recordOf(board, channel).*Item.field, Item.kindCode, board, channel, text);
}

int setModeText(int board, int channel, const char* text) {
  Record requested{};
  // An unknown word is not refused here. Its code 0x7FFFF800 goes on to SetChannelPropDiMode,
  // which accepts only a code whose name is a mode of the line in the board's model.
  requested.Mode = lookupDiKeywordCode(text, kind(1));
  return SetChannelPropDiMode(board, channel, requested);
}

int getMode(int board, int channel, std::string& text) {
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  return getCodeText("GetChannelPropDiMode_Str", recordOf(board, channel).Mode, kind(1), board, channel, text);
}

int setUsedText(int board, int channel, const char* text) {
  // Only the two words switch a line: "1" or a typo must not switch it off.
  const uint32_t code = lookupDiKeywordCode(text, kind(2));
  // This test must stay ahead of the cast to uint8_t. An unknown word has the code 0x7FFFF800,
  // whose low byte is 0, and would otherwise arrive as a valid "False".
  if (code != 0 && code != 1) return ERROR_DI_USED_NOT_VALID;
  Record requested{};
  requested.Used = static_cast<uint8_t>(code);
  return SetChannelPropDiUsed(board, channel, requested);
}

int getUsed(int board, int channel, std::string& text) {
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  return getCodeText("GetChannelPropDiUsed_Str", recordOf(board, channel).Used, kind(2), board, channel, text);
}

int setDirectionText(int board, int channel, const char* text) {
  Record requested{};
  // The low byte of the code: an unknown word names no direction.
  requested.Direction = lookupDiKeywordCode(text, kind(3)) & 0xFFu;
  return SetChannelPropDiDirection(board, channel, requested);
}

int getDirection(int board, int channel, std::string& text) {
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  return getCodeText("GetChannelPropDiDirection_Str", recordOf(board, channel).Direction, kind(3), board, channel,
                     text);
}

// ---- divider and frequency -------------------------------------------------

int setSampleRateDividerText(int board, int channel, const char* text) {
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  // Answered before the text is looked at, so a line whose mode has no divider gives this warning
  // for a malformed text as well.
  if (recordOf(board, channel).SampleRateDivider == kMarkerParamNotUsed) return WARNING_DI_SAMPLERATEDIVIDER_NOT_USED;
  // Keywords are tried first, in any kind, so that a marker name can be given in place of a
  // number. Only a text that no row names is read as a decimal number.
  uint32_t value = lookupDiKeywordCode(text, kAnyKeywordKind);
  if (value == kMarkerParamNotKnown) {
    if (!text) return ERROR_DI_SAMPLERATEDIVIDER_NOT_VALID;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look out of range.
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    // end equals text when there were no digits. The INT32 limits matter where long has 64 bits:
    // 3000000000 raises no ERANGE there, yet does not fit the signed 32-bit step below.
    if (end == text || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
      return ERROR_DI_SAMPLERATEDIVIDER_NOT_VALID;
    // A negative number keeps its bit pattern, so "-1" becomes 0xFFFFFFFF. Whether a value is
    // allowed is left to the value list in SetChannelPropDiSampleRateDivider.
    value = static_cast<uint32_t>(static_cast<int32_t>(number));
  }
  Record requested{};
  requested.SampleRateDivider = value;
  return SetChannelPropDiSampleRateDivider(board, channel, requested);
}

int getSampleRateDivider(int board, int channel, std::string& text) {
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropDiSampleRateDivider_Str", board,
                          channel, text);
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  // The conversion keeps the "not used" marker recognisable: 0x7FFFFC00 has few enough significant
  // bits to become exactly 2147482624.0, which formatDiNumber turns into the marker's name.
  text = formatDiNumber(static_cast<float>(recordOf(board, channel).SampleRateDivider));
  return ERR_NONE;
}

int setFrequencyText(int board, int channel, const char* text) {
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropDiFrequencyClockFrequency_Str", board,
                          channel, text);
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  VALUEUNIT& stored = recordOf(board, channel).Frequency;
  // An exact float comparison is right here, as the marker is stored as a constant and never
  // computed. It also comes before parsing, so an unused clock gives the warning for any text.
  if (stored.Val == kNotUsedFloat) return WARNING_DI_FREQUENCY_NOT_USED;
  VALUEUNIT requested{};
  if (!parseValueUnitChecked(&requested, text ? text : "")) return ERROR_DI_FREQUENCY_NOT_VALID;
  // The generic setter receives the address of the stored frequency, so number and unit are
  // replaced together as one VALUEUNIT.
  return setChannelPropGenericDi(board, channel, "Frequency", requested, &stored, ERROR_DI_FREQUENCY_NOT_USED);
}

int getFrequency(int board, int channel, std::string& text) {
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropDiFrequencyClockFrequency_Str", board,
                          channel, text);
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  text = formatChannelValueUnit(recordOf(board, channel).Frequency);
  return ERR_NONE;
}

// ---- defaults --------------------------------------------------------------

std::vector<ChannelDefaultField> diDefaultFields(int board, int channel) {
  Record& r = recordOf(board, channel);
  // Each entry fills one of the three pointers, for a code, a float or a value with unit, and
  // names the model property its default comes from. The pointers lead into the live record. Used
  // and IrigSource survive a mode change because they are not listed; a new field that should
  // follow the mode needs an entry here.
  return {{nullptr, &r.Threshold, nullptr, "threshold"},
          {nullptr, &r.ReTrigger, nullptr, "retrigger"},
          {&r.Direction, nullptr, nullptr, "direction"},
          {nullptr, &r.Filter, nullptr, "filter"},
          {&r.SampleRateDivider, nullptr, nullptr, "SampleRateDivider"},
          {nullptr, nullptr, &r.Frequency, "Frequency"},
          {&r.ContinuousOutput, nullptr, nullptr, "ContinuousOutput"},
          {&r.IrigCode, nullptr, nullptr, "IrigCode"},
          {&r.Source, nullptr, nullptr, "Source"},
          {&r.InvertSignal, nullptr, nullptr, "InvertSignal"}};
}

// The frequency clock: a mode with a "Frequency" property takes its default
// with the unit its "Unit" attribute names (the marker without one).
void setDiFrequencyClockDefaults(int board, int channel) {
  const Prop::Property* frequency = modeNode(board, channel, "Frequency");
  // A mode without the property leaves through here with the stored frequency untouched.
  if (!frequency) return;
  VALUEUNIT& stored = recordOf(board, channel).Frequency;
  const Prop::ValueVariant* unit = frequency->findAttribute("Unit");
  if (!unit) {
    // With this marker stored, setFrequencyText answers WARNING_DI_FREQUENCY_NOT_USED until a mode
    // with a unit is loaded.
    stored = VALUEUNIT{kNotUsedFloat, UNIT_NONE};
    return;
  }
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  // The mode name is taken from the board's record and not from a parameter, so the new mode has
  // to be stored before this function runs.
  const char* mode = GetChannelModeName(g_boardProps[board], channel, Prop::kChannelDiscret);
  const Prop::PropertyMap* properties =
      model && mode ? model->findModePropertyMap(channel, Prop::kChannelDiscret, mode) : nullptr;
  const Prop::ValueVariant value = properties ? properties->defaultValueOf("Frequency") : Prop::ValueVariant();
  // The default may be held as an integer or as a float: an unsigned 1000 becomes 1000.0. With any
  // other type, or with no model or mode, the number becomes the marker, while the unit is still
  // taken from the attribute.
  const float number = value.tag() == Prop::ValueVariant::UInt    ? static_cast<float>(value.asUInt())
                       : value.tag() == Prop::ValueVariant::Float ? value.asFloat()
                                                                  : kNotUsedFloat;
  stored = VALUEUNIT{number, unitFromName(unit->toString())};
}

const ChannelDefaultKind& diDefaultKind() {
  // Built once, on the first call, and shared from then on. The local name hides the function
  // kind() inside its own initializer, which is why the mode's kind is written as ::kind(1).
  static const ChannelDefaultKind kind{
      Prop::kChannelDiscret,
      kDiRecords,
      ERR_DI_CHANNEL_NOT_VALID,
      getDiKeywordTable(),
      ::kind(1),
      false,
      [](int board, int channel) -> uint32_t* { return &recordOf(board, channel).Mode; },
      &diDefaultFields,
      &updateFlagOf,
      &setDiFrequencyClockDefaults};
  return kind;
}

// ---- scan descriptors ------------------------------------------------------

int getScanDescriptorV1(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& text) {
  // A property row has no place for a version number, so each version gets its own small function.
  // The unnamed text parameter belongs to the row's signature and is not used.
  return GetChannelDIScanDescriptorGeneric_Str(target, subTarget, text, 1);
}
int getScanDescriptorV2(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& text) {
  return GetChannelDIScanDescriptorGeneric_Str(target, subTarget, text, 2);
}
int getScanDescriptorV3(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& text) {
  return GetChannelDIScanDescriptorGeneric_Str(target, subTarget, text, 3);
}

}  // namespace

const char* lookupDiKeywordName(uint32_t value, uint32_t kindCode) {
  return lookupChannelKeywordName(getDiKeywordTable(), value, kindCode);
}

std::string formatDiNumber(float value) { return formatChannelFloat(getDiKeywordTable(), value); }

int expandDIChannelList(std::vector<int32_t>& list, int32_t board, int32_t selector) {
  // Cleared before the board check, so a refused board leaves an empty list and no entries of an
  // earlier call. The scan descriptor relies on this, as it ignores the result.
  list.clear();
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  const BOARD_PROP& record = g_boardProps[board];
  const std::vector<int32_t> group(record.ChannelGroups.Discret.begin(), record.ChannelGroups.Discret.end());
  // The declared number comes from the board's feature information and is capped at the records
  // there are: a board that declares 80 lines is expanded to 64.
  const auto count = std::min<int32_t>(static_cast<int32_t>(record.FeatureInfo.Declared.Discret), kDiRecords);
  return expandChannelListFrom(list, board, selector, count, group, ERR_DI_CHANNEL_NOT_VALID);
}

int SetChannelPropDiMode(int board, int channel, Record requested) {
  // Direct callers get the address check the router's expander makes.
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  // The model knows modes by name and not by code, so the code is translated first. A code that no
  // row names gives an empty name and is refused below.
  const char* mode = lookupDiKeywordName(requested.Mode, kind(1));
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  if (!mode || !*mode || !model || !model->findModePropertyMap(channel, Prop::kChannelDiscret, mode))
    return ERROR_DI_MODE_NOT_VALID;
  // Read ahead of SetChannelPropDiDefault, which reaches the stored Mode through diDefaultKind;
  // afterwards the old mode could no longer be compared.
  const uint32_t before = recordOf(board, channel).Mode;
  // Asking for the current mode again still loads its defaults, but this line raises the flag only
  // for a real change of mode.
  if (SetChannelPropDiDefault(board, channel, requested) == ERR_NONE && before != requested.Mode)
    *updateFlagOf(board, channel) = 1;
  return ERR_NONE;
}

int SetChannelPropDiDefault(int board, int channel, Record requested) {
  // Only the mode is taken from the request; the values to store come from the board's model by
  // way of diDefaultFields.
  return runChannelDefaultSetter(diDefaultKind(), board, channel, requested.Mode);
}

int SetChannelPropDiUsed(int board, int channel, Record requested) {
  KORVA_DI_RECORD_TRACE("SetChannelPropDiUsed");
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  // The last argument is false here, unlike in modeNode: Used is no mode default, and a mode
  // change does not touch it.
  const Prop::Property* node = findChannelItemNode(board, channel, Prop::kChannelDiscret, "Used", false);
  if (!node) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
    return ERR_INTERNAL_ERROR;
  }
  // Used is a single byte in the record and is widened so that the comparison value has the same
  // type as those of the other coded items.
  if (Prop::indexOf(node->values, Prop::ValueVariant(static_cast<uint32_t>(requested.Used))) < 0)
    return ERROR_DI_USED_NOT_VALID;
  return storeUnlessAcquiring(board, channel, recordOf(board, channel).Used, requested.Used);
}

int SetChannelPropDiDirection(int board, int channel, Record requested) {
  KORVA_DI_RECORD_TRACE("SetChannelPropDiDirection");
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  uint32_t& stored = recordOf(board, channel).Direction;
  // Tested before the model lookup: once the mode's defaults have marked the direction as unused,
  // every request gets this warning and the marker stays in place.
  if (stored == kMarkerParamNotUsed) return WARNING_DI_DIRECTION_NOT_USED;
  const Prop::Property* node = modeNode(board, channel, "direction");
  if (!node) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
    return absentItemAnswer(WARNING_DI_DIRECTION_NOT_USED);
  }
  if (Prop::indexOf(node->values, Prop::ValueVariant(requested.Direction)) < 0) return ERROR_DI_DIRECTION_NOT_VALID;
  return storeUnlessAcquiring(board, channel, stored, requested.Direction);
}

int SetChannelPropDiThreshold(int board, int channel, Record requested) {
  int result = setFloatRecord(kThreshold, "threshold", board, channel, requested.Threshold);
  float instead = 0.0f;
  // These two results come from behind the address check in setFloatRecord, so recordOf may be
  // used here. The retry is made once, with the level savedEffectiveThreshold supplies; if that is
  // refused as well, the second result is returned.
  if ((result == ERROR_DI_THRESHOLD_TO_HIGH || result == ERROR_DI_THRESHOLD_TO_LOW) &&
      savedEffectiveThreshold(board, requested.Threshold, recordOf(board, channel).ReTrigger, instead)) {
    result = setFloatRecord(kThreshold, "threshold", board, channel, instead);
    // The retry succeeded, but with another level than the one requested, so the caller gets a
    // warning and not ERR_NONE.
    if (result == ERR_NONE) return WARNING_DI_THRESHOLD_ADJUSTED;
  }
  if (result != ERR_NONE) return result;
  // A threshold at or below the retrigger level works as the level above
  // it that the getter reads and the update programs: the host is told.
  const Record& stored = recordOf(board, channel);
  float effective = stored.Threshold;
  CheckThreshHold(stored.Threshold, stored.ReTrigger, &effective);
  return effective != stored.Threshold ? WARNING_DI_THRESHOLD_ADJUSTED : result;
}

int SetChannelPropDiFilter(int board, int channel, Record requested) {
  return setFloatRecord(kFilter, "filter", board, channel, requested.Filter);
}

int SetChannelPropDiReTrigger(int board, int channel, Record requested) {
  const int result = setFloatRecord(kRetrigger, "retrigger", board, channel, requested.ReTrigger);
  // Any error or warning ends the call here, so the threshold is adapted only after a plain
  // success.
  if (result != ERR_NONE) return result;
  const Record& stored = recordOf(board, channel);
  // Both levels are read back from the record, so the comparison uses what was really stored.
  // Example: with a threshold of 1.5, a new retrigger level of 2.0 raises the threshold to 4.0.
  // Equal levels do not get in here.
  if (stored.ReTrigger > stored.Threshold) {
    // The request can be reused, as SetChannelPropDiThreshold reads nothing but its Threshold
    // field.
    requested.Threshold = stored.ReTrigger * 2.0f;
    (void)SetChannelPropDiThreshold(board, channel, requested);
    return WARNING_DI_THRESHOLD_ADJUSTED;
  }
  return result;
}

int SetChannelPropDiSampleRateDivider(int board, int channel, Record requested) {
  KORVA_DI_RECORD_TRACE("SetChannelPropDiSampleRateDivider");
  if (const int check = checkAddress(board, channel); check != ERR_NONE) return check;
  const Prop::Property* node = modeNode(board, channel, "SampleRateDivider");
  if (!node) {
    KORVA_TRACE_LOG(trace, LogOnError, "Mode not found");
    return absentItemAnswer(WARNING_DI_SAMPLERATEDIVIDER_NOT_USED);
  }
  const uint32_t value = requested.SampleRateDivider;
  // The value is checked against the list of the addressed line's mode alone, although the loop
  // below stores it for the other lines too.
  if (Prop::indexOf(node->values, Prop::ValueVariant(value)) < 0) return ERROR_DI_SAMPLERATEDIVIDER_NOT_VALID;
  // The comparison must come before the loop, which overwrites this line's old divider along with
  // the others.
  if (recordOf(board, channel).SampleRateDivider != value) *updateFlagOf(board, channel) = 1;
  // One divider serves every digital line of the board.
  const auto count = std::min<int>(static_cast<int>(g_boardProps[board].FeatureInfo.Declared.Discret), kDiRecords);
  for (int line = 0; line < count; ++line) recordOf(board, line).SampleRateDivider = value;
  return ERR_NONE;
}

int GetChannelDIScanDescriptorGeneric_Str(const TargetInfo& target, const TargetInfo& subTarget, std::string& text,
                                          int version) {
  const int board = target.nNo;
  // Refused before the expansion, because expandDIChannelList accepts the group selector and would
  // return the lines of the group.
  if (board == kAllBoards || subTarget.nNo == kChannelGroup) return ERR_TARGET_UNKNOWN;
  std::vector<int32_t> channels;
  // A board or channel the expander refuses leaves the list empty: an
  // empty answer.
  (void)expandDIChannelList(channels, board, subTarget.nNo);
  std::vector<std::string> names;
  for (const int32_t channel : channels) names.push_back(MakeTargetStringChannel(TargetKind::Discret, channel));
  // The text is cleared so that the caller does not keep the content of an earlier answer; having
  // no lines counts as success.
  if (names.empty()) {
    text.clear();
    return ERR_NONE;
  }
  return writeChannelScanDescriptors(board, names, version, text);
}

#undef KORVA_DI_RECORD_TRACE

void registerDiProperties(PropertyTableBuilder& tables) {
  // The router expands both selectors, so each handler is called with one board and one line at a
  // time and needs no loop of its own.
  static constexpr Fanout kChannels{kSelectorExpanded, expandBoardList, kSelectorExpanded, expandDIChannelList};
  // The descriptors get the selectors unexpanded, since one text has to cover all the addressed
  // lines; they call expandDIChannelList themselves.
  static constexpr Fanout kSelectors{kSelectorPassed, nullptr, kSelectorPassed, nullptr};
  using S = SetterForm1;
  using G = GetterForm1;
  // Static storage keeps the rows valid after this function returns. The descriptor rows have
  // kNoCall in the setter's place and can only be read.
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec<S>(setModeText, kChannels), callSpec<G>(getMode, kChannels), "mode"},
      {callSpec<S>(setUsedText, kChannels), callSpec<G>(getUsed, kChannels), "Used"},
      {callSpec<S>(setDirectionText, kChannels), callSpec<G>(getDirection, kChannels), "direction"},
      {callSpec<S>(setThresholdText, kChannels), callSpec<G>(getThreshold, kChannels), "threshold"},
      {callSpec<S>(setRetriggerText, kChannels), callSpec<G>(getRetrigger, kChannels), "retrigger"},
      {callSpec<S>(setFilterText, kChannels), callSpec<G>(getFilter, kChannels), "filter"},
      {callSpec<S>(setFrequencyText, kChannels), callSpec<G>(getFrequency, kChannels), "Frequency"},
      {callSpec<S>(setGeneric<kContinuousOutput>, kChannels), callSpec<G>(getGeneric<kContinuousOutput>, kChannels),
       "ContinuousOutput"},
      {callSpec<S>(setGeneric<kInvertSignal>, kChannels), callSpec<G>(getGeneric<kInvertSignal>, kChannels),
       "InvertSignal"},
      {callSpec<S>(setGeneric<kIrigCode>, kChannels), callSpec<G>(getGeneric<kIrigCode>, kChannels), "IrigCode"},
      {callSpec<S>(setGeneric<kIrigSource>, kChannels), callSpec<G>(getGeneric<kIrigSource>, kChannels), "IrigSource"},
      {callSpec<S>(setGeneric<kSource>, kChannels), callSpec<G>(getGeneric<kSource>, kChannels), "Source"},
      {callSpec<S>(setSampleRateDividerText, kChannels), callSpec<G>(getSampleRateDivider, kChannels),
       "sampleratedivider"},
      {kNoCall, callSpec<GetterForm4>(getScanDescriptorV1, kSelectors), "scandescriptor"},
      {kNoCall, callSpec<GetterForm4>(getScanDescriptorV2, kSelectors), "scandescriptor_v2"},
      {kNoCall, callSpec<GetterForm4>(getScanDescriptorV3, kSelectors), "scandescriptor_v3"},
  };
  tables.add(TargetKind::Discret, kRows);
}
