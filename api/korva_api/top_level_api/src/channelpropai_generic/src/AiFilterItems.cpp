// The filter and delay items of an AI channel.
#include "AiFilterItems.h"

#include <cmath>
#include <memory>

#include "AiChannelAccess.h"
#include "AiChannelRecord.h"
#include "AiItemSteps.h"
#include "AiItemText.h"
#include "AiMemberRegistry.h"
#include "AiValueNames.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "ChannelPropAiGeneric.h"
#include "ChannelPropSupport.h"
#include "KorvaBoardMgr.h"
#include "ReferenceNodes.h"
#include "ValueText.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

// Name kinds for the text conversions: the setters look a name up within its kind, and the getters
// pass the kind along when they turn a code back into a name.
constexpr uint32_t kLpFilterTypeKind = 0x20000u;
constexpr uint32_t kHpFilterTypeKind = 0x40000u;
constexpr uint32_t kIirFilterTypeKind = 0xA0000u;
constexpr uint32_t kHpIirFilterTypeKind = 0xE0000u;
// The kind of the switch names of the IIR delay compensation. Its text setter and its getter both
// use it, so they work with the same names.
constexpr uint32_t kDelaySwitchKind = 0x90000u;
constexpr uint32_t kZeroPaddingKind = 0x60000u;
constexpr uint32_t kFirWindowKind = 0xF0000u;
constexpr uint32_t kFirTypeKind = 0x100000u;
constexpr uint32_t kFirAntiAliasingKind = 0x900000u;

using FilterRecord = BOARD_AI_CHANNEL_PROP;

// The steps after the lookup of a cut-off: a listed value (a marker only
// when listed) is stored; a field the channel does not use refuses the
// rest; then the limits clamp, or the rounding moves the value to an
// allowed one. stored tells whether the field was written.
int storeFilterCutOff(int board, int channel, float FilterRecord::*field, float requested,
                      const Prop::Property& property, const ChannelItemCodes& codes, bool roundUp, bool& stored) {
  // Cleared first, so that the early refusals below report that nothing was written.
  stored = false;
  // References into the channel's record and update entry: the adjusting functions write through
  // them, so a value they change is in force without a further assignment.
  float& target = aiChannelRecord(board, channel).*field;
  uint8_t& flag = aiUpdateEntry(board, channel).UpdateNeeded;
  // NaN and the infinities are refused first, as NaN compares unequal to everything and no list or
  // limit could place it.
  if (!std::isfinite(requested)) return codes.notValid;
  // The order matters: ahead of the marker check, a marker passes if the definition lists it, and
  // ahead of the not-used check, a listed value can bring an unused field back into use.
  if (Prop::indexOf(property.values, Prop::ValueVariant(requested)) >= 0) {
    flag = 1;
    target = requested;
    stored = true;
    return ERR_NONE;
  }
  // A marker that is not listed is a code and not a frequency. It must not reach the clamping or
  // rounding below, which would turn it into some cut-off.
  if (isAiMarkerFloat(requested)) return codes.notValid;
  // Asks the value stored so far, not the request: an unused field stays unused unless a listed
  // value was given.
  if (isNotUsedFloat(target)) return codes.notUsed;
  int kind = ERR_NONE;
  // A definition with programmable limits is checked against these alone; rounding to an allowed
  // value is left to definitions without them.
  if (HasProgMinMax(property)) {
    kind = CheckProgMinMax(&flag, &target, requested, property);
  } else {
    // With allowed values 100, 1000 and 10000, a request of 300 becomes 1000 when rounding up and
    // 100 when rounding down. The LPFilter and IIRFilter setters round up, the HPFilter and
    // HPIIRFilter setters down, so fitting a low-pass or high-pass cut-off widens the pass band
    // rather than narrowing it.
    kind = roundUp ? AdjustFloatToHigher(&flag, &target, requested, property)
                   : AdjustFloatToLower(&flag, &target, requested, property, 1);
  }
  // Too high and too low count as stored as well, since target is bound to the record and may have
  // been changed by then. The returned code does not show this, so a caller that has to react to a
  // write must read stored.
  stored = kind == ERR_NONE || kind == kValueAdjusted || kind == kAdjustedTooHigh || kind == kAdjustedTooLow;
  return mapResultKind(kind, codes);
}

// The codes are filled in by position: too high, too low, not valid, not used, adjusted. The first
// three are errors and the last two warnings. A swapped pair would still compile and merely report
// the wrong code.
constexpr ChannelItemCodes kLpCodes{ERROR_AI_LPFILTER_VAL_TO_HIGH, ERROR_AI_LPFILTER_VAL_TO_LOW,
                                    ERROR_AI_LPFILTER_VAL_NOT_VALID, WARNING_AI_LPFILTER_VAL_NOT_USED,
                                    WARNING_AI_LPFILTER_VAL_ADJUSTED};
constexpr ChannelItemCodes kHpCodes{ERROR_AI_HPFILTER_VAL_TO_HIGH, ERROR_AI_HPFILTER_VAL_TO_LOW,
                                    ERROR_AI_HPFILTER_VAL_NOT_VALID, WARNING_AI_HPFILTER_VAL_NOT_USED,
                                    WARNING_AI_HPFILTER_VAL_ADJUSTED};
constexpr ChannelItemCodes kIirCodes{ERROR_AI_IIRFILTER_VAL_TO_HIGH, ERROR_AI_IIRFILTER_VAL_TO_LOW,
                                     ERROR_AI_IIRFILTER_VAL_NOT_VALID, WARNING_AI_IIRFILTER_VAL_NOT_USED,
                                     WARNING_AI_IIRFILTER_VAL_ADJUSTED};
constexpr ChannelItemCodes kHpIirCodes{ERROR_AI_HPIIRFILTER_VAL_TO_HIGH, ERROR_AI_HPIIRFILTER_VAL_TO_LOW,
                                       ERROR_AI_HPIIRFILTER_VAL_NOT_VALID, WARNING_AI_HPIIRFILTER_VAL_NOT_USED,
                                       WARNING_AI_HPIIRFILTER_VAL_ADJUSTED};

// A channel whose mode defines no such filter: the item's warning that it
// is not used.
int filterDefinitionMissing(korva_trace::AiChannelSetterTrace& trace, const char* text, int notUsed) {
  // The text goes to the log alone; what the caller gets is the item's not-used code, passed
  // through absentItemAnswer.
  KORVA_TRACE_LOG(trace, LogOnError, "{}", text);
  return absentItemAnswer(notUsed);
}

// One table per enumerated item, filled by position: keyword of the definition, record member,
// not-used and not-valid code, a not-found text, and two switches handed to setAiEnumItem.
// Keyword, member and codes must belong to the same item, as the compiler cannot compare them.
constexpr AiEnumItem kLpOrder{"lpfilter_order",
                              &FilterRecord::LPFilterOrder,
                              WARNING_AI_LPFILTER_ORDER_NOT_USED,
                              ERROR_AI_LPFILTER_ORDER_NOT_VALID,
                              "Mode not found",
                              false,
                              false};
constexpr AiEnumItem kLpType{"lpfilter_type",
                             &FilterRecord::LPFilterType,
                             WARNING_AI_LPFILTER_TYPE_NOT_USED,
                             ERROR_AI_LPFILTER_TYPE_NOT_VALID,
                             "Mode not found",
                             false,
                             false};
constexpr AiEnumItem kHpOrder{"hpfilter_order",
                              &FilterRecord::HPFilterOrder,
                              WARNING_AI_HPFILTER_ORDER_NOT_USED,
                              ERROR_AI_HPFILTER_ORDER_NOT_VALID,
                              "Mode not found",
                              false,
                              false};
constexpr AiEnumItem kHpType{"hpfilter_type",
                             &FilterRecord::HPFilterType,
                             WARNING_AI_HPFILTER_TYPE_NOT_USED,
                             ERROR_AI_HPFILTER_TYPE_NOT_VALID,
                             "Mode not found",
                             false,
                             false};
// The IIR order and type are the two tables with the last switch on, so a table copied from one of
// them for another filter would carry that setting along.
constexpr AiEnumItem kIirOrder{"iirfilter_order",
                               &FilterRecord::IIRFilterOrder,
                               WARNING_AI_IIRFILTER_ORDER_NOT_USED,
                               ERROR_AI_IIRFILTER_ORDER_NOT_VALID,
                               "Mode not found",
                               false,
                               true};
constexpr AiEnumItem kIirType{"iirfilter_type",
                              &FilterRecord::IIRFilterType,
                              WARNING_AI_IIRFILTER_TYPE_NOT_USED,
                              ERROR_AI_IIRFILTER_TYPE_NOT_VALID,
                              "Mode not found",
                              false,
                              true};
constexpr AiEnumItem kHpIirOrder{"hpiirfilter_order",
                                 &FilterRecord::HPIIRFilterOrder,
                                 WARNING_AI_HPIIRFILTER_ORDER_NOT_USED,
                                 ERROR_AI_HPIIRFILTER_ORDER_NOT_VALID,
                                 "Mode not found",
                                 false,
                                 false};
constexpr AiEnumItem kHpIirType{"hpiirfilter_type",
                                &FilterRecord::HPIIRFilterType,
                                WARNING_AI_HPIIRFILTER_TYPE_NOT_USED,
                                ERROR_AI_HPIIRFILTER_TYPE_NOT_VALID,
                                "Mode not found",
                                false,
                                false};
// The one table with the first switch on, and with a not-found text that names the item instead of
// the mode.
constexpr AiEnumItem kZeroPadding{"zeropaddingmode",
                                  &FilterRecord::ZeroPaddingMode,
                                  WARNING_AI_ZEROPADDINGMODE_NOT_USED,
                                  ERROR_AI_ZEROPADDINGMODE_NOT_VALID,
                                  "ZeroPaddingMode not found",
                                  true,
                                  false};

// A record setter of an enumerated item under its own trace name.
int setFilterEnumRecord(const char* name, int board, int channel, const FilterRecord& request, const AiEnumItem& item) {
  // The enumerated setters share this statement, so file and line are the same for all of them and
  // the name passed in is what tells their traces apart.
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, name, board, channel, request);
  // The table holds a member pointer, so one entry serves to read the request here and to address
  // the same field in the stored record. Board and channel are passed on unchecked.
  return setAiEnumItem(trace, board, channel, request.*item.field, item);
}

// The text setters' local record, with the one field filled.
template <class T>
FilterRecord filterRequestWith(T FilterRecord::*field, T value) {
  // The remaining fields hold what initAiChannelPropValues gives them, so this request suits
  // setters that look at one field. SetChannelPropAiHPFilterVal also selects its definition by the
  // request, which is why its text setter builds the request itself.
  FilterRecord request;
  initAiChannelPropValues(request);
  // T is deduced from the member and from the value, so both must have exactly the same type; an
  // order, for example, has to be parsed into a uint32_t.
  request.*field = value;
  return request;
}

using FilterRecordSetter = int (*)(int, int, FilterRecord);

// A cut-off item's text: a number, with or without its unit Hz, or a
// marker name.
int setFilterCutOffText(int board, int channel, const char* text, float FilterRecord::*field, int notValid,
                        FilterRecordSetter setter) {
  // Tested ahead of the text, so a bad address wins over unreadable text, and the record setter
  // with its trace is not reached in either case.
  if (const int rc = checkAiChannelAddress(board, channel); rc != ERR_NONE) return rc;
  float value = 0.0f;
  // Only the reading of the text is judged here. Whether the number is a cut-off the mode allows
  // is decided by the record setter, which can still clamp or round it.
  if (!readAiFrequencyText(text, value)) return notValid;
  return setter(board, channel, filterRequestWith(field, value));
}

int setFilterOrderText(int board, int channel, const char* text, uint32_t FilterRecord::*field, int notValid,
                       FilterRecordSetter setter) {
  if (const int rc = checkAiChannelAddress(board, channel); rc != ERR_NONE) return rc;
  uint32_t value = 0;
  // A text that is no integer is refused with the item's own code; whether the integer is an
  // allowed order is left to the record setter.
  if (!readAiIntegerText(text, value)) return notValid;
  return setter(board, channel, filterRequestWith(field, value));
}

// A type's text: a name of its kind or a marker name; anything else is
// the unknown-name code, which the record setter refuses.
int setFilterTypeText(int board, int channel, const char* text, uint32_t FilterRecord::*field, uint32_t kind,
                      FilterRecordSetter setter) {
  if (const int rc = checkAiChannelAddress(board, channel); rc != ERR_NONE) return rc;
  // The looked-up code goes on unexamined, so this helper takes no not-valid code, unlike the two
  // above.
  return setter(board, channel, filterRequestWith(field, getAIPropertyCodeFromName(text, kind)));
}

// Getters.
template <class Print>
int filterFieldText(const char* name, int board, int channel, std::string& sval, Print&& print) {
  // The trace starts before the address check, so refused calls are recorded too.
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, board, channel, sval);
  if (const int rc = checkAiChannelAddress(board, channel); rc != ERR_NONE) return rc;
  // print gets the channel's live record and decides both the text and the return code. After a
  // refused address it is not called, and sval is not written here.
  return print(aiChannelRecord(board, channel));
}

template <class Print>
int filterItemText(const char* name, int board, int channel, const char* pcItem, std::string& sval, Print&& print) {
  // Takes the same course as filterFieldText, with the requested item added to the trace.
  korva_trace::AiItemGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, board, channel, pcItem, sval);
  if (const int rc = checkAiChannelAddress(board, channel); rc != ERR_NONE) return rc;
  return print(aiChannelRecord(board, channel));
}

int filterNumberGetter(const char* name, int board, int channel, std::string& sval, float FilterRecord::*field) {
  // The lambda captures by reference, which holds because filterFieldText calls it before it
  // returns and does not keep it.
  return filterFieldText(name, board, channel, sval, [&](const FilterRecord& r) {
    sval = aiNumberText(r.*field);
    return ERR_NONE;
  });
}

int filterCountGetter(const char* name, int board, int channel, std::string& sval, uint32_t FilterRecord::*field) {
  return filterFieldText(name, board, channel, sval, [&](const FilterRecord& r) {
    // aiNumberText is used for counts too, hence the cast. Whole numbers up to 16777216 pass into
    // a float unchanged, far more than a filter order needs.
    sval = aiNumberText(static_cast<float>(r.*field));
    return ERR_NONE;
  });
}

int filterCodeGetter(const char* name, int board, int channel, std::string& sval, uint32_t FilterRecord::*field,
                     uint32_t kind) {
  return filterFieldText(name, board, channel, sval, [&](const FilterRecord& r) {
    sval = aiCodeText(r.*field, kind);
    return ERR_NONE;
  });
}

int filterItemCodeGetter(const char* name, int board, int channel, const char* pcItem, std::string& sval,
                         uint32_t FilterRecord::*field, uint32_t kind) {
  return filterItemText(name, board, channel, pcItem, sval, [&](const FilterRecord& r) {
    // Differs from filterCodeGetter in the trace alone: the item text is recorded but has no
    // influence on the answer.
    sval = aiCodeText(r.*field, kind);
    return ERR_NONE;
  });
}

int filterValueUnitGetter(const char* name, int board, int channel, std::string& sval, VALUEUNIT FilterRecord::*field) {
  return filterFieldText(name, board, channel, sval, [&](const FilterRecord& r) {
    // The value carries its own unit, so the text can fail where a plain number cannot. The delay
    // and the effective delay both come through here and share the one error code.
    return aiValueUnitText(r.*field, sval) ? ERR_NONE : ERROR_AI_DELAYCOMPENSATION_NOT_VALID;
  });
}

// A cut-off in Hz, or in the unit the item asks for.
template <class T>
int filterInUnitGetter(const char* name, const char* keyword, int board, int channel, const char* pcItem,
                       std::string& sval, T FilterRecord::*field) {
  return filterItemText(name, board, channel, pcItem, sval, [&](const FilterRecord& r) {
    // getChannelPropGeneric gets the requested item beside the keyword, so it can tell the plain
    // item from one that asks for a unit. It reads the field through a pointer into the channel's
    // record, and T follows the member's type.
    return getChannelPropGeneric(pcItem, sval, keyword, &(r.*field));
  });
}

template <class T, std::size_t N>
int filterElementGetter(const char* name, const char* keyword, int board, int channel, const char* pcItem,
                        std::string& sval, T (FilterRecord::*array)[N], int index) {
  return filterItemText(name, board, channel, pcItem, sval, [&](const FilterRecord& r) {
    // The member is a whole array, and index picks the element whose address is passed on. N is
    // deduced from the member but not compared with index, so callers must keep index below it.
    return getChannelPropGeneric(pcItem, sval, keyword, &(r.*array)[index]);
  });
}

}  // namespace

// ---------------------------------------------------------------------------
// Cut-off record setters.

int SetChannelPropAiLPFilterVal(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiLPFilterVal",
                                          nBoardNo, nChannelNo, AiChnProp);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  // The stored type is asked, not the one in the request. While the filter type is not used the
  // cut-off is refused before the lookup, so even a listed value cannot bring it back here,
  // although storeFilterCutOff alone would allow it.
  if (aiChannelRecord(nBoardNo, nChannelNo).LPFilterType == kMarkerParamNotUsed) {
    return WARNING_AI_LPFILTER_VAL_NOT_USED;
  }
  const Prop::Property* property = findModeProperty(nBoardNo, nChannelNo, "lpfilter_val");
  // A null property means that the mode defines no such item. The record is left untouched and the
  // answer is derived from the not-used warning, so this case stays distinct from a value that is
  // not valid.
  if (!property) return filterDefinitionMissing(trace, "Mode not found", WARNING_AI_LPFILTER_VAL_NOT_USED);
  // Received because storeFilterCutOff demands it, but nothing else depends on this cut-off here;
  // the IIR setter is the one that acts on the flag.
  bool stored = false;
  return storeFilterCutOff(nBoardNo, nChannelNo, &FilterRecord::LPFilterVal, AiChnProp.LPFilterVal, *property, kLpCodes,
                           true, stored);
}

int SetChannelPropAiHPFilterVal(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiHPFilterVal",
                                          nBoardNo, nChannelNo, AiChnProp);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  // The request plays two parts in this setter: its HPFilterVal is the wanted cut-off, and its
  // other fields select the definition. Callers must therefore pass a full set of settings and not
  // just the cut-off.
  const auto board = getBoardMgr().part<BoardDocuments>(nBoardNo);
  const std::shared_ptr<Prop::Board> model = board ? board->getPropBoard() : nullptr;
  // Without a board model there is no definition to look for, so the answer is the same as for a
  // mode that lacks the item.
  if (!model) return filterDefinitionMissing(trace, "Mode not found", WARNING_AI_HPFILTER_VAL_NOT_USED);
  const char* mode = GetChannelModeName(g_boardProps[nBoardNo], nChannelNo, 0);
  // The passed record selects the definition through the dependent node.
  const Prop::Property property =
      findChannelPropertyElement(*model, nChannelNo, 0, "hpfilter_val", AiChnProp, mode ? mode : "");
  // This lookup returns a property by value, so a missing one shows as empty and not as a null
  // pointer.
  if (property.isEmpty()) return filterDefinitionMissing(trace, "Mode not found", WARNING_AI_HPFILTER_VAL_NOT_USED);
  bool stored = false;
  return storeFilterCutOff(nBoardNo, nChannelNo, &FilterRecord::HPFilterVal, AiChnProp.HPFilterVal, property, kHpCodes,
                           false, stored);
}

int SetChannelPropAiIIRFilterVal(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiIIRFilterVal",
                                          nBoardNo, nChannelNo, AiChnProp);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const Prop::Property* property = findModeProperty(nBoardNo, nChannelNo, "iirfilter_val");
  if (!property) return filterDefinitionMissing(trace, "Mode not found", WARNING_AI_IIRFILTER_VAL_NOT_USED);
  bool stored = false;
  // The result is kept instead of returned at once, because the delay has to be refreshed first. A
  // cut-off may have been written even when the code is a warning or an error, so stored and not
  // the result decides about the refresh.
  const int result = storeFilterCutOff(nBoardNo, nChannelNo, &FilterRecord::IIRFilterVal, AiChnProp.IIRFilterVal,
                                       *property, kIirCodes, true, stored);
  // The IIR filter's delay follows its cut-off: whatever was stored.
  if (stored) refreshEffectiveDelayCompensation(nBoardNo, nChannelNo);
  return result;
}

int SetChannelPropAiHPIIRFilterVal(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiHPIIRFilterVal",
                                          nBoardNo, nChannelNo, AiChnProp);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  // The lookup gets board and channel but not the request, so the request cannot influence which
  // definition applies. In this it differs from the HPFilter setter, which passes its request
  // along.
  const Prop::Property property = findPropertyGenericDependentNode(nBoardNo, nChannelNo, "hpiirfilter_val");
  if (property.isEmpty()) return filterDefinitionMissing(trace, "Mode not found", WARNING_AI_HPIIRFILTER_VAL_NOT_USED);
  bool stored = false;
  return storeFilterCutOff(nBoardNo, nChannelNo, &FilterRecord::HPIIRFilterVal, AiChnProp.HPIIRFilterVal, property,
                           kHpIirCodes, false, stored);
}

// ---------------------------------------------------------------------------
// Enumerated record setters.

int SetChannelPropAiLPFilterType(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  // Here and in the enumerated setters that follow, the work is done in setFilterEnumRecord. The
  // trace name and the table passed must name the same item, as nothing compares them.
  return setFilterEnumRecord("SetChannelPropAiLPFilterType", nBoardNo, nChannelNo, AiChnProp, kLpType);
}
int SetChannelPropAiLPFilterOrder(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  return setFilterEnumRecord("SetChannelPropAiLPFilterOrder", nBoardNo, nChannelNo, AiChnProp, kLpOrder);
}
int SetChannelPropAiHPFilterType(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  return setFilterEnumRecord("SetChannelPropAiHPFilterType", nBoardNo, nChannelNo, AiChnProp, kHpType);
}
int SetChannelPropAiHPFilterOrder(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  return setFilterEnumRecord("SetChannelPropAiHPFilterOrder", nBoardNo, nChannelNo, AiChnProp, kHpOrder);
}
int SetChannelPropAiIIRFilterType(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  return setFilterEnumRecord("SetChannelPropAiIIRFilterType", nBoardNo, nChannelNo, AiChnProp, kIirType);
}
int SetChannelPropAiIIRFilterOrder(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  return setFilterEnumRecord("SetChannelPropAiIIRFilterOrder", nBoardNo, nChannelNo, AiChnProp, kIirOrder);
}
int SetChannelPropAiHPIIRFilterType(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  return setFilterEnumRecord("SetChannelPropAiHPIIRFilterType", nBoardNo, nChannelNo, AiChnProp, kHpIirType);
}
int SetChannelPropAiHPIIRFilterOrder(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  return setFilterEnumRecord("SetChannelPropAiHPIIRFilterOrder", nBoardNo, nChannelNo, AiChnProp, kHpIirOrder);
}
int SetChannelPropAiZeroPaddingMode(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  // The padding mode is a code chosen from a list, like the filter types and orders, so the same
  // helper serves it; what differs stands in its table.
  return setFilterEnumRecord("SetChannelPropAiZeroPaddingMode", nBoardNo, nChannelNo, AiChnProp, kZeroPadding);
}

// ---------------------------------------------------------------------------
// Delay compensation.

int SetChannelPropAiDelayCompensation(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp) {
  korva_trace::AiChannelSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropAiDelayCompensation",
                                          nBoardNo, nChannelNo, AiChnProp);
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const Prop::Property* property = findModeProperty(nBoardNo, nChannelNo, "delaycompensation");
  if (!property)
    return filterDefinitionMissing(trace, "DelayCompensation not found", WARNING_AI_DELAYCOMPENSATION_NOT_USED);
  VALUEUNIT& stored = aiChannelRecord(nBoardNo, nChannelNo).DelayCompensation;
  // An unused delay stays unused. This test comes before the list is consulted, so a listed value
  // cannot revive it, as it can for a cut-off in storeFilterCutOff.
  if (stored.Val == kNotUsedFloat) return WARNING_AI_DELAYCOMPENSATION_NOT_USED;
  const VALUEUNIT requested = AiChnProp.DelayCompensation;
  // Both tests are needed: a marker has no unit that could be converted, and a NaN or infinite
  // number cannot be placed between limits.
  if (!isValidValueUnit(requested) || !std::isfinite(requested.Val)) return ERROR_AI_DELAYCOMPENSATION_NOT_VALID;
  // The definition's values and limits are numbers in its own unit.
  const uint32_t unit = getPropertyUnitCode(*property);
  // The request can be compared with the definition's numbers only if both units are of one kind,
  // so a definition without a unit, or a request of another kind, ends here before anything is
  // converted.
  if (unit == UNIT_NONE || unit == UNIT_NONE_MARKER || unitKindOf(unit) != unitKindOf(requested.Unit)) {
    return ERROR_AI_DELAYCOMPENSATION_NOT_VALID;
  }
  uint8_t& flag = aiUpdateEntry(nBoardNo, nChannelNo).UpdateNeeded;
  // A listed value is accepted without a look at the limits. An unlisted one needs programmable
  // limits; without them it is refused, since a delay is not rounded to an allowed value the way a
  // cut-off is.
  if (!aiListHoldsValueUnit(*property, requested)) {
    if (!HasProgMinMax(*property)) return ERROR_AI_DELAYCOMPENSATION_NOT_VALID;
    float probe = 0.0f;
    // Used as a mere test: no update flag is passed and the number goes into probe, so the record
    // stays as it is. If the limits are in microseconds, a request of 2 ms is tested as 2000. A
    // value outside them is refused, where a cut-off would be clamped.
    switch (CheckProgMinMax(nullptr, &probe, convertValueUnit(requested, unit).Val, *property)) {
      case ERR_NONE:
        break;
      case kAdjustedTooHigh:
        return ERROR_AI_DELAYCOMPENSATION_TOO_HIGH;
      case kAdjustedTooLow:
        return ERROR_AI_DELAYCOMPENSATION_TOO_LOW;
      default:
        return ERROR_AI_DELAYCOMPENSATION_NOT_VALID;
    }
  }
  // Set after the last refusal, so a rejected request does not mark the channel for an update.
  flag = 1;
  // Stored in the caller's unit and not in the definition's: a delay given as 2 ms stays 2 ms.
  stored = requested;
  // Takes just board and channel, so the new delay must already be in the record when it is
  // called.
  refreshEffectiveDelayCompensation(nBoardNo, nChannelNo);
  return ERR_NONE;
}

// ---------------------------------------------------------------------------
// Text setters.

int SetChannelPropAiLPFilterVal_Str(int nBoardNo, int nChannelNo, const char* value) {
  // The helper reads the text into a request, and the record setter then checks and stores it. The
  // member, the code and the setter passed here must belong to the same item, otherwise the setter
  // would look at a field that still has its initial value.
  return setFilterCutOffText(nBoardNo, nChannelNo, value, &FilterRecord::LPFilterVal, ERROR_AI_LPFILTER_VAL_NOT_VALID,
                             SetChannelPropAiLPFilterVal);
}
int SetChannelPropAiLPFilterType_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setFilterTypeText(nBoardNo, nChannelNo, value, &FilterRecord::LPFilterType, kLpFilterTypeKind,
                           SetChannelPropAiLPFilterType);
}
int SetChannelPropAiLPFilterOrder_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setFilterOrderText(nBoardNo, nChannelNo, value, &FilterRecord::LPFilterOrder,
                            ERROR_AI_LPFILTER_ORDER_NOT_VALID, SetChannelPropAiLPFilterOrder);
}

int SetChannelPropAiHPFilterVal_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  const FilterRecord& stored = aiChannelRecord(nBoardNo, nChannelNo);
  // Refuses an unused cut-off before the text is read. The record setter has no such early test
  // and accepts a listed value for an unused field, so the two entry points differ in this case.
  if (stored.HPFilterVal == kNotUsedFloat) return WARNING_AI_HPFILTER_VAL_NOT_USED;
  float cutOff = 0.0f;
  if (!readAiFrequencyText(value, cutOff)) return ERROR_AI_HPFILTER_VAL_NOT_VALID;
  // The stored settings select the definition; only the cut-off changes.
  FilterRecord request = stored;
  // Changes the copy alone. The stored cut-off is replaced later, by the record setter, and only
  // if that accepts or adjusts the new number.
  request.HPFilterVal = cutOff;
  return SetChannelPropAiHPFilterVal(nBoardNo, nChannelNo, request);
}
int SetChannelPropAiHPFilterType_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setFilterTypeText(nBoardNo, nChannelNo, value, &FilterRecord::HPFilterType, kHpFilterTypeKind,
                           SetChannelPropAiHPFilterType);
}
int SetChannelPropAiHPFilterOrder_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setFilterOrderText(nBoardNo, nChannelNo, value, &FilterRecord::HPFilterOrder,
                            ERROR_AI_HPFILTER_ORDER_NOT_VALID, SetChannelPropAiHPFilterOrder);
}

int SetChannelPropAiIIRFilterVal_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setFilterCutOffText(nBoardNo, nChannelNo, value, &FilterRecord::IIRFilterVal, ERROR_AI_IIRFILTER_VAL_NOT_VALID,
                             SetChannelPropAiIIRFilterVal);
}
int SetChannelPropAiIIRFilterType_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setFilterTypeText(nBoardNo, nChannelNo, value, &FilterRecord::IIRFilterType, kIirFilterTypeKind,
                           SetChannelPropAiIIRFilterType);
}
int SetChannelPropAiIIRFilterOrder_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setFilterOrderText(nBoardNo, nChannelNo, value, &FilterRecord::IIRFilterOrder,
                            ERROR_AI_IIRFILTER_ORDER_NOT_VALID, SetChannelPropAiIIRFilterOrder);
}

int SetChannelPropAiIIRFilterDelayCompensation_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  uint32_t requested = 0;
  // Unreadable text is refused before the stored switch is passed to anyone, so the field keeps
  // its value.
  if (!readAiCodeText(value, kDelaySwitchKind, true, requested)) return ERROR_AI_IIRFILTERCOMPENSATION_NOT_VALID;
  // No record setter stands in between: the generic setter gets the wanted code and the address of
  // the stored field directly. The last argument is the item's own code for a channel that does
  // not use it.
  return setChannelPropGenericDependentNode(nBoardNo, nChannelNo, "iirfilterdelaycompensationenabled", &requested,
                                            &aiChannelRecord(nBoardNo, nChannelNo).IIRFilterDelayCompensation,
                                            ERROR_AI_IIRFILTERCOMPENSATION_NOT_USED);
}

int SetChannelPropAiHPIIRFilterVal_Str(int nBoardNo, int nChannelNo, const char* value) {
  // A request with just the cut-off filled is enough here, because SetChannelPropAiHPIIRFilterVal
  // looks its definition up without the request. The HPFilter text setter cannot use this helper
  // for that reason.
  return setFilterCutOffText(nBoardNo, nChannelNo, value, &FilterRecord::HPIIRFilterVal,
                             ERROR_AI_HPIIRFILTER_VAL_NOT_VALID, SetChannelPropAiHPIIRFilterVal);
}
int SetChannelPropAiHPIIRFilterType_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setFilterTypeText(nBoardNo, nChannelNo, value, &FilterRecord::HPIIRFilterType, kHpIirFilterTypeKind,
                           SetChannelPropAiHPIIRFilterType);
}
int SetChannelPropAiHPIIRFilterOrder_Str(int nBoardNo, int nChannelNo, const char* value) {
  return setFilterOrderText(nBoardNo, nChannelNo, value, &FilterRecord::HPIIRFilterOrder,
                            ERROR_AI_HPIIRFILTER_ORDER_NOT_VALID, SetChannelPropAiHPIIRFilterOrder);
}

int SetChannelPropAiDelayCompensation_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  // The record setter tests this again. It is asked here first so that text for an unused delay
  // gets the warning even if it cannot be parsed.
  if (aiChannelRecord(nBoardNo, nChannelNo).DelayCompensation.Val == kNotUsedFloat) {
    return WARNING_AI_DELAYCOMPENSATION_NOT_USED;
  }
  VALUEUNIT parsed{0.0f, UNIT_NONE};
  // The null test has to come first, before the parser sees the pointer. A parsed result without a
  // valid unit is refused as well, since the record setter compares unit kinds.
  if (!value || !parseValueUnitChecked(&parsed, value) || !isValidValueUnit(parsed)) {
    return ERROR_AI_DELAYCOMPENSATION_NOT_VALID;
  }
  return SetChannelPropAiDelayCompensation(nBoardNo, nChannelNo,
                                           filterRequestWith(&FilterRecord::DelayCompensation, parsed));
}

int SetChannelPropAiZeroPaddingMode_Str(int nBoardNo, int nChannelNo, const char* value) {
  // Goes through the type helper because the mode is a code found by name; an unknown name is left
  // for the record setter to refuse.
  return setFilterTypeText(nBoardNo, nChannelNo, value, &FilterRecord::ZeroPaddingMode, kZeroPaddingKind,
                           SetChannelPropAiZeroPaddingMode);
}

int SetChannelPropSamplerateDivider_Str(int nBoardNo, int nChannelNo, const char* value) {
  if (const int rc = checkAiChannelAddress(nBoardNo, nChannelNo); rc != ERR_NONE) return rc;
  uint32_t divider = 0;
  if (!readAiIntegerText(value, divider)) return ERROR_SAMPLERATE_DIVIER_NOT_VALID;
  // The divider has no table like the enumerated items. The generic setter is given its keyword,
  // the parsed number, the address of the stored field and the code for a channel that does not
  // use it.
  return setChannelPropGeneric(nBoardNo, nChannelNo, "SampleRateDivider", &divider,
                               &aiChannelRecord(nBoardNo, nChannelNo).SampleRateDivider,
                               ERROR_SAMPLERATE_DIVIER_NOT_USED);
}

// ---------------------------------------------------------------------------
// Getters.

int GetChannelPropAiLPFilterVal_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  // This getter has no item parameter and answers with the stored number, whereas the HPFilter
  // getter below can also serve an item that asks for another unit.
  return filterNumberGetter("GetChannelPropAiLPFilterVal_Str", nBoardNo, nChannelNo, sval, &FilterRecord::LPFilterVal);
}
int GetChannelPropAiLPFilterType_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return filterCodeGetter("GetChannelPropAiLPFilterType_Str", nBoardNo, nChannelNo, sval, &FilterRecord::LPFilterType,
                          kLpFilterTypeKind);
}
int GetChannelPropAiLPFilterOrder_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return filterCountGetter("GetChannelPropAiLPFilterOrder_Str", nBoardNo, nChannelNo, sval,
                           &FilterRecord::LPFilterOrder);
}
int GetChannelPropAiHPFilterVal_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval) {
  // The keyword is the same one the setter looks its definition up with, and it has to stay the
  // same in both places.
  return filterInUnitGetter("GetChannelPropAiHPFilterVal_Str", "hpfilter_val", nBoardNo, nChannelNo, pcItem, sval,
                            &FilterRecord::HPFilterVal);
}
int GetChannelPropAiHPFilterType_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return filterCodeGetter("GetChannelPropAiHPFilterType_Str", nBoardNo, nChannelNo, sval, &FilterRecord::HPFilterType,
                          kHpFilterTypeKind);
}
int GetChannelPropAiHPFilterOrder_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return filterCountGetter("GetChannelPropAiHPFilterOrder_Str", nBoardNo, nChannelNo, sval,
                           &FilterRecord::HPFilterOrder);
}
int GetChannelPropAiIIRFilterVal_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return filterNumberGetter("GetChannelPropAiIIRFilterVal_Str", nBoardNo, nChannelNo, sval,
                            &FilterRecord::IIRFilterVal);
}
int GetChannelPropAiIIRFilterType_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return filterCodeGetter("GetChannelPropAiIIRFilterType_Str", nBoardNo, nChannelNo, sval, &FilterRecord::IIRFilterType,
                          kIirFilterTypeKind);
}
int GetChannelPropAiIIRFilterOrder_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return filterCountGetter("GetChannelPropAiIIRFilterOrder_Str", nBoardNo, nChannelNo, sval,
                           &FilterRecord::IIRFilterOrder);
}
int GetChannelPropAiIIRFilterDelay_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  // The IIR delay is held as a whole number and so uses the count getter, while FIRDelay is a
  // float and uses the number getter.
  return filterCountGetter("GetChannelPropAiIIRFilterDelay_Str", nBoardNo, nChannelNo, sval,
                           &FilterRecord::IIRFilterDelay);
}
int GetChannelPropAiIIRFilterDelayCompensation_Str(int nBoardNo, int nChannelNo, const char* pcItem,
                                                   std::string& sval) {
  // Whatever the item text says, the answer is the name of the stored switch; the item is there
  // for the trace.
  return filterItemCodeGetter("GetChannelPropAiIIRFilterDelayCompensation_Str", nBoardNo, nChannelNo, pcItem, sval,
                              &FilterRecord::IIRFilterDelayCompensation, kDelaySwitchKind);
}
int GetChannelPropAiHPIIRFilterVal_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval) {
  return filterInUnitGetter("GetChannelPropAiHPIIRFilterVal_Str", "hpiirfilter_val", nBoardNo, nChannelNo, pcItem, sval,
                            &FilterRecord::HPIIRFilterVal);
}
int GetChannelPropAiHPIIRFilterType_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return filterCodeGetter("GetChannelPropAiHPIIRFilterType_Str", nBoardNo, nChannelNo, sval,
                          &FilterRecord::HPIIRFilterType, kHpIirFilterTypeKind);
}
int GetChannelPropAiHPIIRFilterOrder_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return filterCountGetter("GetChannelPropAiHPIIRFilterOrder_Str", nBoardNo, nChannelNo, sval,
                           &FilterRecord::HPIIRFilterOrder);
}
int GetChannelPropAiDelayCompensation_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  // Reads what SetChannelPropAiDelayCompensation stored, in the unit the caller used there and not
  // in the definition's.
  return filterValueUnitGetter("GetChannelPropAiDelayCompensation_Str", nBoardNo, nChannelNo, sval,
                               &FilterRecord::DelayCompensation);
}
int GetChannelPropAiEffectiveDelayCompensation_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  // A value of its own beside the requested delay. The setters of the delay and of the IIR cut-off
  // call refreshEffectiveDelayCompensation after storing, so a read that follows them sees the
  // refreshed state.
  return filterValueUnitGetter("GetChannelPropAiEffectiveDelayCompensation_Str", nBoardNo, nChannelNo, sval,
                               &FilterRecord::EffectiveDelayCompensation);
}
int GetChannelPropAiZeroPaddingMode_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return filterCodeGetter("GetChannelPropAiZeroPaddingMode_Str", nBoardNo, nChannelNo, sval,
                          &FilterRecord::ZeroPaddingMode, 0);
}
int GetChannelPropAiUpsampling_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  // No kind constant is defined above for this item, so 0 is passed, as for the FIR delay
  // compensation.
  return filterCodeGetter("GetChannelPropAiUpsampling_Str", nBoardNo, nChannelNo, sval, &FilterRecord::Upsampling, 0);
}
int GetChannelPropSamplerateDivider_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return filterCountGetter("GetChannelPropSamplerateDivider_Str", nBoardNo, nChannelNo, sval,
                           &FilterRecord::SampleRateDivider);
}

int GetChannelPropAiFIRAdvAntiAliasing_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval) {
  return filterItemCodeGetter("GetChannelPropAiFIRAdvAntiAliasing_Str", nBoardNo, nChannelNo, pcItem, sval,
                              &FilterRecord::FIRAdvAntiAliasing, kFirAntiAliasingKind);
}
int GetChannelPropAiFIRDelayCompensation_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval) {
  return filterItemCodeGetter("GetChannelPropAiFIRDelayCompensation_Str", nBoardNo, nChannelNo, pcItem, sval,
                              &FilterRecord::FIRDelayCompensation, 0);
}
int GetChannelPropAiFIRDelay_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return filterNumberGetter("GetChannelPropAiFIRDelay_Str", nBoardNo, nChannelNo, sval, &FilterRecord::FIRDelay);
}
int GetChannelPropAiFIRPassFreq_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return filterNumberGetter("GetChannelPropAiFIRPassFreq_Str", nBoardNo, nChannelNo, sval, &FilterRecord::FIRPassFreq);
}
int GetChannelPropAiFIRType_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval) {
  return filterItemCodeGetter("GetChannelPropAiFIRType_Str", nBoardNo, nChannelNo, pcItem, sval, &FilterRecord::FIRType,
                              kFirTypeKind);
}
int GetChannelPropAiFIRWindow_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval) {
  return filterItemCodeGetter("GetChannelPropAiFIRWindow_Str", nBoardNo, nChannelNo, pcItem, sval,
                              &FilterRecord::FIRWindow, kFirWindowKind);
}
int GetChannelPropAiFIRTapsLength_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval) {
  // A length and not a frequency, but read the same way: filterInUnitGetter takes the member's
  // type as it is and leaves the rest to getChannelPropGeneric.
  return filterInUnitGetter("GetChannelPropAiFIRTapsLength_Str", "firfilter_length", nBoardNo, nChannelNo, pcItem, sval,
                            &FilterRecord::FIRTapsLength);
}

namespace {
// The tables below are used in pairs, trace names beside keywords, and run parallel to the
// elements of the FIR arrays: index 1 of both tables and element 1 of the record's array describe
// the same cut-off.
constexpr const char* kLowCutOffGetters[] = {"GetChannelPropAiFIRLowCutOffFreq_0_Str",
                                             "GetChannelPropAiFIRLowCutOffFreq_1_Str",
                                             "GetChannelPropAiFIRLowCutOffFreq_2_Str"};
// The number at the end of a keyword equals its index. A shifted entry would make the getter ask
// for another element than the one it reads.
constexpr const char* kLowCutOffKeywords[] = {"firfilter_lowcutofffreq_0", "firfilter_lowcutofffreq_1",
                                              "firfilter_lowcutofffreq_2"};
constexpr const char* kHighCutOffGetters[] = {"GetChannelPropAiFIRHighCutOffFreq_0_Str",
                                              "GetChannelPropAiFIRHighCutOffFreq_1_Str",
                                              "GetChannelPropAiFIRHighCutOffFreq_2_Str"};
constexpr const char* kHighCutOffKeywords[] = {"firfilter_highcutofffreq_0", "firfilter_highcutofffreq_1",
                                               "firfilter_highcutofffreq_2"};
constexpr const char* kSkipperGetters[] = {"GetChannelPropAiFIRSkipper_0_Str", "GetChannelPropAiFIRSkipper_1_Str",
                                           "GetChannelPropAiFIRSkipper_2_Str"};
constexpr const char* kSkipperKeywords[] = {"firfilter_skipper_0", "firfilter_skipper_1", "firfilter_skipper_2"};
}  // namespace

// N picks trace name, keyword and array element together. With N = 1 the getter traces as
// GetChannelPropAiFIRLowCutOffFreq_1_Str, uses firfilter_lowcutofffreq_1 and reads
// FIRLowCutOffFreq[1]. The tables have three entries, which limits N to 0, 1 and 2.
template <int N>
int GetChannelPropAiFIRLowCutOffFreq_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval) {
  return filterElementGetter(kLowCutOffGetters[N], kLowCutOffKeywords[N], nBoardNo, nChannelNo, pcItem, sval,
                             &FilterRecord::FIRLowCutOffFreq, N);
}
template <int N>
int GetChannelPropAiFIRHighCutOffFreq_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval) {
  // The element is fixed by the template argument, so the function keeps the plain signature of an
  // item getter and each element has a function of its own.
  return filterElementGetter(kHighCutOffGetters[N], kHighCutOffKeywords[N], nBoardNo, nChannelNo, pcItem, sval,
                             &FilterRecord::FIRHighCutOffFreq, N);
}
template <int N>
int GetChannelPropAiFIRSkipper_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval) {
  return filterElementGetter(kSkipperGetters[N], kSkipperKeywords[N], nBoardNo, nChannelNo, pcItem, sval,
                             &FilterRecord::FIRSkipper, N);
}

// The template bodies stand in this source file, so other sources can link only to what is
// instantiated here. A further element needs entries in the name and keyword tables as well as a
// line in this list.
template int GetChannelPropAiFIRLowCutOffFreq_Str<0>(int, int, const char*, std::string&);
template int GetChannelPropAiFIRLowCutOffFreq_Str<1>(int, int, const char*, std::string&);
template int GetChannelPropAiFIRLowCutOffFreq_Str<2>(int, int, const char*, std::string&);
template int GetChannelPropAiFIRHighCutOffFreq_Str<0>(int, int, const char*, std::string&);
template int GetChannelPropAiFIRHighCutOffFreq_Str<1>(int, int, const char*, std::string&);
template int GetChannelPropAiFIRHighCutOffFreq_Str<2>(int, int, const char*, std::string&);
template int GetChannelPropAiFIRSkipper_Str<0>(int, int, const char*, std::string&);
template int GetChannelPropAiFIRSkipper_Str<1>(int, int, const char*, std::string&);
template int GetChannelPropAiFIRSkipper_Str<2>(int, int, const char*, std::string&);
