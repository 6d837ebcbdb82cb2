// The items the counter channels and the board counter share: one
// description per item (its field, entry, keyword kind and the counter's
// codes) and the steps of its getter, text setter and record setter, run
// for a counter kind (CntThresHold.h), which supplies the records, the
// codes of the kind and the names the handlers trace under.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "BoardProp.h"
#include "ChannelPropSupport.h"
#include "CntThresHold.h"
#include "TargetInfo.h"

// A code item: where its entry is looked up, and when its handler and
// setter refuse a stored "PARAM_NOT_USED". Codes are the counter's.
struct CntCodeItem {
  const char* suffix;  // the handler names' part after the kind: "SourceA"
  const char* entry;
  uint32_t kindCode;
  uint32_t BOARD_CNT_CHANNEL_PROP::*field;
  bool handlerRefusesMarker;
  bool setterRefusesMarker;
  bool unchangedFirst;  // an unchanged value answers 0 before the entry is looked up
  bool byMode;          // the entry below the channel's mode, else the channel's own
  bool lockedWhileAcquiring;
  int notUsed;
  int notValid;
};

enum class CntRounding { kNone, kHigher, kLower };

// A float item, validated against the entry below the mode (kNone: the
// value is parsed and refused as not built, nothing stored).
struct CntFloatItem {
  const char* suffix;
  const char* entry;
  float BOARD_CNT_CHANNEL_PROP::*field;
  CntRounding rounding;
  ChannelItemCodes codes;
};

extern const CntCodeItem kCntUsed, kCntUsedSub, kCntSourceA, kCntSourceB, kCntSourceZ, kCntInvertedA, kCntInvertedB,
    kCntInvertedZ, kCntCountDown, kCntReset, kCntRepeatLastVal, kCntEncoderMode, kCntEncoderReset, kCntModeSub,
    kCntInputSub;
extern const CntFloatItem kCntFilterA, kCntFilterB, kCntFilterZ, kCntHPFilterA, kCntThresholdA, kCntThresholdB,
    kCntThresholdZ, kCntRetriggerA, kCntRetriggerB, kCntRetriggerZ, kCntHPFilterB, kCntHPFilterZ;

int setCounterCodeItem(const CounterKind& kind, const CntCodeItem& item, int board, int channel,
                       const BOARD_CNT_CHANNEL_PROP& requested);
int setCounterCodeText(const CounterKind& kind, const CntCodeItem& item, int board, int channel, const char* text);
int getCounterCodeText(const CounterKind& kind, const CntCodeItem& item, int board, int channel, std::string& text);
int setCounterFloatItem(const CounterKind& kind, const CntFloatItem& item, int board, int channel,
                        const BOARD_CNT_CHANNEL_PROP& requested);
int setCounterFloatText(const CounterKind& kind, const CntFloatItem& item, int board, int channel, const char* text);
int getCounterFloatText(const CounterKind& kind, const CntFloatItem& item, int board, int channel, std::string& text);

// The mode: 131112 (the kind's code) for a mode the channel does not
// describe, nothing changed; otherwise the mode's defaults, 0.
int setCounterMode(const CounterKind& kind, int board, int channel, BOARD_CNT_CHANNEL_PROP requested);
int setCounterDefaults(const CounterKind& kind, int board, int channel, BOARD_CNT_CHANNEL_PROP requested);
int setCounterModeText(const CounterKind& kind, int board, int channel, const char* text);
int getCounterModeText(const CounterKind& kind, int board, int channel, std::string& text);

// The channel list of the kind's rows (count and group of the kind).
int expandCounterChannels(const CounterKind& kind, std::vector<int32_t>& list, int32_t board, int32_t selector);
int getCounterScanDescriptor(const CounterKind& kind, const TargetInfo& target, const TargetInfo& subTarget,
                             std::string& text, int version);

// The row handlers of one item for one kind.
template <const CounterKind& (*Kind)(), const CntCodeItem& Item>
int counterCodeSetter(int board, int channel, const char* text) {
  return setCounterCodeText(Kind(), Item, board, channel, text);
}
template <const CounterKind& (*Kind)(), const CntCodeItem& Item>
int counterCodeGetter(int board, int channel, std::string& text) {
  return getCounterCodeText(Kind(), Item, board, channel, text);
}
template <const CounterKind& (*Kind)(), const CntFloatItem& Item>
int counterFloatSetter(int board, int channel, const char* text) {
  return setCounterFloatText(Kind(), Item, board, channel, text);
}
template <const CounterKind& (*Kind)(), const CntFloatItem& Item>
int counterFloatGetter(int board, int channel, std::string& text) {
  return getCounterFloatText(Kind(), Item, board, channel, text);
}
template <const CounterKind& (*Kind)()>
int counterModeSetter(int board, int channel, const char* text) {
  return setCounterModeText(Kind(), board, channel, text);
}
template <const CounterKind& (*Kind)()>
int counterModeGetter(int board, int channel, std::string& text) {
  return getCounterModeText(Kind(), board, channel, text);
}
template <const CounterKind& (*Kind)(), int Version>
int counterScanDescriptorGetter(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& text) {
  return getCounterScanDescriptor(Kind(), target, subTarget, text, Version);
}
