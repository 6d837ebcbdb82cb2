// The range items of an AI channel: the logical range ("range", with
// "rangemin", "rangemax" and "rangeunit"), the ADC scaling derived from it
// ("scalevalue", "scaleoffset"), the automatic range switching fields, and
// the record operations that store a range or report the largest range and
// offset span of the channel's mode.
//
// Setting a range stores the logical range, checks it against the mode's
// range definition, derives the amplifier range and checks it against the
// amplifier limits; an amplifier range that had to be clamped is turned
// back into a logical range, at most three times, and answers -121211.
#pragma once

#include <string>

#include "BoardProp.h"

// The amplifier range of the channel from its stored logical range.
int CalculateRangeForHW(int nBoardNo, int nChannelNo);

// Stores request.RangeUnit when it is of the kind of the mode's range unit:
// 0, or 121312 with nothing written. UpdateNeeded rises only on a change.
int SetChannelPropAiRangeUnit(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request);
// Applies request's RangeMin..RangeMax (in its RangeUnit) to the stored
// record; every other setting comes from the stored record. A failed check
// leaves what the steps wrote.
int SetChannelPropAiRange(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request);
// "10 V", "0..10 V", "-500 mV..1 V" (read as -500..1000 mV); the whole
// record returns to what it was on an error.
int SetChannelPropAiRange_Str(int nBoardNo, int nChannelNo, const char* value);

int GetChannelPropAiRange_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiRangeUnit_Str(int nBoardNo, int nChannelNo, std::string& sval);
// pcItem is "rangemin"/"rangemax" in any case, or the keyword followed by
// "[asUnit(<unit>)]"; 100009 with sval unchanged for anything else.
int GetChannelPropAiRangeMin_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval);
int GetChannelPropAiRangeMax_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval);
// One ADC step in range units for 16, 24 and 32 bit resolution; else 771
// and an empty text.
int GetChannelPropAiScaleValue_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiScaleOffset_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAutoRanging_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropSmallRangeSampleCount_Str(int nBoardNo, int nChannelNo, std::string& sval);

// The largest allowed range of the mode's range definition for
// record->RangeUnit, written into record's RangeMin/RangeMax. 771 without
// a record.
int GetMaxRange(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP* record);
// The offset span of record's range by the definition's "MinInputOffset"
// and "MaxInputOffset" (percent of the range).
int GetMaxOffsetRange(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP* record);
