// The AI range and offset checks: whether a requested logical range is one
// the board offers (or may be programmed freely), and whether the offsets
// and the amplifier range stay inside the limits of the matching allowed
// range. 0 accepted unchanged, a negative warning when a value was adjusted
// and written back, a positive error when the value cannot be accepted.
#pragma once

#include <string>

#include "BoardProp.h"
#include "PropBoard.h"
#include "ValueUnit.h"

struct OffsetLimits {
  float MinInputOffset = 0.0f;
  float MaxInputOffset = 0.0f;
  float MinOutputOffset = 0.0f;
  float MaxOutputOffset = 0.0f;
  float MinTotalOffset = 0.0f;
  float MaxTotalOffset = 0.0f;
  float AmplRangeMin = 0.0f;
  float AmplRangeMax = 3.4028235e38f;
};

// Fills the limits of a range property and of the range entry selected
// for the channel (may be null; its attributes win over the property's).
// The offsets are taken as written, 0 when neither node has them; an
// amplifier limit with a valid unit is written in its base unit, one
// without keeps the caller's preset. 100007 for a null record, else 0.
int getAIOffsetLimits(OffsetLimits* limits, const Prop::Property& rangeProperty,
                      const Prop::AttributeMap* selectedEntry);
// The unit code of the attribute `name` (the selected entry's, else the
// range property's) into the destination's unit; 0xFFFF0000 when neither
// has it or it names no unit. 100007 for a null destination or name.
int getUnitAttribute(VALUEUNIT* destination, const Prop::Property& rangeProperty,
                     const Prop::AttributeMap* selectedEntry, const char* name);

namespace airangechecks {

Prop::Property FindRangeProp(int boardno, int channelno, const BOARD_AI_CHANNEL_PROP& AiChnProp);
// The range property among the mode's "range " properties for the unit
// and the range type (empty: any type); the work of FindRangeProp.
Prop::Property selectRangeProp(const Prop::PropertyMap& modeProperties, uint32_t rangeUnit, const std::string& type);
std::string GetRangeType(const Prop::PropertyMap& modeMap, const BOARD_AI_CHANNEL_PROP& AiChnSettings);

int TestLogicalRange(const Prop::Property& p, BOARD_AI_CHANNEL_PROP& AiChnProp);
int testRangeLimits(const Prop::Property& p, BOARD_AI_CHANNEL_PROP& AiChnProp);
int LimitRangeValue(const Prop::Property& p, VALUEUNIT value, VALUEUNIT& result);
int TestAmplifierLimits(const Prop::Property& p, const BOARD_AI_CHANNEL_PROP& AiChnProp,
                        BOARD_AI_CHANNEL_PROP& AiChnSettings);
int TestOffsetLimits(const Prop::Property& p, BOARD_AI_CHANNEL_PROP& AiChnProp, BOARD_AI_CHANNEL_PROP& AiChnSettings);
int CheckOffsetRanges(const OffsetLimits& OffLimits, BOARD_AI_CHANNEL_PROP& AiChnProp,
                      BOARD_AI_CHANNEL_PROP& AiChnSettings);
int OutputOffsetCheck(const OffsetLimits& OffLimits, BOARD_AI_CHANNEL_PROP& AiChnProp);
// A clamped input offset is stored in the settings' range unit, the unit
// it is read in.
int InputOffsetCheck(const OffsetLimits& OffLimits, const BOARD_AI_CHANNEL_PROP& AiChnProp,
                     BOARD_AI_CHANNEL_PROP& AiChnSettings);
// Nothing is adjusted here: a total offset outside its limits is refused
// with 121215 (ERROR_AI_RANGE_TOTAL_OFFSET), else 0.
int TotalOffsetCheck(const OffsetLimits& OffLimits, const BOARD_AI_CHANNEL_PROP& AiChnProp,
                     const BOARD_AI_CHANNEL_PROP& AiChnSettings);
float InputOffsetPercentage(const BOARD_AI_CHANNEL_PROP& AiChnProp, const BOARD_AI_CHANNEL_PROP& AiChnSettings,
                            float& halfRange);

}  // namespace airangechecks
