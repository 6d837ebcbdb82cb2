// The input offset of an AI channel ("inputoffset") and the setters of the
// automatic range switching ("AutoRanging", "SmallRangeSampleCount",
// "SampleRateDivider"). The input offset is a value of the range's kind,
// stored in the channel's RangeUnit; after it the amplifier range is
// fitted again.
#pragma once

#include <string>

#include "BoardProp.h"

int GetChannelPropAiInputOffset_Str(int nBoardNo, int nChannelNo, std::string& sval);
// A number with a unit of the range's kind ("500 mV" on a volt range is
// stored as 0.5), or a marker name; anything else 122812.
int SetChannelPropAiInputOffset_Str(int nBoardNo, int nChannelNo, const char* value);
// request.InputOffset, in the stored RangeUnit, within the offset limits
// of the range the channel has.
int SetChannelPropAiInputOffset(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request);

// "True" or "False"; the items the definition's reference list names follow.
int SetChannelPropAutoRanging_Str(int nBoardNo, int nChannelNo, const char* value);
// The whole text a number, or a marker name.
int SetChannelPropSmallRangeSampleCount_Str(int nBoardNo, int nChannelNo, const char* value);
