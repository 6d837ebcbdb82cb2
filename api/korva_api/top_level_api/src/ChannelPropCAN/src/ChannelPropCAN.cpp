// The CAN channel items: rows, getters, setters and defaults.
#include "ChannelPropCAN.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardCanProxy.h"
#include "BoardDocuments.h"
#include "CanItemsCommon.h"
#include "CanKeywordTable.h"
#include "ChannelPropSupport.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "PropertyTable.h"
#include "StringUtils.h"
#include "signatures/ChannelFrameSignatures.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

using namespace can_items;
using Kind = CanKind;
using CanCodeItem = CodeItem<CanKind>;
constexpr int kCanRecords = kRecords;

// The reference points into the stored record of the channel, so an assignment through it changes
// the settings at once. The setters below test the board and channel numbers before they call it.
BOARD_CAN_CHANNEL_PROP_EX& recordOf(int board, int channel) { return CanKind::record(board, channel); }
uint8_t& updateFlagOf(int board, int channel) { return CanKind::updateFlag(board, channel); }

using korva_trace::CanRecordSetterTrace;
using korva_trace::StringGetterTrace;
using korva_trace::StringSetterTrace;

// The record setters trace at 3 with the record (printed as "{...}"), the
// getters and text setters at 4.
#define KORVA_CAN_RECORD_TRACE(name) \
  CanRecordSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, name, nBoardNo, nChannelNo, nChannelNo)
// The getter and text setter macros use nBoardNo, nChannelNo and value by name, so they fit only
// functions whose parameters have these names. They declare a local called trace, which lives
// until the function returns.
#define KORVA_CAN_GETTER_TRACE(name) \
  StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, nBoardNo, nChannelNo, value)
#define KORVA_CAN_SETTER_TRACE(name) \
  StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, nBoardNo, nChannelNo, value)

// Adds the channel's update flag to the call of the shared helper. The can_items:: prefix is
// needed: inside this namespace the overload hides the helper of the same name, and the call would
// not compile without it.
int storeChanged(int board, int channel, uint32_t& field, uint32_t value) {
  return can_items::storeChanged(updateFlagOf(board, channel), field, value);
}

// The row is filled by position: three trace names, the property name, the item number, the record
// member, then the "not used" and the "not valid" error. The number 3 equals the upper half of the
// item's keyword codes, 0x00030000 and 0x00030001. The row is also a template argument in
// registerCanProperties, so it must stay a compile-time constant.
constexpr CanCodeItem kListenOnly{"GetChannelPropCANListenOnly_Str",
                                  "SetChannelPropCANListenOnly_Str",
                                  "SetChannelPropCANListenOnly",
                                  "ListenOnly",
                                  3,
                                  &BOARD_CAN_CHANNEL_PROP_EX::ListenOnly,
                                  ERROR_CAN_LISTENONLY_NOT_USED,
                                  ERROR_CAN_LISTENONLY_NOT_VALID};
constexpr CanCodeItem kTermination{"GetChannelPropCANTermination_Str",
                                   "SetChannelPropCANTermination_Str",
                                   "SetChannelPropCANTermination",
                                   "Termination",
                                   4,
                                   &BOARD_CAN_CHANNEL_PROP_EX::Termination,
                                   ERROR_CAN_TERMINATION_NOT_USED,
                                   ERROR_CAN_TERMINATION_NOT_VALID};
constexpr CanCodeItem kPhyLayer{
    "GetChannelPropCANPhyLayer_Str",      "SetChannelPropCANPhyLayer_Str", "SetChannelPropCANPhyLayer", "PhyLayer", 5,
    &BOARD_CAN_CHANNEL_PROP_EX::PhyLayer, ERROR_CAN_PHYLAYER_NOT_USED,     ERROR_CAN_PHYLAYER_NOT_VALID};
// The keyword codes of this item end in 1 and 2 instead of 0 and 1: "SampleCount" is 0x00060001
// and "10 MHzCount" is 0x00060002. A zero in the record therefore names no sync counter source.
constexpr CanCodeItem kSyncCounter{"GetChannelPropCANSyncCounter_Str",
                                   "SetChannelPropCANSyncCounter_Str",
                                   "SetChannelPropCANSyncCounter",
                                   "SyncCounter",
                                   6,
                                   &BOARD_CAN_CHANNEL_PROP_EX::SyncCounter,
                                   ERROR_CAN_SYNCCOUNTER_NOT_USED,
                                   ERROR_CAN_SYNCCOUNTER_NOT_VALID};
constexpr CanCodeItem kLoopback{
    "GetChannelPropCANLoopback_Str",      "SetChannelPropCANLoopback_Str", "SetChannelPropCANLoopback", "Loopback", 7,
    &BOARD_CAN_CHANNEL_PROP_EX::Loopback, ERROR_CAN_LOOPBACK_NOT_USED,     ERROR_CAN_LOOPBACK_NOT_VALID};
constexpr CanCodeItem kWriteFrameRetransmit{"GetChannelPropCANWriteFrameRetransmit_Str",
                                            "SetChannelPropCANWriteFrameRetransmit_Str",
                                            "SetChannelPropCANWriteFrameRetransmit",
                                            "WriteFrameRetransmit",
                                            8,
                                            &BOARD_CAN_CHANNEL_PROP_EX::WriteFrameRetransmit,
                                            ERROR_CAN_WRITEFRAMERETRANSMIT_NOT_USED,
                                            ERROR_CAN_WRITEFRAMERETRANSMIT_NOT_VALID};

// The channel-level "Used", by its own keyword when the mode has none.
void loadUsedDefault(int board, int channel) {
  BOARD_CAN_CHANNEL_PROP_EX& record = recordOf(board, channel);
  // Anything but the marker means that a value is already there, which the channel-level default
  // must not replace. The function therefore belongs after the step that writes the mode's
  // defaults.
  if (record.Used != kMarkerParamNotUsed) return;
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  // Without a board model, or without a description of the channel, the map is null and Used keeps
  // the marker. The local shared pointer holds the model while the raw map pointer is in use.
  const Prop::PropertyMap* channelMap = model ? model->findChannelPropertyMap(channel, Prop::kChannelCAN) : nullptr;
  if (channelMap) writeChannelDefault({&record.Used, nullptr, nullptr, "Used"}, channelMap->defaultValueOf("Used"));
}

// Pairs addresses inside the stored record with property names, so defaults are written straight
// into the record. PhyLayer and WriteFrameRetransmit are not in the list and get no default
// through it; a new item that needs one has to be added here.
std::vector<ChannelDefaultField> canDefaultFields(int board, int channel) {
  BOARD_CAN_CHANNEL_PROP_EX& r = recordOf(board, channel);
  return {{&r.Used, nullptr, nullptr, "Used"},
          {&r.BaudRate, nullptr, nullptr, "BaudRate"},
          {&r.ListenOnly, nullptr, nullptr, "ListenOnly"},
          {&r.Termination, nullptr, nullptr, "Termination"},
          {&r.SyncCounter, nullptr, nullptr, "SyncCounter"},
          {&r.Loopback, nullptr, nullptr, "Loopback"},
          {&r.StatusMessages, nullptr, nullptr, "StatusMessages"}};
}

// Built on the first call and reused afterwards. It hands the generic default setter what is
// specific to CAN: error, keyword table, and callbacks that find the mode, the fields and the flag
// of a channel. loadUsedDefault is the follow-up, which counts on the listed fields being loaded
// before it runs.
const ChannelDefaultKind& canDefaultKind() {
  static const ChannelDefaultKind kind{
      Prop::kChannelCAN,
      kCanRecords,
      ERR_CAN_CHANNEL_NOT_VALID,
      getCANKeywordTable(),
      group(kModeGroup),
      true,
      [](int board, int channel) -> uint32_t* { return &recordOf(board, channel).Mode; },
      &canDefaultFields,
      [](int board, int channel) -> uint8_t* { return &updateFlagOf(board, channel); },
      &loadUsedDefault};
  return kind;
}

}  // namespace

// The list is emptied before the first check, so a failed call leaves no channels from an earlier
// one. The board check has to come before g_boardProps is indexed.
int expandCANChannelList(std::vector<int32_t>& list, int32_t board, int32_t channel) {
  list.clear();
  if (boardOutside(board)) return ERR_BOARD_NOT_FOUND;
  return selectCanChannels(list, g_boardProps[board].FeatureInfo.Board.MaxChannelCountCAN, channel,
                           ERR_CAN_CHANNEL_NOT_VALID);
}

// Finds out which kind of channel the board has and selects from that kind. CAN is asked first, so
// a board with both counts set reports kind 1. With no CAN and four CAN FD channels, channel 2
// gives kind 2 and the list {2}; channel 4 gives the CAN FD error, with kind already set to 2.
int checkCANChannel(std::vector<int32_t>& list, int& kind, int32_t board, int32_t channel) {
  list.clear();
  kind = 0;
  if (boardOutside(board)) return ERR_BOARD_NOT_FOUND;
  const BOARD_FEATURE_COUNTS& counts = g_boardProps[board].FeatureInfo.Board;
  if (counts.MaxChannelCountCAN != 0) {
    kind = 1;
    return selectCanChannels(list, counts.MaxChannelCountCAN, channel, ERR_CAN_CHANNEL_NOT_VALID);
  }
  if (counts.MaxChannelCountCANFD != 0) {
    kind = 2;
    return selectCanChannels(list, counts.MaxChannelCountCANFD, channel, ERR_CANFD_CHANNEL_NOT_VALID);
  }
  // A board with neither kind is not an error here: the caller gets kind 0 and an empty list and
  // has to test for that itself.
  return ERR_NONE;
}

// The six item setters only bind a row to setCodeItem. Their names, record members and errors
// stand in the rows above, and a change to one of these belongs there.
int SetChannelPropCANListenOnly(int b, int c, BOARD_CAN_CHANNEL_PROP_EX r) { return setCodeItem(kListenOnly, b, c, r); }
int SetChannelPropCANTermination(int b, int c, BOARD_CAN_CHANNEL_PROP_EX r) {
  return setCodeItem(kTermination, b, c, r);
}
int SetChannelPropCANPhyLayer(int b, int c, BOARD_CAN_CHANNEL_PROP_EX r) { return setCodeItem(kPhyLayer, b, c, r); }
int SetChannelPropCANSyncCounter(int b, int c, BOARD_CAN_CHANNEL_PROP_EX r) {
  return setCodeItem(kSyncCounter, b, c, r);
}
int SetChannelPropCANLoopback(int b, int c, BOARD_CAN_CHANNEL_PROP_EX r) { return setCodeItem(kLoopback, b, c, r); }
int SetChannelPropCANWriteFrameRetransmit(int b, int c, BOARD_CAN_CHANNEL_PROP_EX r) {
  return setCodeItem(kWriteFrameRetransmit, b, c, r);
}

int SetChannelPropCANUsed(int nBoardNo, int nChannelNo, BOARD_CAN_CHANNEL_PROP_EX CanChnProp) {
  KORVA_CAN_RECORD_TRACE("SetChannelPropCANUsed");
  if (boardOutside(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (channelOutside(nChannelNo)) return ERR_CAN_CHANNEL_NOT_VALID;
  const Prop::Property* node = findChannelItemNode(nBoardNo, nChannelNo, Prop::kChannelCAN, "Used", false);
  // A missing node means that the item was not found in the board's description, which is reported
  // as an internal error and not as a bad value.
  if (!node) {
    propertyNotFound(trace);
    return ERR_INTERNAL_ERROR;
  }
  // The valid values come from the board's own node and not from a fixed pair: where the node
  // lists only 1, a request for 0 is refused.
  if (Prop::indexOf(node->values, Prop::ValueVariant(CanChnProp.Used)) < 0) return ERROR_CAN_USED_NOT_VALID;
  return storeChanged(nBoardNo, nChannelNo, recordOf(nBoardNo, nChannelNo).Used, CanChnProp.Used);
}

int SetChannelPropCANUsed_Str(int nBoardNo, int nChannelNo, const char* value) {
  KORVA_CAN_SETTER_TRACE("SetChannelPropCANUsed_Str");
  // Only the two words switch a channel: "1" or a typo must not switch it
  // off.
  const uint32_t code = lookupCANKeywordCode(value, group(kUsedGroup));
  // "False" gives 0 and "True" gives 1, the lower halves of 0x00020000 and 0x00020001. The word is
  // tested before the board and channel, which the record setter checks, so a bad word for a bad
  // board reports the value error.
  if (code != 0 && code != 1) return ERROR_CAN_USED_NOT_VALID;
  BOARD_CAN_CHANNEL_PROP_EX requested{};
  requested.Used = code;
  return SetChannelPropCANUsed(nBoardNo, nChannelNo, requested);
}

int GetChannelPropCANUsed_Str(int nBoardNo, int nChannelNo, std::string& value) {
  return getCodeItem<Kind>("GetChannelPropCANUsed_Str", &BOARD_CAN_CHANNEL_PROP_EX::Used, kUsedGroup, nBoardNo,
                           nChannelNo, value);
}

int SetChannelPropCANBaudRate(int nBoardNo, int nChannelNo, BOARD_CAN_CHANNEL_PROP_EX CanChnProp) {
  KORVA_CAN_RECORD_TRACE("SetChannelPropCANBaudRate");
  if (boardOutside(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (channelOutside(nChannelNo)) return ERR_CAN_CHANNEL_NOT_VALID;
  uint32_t& stored = recordOf(nBoardNo, nChannelNo).BaudRate;
  // The marker in place of a rate means that the item is not in use on this channel. A rate must
  // already be stored, for example by the default load, before this setter can succeed.
  if (stored == kMarkerParamNotUsed) return ERROR_CAN_BAUDRATE_NOT_USED;
  const Prop::Property* node = findChannelItemNode(nBoardNo, nChannelNo, Prop::kChannelCAN, "BaudRate", true);
  if (!node) {
    propertyNotFound(trace);
    return ERR_INTERNAL_ERROR;
  }
  const uint32_t requested = CanChnProp.BaudRate;
  if (!checkProgMinMax(nBoardNo, node, requested)) return ERROR_CAN_BAUDRATE_NOT_VALID;
  const std::shared_ptr<IfBoardCanProxy> proxy = getBoardMgr().part<BoardBackendAccess>(nBoardNo)->getCANBackendProxy();
  if (!proxy) return ERR_INTERNAL_ERROR;
  // The back end may not reach the requested rate exactly, so it is asked what it can do; a null
  // answer ends the call with nothing stored. The 0 is the phase, the argument that the CAN FD
  // setter fills with its phase number.
  const std::shared_ptr<uint32_t> achievable = proxy->calcAchievableBaudRate(requested, 0, nChannelNo);
  if (!achievable) return ERROR_CANFD_BAUDRATE_NOT_VALID;
  const uint32_t kept = keptBaudRate(requested, *achievable);
  // An adjusted rate is stored as well, and the warning tells the host about it. For a request of
  // 500000, an achievable 499000 is 0.2 % off, so 500000 is stored without a warning; an
  // achievable 490000 is 2 % off, so 490000 is stored and the warning returned.
  storeChanged(nBoardNo, nChannelNo, stored, kept);
  return kept == requested ? ERR_NONE : WARNING_CANFD_BAUDRATE_ADJUSTED;
}

int SetChannelPropCANBaudRate_Str(int nBoardNo, int nChannelNo, const char* value) {
  KORVA_CAN_SETTER_TRACE("SetChannelPropCANBaudRate_Str");
  if (boardOutside(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (channelOutside(nChannelNo)) return ERR_CAN_CHANNEL_NOT_VALID;
  // Repeats a test of the record setter so that a channel without a rate answers "not used" even
  // when the text is unreadable. Parsing first would report "not valid" instead.
  if (recordOf(nBoardNo, nChannelNo).BaudRate == kMarkerParamNotUsed) return ERROR_CAN_BAUDRATE_NOT_USED;
  if (!value) return ERROR_CAN_BAUDRATE_NOT_VALID;
  BOARD_CAN_CHANNEL_PROP_EX requested{};
  if (!parseBaudRateText(value, lookupCANKeywordCode, requested.BaudRate)) return ERROR_CAN_BAUDRATE_NOT_VALID;
  return SetChannelPropCANBaudRate(nBoardNo, nChannelNo, requested);
}

int GetChannelPropCANBaudRate_Str(int nBoardNo, int nChannelNo, std::string& value) {
  KORVA_CAN_GETTER_TRACE("GetChannelPropCANBaudRate_Str");
  if (boardOutside(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (channelOutside(nChannelNo)) return ERR_CAN_CHANNEL_NOT_VALID;
  const uint32_t stored = recordOf(nBoardNo, nChannelNo).BaudRate;
  // The formatter takes a float. Whole numbers up to 16777216 pass exactly, and so do the special
  // keyword codes: 0x7FFFFC00, for one, ends in ten zero bits and fits the 24-bit mantissa.
  value = formatChannelFloat(getCANKeywordTable(), static_cast<float>(stored));
  return ERR_NONE;
}

int SetChannelPropCANMode(int nBoardNo, int nChannelNo, BOARD_CAN_CHANNEL_PROP_EX CanChnProp) {
  KORVA_CAN_RECORD_TRACE("SetChannelPropCANMode");
  if (boardOutside(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (channelOutside(nChannelNo)) return ERR_CAN_CHANNEL_NOT_VALID;
  const char* mode = lookupCANKeywordName(CanChnProp.Mode, group(kModeGroup));
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(nBoardNo)->getPropBoard();
  // The mode needs a non-empty keyword name and a property map for this very channel. The order
  // matters, as the model and the name are used only after their null tests.
  if (!mode || !*mode || !model || !model->findModePropertyMap(nChannelNo, Prop::kChannelCAN, mode))
    return ERROR_CAN_MODE_NOT_VALID;
  // Mode is written only after the checks have passed. The default load that follows covers the
  // fields in canDefaultFields, so a host picks the mode first and adjusts single items after it.
  recordOf(nBoardNo, nChannelNo).Mode = CanChnProp.Mode;
  SetChannelPropCANDefault(nBoardNo, nChannelNo, CanChnProp);
  return ERR_NONE;
}

int SetChannelPropCANMode_Str(int nBoardNo, int nChannelNo, const char* value) {
  KORVA_CAN_SETTER_TRACE("SetChannelPropCANMode_Str");
  BOARD_CAN_CHANNEL_PROP_EX requested{};
  // An unknown word needs no test here, because the record setter accepts only a mode that the
  // board describes for the channel.
  requested.Mode = lookupCANKeywordCode(value, group(kModeGroup));
  return SetChannelPropCANMode(nBoardNo, nChannelNo, requested);
}

int GetChannelPropCANMode_Str(int nBoardNo, int nChannelNo, std::string& value) {
  KORVA_CAN_GETTER_TRACE("GetChannelPropCANMode_Str");
  if (boardOutside(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  // The mode group of the keyword table has a single entry, "HighSpeed", so the answer is constant
  // and the record is not read.
  value = lookupCANKeywordName(kCanModeHighSpeed, group(kModeGroup));
  return ERR_NONE;
}

int SetChannelPropCANDefault(int nBoardNo, int nChannelNo, BOARD_CAN_CHANNEL_PROP_EX CanChnProp) {
  return runChannelDefaultSetter(canDefaultKind(), nBoardNo, nChannelNo, CanChnProp.Mode);
}

int SetChannelPropCANStatusMessages(int nBoardNo, int nChannelNo, const char*, const char* value) {
  KORVA_CAN_SETTER_TRACE("SetChannelPropCANStatusMessages");
  // The unnamed parameter is there only because the row's setter form passes an item text. Unlike
  // Used and BaudRate, this switch goes through the helper that leaves the update flag alone.
  return setUnflaggedSwitch<Kind>(&BOARD_CAN_CHANNEL_PROP_EX::StatusMessages, "StatusMessages", kStatusGroup,
                                  ERR_INVALID_VALUE, nBoardNo, nChannelNo, value);
}

namespace {
int getStatusMessages(int board, int channel, std::string& value) {
  return getCodeItem<Kind>("GetChannelPropCANStatusMessages_Str", &BOARD_CAN_CHANNEL_PROP_EX::StatusMessages,
                           kStatusGroup, board, channel, value);
}
}  // namespace

#undef KORVA_CAN_RECORD_TRACE
#undef KORVA_CAN_GETTER_TRACE
#undef KORVA_CAN_SETTER_TRACE

namespace can_items {

// Decides whether the host's own figure is kept. The limit of 0.25 % is inclusive: for 500000, an
// achievable 498750 is 1250 off, exactly 0.25 %, and the request stays, while 498749 is past the
// limit and is returned itself.
uint32_t keptBaudRate(uint32_t requested, uint32_t achievable) {
  const float difference = std::fabs(static_cast<float>(requested) - static_cast<float>(achievable));
  // The test for 0 comes first because the request is the divisor. A request of 0 never counts as
  // near, so the achievable rate is returned.
  const bool near = requested != 0 && static_cast<double>(difference) * 100.0 / requested <= 0.25;
  return near ? requested : achievable;
}

// Accepts a keyword or a decimal number, keyword first. The lookup is passed in, which lets CAN
// and CAN FD share the parser. After a failure rate may hold the "not known" marker, so callers
// must use it only when the result is true.
bool parseBaudRateText(const char* value, uint32_t (*lookup)(const char*, uint32_t), uint32_t& rate) {
  if (!value) return false;
  rate = lookup(value, kAnyKeywordKind);
  if (rate != kMarkerParamNotKnown) return true;
  char* end = nullptr;
  const long long number = std::strtoll(value, &end, 10);
  // A text without digits leaves end at its start. A number too large for long long is clamped by
  // strtoll to a limit outside the int32 range, so it is refused here too.
  if (end == value || number < INT32_MIN || number > INT32_MAX) return false;
  // A negative number passes and becomes a large unsigned one, -1 for example 4294967295. Judging
  // it is left to the range check in the record setter.
  rate = static_cast<uint32_t>(static_cast<int32_t>(number));
  return true;
}

// Appends to the list, so callers clear it first. Both -1 and 100000 select all channels. With
// four channels described, -1 gives 0, 1, 2 and 3, channel 3 gives just 3, and channel 4 gives the
// caller's error. With none described, -1 gives an empty list and no error.
int selectCanChannels(std::vector<int32_t>& list, uint32_t described, int32_t channel, int error) {
  // The count is capped at the number of records, because the selected channels later serve as
  // indexes into them.
  const auto count = static_cast<int32_t>(std::min<uint32_t>(described, static_cast<uint32_t>(kRecords)));
  if (channel == -1 || channel == 100000) {
    for (int32_t c = 0; c < count; ++c) list.push_back(c);
    return ERR_NONE;
  }
  if (channel < 0 || channel >= count) return error;
  list.push_back(channel);
  return ERR_NONE;
}

}  // namespace can_items

void registerCanProperties(PropertyTableBuilder& tables) {
  // Board and channel selectors are expanded into lists, and the handlers work on one board and
  // one channel. The values that mean "all" are therefore resolved in expandCANChannelList and not
  // in the setters.
  static constexpr Fanout kChannels{kSelectorExpanded, expandBoardList, kSelectorExpanded, expandCANChannelList};
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec<SetterForm1>(SetChannelPropCANMode_Str, kChannels),
       callSpec<GetterForm1>(GetChannelPropCANMode_Str, kChannels), "mode"},
      {callSpec<SetterForm1>(SetChannelPropCANUsed_Str, kChannels),
       callSpec<GetterForm1>(GetChannelPropCANUsed_Str, kChannels), "used"},
      {callSpec<SetterForm1>(SetChannelPropCANBaudRate_Str, kChannels),
       callSpec<GetterForm1>(GetChannelPropCANBaudRate_Str, kChannels), "baudrate"},
      {callSpec<SetterForm1>(setItemText<Kind, kListenOnly>, kChannels),
       callSpec<GetterForm1>(getItem<Kind, kListenOnly>, kChannels), "listenonly"},
      {callSpec<SetterForm1>(setItemText<Kind, kTermination>, kChannels),
       callSpec<GetterForm1>(getItem<Kind, kTermination>, kChannels), "termination"},
      {callSpec<SetterForm1>(setItemText<Kind, kPhyLayer>, kChannels),
       callSpec<GetterForm1>(getItem<Kind, kPhyLayer>, kChannels), "phylayer"},
      {callSpec<SetterForm1>(setItemText<Kind, kSyncCounter>, kChannels),
       callSpec<GetterForm1>(getItem<Kind, kSyncCounter>, kChannels), "synccounter"},
      {callSpec<SetterForm1>(setItemText<Kind, kLoopback>, kChannels),
       callSpec<GetterForm1>(getItem<Kind, kLoopback>, kChannels), "loopback"},
      {callSpec<SetterForm1>(setItemText<Kind, kWriteFrameRetransmit>, kChannels),
       callSpec<GetterForm1>(getItem<Kind, kWriteFrameRetransmit>, kChannels), "WriteFrameRetransmit"},
      {callSpec<SetterForm2>(SetChannelPropCANStatusMessages, kChannels),
       callSpec<GetterForm1>(getStatusMessages, kChannels), "StatusMessages"},
  };
  tables.add(TargetKind::CAN, kRows);
}
