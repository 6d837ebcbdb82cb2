// The CAN FD channel kind of the string router (target kind 11,
// "BoardId{}/CANFD{}"): the CAN items with a second bit rate for the data
// phase, the self-acknowledge switch and the two bit timings. Settings are
// validated against the board's property model (channel type 5, the
// channel's mode) and stored in the channel's record with its update-needed
// flag raised. Whenever a bit rate or the mode changes, the board's CAN FD
// back end computes the timings it can realise for the rate; the list is
// published in the mode's "BitTiming" ("BitTimingHigh") property, handed to
// the back end, and the stored timing moves to its nearest entry.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "BoardProp.h"
#include "IfCANBackend.h"

class PropertyTableBuilder;
namespace Prop {
class PropertyMap;
}

// The rows of target kind 11.
void registerCanFdProperties(PropertyTableBuilder& tables);

// -1 and 100000: every CAN FD channel of the board (at most four); a
// channel of the board: itself; anything else 310012 and no channel. 256
// for a board outside 0..128.
int expandCANFDChannelList(std::vector<int32_t>& list, int32_t board, int32_t channel);

// Record setters: only the item's field of the record is read.
int SetChannelPropCANFDMode(int nBoardNo, int nChannelNo, BOARD_CANFD_CHANNEL_PROP_EX CanFDChnProp);
int SetChannelPropCANFDUsed(int nBoardNo, int nChannelNo, BOARD_CANFD_CHANNEL_PROP_EX CanFDChnProp);
int SetChannelPropCANFDBaudRate(int nBoardNo, int nChannelNo, BOARD_CANFD_CHANNEL_PROP_EX CanFDChnProp);
int SetChannelPropCANFDBaudRateHigh(int nBoardNo, int nChannelNo, BOARD_CANFD_CHANNEL_PROP_EX CanFDChnProp);
int SetChannelPropCANFDListenOnly(int nBoardNo, int nChannelNo, BOARD_CANFD_CHANNEL_PROP_EX CanFDChnProp);
int SetChannelPropCANFDTermination(int nBoardNo, int nChannelNo, BOARD_CANFD_CHANNEL_PROP_EX CanFDChnProp);
int SetChannelPropCANFDPhyLayer(int nBoardNo, int nChannelNo, BOARD_CANFD_CHANNEL_PROP_EX CanFDChnProp);
int SetChannelPropCANFDSyncCounter(int nBoardNo, int nChannelNo, BOARD_CANFD_CHANNEL_PROP_EX CanFDChnProp);
int SetChannelPropCANFDLoopback(int nBoardNo, int nChannelNo, BOARD_CANFD_CHANNEL_PROP_EX CanFDChnProp);
int SetChannelPropCANFDWriteFrameRetransmit(int nBoardNo, int nChannelNo, BOARD_CANFD_CHANNEL_PROP_EX CanFDChnProp);
// The defaults of the record's mode (Used, both rates, ListenOnly,
// Termination, SyncCounter, Loopback, TxSelfAcknowledge, StatusMessages),
// then both timings recomputed from the back end's defaults; -1 ("Mode not
// found") when the board describes no such mode.
int SetChannelPropCANFDDefault(int nBoardNo, int nChannelNo, BOARD_CANFD_CHANNEL_PROP_EX CanFDChnProp);
// The nearest candidate of the channel's current list (phase 0 nominal,
// 1 data) is stored; 100010 ("Property not found") without a mode.
int SetChannelPropCANFDBitTiming(int nBoardNo, int nChannelNo, can::CanBitTiming timing);
int SetChannelPropCANFDBitTimingHigh(int nBoardNo, int nChannelNo, can::CanBitTiming timing);
// Stored as given when the mode has the property.
int SetChannelPropCANFDBitTimingUnchecked(int nBoardNo, int nChannelNo, can::CanBitTiming timing);
int SetChannelPropCANFDBitTimingHighUnchecked(int nBoardNo, int nChannelNo, can::CanBitTiming timing);

// The bit-timing engine of a phase: with `recompute`, the back end's
// candidates for the rate (sample points 50 % to 97 % in steps of 0.1 %,
// rounded to 0.1 %) are published in `mode` and handed to the back end;
// otherwise the back end's current list is used. Then the timing nearest
// `requested` (or, without one, the stored timing) is stored. Nothing
// happens on a board without a CAN entry point.
int updateCANFDBitTiming(int board, int channel, int phase, uint32_t rate, Prop::PropertyMap* mode,
                         const can::CanBitTiming* requested, bool recompute);
int applyCANFDBitTiming(int board, int channel, int phase, const can::CanBitTiming* requested,
                        const std::vector<can::CanBitTiming>& candidates);
// The candidate equal to the target, else the nearest by sample point, BTL
// and the two segments (a target sample point below 0.5 counts as 0.7);
// the target itself when there are none.
can::CanBitTiming selectCANFDBitTiming(can::CanBitTiming target, const std::vector<can::CanBitTiming>& candidates);
bool isCloserCANFDBitTiming(const can::CanBitTiming& target, const can::CanBitTiming& best,
                            const can::CanBitTiming& candidate);
// A marker's name, else the rate with "%0.7G".
std::string formatCANFDBaudRate(uint32_t rate);
