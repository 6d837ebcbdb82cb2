// The filter and delay items of an AI channel: the analog low-pass and
// high-pass filters, the digital IIR low-pass and high-pass filters (cut-off,
// type, order, the IIR delay and its compensation switch), the read-back of
// the FIR settings, the delay compensation, the zero-padding mode, the
// upsampling factor and the sample-rate divider.
//
// Setters check the value against the item's definition in the channel's
// current mode, store it into the channel's record and raise UpdateNeeded;
// the IIR low-pass and delay-compensation setters then let the board's AI
// updater recompute the derived delays at once.
#pragma once

#include <string>

#include "BoardProp.h"

// The low-pass cut-off of request.LPFilterVal: an allowed value (a marker
// only when listed) is stored; otherwise the value is clamped to
// "ProgMin".."ProgMax" (121410 / 121411), or rounded up to an allowed value
// (-121411; 121410 above, 121411 below all of them). -121410 when the
// channel has no low-pass filter (LPFilterType not used). The board
// families' low-pass steps call it with the cut-off they chose.
int SetChannelPropAiLPFilterVal(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
// The family's low-pass step in the shape of a callable.
using LowPassCutOffSetter = int (*)(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
inline constexpr LowPassCutOffSetter kLowPassCutOffSetter = SetChannelPropAiLPFilterVal;

int SetChannelPropAiLPFilterType(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
int SetChannelPropAiLPFilterOrder(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
// The high-pass cut-off, rounded down; its definition may come through the
// dependent node that request selects.
int SetChannelPropAiHPFilterVal(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
int SetChannelPropAiHPFilterType(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
int SetChannelPropAiHPFilterOrder(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
// The IIR cut-off as the low-pass one, without the type check; every store
// refreshes the effective delay compensation.
int SetChannelPropAiIIRFilterVal(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
int SetChannelPropAiIIRFilterType(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
int SetChannelPropAiIIRFilterOrder(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
// The IIR high-pass cut-off as the high-pass one.
int SetChannelPropAiHPIIRFilterVal(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
int SetChannelPropAiHPIIRFilterType(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
int SetChannelPropAiHPIIRFilterOrder(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
// The delay compensation, compared in the definition's unit: listed or
// within "ProgMin".."ProgMax" it is stored (123915 above, 123916 below);
// anything else is not valid (123914). Nothing is stored on an error.
int SetChannelPropAiDelayCompensation(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
// Stores and raises UpdateNeeded even for the value already stored.
int SetChannelPropAiZeroPaddingMode(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);

int SetChannelPropAiLPFilterVal_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiLPFilterType_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiLPFilterOrder_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiHPFilterVal_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiHPFilterType_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiHPFilterOrder_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiIIRFilterVal_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiIIRFilterType_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiIIRFilterOrder_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiIIRFilterDelayCompensation_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiHPIIRFilterVal_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiHPIIRFilterType_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiHPIIRFilterOrder_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiDelayCompensation_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiZeroPaddingMode_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropSamplerateDivider_Str(int nBoardNo, int nChannelNo, const char* value);

int GetChannelPropAiLPFilterVal_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiLPFilterType_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiLPFilterOrder_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiHPFilterVal_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval);
int GetChannelPropAiHPFilterType_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiHPFilterOrder_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiIIRFilterVal_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiIIRFilterType_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiIIRFilterOrder_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiIIRFilterDelay_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiIIRFilterDelayCompensation_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval);
int GetChannelPropAiHPIIRFilterVal_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval);
int GetChannelPropAiHPIIRFilterType_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiHPIIRFilterOrder_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiDelayCompensation_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiEffectiveDelayCompensation_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiZeroPaddingMode_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiUpsampling_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropSamplerateDivider_Str(int nBoardNo, int nChannelNo, std::string& sval);

// The FIR settings as stored (their setters are the FIR items').
int GetChannelPropAiFIRAdvAntiAliasing_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval);
int GetChannelPropAiFIRDelayCompensation_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval);
int GetChannelPropAiFIRDelay_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiFIRPassFreq_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiFIRType_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval);
int GetChannelPropAiFIRWindow_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval);
int GetChannelPropAiFIRTapsLength_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval);
// Element n (0..2) of the cut-off and skipper arrays.
template <int N>
int GetChannelPropAiFIRLowCutOffFreq_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval);
template <int N>
int GetChannelPropAiFIRHighCutOffFreq_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval);
template <int N>
int GetChannelPropAiFIRSkipper_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval);
