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

// Whether the simulator feeds the channel its constant signal (0): the
// channel's mode offers an "InputType" and the record holds the shorted
// input (code 0, "Short"), as the amplifier balance check sets it. A record
// whose mode has no input type holds no choice in that word. 256 for a
// board outside 0..128, 120012 for a channel outside 0..31 (flag unchanged).
int aiInputSelectsConstantSignal(int board, int channel, bool& constant);
