// The self-calibration data of a board: per AI channel and hardware range a
// gain, an offset and an AC offset in the board's self-calibration EEPROM
// document ("SelfCal/AI<n>/ADC/Range/ID<k>"), the administration data of
// the last self-calibration ("BoardInfo/SelfCal"), the reset of that
// document to the default content of the board model, the hardware range
// that holds a requested range, and the high-pass filter bounds of the
// calibration mode. The operations never create elements: a store into a
// missing element fails. They run under the API lock and keep no state.
//
// Without a board manager every operation but ResetSelfCal throws
// std::runtime_error "Singleton not instantiated".
#pragma once
#include <cstdint>
#include <string>

#include "BoardProp.h"

// The first hardware range below the channel's calibration method
// ("Range/ID<k>" of the base EEPROM document, in document order) whose
// value is not below fHWRange: 0 with pValNode set ({-1, ...} first).
// 100010 for a board outside 0..128, one without base EEPROM document or
// when no range holds the value; 100007 for a null pValNode. An element
// whose name is not "ID<k>" is logged ("ID not parsable") and skipped.
int getHWRangeNode(int nBoardNo, int nChannelNo, float fHWRange, _sValNode* pValNode);

// The self-calibration of the channel at the hardware range that holds
// fRange. Every given output gets its default first (gain 1, offsets 0),
// whatever the result. 0 also without a "SelfCal" element (defaults) and
// for a missing or unreadable "Offset"/"OffsetAC"; 256 for a board outside
// 0..128; 100010 when no hardware range holds fRange, the range element is
// missing or its "Gain" is no number.
int GetSelfCalData(int nBoardNo, int nChannelNo, float fRange, float* pfGain, float* pfOffset, float* pfOffsetAC);

// Stores each given value into "Gain", "Offset", "OffsetAC" (in this
// order) of the range element, as the shortest text that reads back to the
// same float (selfCalFloatText). 100010 when no hardware range holds
// fRange, the board has no "SelfCal" element, or the range element or a
// child to be written is missing (values stored before it stay).
int SetSelfCalData(int nBoardNo, int nChannelNo, float fRange, const float* pfGain, const float* pfOffset,
                   const float* pfOffsetAC);

// Sets "Date", "Time", "BaseBoardTemp" and "ConPanelTemp" of
// "BoardInfo/SelfCal" to the texts as given. 256 for a board outside
// 0..128; 100010 without document or "BoardInfo/SelfCal", and when a child
// is missing (the others are still set).
int SetSelfCalAdminData(int nBoardNo, const std::string& sBaseTemp, const std::string& sConTemp,
                        const std::string& sDate, const std::string& sTime);

// Replaces the board's self-calibration document by the self-calibration
// part of its model's default base EEPROM document (imports resolved),
// keeping the board's "BoardInfo/SelfCal/FeatureSet". The board's document
// is replaced only when every step succeeded. 256 for a board outside
// 0..128; 100010 without board manager, without a current document, or
// when the default or its "SelfCal" is not found.
int ResetSelfCal(int nBoardNo);

// The lowest and highest allowed "hpfilter_val" of the channel's
// "Calibration" mode. 256 for a board outside 0..128, 120012 for a channel
// outside 0..31, 100007 for a null output; -121710 when the property does
// not exist (logged "Mode not found") or has no allowed value.
int GetHighestLowestHPF_Val(int nBoardNo, int nChannelNo, float* pfHPF_Val_min, float* pfHPF_Val_max);

// The text a self-calibration value is stored as: the shortest digits that
// read back to the same float, in fixed notation for a decimal exponent
// from -4 to 5 and in exponent notation otherwise ("0.5", "0.000123457",
// "1e-07", "1.0000123", "1.234567e+06").
std::string selfCalFloatText(float value);
