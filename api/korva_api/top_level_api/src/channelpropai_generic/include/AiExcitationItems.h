// The excitation and sensor supply of an AI channel ("Excitation",
// "SensorSupply"), the excitation rules the range setter and the channel
// defaults rely on, and the steps the sensor-circuit items share: the
// channel's property model and mode, and the channel updater's recompute
// of the shunt resistance.
//
// A bridge channel's range unit follows the kind of its excitation (mV/V
// with a voltage, mV/mA with a current); it changes only once an
// excitation of the other kind has been accepted. A stored excitation
// keeps the unit the host wrote it in.
#pragma once

#include <memory>
#include <string>

#include "BoardProp.h"
#include "PropBoard.h"
#include "ValueUnit.h"

// What the sensor-circuit items look up for a channel. Throws
// std::runtime_error "Singleton not instantiated" without a board manager.
struct AiChannelModel {
  std::shared_ptr<Prop::Board> board;  // null without a property model
  std::string mode;                    // the name of the channel's mode, or empty
  const Prop::PropertyMap* modeMap = nullptr;
};
AiChannelModel aiChannelModel(int board, int channel);

// The definition of item that the channel's input type selects: the
// occurrence whose "Type" the mode's "InputType" entry gives for the
// input type, when its "ReferenceNode" lists item. Without such a list
// (or without "InputType") the mode's own item, or nothing when listOnly.
Prop::Property inputTypeDefinition(const Prop::PropertyMap& modeMap, uint32_t inputType, const char* item,
                                   bool listOnly);
// The mode's "InputType" entry, its name compared without regard to case.
const Prop::Property* findInputTypeProperty(const Prop::PropertyMap& modeMap);

// The amplifier range after a change of the channel: derived again,
// checked against the amplifier limits and, while a clamp adjusts it,
// carried back into the logical range, for at most three rounds (a range
// that still moves then answers -121211). result is the change's own
// code, merged with the checks; takeDerivedResult lets the derivation's
// answer stand in for a result of 0.
int fitAmplifierRange(int board, int channel, int result, bool takeDerivedResult);

// The board's AI channel updater recomputes the channel's shunt resistance
// (and shunt target): its result, logged when not 0; 0 without an updater.
int updateChannelShuntResistance(int board, int channel);

// The value-with-unit text: "%.6f" without trailing zeros, a blank, the
// unit name ("12 V", "0.5 mV/V").
std::string valueWithUnitText(const VALUEUNIT& value);

// The unit name of the shunt-target definition for an excitation unit:
// "mV/V" for any voltage, "mV/mA" for any current, else empty.
const char* shuntTargetUnitName(uint32_t excitationUnit);

int GetChannelPropAiExcitation_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval);
// A number with a unit ("5 V", "10 mA"); anything else 122112.
int SetChannelPropAiExcitation_Str(int nBoardNo, int nChannelNo, const char* value);
// request.Excitation in request.ExcitationUnit against the mode's
// excitation definition of that kind; re-derives the amplifier range,
// switches the shunt target between used and not used with the
// excitation's kind and lets the updater recompute the shunt. The caller
// checks the board and channel.
int SetChannelPropAiExcitation(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request);

// A bridge channel whose excitation is not of the kind its range unit
// needs takes the default excitation of that kind.
int _setExcitationForBridge(int nBoardNo, int nChannelNo);
// A resistance channel takes the excitation current that stands at the
// position of its range among the mode's ranges.
int _setExcitationForResistance(int nBoardNo, int nChannelNo);

int GetChannelPropAiSensorSupply_Str(int nBoardNo, int nChannelNo, const char* pcItem, std::string& sval);
int SetChannelPropAiSensorSupply_Str(int nBoardNo, int nChannelNo, const char* value);
// Stored in the unit of the mode's definition ("12000 mV" against a
// definition in V is stored as 12 V).
int SetChannelPropAiSensorSupply(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& request);

// The defaults the channel defaults fill into record (the record being
// built for channel nChannelNo in mode modeName). A "Default" that names
// none of its values gives the not-used value.
void getExcitationDefault(const Prop::Board& model, const Prop::PropertyMap& modeMap, int nBoardNo, int nChannelNo,
                          const char* modeName, BOARD_AI_CHANNEL_PROP& record);
void getSensorSupplyDefault(const Prop::Board& model, const Prop::PropertyMap& modeMap, int nChannelNo,
                            const char* modeName, BOARD_AI_CHANNEL_PROP& record);
// The default shunt target of the definition for the excitation's kind, or
// {2147482624.0, 0xFFFF0001} (not used) when there is none.
VALUEUNIT getShuntTargetDefault(const Prop::PropertyMap& modeMap, uint32_t excitationUnit);
