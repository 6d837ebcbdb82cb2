// The CAN FD channel items: rows, getters, setters, defaults and the
// bit-timing engine.
#include "ChannelPropCANFD.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "BoardBackendAccess.h"
#include "BoardCanProxy.h"
#include "BoardDocuments.h"
#include "CANBitTiming.h"
#include "CanItemsCommon.h"
#include "KorvaBoardMgr.h"
#include "PropertyTable.h"
#include "signatures/SharedSignatures.h"

namespace {

using namespace can_items;
using FdKind = CanFdKind;
using FdCodeItem = CodeItem<CanFdKind>;
using FdRecord = BOARD_CANFD_CHANNEL_PROP_EX;

// getBitTiming searches the item for this text. An item that contains it asks for the list of
// allowed timings instead of the stored timing.
constexpr const char* kDynamicConstraints = "[dynamicConstraints()]";
// The sweep for the back end is given in percent, 50 to 97 in steps of 0.1, while the stored
// sample points are fractions such as 0.7. The step fits the rounding to 0.001 in
// updateCANFDBitTiming.
constexpr float kSweepFrom = 50.0f, kSweepTo = 97.0f, kSweepStep = 0.1f;
// A fraction, like samplePoint itself. It replaces a target sample point below 0.5 and is the
// start value when the stored timing is read back through its text form.
constexpr float kDefaultSamplePoint = 0.7f;

FdRecord& fdRecordOf(int board, int channel) { return CanFdKind::record(board, channel); }
uint8_t& fdFlagOf(int board, int channel) { return CanFdKind::updateFlag(board, channel); }

// The result can be null, so each caller tests it before use.
std::shared_ptr<IfBoardCanProxy> proxyOf(int board) {
  return getBoardMgr().part<BoardBackendAccess>(board)->getCANBackendProxy();
}

std::shared_ptr<Prop::Board> modelOf(int board) { return getBoardMgr().part<BoardDocuments>(board)->getPropBoard(); }

// The property map of the channel's stored mode; null when the board does
// not describe it.
Prop::PropertyMap* storedModeMap(int board, int channel) {
  // The shared pointer is local, so the returned map pointer does not keep the model alive.
  // Callers use it at once and do not store it. The map is not const because updateCANFDBitTiming
  // rewrites the timing list in it.
  const std::shared_ptr<Prop::Board> model = modelOf(board);
  const char* mode = lookupCANFDKeywordName(fdRecordOf(board, channel).Mode, group(kModeGroup));
  if (!model || !mode || !*mode) return nullptr;
  Prop::NamedElements* entry = model->findMode(channel, Prop::kChannelCANFD, mode);
  return entry ? &entry->properties : nullptr;
}

// The phase's names and fields.
struct Phase {
  const char* property;  // "BitTiming" / "BitTimingHigh"
  const char* rateProperty;
  // The member pointers select the fields of one phase, which lets a single function serve both:
  // applied to a record, kPhases[0].rate is BaudRate and kPhases[1].rate is BaudRateHigh.
  uint32_t FdRecord::*rate;
  BOARD_CANFD_BIT_TIMING FdRecord::*timing;
};
// The index is the phase number, 0 for the nominal and 1 for the high rate, and the same number is
// passed to the back end. The order of the two rows must therefore not change.
constexpr Phase kPhases[2] = {{"BitTiming", "BaudRate", &FdRecord::BaudRate, &FdRecord::BitTiming},
                              {"BitTimingHigh", "BaudRateHigh", &FdRecord::BaudRateHigh, &FdRecord::BitTimingHigh}};

// The four converters copy by position: sample point, prescaler, BTL, TSeg1, TSeg2. The record and
// the text form hold signed numbers and the back end unsigned ones, which is why the casts are
// there. A new field has to be added to each of them in the same place.
can::CanBitTiming toBackend(const BOARD_CANFD_BIT_TIMING& t) {
  return {t.SamplePoint, static_cast<uint32_t>(t.Prescaler), static_cast<uint32_t>(t.BTL),
          static_cast<uint32_t>(t.TSeg1), static_cast<uint32_t>(t.TSeg2)};
}
BOARD_CANFD_BIT_TIMING toRecord(const can::CanBitTiming& t) {
  return {t.samplePoint, static_cast<int32_t>(t.prescaler), static_cast<int32_t>(t.btl), static_cast<int32_t>(t.tSeg1),
          static_cast<int32_t>(t.tSeg2)};
}
CANBitTiming toText(const can::CanBitTiming& t) {
  return {t.samplePoint, static_cast<int32_t>(t.prescaler), static_cast<int32_t>(t.btl), static_cast<int32_t>(t.tSeg1),
          static_cast<int32_t>(t.tSeg2)};
}
can::CanBitTiming fromText(const CANBitTiming& t) {
  return {t.SamplePoint, static_cast<uint32_t>(t.Prescaler), static_cast<uint32_t>(t.BTL),
          static_cast<uint32_t>(t.TSeg1), static_cast<uint32_t>(t.TSeg2)};
}

// Compares the sample points exactly, as floats. This can succeed because updateCANFDBitTiming
// rounds the candidates to three decimals: 700 / 1000 gives the same float as the constant 0.7f.
// With an unrounded candidate a match would be mere chance.
bool sameTiming(const can::CanBitTiming& a, const can::CanBitTiming& b) {
  return a.samplePoint == b.samplePoint && a.prescaler == b.prescaler && a.btl == b.btl && a.tSeg1 == b.tSeg1 &&
         a.tSeg2 == b.tSeg2;
}

// Laid out like the CAN rows, with the members and errors of the CAN FD record. The item numbers
// are the same as for CAN, since the CAN FD keyword table is a copy of the CAN one and has the
// same groups.
constexpr FdCodeItem kFdListenOnly{"GetChannelPropCANFDListenOnly_Str",
                                   "SetChannelPropCANFDListenOnly_Str",
                                   "SetChannelPropCANFDListenOnly",
                                   "ListenOnly",
                                   3,
                                   &FdRecord::ListenOnly,
                                   ERROR_CANFD_LISTENONLY_NOT_USED,
                                   ERROR_CANFD_LISTENONLY_NOT_VALID};
constexpr FdCodeItem kFdTermination{"GetChannelPropCANFDTermination_Str",
                                    "SetChannelPropCANFDTermination_Str",
                                    "SetChannelPropCANFDTermination",
                                    "Termination",
                                    4,
                                    &FdRecord::Termination,
                                    ERROR_CANFD_TERMINATION_NOT_USED,
                                    ERROR_CANFD_TERMINATION_NOT_VALID};
constexpr FdCodeItem kFdPhyLayer{"GetChannelPropCANFDPhyLayer_Str",
                                 "SetChannelPropCANFDPhyLayer_Str",
                                 "SetChannelPropCANFDPhyLayer",
                                 "PhyLayer",
                                 5,
                                 &FdRecord::PhyLayer,
                                 ERROR_CANFD_PHYLAYER_NOT_USED,
                                 ERROR_CANFD_PHYLAYER_NOT_VALID};
constexpr FdCodeItem kFdSyncCounter{"GetChannelPropCANFDSyncCounter_Str",
                                    "SetChannelPropCANFDSyncCounter_Str",
                                    "SetChannelPropCANFDSyncCounter",
                                    "SyncCounter",
                                    6,
                                    &FdRecord::SyncCounter,
                                    ERROR_CANFD_SYNCCOUNTER_NOT_USED,
                                    ERROR_CANFD_SYNCCOUNTER_NOT_VALID};
constexpr FdCodeItem kFdLoopback{"GetChannelPropCANFDLoopback_Str",
                                 "SetChannelPropCANFDLoopback_Str",
                                 "SetChannelPropCANFDLoopback",
                                 "Loopback",
                                 7,
                                 &FdRecord::Loopback,
                                 ERROR_CANFD_LOOPBACK_NOT_USED,
                                 ERROR_CANFD_LOOPBACK_NOT_VALID};
constexpr FdCodeItem kFdWriteFrameRetransmit{"GetChannelPropCANFDWriteFrameRetransmit_Str",
                                             "SetChannelPropCANFDWriteFrameRetransmit_Str",
                                             "SetChannelPropCANFDWriteFrameRetransmit",
                                             "WriteFrameRetransmit",
                                             8,
                                             &FdRecord::WriteFrameRetransmit,
                                             ERROR_CANFD_WRITEFRAMERETRANSMIT_NOT_USED,
                                             ERROR_CANFD_WRITEFRAMERETRANSMIT_NOT_VALID};

// The channel-level "Used", by its own keyword when the mode has none.
void loadFdUsedDefault(int board, int channel) {
  FdRecord& record = fdRecordOf(board, channel);
  // A value that came from the mode wins; only the marker lets the channel-level default in.
  // Without a model or a channel description the marker stays.
  if (record.Used != kMarkerParamNotUsed) return;
  const std::shared_ptr<Prop::Board> model = modelOf(board);
  const Prop::PropertyMap* channelMap = model ? model->findChannelPropertyMap(channel, Prop::kChannelCANFD) : nullptr;
  if (channelMap) writeChannelDefault({&record.Used, nullptr, nullptr, "Used"}, channelMap->defaultValueOf("Used"));
}

// After the mode's defaults: the channel-level Used, then both timings,
// each the candidate nearest the back end's default.
void loadDefaultsFollowUp(int board, int channel) {
  loadFdUsedDefault(board, channel);
  const std::shared_ptr<IfBoardCanProxy> proxy = proxyOf(board);
  // Without a back end there are neither default timings nor candidates, so both stored timings
  // stay as they are.
  if (!proxy) return;
  Prop::PropertyMap* mode = storedModeMap(board, channel);
  const can::CanBitTiming defaults[2] = {proxy->defaultBitTiming(), proxy->defaultBitTimingHigh()};
  for (int phase = 0; phase < 2; ++phase) {
    // The rate is read from the record, so the rate defaults must be loaded before this step. The
    // candidates depend on the rate and are computed anew. The back end's default is passed as the
    // target because the stored timing may still belong to an earlier mode or rate.
    updateCANFDBitTiming(board, channel, phase, fdRecordOf(board, channel).*kPhases[phase].rate, mode, &defaults[phase],
                         true);
  }
}

// The two bit timings are not listed, because loadDefaultsFollowUp chooses them once the rates are
// known. As with CAN, PhyLayer and WriteFrameRetransmit get no default through this list.
std::vector<ChannelDefaultField> canFdDefaultFields(int board, int channel) {
  FdRecord& r = fdRecordOf(board, channel);
  return {{&r.Used, nullptr, nullptr, "Used"},
          {&r.BaudRate, nullptr, nullptr, "BaudRate"},
          {&r.BaudRateHigh, nullptr, nullptr, "BaudRateHigh"},
          {&r.ListenOnly, nullptr, nullptr, "ListenOnly"},
          {&r.Termination, nullptr, nullptr, "Termination"},
          {&r.SyncCounter, nullptr, nullptr, "SyncCounter"},
          {&r.Loopback, nullptr, nullptr, "Loopback"},
          {&r.TxSelfAcknowledge, nullptr, nullptr, "TxSelfAcknowledge"},
          {&r.StatusMessages, nullptr, nullptr, "StatusMessages"}};
}

// Works like the CAN counterpart, except that the follow-up renews both bit timings in addition to
// the channel-level Used.
const ChannelDefaultKind& canFdDefaultKind() {
  static const ChannelDefaultKind kind{
      Prop::kChannelCANFD,
      kRecords,
      ERR_CANFD_CHANNEL_NOT_VALID,
      getCANFDKeywordTable(),
      group(kModeGroup),
      true,
      [](int board, int channel) -> uint32_t* { return &fdRecordOf(board, channel).Mode; },
      &canFdDefaultFields,
      [](int board, int channel) -> uint8_t* { return &fdFlagOf(board, channel); },
      &loadDefaultsFollowUp};
  return kind;
}

// The rate of a phase: the request, validated and brought to what the
// back end reaches (within 0.25 % the request stays); the timing follows.
int setBaudRate(const char* name, int phase, int board, int channel, uint32_t requested) {
  korva_trace::CanRecordSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, name, board, channel, channel);
  if (boardOutside(board)) return ERR_BOARD_NOT_FOUND;
  if (channelOutside(channel)) return ERR_CANFD_CHANNEL_NOT_VALID;
  // The index and the dot bind tighter than .*, so this takes the member pointer from the phase's
  // row and applies it to the record. The reference is to the stored rate itself, which the later
  // store writes through.
  uint32_t& stored = fdRecordOf(board, channel).*kPhases[phase].rate;
  if (stored == kMarkerParamNotUsed) return ERROR_CANFD_BAUDRATE_NOT_USED;
  const Prop::Property* node =
      findChannelItemNode(board, channel, Prop::kChannelCANFD, kPhases[phase].rateProperty, true);
  if (!node) {
    propertyNotFound(trace);
    return ERR_INTERNAL_ERROR;
  }
  if (!checkProgMinMax(board, node, requested)) return ERROR_CANFD_BAUDRATE_NOT_VALID;
  const std::shared_ptr<IfBoardCanProxy> proxy = proxyOf(board);
  if (!proxy) return ERR_INTERNAL_ERROR;
  // The phase goes along because the back end answers for each phase separately. A null answer
  // means that no rate can be offered, and nothing has been stored at this point.
  const std::shared_ptr<uint32_t> achievable = proxy->calcAchievableBaudRate(requested, phase, channel);
  if (!achievable) return ERROR_CANFD_BAUDRATE_NOT_VALID;
  // From here on the kept rate counts and not the request, since the adjustment can move a rate
  // past that of the other phase.
  const uint32_t kept = keptBaudRate(requested, *achievable);
  // The data phase is never slower than the arbitration phase, which the
  // update refuses: whichever of the two rates is set, a pair the update
  // would refuse is refused here, where the host can still move the other
  // rate first.
  const FdRecord& rates = fdRecordOf(board, channel);
  const uint32_t other = phase == 1 ? rates.BaudRate : rates.BaudRateHigh;
  // The marker is a very large number and would make any normal data rate look too slow, so it is
  // excluded first. With 1000000 stored for the arbitration phase, a data rate of 500000 is
  // refused and 1000000 accepted, as equal rates are allowed. With 2000000 stored for the data
  // phase, the arbitration rate can go up to 2000000.
  if (other != kMarkerParamNotUsed && (phase == 1 ? kept < other : kept > other)) return ERROR_CANFD_BAUDRATE_NOT_VALID;
  can_items::storeChanged(fdFlagOf(board, channel), stored, kept);
  // The old candidates belong to the old rate, so the list is computed again. No timing is
  // requested here, which makes the stored one the target: the phase gets the new candidate
  // nearest to what it had.
  updateCANFDBitTiming(board, channel, phase, kept, storedModeMap(board, channel), nullptr, true);
  return kept == requested ? ERR_NONE : WARNING_CANFD_BAUDRATE_ADJUSTED;
}

int setBaudRateText(const char* name, int phase, int board, int channel, const char* value) {
  korva_trace::StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, board, channel, value);
  if (boardOutside(board)) return ERR_BOARD_NOT_FOUND;
  if (channelOutside(channel)) return ERR_CANFD_CHANNEL_NOT_VALID;
  // Tested ahead of the parsing, so that a rate not in use is reported as such whatever the text
  // says.
  if (fdRecordOf(board, channel).*kPhases[phase].rate == kMarkerParamNotUsed) return ERROR_CANFD_BAUDRATE_NOT_USED;
  uint32_t rate = 0;
  // A null text needs no test of its own, because the parser refuses it.
  if (!parseBaudRateText(value, lookupCANFDKeywordCode, rate)) return ERROR_CANFD_BAUDRATE_NOT_VALID;
  // The record setter is given its own name for a second trace at its own level, and it does the
  // range check, the adjustment and the renewal of the timing.
  return setBaudRate(phase == 0 ? "SetChannelPropCANFDBaudRate" : "SetChannelPropCANFDBaudRateHigh", phase, board,
                     channel, rate);
}

int getBaudRate(const char* name, int phase, int board, int channel, std::string& value) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, board, channel, value);
  if (boardOutside(board)) return ERR_BOARD_NOT_FOUND;
  if (channelOutside(channel)) return ERR_CANFD_CHANNEL_NOT_VALID;
  value = formatCANFDBaudRate(fdRecordOf(board, channel).*kPhases[phase].rate);
  return ERR_NONE;
}

// The record setter of a timing: the nearest candidate of the current list.
int setBitTiming(const char* name, int phase, int board, int channel, const can::CanBitTiming& timing) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, name, board, channel);
  if (boardOutside(board)) return ERR_BOARD_NOT_FOUND;
  if (channelOutside(channel)) return ERR_CANFD_CHANNEL_NOT_VALID;
  // The map is needed only as proof that the board describes the stored mode. With recompute
  // false, updateCANFDBitTiming does not touch it.
  Prop::PropertyMap* mode = storedModeMap(board, channel);
  if (!mode) {
    propertyNotFound(trace);
    return ERR_INTERNAL_ERROR;
  }
  // The candidates cached at the last recompute are used, and the rate argument is not read on
  // this path. The stored timing can differ from the requested one, which the return value does
  // not show; a host sees it by reading the timing back.
  updateCANFDBitTiming(board, channel, phase, fdRecordOf(board, channel).*kPhases[phase].rate, mode, &timing, false);
  return ERR_NONE;
}

// The text setter of a timing: the item exactly "BitTiming" (or
// "BitTimingHigh"), the value a complete parameter set.
int setBitTimingText(const char* name, int phase, int board, int channel, const char* item, const char* value) {
  korva_trace::StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, board, channel, value);
  // The rows for the timings are registered with kMatchPrefix, so a longer item such as the
  // constraint query can arrive here. Only the bare property name can be written.
  if (!item || std::strcmp(item, kPhases[phase].property) != 0) return ERROR_CANFD_BITTIMING_PARAM_NOT_VALID;
  CANBitTiming parsed{};
  // A text that is no parameter set is refused: the fields it held would
  // pick a timing the host never asked for.
  if (!value || !parseCANBitTimingXML(value, parsed)) return ERROR_CANFD_BITTIMING_PARAM_NOT_VALID;
  // Goes through the public setters, which check the board and channel. An error in the item or
  // the text is therefore reported ahead of a bad board or channel number.
  return phase == 0 ? SetChannelPropCANFDBitTiming(board, channel, fromText(parsed))
                    : SetChannelPropCANFDBitTimingHigh(board, channel, fromText(parsed));
}

int getBitTiming(const char* name, int phase, int board, int channel, const char* item, std::string& value) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, board, channel, value);
  if (boardOutside(board)) return ERR_BOARD_NOT_FOUND;
  if (channelOutside(channel)) return ERR_CANFD_CHANNEL_NOT_VALID;
  if (!item) return ERROR_CANFD_BITTIMING_ITEM_NOT_VALID;
  // Answers from the list that updateCANFDBitTiming publishes in the mode's property map. The
  // entries are joined without a separator, and the result is empty when the mode is not described
  // or has no such property.
  if (std::strstr(item, kDynamicConstraints)) {
    std::string published;
    if (const Prop::PropertyMap* mode = storedModeMap(board, channel)) {
      if (const Prop::Property* list = mode->find(kPhases[phase].property))
        for (const Prop::IDElement& element : list->values) published += element.value.toString();
    }
    value = published;
  } else if (std::strcmp(item, kPhases[phase].property) == 0) {
    // The stored record is converted in two steps, to the back end's form and then to the text
    // form, since there is no direct converter.
    value = formatCANBitTimingXML(toText(toBackend(fdRecordOf(board, channel).*kPhases[phase].timing)), false);
  }
  return ERR_NONE;
}

// Leaves out only the comparison with the candidates; the board, the channel and the presence of
// the property are still checked. applyCANFDBitTiming ends here, with a timing that has already
// been chosen.
int storeUnchecked(const char* name, int phase, int board, int channel, const can::CanBitTiming& timing) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, name, board, channel);
  if (boardOutside(board)) return ERR_BOARD_NOT_FOUND;
  if (channelOutside(channel)) return ERR_CANFD_CHANNEL_NOT_VALID;
  if (!findChannelItemNode(board, channel, Prop::kChannelCANFD, kPhases[phase].property, true)) {
    propertyNotFound(trace);
    return ERR_INTERNAL_ERROR;
  }
  BOARD_CANFD_BIT_TIMING& stored = fdRecordOf(board, channel).*kPhases[phase].timing;
  // The flag is raised only by a real change, so choosing the same timing again does not mark the
  // channel. The comparison uses the back end's form, in which both sides have the same types.
  if (!sameTiming(toBackend(stored), timing)) {
    stored = toRecord(timing);
    fdFlagOf(board, channel) = 1;
  }
  return ERR_NONE;
}

// The switches stored without the update flag, validated against the
// mode's allowed values.
int setSwitch(const char* name, const char* property, uint32_t keywordGroup, uint32_t FdRecord::*field, int board,
              int channel, const char* value) {
  korva_trace::StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, board, channel, value);
  return setUnflaggedSwitch<FdKind>(field, property, keywordGroup, ERR_INVALID_VALUE, board, channel, value);
}

// The row handlers.
int setModeText(int board, int channel, const char* value) {
  korva_trace::StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropCANFDMode", board, channel,
                                       value);
  FdRecord requested{};
  // The result of the lookup is not tested, because the record setter refuses a mode that the
  // board does not describe for the channel.
  requested.Mode = lookupCANFDKeywordCode(value, group(kModeGroup));
  return SetChannelPropCANFDMode(board, channel, requested);
}
int getFdMode(int board, int channel, std::string& value) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelPropCANFDMode_Str", board,
                                       channel, value);
  if (boardOutside(board)) return ERR_BOARD_NOT_FOUND;
  // Code 0 of the mode group is "HighSpeed", the only mode in the table, so the record is not
  // read.
  value = lookupCANFDKeywordName(0, group(kModeGroup));
  return ERR_NONE;
}
int setUsedText(int board, int channel, const char* value) {
  korva_trace::StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetChannelPropCANFDUsed_Str", board,
                                       channel, value);
  // Only the two words switch a channel: a typo must not switch it off.
  const uint32_t code = lookupCANFDKeywordCode(value, group(kUsedGroup));
  // "False" gives 0 and "True" gives 1. Whether the board allows the value is decided afterwards
  // by the record setter, from the values in the board's description.
  if (code != 0 && code != 1) return ERROR_CANFD_USED_NOT_VALID;
  FdRecord requested{};
  requested.Used = code;
  return SetChannelPropCANFDUsed(board, channel, requested);
}
int getFdUsed(int board, int channel, std::string& value) {
  return getCodeItem<FdKind>("GetChannelPropCANFDUsed_Str", &FdRecord::Used, kUsedGroup, board, channel, value);
}
// The handlers from here on have the signatures that the table rows need and fill in the fixed
// parts: the trace name and the phase, 1 for the high and 0 for the nominal one.
int setBaudRateHighText(int b, int c, const char* v) {
  return setBaudRateText("SetChannelPropCANFDBaudRateHigh_Str", 1, b, c, v);
}
int getBaudRateHigh(int b, int c, std::string& v) {
  return getBaudRate("GetChannelPropCANFDBaudRateHigh_Str", 1, b, c, v);
}
int setBaudRateNominalText(int b, int c, const char* v) {
  return setBaudRateText("SetChannelPropCANFDBaudRate_Str", 0, b, c, v);
}
int getBaudRateNominal(int b, int c, std::string& v) {
  return getBaudRate("GetChannelPropCANFDBaudRate_Str", 0, b, c, v);
}
// The unnamed parameter is the item text that SetterForm2 passes. It has no influence, since the
// row already determines the item.
int setTxAcknowledge(int b, int c, const char*, const char* v) {
  return setSwitch("SetChannelPropCANFDTxAcknowledge", "TxSelfAcknowledge", kTxAckGroup, &FdRecord::TxSelfAcknowledge,
                   b, c, v);
}
int getTxAcknowledge(int b, int c, std::string& v) {
  return getCodeItem<FdKind>("GetChannelPropCANFDTxSelfAcknowledge_Str", &FdRecord::TxSelfAcknowledge, kTxAckGroup, b,
                             c, v);
}
int setFdStatusMessages(int b, int c, const char*, const char* v) {
  return setSwitch("SetChannelPropCANFDStatusMessages", "StatusMessages", kStatusGroup, &FdRecord::StatusMessages, b, c,
                   v);
}
int getFdStatusMessages(int b, int c, std::string& v) {
  return getCodeItem<FdKind>("GetChannelPropCANFDStatusMessages_Str", &FdRecord::StatusMessages, kStatusGroup, b, c, v);
}
// Here the item text does matter, unlike in the switches above: it tells the bare property from
// longer items that the row's prefix match lets through.
int setBitTimingHighText(int b, int c, const char* item, const char* v) {
  return setBitTimingText("SetChannelPropCANFDBitTimingHigh_Str", 1, b, c, item, v);
}
int getBitTimingHigh(int b, int c, const char* item, std::string& v) {
  return getBitTiming("GetChannelPropCANFDBitTimingHigh_Str", 1, b, c, item, v);
}
int setBitTimingNominalText(int b, int c, const char* item, const char* v) {
  return setBitTimingText("SetChannelPropCANFDBitTiming_Str", 0, b, c, item, v);
}
int getBitTimingNominal(int b, int c, const char* item, std::string& v) {
  return getBitTiming("GetChannelPropCANFDBitTiming_Str", 0, b, c, item, v);
}

}  // namespace

// Counts only the CAN FD channels of the board. Selecting all channels on a board without any
// gives an empty list and no error.
int expandCANFDChannelList(std::vector<int32_t>& list, int32_t board, int32_t channel) {
  list.clear();
  if (boardOutside(board)) return ERR_BOARD_NOT_FOUND;
  return selectCanChannels(list, g_boardProps[board].FeatureInfo.Board.MaxChannelCountCANFD, channel,
                           ERR_CANFD_CHANNEL_NOT_VALID);
}

// These setters add nothing to setCodeItem but the row, which carries the member and the errors.
int SetChannelPropCANFDListenOnly(int b, int c, FdRecord r) { return setCodeItem(kFdListenOnly, b, c, r); }
int SetChannelPropCANFDTermination(int b, int c, FdRecord r) { return setCodeItem(kFdTermination, b, c, r); }
int SetChannelPropCANFDPhyLayer(int b, int c, FdRecord r) { return setCodeItem(kFdPhyLayer, b, c, r); }
int SetChannelPropCANFDSyncCounter(int b, int c, FdRecord r) { return setCodeItem(kFdSyncCounter, b, c, r); }
int SetChannelPropCANFDLoopback(int b, int c, FdRecord r) { return setCodeItem(kFdLoopback, b, c, r); }
int SetChannelPropCANFDWriteFrameRetransmit(int b, int c, FdRecord r) {
  return setCodeItem(kFdWriteFrameRetransmit, b, c, r);
}

int SetChannelPropCANFDUsed(int nBoardNo, int nChannelNo, FdRecord CanFDChnProp) {
  korva_trace::CanRecordSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropCANFDUsed", nBoardNo,
                                          nChannelNo, nChannelNo);
  if (boardOutside(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (channelOutside(nChannelNo)) return ERR_CANFD_CHANNEL_NOT_VALID;
  const Prop::Property* node = findChannelItemNode(nBoardNo, nChannelNo, Prop::kChannelCANFD, "Used", false);
  if (!node) {
    propertyNotFound(trace);
    return ERR_INTERNAL_ERROR;
  }
  // The allowed values are those in the board's description, so a board can restrict Used to a
  // single value.
  if (Prop::indexOf(node->values, Prop::ValueVariant(CanFDChnProp.Used)) < 0) return ERROR_CANFD_USED_NOT_VALID;
  return can_items::storeChanged(fdFlagOf(nBoardNo, nChannelNo), fdRecordOf(nBoardNo, nChannelNo).Used,
                                 CanFDChnProp.Used);
}

// Only BaudRate is read from the record, and only BaudRateHigh in the setter for the high rate. To
// change both, a host makes two calls, in an order that keeps the data rate at or above the
// arbitration rate after each.
int SetChannelPropCANFDBaudRate(int nBoardNo, int nChannelNo, FdRecord CanFDChnProp) {
  return setBaudRate("SetChannelPropCANFDBaudRate", 0, nBoardNo, nChannelNo, CanFDChnProp.BaudRate);
}

int SetChannelPropCANFDBaudRateHigh(int nBoardNo, int nChannelNo, FdRecord CanFDChnProp) {
  return setBaudRate("SetChannelPropCANFDBaudRateHigh", 1, nBoardNo, nChannelNo, CanFDChnProp.BaudRateHigh);
}

int SetChannelPropCANFDMode(int nBoardNo, int nChannelNo, FdRecord CanFDChnProp) {
  korva_trace::CanRecordSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetChannelPropCANFDMode", nBoardNo,
                                          nChannelNo, nChannelNo);
  if (boardOutside(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (channelOutside(nChannelNo)) return ERR_CANFD_CHANNEL_NOT_VALID;
  const char* mode = lookupCANFDKeywordName(CanFDChnProp.Mode, group(kModeGroup));
  const std::shared_ptr<Prop::Board> model = modelOf(nBoardNo);
  // The tests run from left to right, so the name and the model are used only once they are known
  // not to be null. A refused mode leaves the stored one and its items unchanged.
  if (!mode || !*mode || !model || !model->findModePropertyMap(nChannelNo, Prop::kChannelCANFD, mode))
    return ERROR_CANFD_MODE_NOT_VALID;
  // The mode has to be stored before the defaults are loaded, because loadDefaultsFollowUp finds
  // the property map, and with it the place for the timing lists, through the stored mode.
  fdRecordOf(nBoardNo, nChannelNo).Mode = CanFDChnProp.Mode;
  SetChannelPropCANFDDefault(nBoardNo, nChannelNo, CanFDChnProp);
  return ERR_NONE;
}

int SetChannelPropCANFDDefault(int nBoardNo, int nChannelNo, FdRecord CanFDChnProp) {
  return runChannelDefaultSetter(canFdDefaultKind(), nBoardNo, nChannelNo, CanFDChnProp.Mode);
}

// Stores the candidate nearest to the given timing, while the "Unchecked" variants below store the
// given timing as it is. Only the latter may be called from the update chain.
int SetChannelPropCANFDBitTiming(int nBoardNo, int nChannelNo, can::CanBitTiming timing) {
  return setBitTiming("SetChannelPropCANFDBitTiming", 0, nBoardNo, nChannelNo, timing);
}
int SetChannelPropCANFDBitTimingHigh(int nBoardNo, int nChannelNo, can::CanBitTiming timing) {
  return setBitTiming("SetChannelPropCANFDBitTimingHigh", 1, nBoardNo, nChannelNo, timing);
}
int SetChannelPropCANFDBitTimingUnchecked(int nBoardNo, int nChannelNo, can::CanBitTiming timing) {
  return storeUnchecked("SetChannelPropCANFDBitTimingUnchecked", 0, nBoardNo, nChannelNo, timing);
}
int SetChannelPropCANFDBitTimingHighUnchecked(int nBoardNo, int nChannelNo, can::CanBitTiming timing) {
  return storeUnchecked("SetChannelPropCANFDBitTimingHighUnchecked", 1, nBoardNo, nChannelNo, timing);
}

// Gets the candidate list for a phase and has one entry applied. With recompute true the list is
// calculated for the rate, published and cached, as a new rate requires; with false the cached
// list is reused and rate and mode are not read. A null requested timing makes the stored one the
// target.
int updateCANFDBitTiming(int board, int channel, int phase, uint32_t rate, Prop::PropertyMap* mode,
                         const can::CanBitTiming* requested, bool recompute) {
  // The phase is an index into kPhases, which has two rows, so any other number has to stop here.
  if (phase != 0 && phase != 1) return ERR_INTERNAL_ERROR;
  const std::shared_ptr<IfBoardCanProxy> proxy = proxyOf(board);
  // A board without a back end is no error: the stored timing, the published list and the flag
  // stay as they are.
  if (!proxy) return ERR_NONE;
  std::vector<can::CanBitTiming> candidates;
  if (recompute) {
    candidates = proxy->calcBitTimings(phase, rate, kSweepFrom, kSweepTo, kSweepStep, channel);
    // Rounds to steps of 0.1 %, so a calculated 0.79987 becomes 800 / 1000 = 0.8. Exact comparison
    // in sameTiming and the published texts both rely on these even values.
    for (can::CanBitTiming& c : candidates) c.samplePoint = std::round(c.samplePoint * 1000.0f) / 1000.0f;
    // A host reads the allowed timings from this property, so the old entries must go before the
    // new ones are added, or timings for the previous rate would remain. With a null mode only the
    // publishing is skipped; the candidates are still cached and applied.
    if (Prop::Property* published = mode ? mode->find(kPhases[phase].property) : nullptr) {
      *published = Prop::Property{};
      for (const can::CanBitTiming& c : candidates)
        published->appendValue(Prop::ValueVariant(formatCANBitTimingXML(toText(c), true)));
    }
    // Caches the rounded list, so that a later call with recompute false compares against the same
    // values that were published.
    proxy->setBitTimingCandidates(phase, channel, candidates);
  } else {
    proxy->getBitTimingCandidates(phase, channel, candidates);
  }
  return applyCANFDBitTiming(board, channel, phase, requested, candidates);
}

int applyCANFDBitTiming(int board, int channel, int phase, const can::CanBitTiming* requested,
                        const std::vector<can::CanBitTiming>& candidates) {
  can::CanBitTiming target;
  if (requested) {
    target = *requested;
  } else {
    // The stored timing as a host reads it back: the sample point in steps
    // of 0.1 %, no prescaler.
    CANBitTiming text{kDefaultSamplePoint, 20, 0, 0, 0};
    // Goes through the text form on purpose of the comparison: the target then has the precision
    // that the text carries. The start values in text stand wherever the parser writes nothing.
    const std::string stored =
        formatCANBitTimingXML(toText(toBackend(fdRecordOf(board, channel).*kPhases[phase].timing)), false);
    parseCANBitTimingXML(stored.c_str(), text);
    target = fromText(text);
  }
  const can::CanBitTiming chosen = selectCANFDBitTiming(target, candidates);
  // The unchecked setters are required here. SetChannelPropCANFDBitTiming would call
  // updateCANFDBitTiming again, which comes back to this function, and the calls would not end.
  return phase == 0 ? SetChannelPropCANFDBitTimingUnchecked(board, channel, chosen)
                    : SetChannelPropCANFDBitTimingHighUnchecked(board, channel, chosen);
}

// An exact match is returned at once, prescaler included. Otherwise the candidates are compared
// pairwise and the best so far moves through the list. The target is a copy, so correcting its
// sample point does not reach the caller.
can::CanBitTiming selectCANFDBitTiming(can::CanBitTiming target, const std::vector<can::CanBitTiming>& candidates) {
  for (const can::CanBitTiming& c : candidates)
    if (sameTiming(c, target)) return c;
  // Also covers a zeroed record, whose sample point of 0 would pull the choice to the earliest
  // possible one. It comes after the exact match, so a listed timing is returned whatever its
  // sample point.
  if (target.samplePoint < 0.5f) target.samplePoint = kDefaultSamplePoint;
  // Without candidates the target itself is returned, with a corrected sample point if it was
  // below 0.5, and the caller stores it.
  if (candidates.empty()) return target;
  can::CanBitTiming best = candidates.front();
  // The first candidate is the starting best, so the loop begins at 1. When two candidates are
  // equally far in all compared values, the later one wins.
  for (std::size_t i = 1; i < candidates.size(); ++i)
    if (isCloserCANFDBitTiming(target, best, candidates[i])) best = candidates[i];
  return best;
}

// Says whether the candidate should replace the best so far. The sample point weighs most, then
// BTL, then the two segments; the prescaler is not compared.
bool isCloserCANFDBitTiming(const can::CanBitTiming& target, const can::CanBitTiming& best,
                            const can::CanBitTiming& candidate) {
  // The operands are unsigned, so the smaller is taken from the larger: 3 - 5 would wrap to
  // 4294967294 and look like a huge distance.
  const auto distance = [](uint32_t a, uint32_t b) { return a > b ? a - b : b - a; };
  const float dB = std::fabs(best.samplePoint - target.samplePoint);
  const float dC = std::fabs(candidate.samplePoint - target.samplePoint);
  const uint32_t bB = distance(best.btl, target.btl), bC = distance(candidate.btl, target.btl);
  const uint32_t s1B = distance(best.tSeg1, target.tSeg1), s1C = distance(candidate.tSeg1, target.tSeg1);
  const uint32_t s2B = distance(best.tSeg2, target.tSeg2), s2C = distance(candidate.tSeg2, target.tSeg2);
  // With a target of 0.8 and BTL 40 and a best of 0.8 and BTL 20, a candidate of 0.8 and BTL 40
  // wins, as its BTL distance is 0 against 20. At BTL 80 the distance is 40 and the best stays. At
  // equal BTL distance neither segment may be farther off than in the best.
  if (dC <= dB && bC <= bB && (bC < bB || (s1C <= s1B && s2C <= s2B))) return true;
  // A strictly closer sample point wins even if BTL and the segments are farther off. At an equal
  // sample point distance the line above has already decided, and this gives false.
  return dC < dB;
}

// Rates up to 16777216 convert to float without loss, so usual CAN FD rates such as 8000000 keep
// each digit.
std::string formatCANFDBaudRate(uint32_t rate) {
  return formatChannelFloat(getCANFDKeywordTable(), static_cast<float>(rate));
}

void registerCanFdProperties(PropertyTableBuilder& tables) {
  static constexpr Fanout kChannels{kSelectorExpanded, expandBoardList, kSelectorExpanded, expandCANFDChannelList};
  // The rows with kMatchPrefix need care with their order: an item "BitTimingHigh" also begins
  // with "BitTiming", and "baudratehigh" with "baudrate". The longer name stands first in both
  // pairs, so that a search from the top meets it before the shorter one.
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec<SetterForm1>(setModeText, kChannels), callSpec<GetterForm1>(getFdMode, kChannels), "mode"},
      {callSpec<SetterForm1>(setUsedText, kChannels), callSpec<GetterForm1>(getFdUsed, kChannels), "used"},
      {callSpec<SetterForm1>(setBaudRateHighText, kChannels), callSpec<GetterForm1>(getBaudRateHigh, kChannels),
       "baudratehigh", kMatchPrefix},
      {callSpec<SetterForm1>(setBaudRateNominalText, kChannels), callSpec<GetterForm1>(getBaudRateNominal, kChannels),
       "baudrate", kMatchPrefix},
      {callSpec<SetterForm1>(setItemText<FdKind, kFdListenOnly>, kChannels),
       callSpec<GetterForm1>(getItem<FdKind, kFdListenOnly>, kChannels), "listenonly"},
      {callSpec<SetterForm1>(setItemText<FdKind, kFdTermination>, kChannels),
       callSpec<GetterForm1>(getItem<FdKind, kFdTermination>, kChannels), "termination"},
      {callSpec<SetterForm1>(setItemText<FdKind, kFdPhyLayer>, kChannels),
       callSpec<GetterForm1>(getItem<FdKind, kFdPhyLayer>, kChannels), "phylayer"},
      {callSpec<SetterForm1>(setItemText<FdKind, kFdSyncCounter>, kChannels),
       callSpec<GetterForm1>(getItem<FdKind, kFdSyncCounter>, kChannels), "synccounter"},
      {callSpec<SetterForm1>(setItemText<FdKind, kFdLoopback>, kChannels),
       callSpec<GetterForm1>(getItem<FdKind, kFdLoopback>, kChannels), "loopback"},
      {callSpec<SetterForm1>(setItemText<FdKind, kFdWriteFrameRetransmit>, kChannels),
       callSpec<GetterForm1>(getItem<FdKind, kFdWriteFrameRetransmit>, kChannels), "WriteFrameRetransmit"},
      {callSpec<SetterForm2>(setTxAcknowledge, kChannels), callSpec<GetterForm1>(getTxAcknowledge, kChannels),
       "TxSelfAcknowledge"},
      {callSpec<SetterForm2>(setFdStatusMessages, kChannels), callSpec<GetterForm1>(getFdStatusMessages, kChannels),
       "StatusMessages"},
      {callSpec<SetterForm2>(setBitTimingHighText, kChannels), callSpec<GetterForm2>(getBitTimingHigh, kChannels),
       "BitTimingHigh", kMatchPrefix},
      {callSpec<SetterForm2>(setBitTimingNominalText, kChannels), callSpec<GetterForm2>(getBitTimingNominal, kChannels),
       "BitTiming", kMatchPrefix},
  };
  tables.add(TargetKind::CANFD, kRows);
}
