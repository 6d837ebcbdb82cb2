// The converter, power, module and linearisation items of an AI channel:
// "adcmode", "adcmaxsamplerate", "adcphasecompensation", "powerpeak",
// "powercontinous", "channelmodule", "moduleserialnumber" and
// "LinearisationTable".
#pragma once

#include <string>

#include "BoardProp.h"

// The ADC operating mode the definition lists.
int SetChannelPropAiAdcMode(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
// The whole text as a decimal integer (an optional sign, nothing else).
int SetChannelPropAiAdcMode_Str(int nBoardNo, int nChannelNo, const char* String);
int SetChannelPropAiLinearisationTable(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
// A table name of the linearisation kind ("TypeK" ...).
int SetChannelPropAiLinearisationTable_Str(int nBoardNo, int nChannelNo, const char* String);
// A listed power value (in the definition's unit) or a listed "Auto" or
// "Off"; UpdateNeeded rises also for the value already stored.
int SetChannelPropAiPowerPeak(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
int SetChannelPropAiPowerContinous(int nBoardNo, int nChannelNo, BOARD_AI_CHANNEL_PROP AiChnProp);
// "Auto", "Off", or a number with a unit ("2 W").
int SetChannelPropAiPowerPeak_Str(int nBoardNo, int nChannelNo, const char* String);
int SetChannelPropAiPowerContinous_Str(int nBoardNo, int nChannelNo, const char* String);

int GetChannelPropAiAdcMode_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiAdcMaxSampleRate_Str(int nBoardNo, int nChannelNo, std::string& sval);
// Nine significant digits and the definition's "Unit" text right after them.
int GetChannelPropAiAdcPhaseCompensation_Str(int nBoardNo, int nChannelNo, std::string& sval);
// The module text of the board's channel configuration; empty (and 0) for
// any board or channel without one.
int GetChannelPropAiChannelModule_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiModuleSerialNumber_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiLinearisationTable_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiPowerPeak_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropAiPowerContinous_Str(int nBoardNo, int nChannelNo, std::string& sval);
