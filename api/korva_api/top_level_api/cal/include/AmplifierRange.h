// The conversions between an AI channel's logical range (RangeMin..RangeMax
// in the range unit, with its mode, excitation, shunt and adapter) and the
// amplifier range (HWRangeMin..HWRangeMax in V, or A for current inputs
// without shunt, HWInputOffset and AmplRange).
//
// The conversions are pure functions of the record and a context that holds
// what they read of the board: its archetype, the calibration access's shunt
// answer, the channel's sensor adapter, the range property and the RTD table
// lookups. The board entry points fill the context from the board and call
// them. A failed conversion leaves the record's range fields unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "BoardProp.h"
#include "KadAdapterData.h"
#include "PropBoard.h"
#include "ValueUnit.h"

namespace amplifierrange {

// Board archetypes with factors of their own.
inline constexpr int32_t kArchetype43xxMulti = 3;
inline constexpr int32_t kArchetype5212Multi = 7;
inline constexpr int32_t kArchetype43xxAcc = 19;

struct AmplifierRangeContext {
  int board = 0;
  int channel = 0;
  bool haveBoards = true;  // false: no board manager
  int32_t archetype = 0;
  // The calibration access: whether the channel measures over a shunt.
  int usesShuntResult = 0;
  bool usesShunt = true;
  // The channel's sensor adapter (null: none).
  int adapterResult = 0;
  std::shared_ptr<const IfKADData> adapter;
  // The channel's range property (the output modes without shunt).
  Prop::Property rangeProperty;
  // The RTD table: electrical values (Ohm) at two temperatures with the
  // table's Res0 (Ohm); temperatures at two resistances.
  std::function<int(double, double, double&, double&, double&)> rtdElectricalBounds;
  std::function<int(double, double, double&, double&)> rtdPhysicalBounds;
  // The table steps of the KAD RTD and thermocouple modes.
  std::function<int(BOARD_AI_CHANNEL_PROP&, const IfKADData*)> kadLinearizedRange;
};

// The adapter input range of an adapter type; false (outputs {0, no unit})
// for a type without entry.
bool getKADInputRange(VALUEUNIT& minimum, VALUEUNIT& maximum, int32_t adapterType);
// 1, or 0.4 (archetypes 3, 19) and 10/33 (archetype 7) in mode
// "ExcVoltMonitor"; 100010 (factor 1) without board manager.
int getExcVoltFactor(const AmplifierRangeContext& context, const BOARD_AI_CHANNEL_PROP& record, float& factor);

int convertLogicalToAmplifier(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record);
int convertAmplifierToLogical(const AmplifierRangeContext& context, BOARD_AI_CHANNEL_PROP& record);

// The board entry points.
int LogicalRangeToAmplifierRange(int board, int channel, BOARD_AI_CHANNEL_PROP& record);
int AmplifierRangeToLogicalRange(int board, int channel, BOARD_AI_CHANNEL_PROP& record);
// The context of a board and channel for the record's mode.
AmplifierRangeContext makeAmplifierRangeContext(int board, int channel, const BOARD_AI_CHANNEL_PROP& record,
                                                bool toAmplifier);

}  // namespace amplifierrange
