// The trigger levels of the counters: a counter input fires when its signal
// rises above the threshold and re-arms once it has fallen below the
// retrigger level. Here are the channel items "threshold" and "retrigger"
// of the counter kind, which keep the threshold above the retrigger level,
// the checks that give the effective levels (read by the counter and
// digital getters and by the counter update pass), and the levels of the
// board's named counter signal sources (target "CounterSignalSources"),
// set and read as values with units and kept in percent of full scale.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "BoardProp.h"
#include "Property.h"
#include "PropertyValue.h"
#include "TargetInfo.h"
#include "ValueText.h"
#include "ValueUnit.h"

class PropertyTableBuilder;

// ---- the effective levels ---------------------------------------------------
// The threshold, or twice the retrigger level when the threshold is not
// above it (neither a marker). 0.
int CheckThreshHold(float fThreshold, float fReTrigger, float* pEffThresHold);
// A configuration document that the library wrote before it saved the set
// levels holds the effective threshold, which for a threshold at or below
// the retrigger level is twice that level and may lie beyond the
// threshold's range. While `board` loads a configuration, a threshold
// `requested` that is twice the stored `retrigger` level stands for a
// threshold at the retrigger level, which works the same: true with that
// level in `instead`. Outside a load, false.
bool savedEffectiveThreshold(int board, float requested, float retrigger, float& instead);
// For a counter fed by an analog input (its "SignalSource" begins with
// "AI"): the level kept inside the input range of the AI channel with the
// counter's index, -131211 (-131311) also when it was inside. Otherwise
// the level as it is and 0. 256 / 130012 for a board or channel outside.
int CheckThresholdExtDep(int nBoardNo, int nChannelNo, float fThreshold, float* pEffThreshold);
// The retrigger level scaled with the threshold when it leaves the range,
// and in any case kept inside it.
int CheckRetriggerExtDep(int nBoardNo, int nChannelNo, float fThreshold, float fReTrigger, float* pEffRetrigger);

// ---- the two counter kinds ---------------------------------------------------
// What tells the counter channels (target kind 3) and the board counter
// (kind 9) apart where their items are the same: the records, the codes
// (the board counter's lie 30000 beyond the counter's), the keyword table
// and the names the handlers trace under.
struct CounterKind {
  uint32_t channelType;  // 1 counter, 3 board counter
  int recordCount;       // the records a channel index may address
  int channelError;
  int codeOffset;
  const CodeNameRow* (*keywords)();
  uint32_t (*lookup)(const char* text, uint32_t kindCode);
  const char* namePrefix;  // "Cnt" or "BdCnt", as in SetChannelPropCntMode
  BOARD_CNT_CHANNEL_PROP& (*record)(int board, int channel);
  uint8_t* (*updateFlag)(int board, int channel);
  // The counter's levels follow the same-index AI channel where its
  // description says so; the board counter's do not.
  bool aiDependentLevels;
};
const CounterKind& counterChannelKind();
const CounterKind& boardCounterKind();
// A counter item code (130000 ... 134999, either sign) for the kind.
int counterItemCode(const CounterKind& kind, int counterCode);
// 256 for a board outside 0..128, the kind's channel error for a channel
// outside its records.
int checkCounterAddress(const CounterKind& kind, int board, int channel);
// The kind's number text and float reading (as formatCntFloat and
// parseCntFloat over the kind's table); a reading with the item's property
// takes a number in its "Unit" or another unit of that kind.
std::string formatCounterFloat(const CounterKind& kind, float value);
bool parseCounterFloat(const CounterKind& kind, const char* text, float& value,
                       const Prop::Property* property = nullptr);

// The kind's threshold and retrigger setters, text setters and getters,
// as the counter's below.
int setCounterThreshold(const CounterKind& kind, int board, int channel, BOARD_CNT_CHANNEL_PROP requested);
int setCounterReTrigger(const CounterKind& kind, int board, int channel, BOARD_CNT_CHANNEL_PROP requested);
int setCounterThresholdText(const CounterKind& kind, int board, int channel, const char* text);
int setCounterReTriggerText(const CounterKind& kind, int board, int channel, const char* text);
int getCounterThresholdText(const CounterKind& kind, int board, int channel, std::string& text);
int getCounterReTriggerText(const CounterKind& kind, int board, int channel, std::string& text);

// ---- the channel levels -----------------------------------------------------
// A copy of the entry whose "ProgMin" / "ProgMax" reading "AI_Range" (case
// ignored) take the lower / upper limit of the same-index AI range.
Prop::Property substituteAiRangeLimits(int board, int channel, const Prop::Property& entry);

// The record setters: only Threshold (ReTrigger) of the record is read.
// A threshold set below the retrigger level moves the retrigger level
// below it (-131311), a retrigger level set above the threshold moves the
// threshold above it (-131211).
int SetChannelPropCntThreshold(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntReTrigger(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntThreshold_Str(int nBoardNo, int nChannelNo, const char* text);
int SetChannelPropCntReTrigger_Str(int nBoardNo, int nChannelNo, const char* text);
// The effective levels.
int GetChannelPropCntThreshold_Str(int nBoardNo, int nChannelNo, std::string& text);
int GetChannelPropCntReTrigger_Str(int nBoardNo, int nChannelNo, std::string& text);

// The counter number text: a marker's name, else "%0.7G" ("C" locale).
std::string formatCntFloat(float value);
// What the counter's float items read: a marker name, another name of the
// counter table (its value), else the number the text begins with; false
// for a text that is none of these or a number that is not finite.
bool parseCntFloat(const char* text, float& value);

// ---- the counter signal sources --------------------------------------------
// The rows of target kind 4: "threshold" and "retrigger", matched by their
// beginning (so "Threshold[asUnit(mV)]" finds the threshold row).
void registerCounterSignalSourceProperties(PropertyTableBuilder& tables);

int GetCounterSignalSourceThreshold_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                        std::string& text);
int GetCounterSignalSourceRetrigger_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                        std::string& text);
int SetCounterSignalSourceThreshold_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                        const char* text);
int SetCounterSignalSourceRetrigger_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                        const char* text);

// The segments of the signal-source part of a target; with exactly two and
// an index the router split off, the index goes back onto the second (the
// source name).
std::vector<std::string> splitSignalSourceTarget(const TargetInfo& subTarget);
// The source's entry in the board's property model, or null.
const Prop::NamedElements* findCounterSignalSource(int board, const std::string& name);
// A copy of the source's level sub-entry "Threshold" or "ReTrigger"; empty
// when there is none.
Prop::Property findSourceLevelEntry(const Prop::NamedElements& source, const char* level);

// The property whose value carries the unit of a source's levels: target
// "BoardID<board>/<name>[/<subPath>]", item `item`.
struct UnitReference {
  std::string name;
  std::string subPath;
  std::string item;
  // The unit of the property's current value; 0xFFFF0000 on any failure.
  uint32_t unitCode(int board) const;
};

struct LevelLimitPair {
  VALUEUNIT low{0.0f, UNIT_NONE};
  VALUEUNIT high{0.0f, UNIT_NONE};
};
// The two attributes lowName and highName of the level sub-entry as
// expressions over the board's settings, with the unit of the sub-entry's
// first reference (no unit, 0xFFFF0001, without references); the lower
// first. A missing attribute gives {0, 0} without unit.
LevelLimitPair evaluateLimitPair(int board, const char* lowName, const char* highName, const std::string& sourceName,
                                 const Prop::Property& sub);

// One level of a source's level pair, for one call.
class IfTriggerLevelTraits {
 public:
  explicit IfTriggerLevelTraits(CounterSignalSourceLevels* levels) : levels_(levels) {}
  virtual ~IfTriggerLevelTraits() = default;
  virtual const char* name() const = 0;
  virtual float get() const = 0;
  virtual void set(float percent) = 0;
  virtual int notUsedCode() const = 0;
  virtual int notValidCode() const = 0;
  virtual int adjustedCode() const = 0;

  // The level as a value with the full scale's unit ("%G %s"), or for
  // "<name>[asUnit(<unit>)]" the number in that unit ("NoUnit": the plain
  // number); a marker as its name.
  int getLevel(int board, const std::string& source, const char* item, std::string& text) const;
  // A value with unit, clamped to the programmable range, kept in percent
  // of the full scale.
  int setLevel(int board, const std::string& source, const char* text);

 protected:
  CounterSignalSourceLevels* levels_;
};
