// The UART channel items of the string router (target kind 12, targets
// "BoardId<b>/uart<c>"): the port's mode, use, baud rate and time-stamp
// source, the GNSS receiver's four settings and, for each of seven NMEA
// sentences, whether the receiver sends it and how often. The handlers
// validate against the board's property model and store into the channel's
// record; the UART update pass and the receiver set-up write the hardware.
//
// Every handler refuses a board outside 0..128 (256) and a channel outside
// the board's UART channels (769) before it touches a record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "BoardProp.h"

class PropertyTableBuilder;
struct TargetInfo;

// The channel selection of the rows: 100000 every UART channel of the
// board, 100001 100011 (no channel group), a selector not below the count
// 190012, any other selector itself.
int expandUARTChannelList(std::vector<int32_t>& list, int32_t board, int32_t channel);

int SetChannelPropUARTMode_Str(int board, int channel, const char* value);
int GetChannelPropUARTMode_Str(int board_no, int channel_no, std::string& val);
int SetChannelPropUARTUsed_Str(int board, int channel, const char* value);
int SetChannelPropUARTUsed(int board, int channel, const uint32_t* code);
int GetChannelPropUARTUsed_Str(int board_no, int channel_no, std::string& val);
// An optional sign and decimal digits that fit 32 bits; 100007 otherwise.
int SetChannelPropUARTBaudRate_Str(int board_no, int channel_no, const char* s);
int SetChannelPropUARTBaudRate(int board_no, int channel_no, uint32_t baud_rate);
int GetChannelPropUARTBaudRate_Str(int board_no, int channel_no, std::string& val);
int SetChannelPropUARTSyncCounter_Str(int board, int channel, const char* value);
int SetChannelPropUARTSyncCounter(int nBoardNo, int nChannelNo, int32_t sync_counter);
int GetChannelPropUARTSyncCounter_Str(int board_no, int channel_no, std::string& val);
// The seven "<sentence>_msg" and "<sentence>_updaterate" items; 100008 for
// another item. A rate is a number with an optional frequency unit; a text
// that is no number or a unit of another kind is refused (282212).
int SetChannelPropUARTNMEMsg_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                 const char* pcVal);
int SetChannelPropUARTNMEMsg(int nBoardNo, int nTargetNo, const char* sTarget,
                             const BOARD_UART_CHANNEL_PROP_EX& ChnProp);
int GetChannelPropUARTNMEMsg_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                 std::string& pcVal);
int SetChannelPropUARTNMEMsgUpdateRate_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                           const char* pcVal);
int SetChannelPropUARTNMEMsgUpdateRate(int nBoardNo, int nTargetNo, const char* sTarget,
                                       const BOARD_UART_CHANNEL_PROP_EX& ChnProp);
int GetChannelPropUARTNMEMsgUpdateRate_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                           std::string& pcVal);
// Loads every item but Mode and Used from the defaults of the requested
// record's mode: 0; -1 without property model or mode entry.
int SetChannelPropUARTDefault(int nBoardNo, int nChannelNo, const BOARD_UART_CHANNEL_PROP_EX& ChnProp);

// The rows of target kind 12.
void registerUartProperties(PropertyTableBuilder& tables);
