// What an AI channel measures and how its input is wired: "Used", "Mode",
// "InputType" and "inputimpedance". A new mode rebuilds the channel record
// from the mode's defaults; a sensor-adapter mode is taken only when the
// adapter on the channel is of the type the mode needs; a new input type
// brings the items it selects into line and lets the board family
// recompute the shunt.
#pragma once

#include <string>

#include "BoardProp.h"

int GetChannelPropAiUsed_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAiUsed_Str(int nBoardNo, int nChannelNo, const char* value);
// 514 when the value changes while the board acquires.
int SetChannelPropAiUsed(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request);

int GetChannelPropAiMode_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAiMode_Str(int nBoardNo, int nChannelNo, const char* value);
// 121112 for a mode the channel does not have (or a sensor-adapter mode
// without its adapter), nothing changed; else the result of the defaults.
int SetChannelPropAiMode(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request);

int GetChannelPropAiInputType_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAiInputType_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiInputType(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request);

int GetChannelPropAiInputImpedance_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAiInputImpedance_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiInputImpedance(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request);
