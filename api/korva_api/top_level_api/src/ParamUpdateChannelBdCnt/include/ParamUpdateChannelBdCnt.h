// The board-counter update pass: board-counter channel 0's record into
// BoardCNT_SEL (BAR1 0x60) and BoardCNT_MODE (BAR1 0x64), through the
// updater the board description names ("Updater/BdCntUpdateType").
#pragma once
#include <cstdint>
#include <string_view>

struct BOARD_CNT_CHANNEL_PROP;

// Selector: a channel, 100000 for all, 100001 for the group. Only channel
// 0 is handled; its flag stays raised when its update failed.
int ParamUpdateChannelBdCNT(int nBoardNo, int nChannelNo);

using BdCntUpdater = int (*)(int board, int channel);
// The updater of the name (without regard to case): every named family
// shares the generic composer; null for a name the library does not hold.
BdCntUpdater bdCntUpdaterNamed(std::string_view name);
// Null for a board without a known updater name.
BdCntUpdater selectBdCntUpdater(int board);
// Writes both registers: 160012 for a channel other than 0, 100010 when a
// register cannot be read or written.
int updateBdCntKorvaGeneric(int nBoardNo, int nChannelNo);
// "BdCntUpdate_None": nothing, 0.
int updateBdCntNone(int nBoardNo, int nChannelNo);

// Register composition: the enable bits 27..26 given apart.
std::uint32_t composeBdCntSel(const BOARD_CNT_CHANNEL_PROP& record, std::uint32_t enables);
std::uint32_t composeBdCntMode(const BOARD_CNT_CHANNEL_PROP& record);
std::uint32_t bdCntSourceField(std::uint32_t source, std::uint32_t inverted);
