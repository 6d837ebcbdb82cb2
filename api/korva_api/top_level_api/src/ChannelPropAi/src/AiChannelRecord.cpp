// The value record of the AI text setters.
#include "AiChannelRecord.h"

#include <limits>

BOARD_AI_CHANNEL_PROP& initAiChannelPropValues(BOARD_AI_CHANNEL_PROP& record) {
  const BOARD_CAL_SELECTION none{-1, std::numeric_limits<float>::quiet_NaN()};
  record.RangeDefNode = none;
  record.BaseCalRangeNode = none;
  const VALUEUNIT empty{0.0f, kNoUnitCode};
  for (VALUEUNIT* field :
       {&record.ShuntResistance, &record.ShuntTarget, &record.PowerPeak, &record.PowerContinous, &record.SensorRes0,
        &record.DelayCompensation, &record.EffectiveDelayCompensation, &record.OffsetCompensation,
        &record.OutputValueWindow, &record.Phase, &record.Frequency, &record.DutyCycle, &record.Symmetry,
        &record.Amplitude, &record.Offset, &record.SensorSupply}) {
    *field = empty;
  }
  return record;
}
