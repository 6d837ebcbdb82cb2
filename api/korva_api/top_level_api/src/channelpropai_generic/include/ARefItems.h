// The string items of a board's analog reference ("BoardId{}/ARef0":
// "mode" and "value") and the two helpers of the older numeric reference
// commands.
//
// A reference is either continuously programmable (its value definition
// has "ProgMin" and "ProgMax" and a request is clamped into them) or made
// of calibrated internal voltages ("BaseCal/IntRef" of the base EEPROM
// document): a request then snaps down to the largest calibrated value
// not above it. A setter checks the request completely before it stores
// value, unit and the update flag; a refused request leaves the record as
// it was.
#pragma once

#include <cstdint>
#include <string>

#include "BoardProp.h"
#include "ValueUnit.h"

// The kind of the reference's modes in the output table.
inline constexpr uint32_t kARefKind = 0x20000u;

// The calibrated value a request resolves to: its entry position among the
// children of "BaseCal/IntRef" (-1: none), the value and its unit.
struct XMLAREFVAL {
  int32_t Index = -1;
  float Value = 0.0f;
  uint32_t Unit = UNIT_NONE;
};

int GetChannelPropARefMode_Str(int nBoardNo, int nChannelNo, std::string& sval);
// A mode name of the reference's table, case ignored; 301112 when the
// board description lacks it.
int SetChannelPropARefMode_Str(int nBoardNo, int nChannelNo, const char* value);
// Only request.Mode is read.
int SetChannelPropARefMode(int nBoardNo, int nChannelNo, const BOARD_AREF_CHANNEL_PROP& request);
// Stores the mode with its default value and unit and raises the flag: 0,
// or -1 when the description has no such mode. A mode without value
// definitions marks the value not used; one whose definitions name no
// valid default stores 0 without unit.
int SetChannelPropARefDefault(int nBoardNo, int nChannelNo, const BOARD_AREF_CHANNEL_PROP& ARefChnProp);

// "2.5 V"; a value without unit prints alone, followed by one blank.
int GetChannelPropARefValue_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetChannelPropARefValueUnit_Str(int nBoardNo, int nChannelNo, std::string& sval);
// "2.5 V", "2500mV". 301212 for a text without a unit the mode defines,
// -301210 when the mode uses no value; the limits' 301210/301211 store the
// limit.
int SetChannelPropARefValue_Str(int nBoardNo, int nChannelNo, const char* value);
// Checks request.Value.unit against the mode's value definitions and stores it.
int SetChannelPropARefUnit(int nBoardNo, int nChannelNo, const BOARD_AREF_CHANNEL_PROP& request);

// Validates request against the mode's definition for its unit and writes
// the accepted value (in the request's unit) back into it; *updateNeeded
// rises when the helpers change the value. Stores nothing in the record.
int checkARefValue(int nBoardNo, int nChannelNo, const char* modeName, uint8_t* updateNeeded, VALUEUNIT& request);
// The calibrated value for vuIn: the last of the largest calibration
// entries not above it, in the definition's unit. 100010 without one.
int lookupRealValue(int nBoardNo, int nChannelNo, VALUEUNIT vuIn, XMLAREFVAL* pValue);

// The numeric commands' helpers: the item "Mode" by the mode's code, and
// the item "Value" from calibration entry nVal - 1 (nVal 1..8, else 210112).
int SetARef0Mode(int nBoardNo, int32_t nVal);
int SetARef0Val(int nBoardNo, int32_t nVal);
