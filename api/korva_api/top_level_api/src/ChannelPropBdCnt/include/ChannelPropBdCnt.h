// The board-counter kind of the string router (target kind 9,
// "BoardId{}/BoardCNT{}"): the one board counter of a board (channel 0)
// with the items of a counter channel, its own keyword table and codes
// (1600xx ... 1640xx), validated against the board's property model
// (channel type 3) and stored in the board's board-counter record with its
// update-needed flag raised; the mode change with the mode's defaults.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "BoardProp.h"

class PropertyTableBuilder;

// The 37 rows of target kind 9.
void registerBdCntProperties(PropertyTableBuilder& tables);

// 100000: the board counters of the board; 100001 its group; a channel
// below the count itself; another 160012 and no channel. 256 for a board
// outside 0..128. Every handler refuses a channel other than 0 (160012).
int expandBdCntChannelList(std::vector<int32_t>& list, int32_t board, int32_t selector);
// The name of a stored value in its kind (kindCode: kind << 16), a
// marker's name, "" for a value no row names.
const char* bdCntCodeToName(uint32_t value, uint32_t kindCode);

// 161112 for a mode the board counter does not describe (nothing
// changed); otherwise the mode's defaults are loaded: 0.
int SetChannelPropBdCntMode(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP BdCntChnProp);
// 0, 256, 160012, or -1 ("Mode not found").
int SetChannelPropBdCntDefault(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP BdCntChnProp);
// The levels, kept ordered as the counter's (-161211, -161311).
int SetChannelPropBdCntThreshold(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP BdCntChnProp);
int SetChannelPropBdCntReTrigger(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP BdCntChnProp);
