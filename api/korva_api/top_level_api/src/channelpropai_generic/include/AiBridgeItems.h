// The sensor-circuit items of an AI channel: the bridge resistance
// ("bridgeres", in Ohm), the shunt type and resistance, the shunt target,
// the sensor type and the sensor resistance ("SensorRes0").
//
// The channel's input type selects the bridge-resistance and shunt-type
// definitions; a shunt type may fix the shunt resistance, which can then
// only be confirmed in any unit of resistance. After a stored bridge
// resistance or shunt target the board family's updater recomputes the
// shunt; a new shunt on a current channel and any sensor resistance
// re-apply the channel's range.
#pragma once

#include <string>

#include "BoardProp.h"

int GetChannelPropAiBridgeResistance_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval);
// A number with an optional unit of resistance ("350", "350 Ohm",
// "0.35 kOhm"); anything else 122412.
int SetChannelPropAiBridgeResistance_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiBridgeResistance(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request);

int GetChannelPropAiShuntType_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAiShuntType_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiShuntType(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request);

int GetChannelPropAiShuntResistance_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAiShuntResistance_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiShuntResistance(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request);

int GetChannelPropAiShuntTarget_Str(int nBoardNo, int nChannelNo, std::string& sval);
// A value in a unit of the kind the excitation's shunt-target definition
// has ("mV/V" for a voltage, "mV/mA" for a current excitation).
int SetChannelPropAiShuntTarget_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiShuntTarget(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request);

int GetChannelPropAiSensorType_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAiSensorType_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiSensorType(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request);

int GetChannelPropAiSensorRes0_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAiSensorRes0_Str(int nBoardNo, int nChannelNo, const char* value);
// Compared in the definition's unit (its "Unit", else Ohm); stored as
// requested, or as the allowed value it was rounded up to.
int SetChannelPropAiSensorRes0(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request);
