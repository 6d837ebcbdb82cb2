// The counter channel kind of the string router (target kind 3,
// "BoardId{}/CNT{}"): every item of a counter channel read as text and set
// from text, validated against the board's property model (channel type 1,
// the channel's mode), stored in the channel's record with its
// update-needed flag raised; the mode setter with the mode's defaults and
// the counter scan descriptors. Nothing here touches hardware. The levels
// "threshold" and "retrigger" are CntThresHold's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "BoardProp.h"
#include "TargetInfo.h"

class PropertyTableBuilder;

// The 37 rows of target kind 3.
void registerCntProperties(PropertyTableBuilder& tables);

// 100000: every counter channel of the board; 100001 its counter group; a
// channel of the board itself; another 130012 and no channel. 256 for a
// board outside 0..128.
int expandCntChannelList(std::vector<int32_t>& list, int32_t board, int32_t selector);

// The name of a stored value in its kind (kindCode: kind << 16), a
// marker's name, "" for a value no row names.
const char* cntCodeToName(uint32_t value, uint32_t kindCode);

// Switches the channel to the record's Mode (131112 for a mode the channel
// does not describe, nothing changed) and loads the mode's defaults: 0.
int SetChannelPropCntMode(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
// Loads the defaults of the record's Mode into the channel's record: an
// item the mode does not list becomes "PARAM_NOT_USED"; the sub-channel's
// mode and input come from the channel's own "Mode_Sub" and "Source_Sub".
// 0, 256, 130012, or -1 ("Mode not found").
int SetChannelPropCntDefault(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);

// Record setters of the code items: only the item's field is read.
int SetChannelPropCntUsed(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntUsedSub(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntSourceA(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntSourceB(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntSourceZ(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntInvertedA(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntInvertedB(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntInvertedZ(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntCountDown(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntReset(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntRepeatLastVal(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntEncoderMode(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntEncoderReset(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntModeSub(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntInputSub(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
// Record setters of the float items and the divider.
int SetChannelPropCntFilterA(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntFilterB(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntFilterZ(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntHPFilterA(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);
int SetChannelPropCntSampleRateDivider(int nBoardNo, int nChannelNo, BOARD_CNT_CHANNEL_PROP CntChnProp);

// Versions 1, 2 and 3 of the scan descriptor of the addressed counter
// channels; all boards or the channel group answer 100008.
int GetChannelCntScanDescriptorGeneric_Str(const TargetInfo& target, const TargetInfo& subTarget, std::string& text,
                                           int version);
