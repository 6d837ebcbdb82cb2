// Addressing and small shared steps of the AI channel handlers: the channel
// expander of the AI table rows, the channel feature test, the lookup of a
// property in the channel's current mode, the channel's update entry and the
// refresh of the effective delay compensation.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "BoardProp.h"
#include "Property.h"
#include "korva_core/SeamShapes.h"

inline constexpr int kAiChannelRecordCount = 32;

// Empties list, then: 256 for a board outside 0..128; 100000 lists
// 0..count-1 of the board's described AI channels, 100001 its channel
// group; any other selector is listed when it lies in 0..count-1, else
// 120012 with the list empty (a negative index included).
int expandAIChannelList(std::vector<int32_t>& list, int32_t board, int32_t channel);

// The same over the board's described analog-reference channels and their
// group; 300012 for a channel the board does not have.
int expandARefChannelList(std::vector<int32_t>& list, int32_t board, int32_t channel);

// Whether the channel's current mode lists feature among the values of its
// "ChannelFeatures". False for a board outside 0..128 or a channel outside
// 0..31; a mode without "ChannelFeatures" logs "Mode not found".
bool isChannelAIFeatureSupported(int board, int channel, const char* feature);

// The property name of the mode the channel's Mode selects; null when none.
const Prop::Property* findModeProperty(int board, int channel, std::string_view name);

// 256 for a board outside 0..128, 120012 for a channel outside 0..31.
int checkAiChannelAddress(int board, int channel);

// The channel's stored record and update entry (board 0..128, channel 0..31).
BOARD_AI_CHANNEL_PROP& aiChannelRecord(int board, int channel);
BOARD_CHANNEL_UPDATE_ENTRY& aiUpdateEntry(int board, int channel);

// Lets the board's AI channel updater recompute the channel's
// EffectiveDelayCompensation while the board samples (rate above 0; else 0
// and nothing called). 100010 when the board has no updater.
int refreshEffectiveDelayCompensation(int board, int channel);

// The input the simulator feeds the channel instead of its periodic shape,
// as the channel's "InputType" selects it (only in a mode that offers one:
// a record whose mode has no input type holds no choice in that word):
// Short (code 0) the shorted input at level 0; CalSource (code 1) the
// board's analog reference 0, its "Value" in volts while its mode is
// "RefPosOutEn" or "RefPos" (else 0), over the channel's RangeMax, clamped
// to -1..1. The excitation monitor modes read the channel's "Excitation" in the
// range's unit over RangeMax; a "Bridge" with the input type
// "CompletionVoltage" or "LineVoltageDrop" hands over the excitation in V,
// the bridge resistance and the full scale in mV/V.
// 256 for a board outside 0..128, 120012 for a channel outside 0..31
// (input unchanged).
int aiInputSelectsConstantSignal(int board, int channel, SimAiInput& input);
