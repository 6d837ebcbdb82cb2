// What the CAN and CAN FD channel items share: the two kinds' records,
// flags and keyword tables, the code items of the common record-setter form
// (validated against the mode's allowed values, stored with the kind's
// update-needed flag), the 0.25 % rule of the baud rates, the rate text and
// the channel selection.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "CanKeywordTable.h"
#include "ChannelPropSupport.h"
#include "PropBoard.h"
#include "signatures/ChannelFrameSignatures.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace can_items {

inline constexpr int kRecords = 4;
inline constexpr uint32_t kModeGroup = 1, kUsedGroup = 2, kTxAckGroup = 9, kStatusGroup = 10;

// The keyword kind of a group: the group in the high 16 bits.
constexpr uint32_t group(uint32_t g) { return g << 16; }
inline bool boardOutside(int board) { return board < 0 || board >= kBoardPropCount; }
// A handler is reached only through the channel selection, which admits
// channels 0..3; a direct call with another channel stores nothing.
inline bool channelOutside(int channel) { return channel < 0 || channel >= kRecords; }

struct CanKind {
  using Record = BOARD_CAN_CHANNEL_PROP_EX;
  using RecordTrace = korva_trace::CanRecordSetterTrace;
  static constexpr uint32_t kChannelType = Prop::kChannelCAN;
  static constexpr int kChannelError = ERR_CAN_CHANNEL_NOT_VALID;
  static Record& record(int board, int channel) { return g_boardProps[board].CanChnProp[channel]; }
  static uint8_t& updateFlag(int board, int channel) { return g_boardProps[board].UpdateState.CanChannel[channel]; }
  static const CodeNameRow* table() { return getCANKeywordTable(); }
  static uint32_t code(const char* name, uint32_t context) { return lookupCANKeywordCode(name, context); }
};

struct CanFdKind {
  using Record = BOARD_CANFD_CHANNEL_PROP_EX;
  using RecordTrace = korva_trace::CanFdRecordSetterTrace;
  static constexpr uint32_t kChannelType = Prop::kChannelCANFD;
  static constexpr int kChannelError = ERR_CANFD_CHANNEL_NOT_VALID;
  static Record& record(int board, int channel) { return g_boardProps[board].CanFDChnProp[channel]; }
  static uint8_t& updateFlag(int board, int channel) { return g_boardProps[board].UpdateState.CanFdChannel[channel]; }
  static const CodeNameRow* table() { return getCANFDKeywordTable(); }
  static uint32_t code(const char* name, uint32_t context) { return lookupCANFDKeywordCode(name, context); }
};

// Below the handler's trace scope: the text follows its entry.
template <class Trace>
void propertyNotFound(Trace& trace) {
  KORVA_TRACE_LOG(trace, LogOnError, "Property not found");
}

// Stores a value that differs, raising the update-needed flag.
inline int storeChanged(uint8_t& flag, uint32_t& field, uint32_t value) {
  if (field != value) {
    field = value;
    flag = 1;
  }
  return ERR_NONE;
}

// One code item of the common record-setter form.
template <class Kind>
struct CodeItem {
  const char* getterName;
  const char* setterName;
  const char* recordSetterName;
  const char* property;
  uint32_t keywordGroup;
  uint32_t Kind::Record::*field;
  int notUsed;
  int notValid;
};

// The record setter: the item's own stored marker NOT_USED, the value
// among the mode's allowed values, stored on change with the flag raised.
template <class Kind>
int setCodeItem(const CodeItem<Kind>& item, int board, int channel, const typename Kind::Record& requested) {
  typename Kind::RecordTrace trace(getDevLogger(), 3, __FILE__, __LINE__, item.recordSetterName, board, channel,
                                   channel);
  if (boardOutside(board)) return ERR_BOARD_NOT_FOUND;
  if (channelOutside(channel)) return Kind::kChannelError;
  uint32_t& stored = Kind::record(board, channel).*item.field;
  if (stored == kMarkerParamNotUsed) return item.notUsed;
  const Prop::Property* node = findChannelItemNode(board, channel, Kind::kChannelType, item.property, true);
  if (!node) {
    propertyNotFound(trace);
    return ERR_INTERNAL_ERROR;
  }
  const uint32_t value = requested.*item.field;
  if (Prop::indexOf(node->values, Prop::ValueVariant(value)) < 0) return item.notValid;
  return storeChanged(Kind::updateFlag(board, channel), stored, value);
}

// The text setter of a code item: the value's name in the item's group (an
// unknown word arrives as 0x7FFFF800 and is refused by the record setter).
template <class Kind>
int setCodeItemText(const CodeItem<Kind>& item, int board, int channel, const char* value) {
  korva_trace::StringSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, item.setterName, board, channel, value);
  typename Kind::Record requested{};
  requested.*item.field = Kind::code(value, group(item.keywordGroup));
  return setCodeItem(item, board, channel, requested);
}

// A switch the back end reads as it goes, stored without the update-needed
// flag: the word (any case) must name one of the mode's allowed values;
// anything else answers `notValid` and keeps the stored value.
template <class Kind>
int setUnflaggedSwitch(uint32_t Kind::Record::*field, const char* property, uint32_t keywordGroup, int notValid,
                       int board, int channel, const char* value) {
  if (boardOutside(board)) return ERR_BOARD_NOT_FOUND;
  if (channelOutside(channel)) return Kind::kChannelError;
  if (!value) return notValid;
  const uint32_t code = Kind::code(value, group(keywordGroup));
  const Prop::Property* node = findChannelItemNode(board, channel, Kind::kChannelType, property, true);
  if (!node || Prop::indexOf(node->values, Prop::ValueVariant(code)) < 0) return notValid;
  Kind::record(board, channel).*field = code;
  return ERR_NONE;
}

template <class Kind>
int getCodeItem(const char* name, uint32_t Kind::Record::*field, uint32_t keywordGroup, int board, int channel,
                std::string& value) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, board, channel, value);
  if (boardOutside(board)) return ERR_BOARD_NOT_FOUND;
  if (channelOutside(channel)) return Kind::kChannelError;
  value = formatChannelCode(Kind::table(), Kind::record(board, channel).*field, group(keywordGroup));
  return ERR_NONE;
}

template <class Kind, const CodeItem<Kind>& Item>
int setItemText(int board, int channel, const char* text) {
  return setCodeItemText(Item, board, channel, text);
}
template <class Kind, const CodeItem<Kind>& Item>
int getItem(int board, int channel, std::string& value) {
  return getCodeItem<Kind>(Item.getterName, Item.field, Item.keywordGroup, board, channel, value);
}

// The rate kept of a request: the request itself when the controller comes
// within 0.25 % of it, else the achievable rate.
uint32_t keptBaudRate(uint32_t requested, uint32_t achievable);
// A rate text: a name of the table (its value, a marker whole), else a
// decimal number with its leading digits (all 32 bits kept); false when it
// is neither.
bool parseBaudRateText(const char* value, uint32_t (*lookup)(const char*, uint32_t), uint32_t& rate);
// -1 and 100000 select channels 0..count-1 (at most four), a channel below
// the count itself; anything else `error` and no channel.
int selectCanChannels(std::vector<int32_t>& list, uint32_t described, int32_t channel, int error);

}  // namespace can_items
