// The CAN channel kind of the string router (target kind 10,
// "BoardId{}/CAN{}"): every item of a CAN channel read as text and set from
// text, validated against the board's property model (channel type 4, the
// channel's mode), stored in the channel's record with its update-needed
// flag raised; the channel selection of the rows and of the exported CAN
// start and stop. Nothing here touches hardware.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "BoardProp.h"

class PropertyTableBuilder;

// The rows of target kind 10.
void registerCanProperties(PropertyTableBuilder& tables);

// -1 and 100000: every CAN channel of the board (at most four); a channel
// of the board: itself; anything else 140012 and no channel. 256 for a
// board outside 0..128.
int expandCANChannelList(std::vector<int32_t>& list, int32_t board, int32_t channel);
// The channel selection of the exported start and stop: kind 1 against the
// board's CAN channels, kind 2 against its CAN FD channels (310012 for an
// invalid one), kind 0 and no channel on a board with neither.
int checkCANChannel(std::vector<int32_t>& list, int& kind, int32_t board, int32_t channel);

// Record setters: only the item's field of the record is read.
int SetChannelPropCANMode(int nBoardNo, int nChannelNo, BOARD_CAN_CHANNEL_PROP_EX CanChnProp);
int SetChannelPropCANUsed(int nBoardNo, int nChannelNo, BOARD_CAN_CHANNEL_PROP_EX CanChnProp);
int SetChannelPropCANBaudRate(int nBoardNo, int nChannelNo, BOARD_CAN_CHANNEL_PROP_EX CanChnProp);
int SetChannelPropCANListenOnly(int nBoardNo, int nChannelNo, BOARD_CAN_CHANNEL_PROP_EX CanChnProp);
int SetChannelPropCANTermination(int nBoardNo, int nChannelNo, BOARD_CAN_CHANNEL_PROP_EX CanChnProp);
int SetChannelPropCANPhyLayer(int nBoardNo, int nChannelNo, BOARD_CAN_CHANNEL_PROP_EX CanChnProp);
int SetChannelPropCANSyncCounter(int nBoardNo, int nChannelNo, BOARD_CAN_CHANNEL_PROP_EX CanChnProp);
int SetChannelPropCANLoopback(int nBoardNo, int nChannelNo, BOARD_CAN_CHANNEL_PROP_EX CanChnProp);
int SetChannelPropCANWriteFrameRetransmit(int nBoardNo, int nChannelNo, BOARD_CAN_CHANNEL_PROP_EX CanChnProp);
// The defaults of the record's mode: Used, BaudRate, ListenOnly,
// Termination, SyncCounter, Loopback and StatusMessages; -1 ("Mode not
// found") when the board describes no such mode.
int SetChannelPropCANDefault(int nBoardNo, int nChannelNo, BOARD_CAN_CHANNEL_PROP_EX CanChnProp);
// Stored without validation and without the update-needed flag.
int SetChannelPropCANStatusMessages(int nBoardNo, int nChannelNo, const char* item, const char* value);

// The getters and text setters of the rows.
int GetChannelPropCANMode_Str(int nBoardNo, int nChannelNo, std::string& value);
int SetChannelPropCANMode_Str(int nBoardNo, int nChannelNo, const char* value);
int GetChannelPropCANUsed_Str(int nBoardNo, int nChannelNo, std::string& value);
int SetChannelPropCANUsed_Str(int nBoardNo, int nChannelNo, const char* value);
int GetChannelPropCANBaudRate_Str(int nBoardNo, int nChannelNo, std::string& value);
int SetChannelPropCANBaudRate_Str(int nBoardNo, int nChannelNo, const char* value);
