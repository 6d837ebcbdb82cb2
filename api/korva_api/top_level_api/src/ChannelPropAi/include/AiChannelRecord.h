// The value record of the AI text setters: a local BOARD_AI_CHANNEL_PROP
// that a setter fills from the value text and hands to the item's record
// setter, which copies the one field it owns.
#pragma once

#include "BoardProp.h"

// Sets both calibration selections to {-1, NaN} and every value with unit
// to {0.0, 0xFFFF0000}; touches no other field. Returns the record.
BOARD_AI_CHANNEL_PROP& initAiChannelPropValues(BOARD_AI_CHANNEL_PROP& record);
