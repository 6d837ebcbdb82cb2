// The digital channel kind of the string router (target kind 8,
// "BoardId{}/Discret{}"): every item of a digital line read as text and
// set from text, validated against the board's property model (channel
// type 2, the line's mode), stored in the line's record with its
// update-needed flag raised; the mode setter with the mode's defaults and
// the digital scan descriptors. Nothing here touches hardware.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "BoardProp.h"
#include "TargetInfo.h"
#include "ValueUnit.h"

class PropertyTableBuilder;

// The 16 rows of target kind 8.
void registerDiProperties(PropertyTableBuilder& tables);

// 100000: every digital line of the board; 100001 its digital group; a
// line of the board itself; another 150012 and no line. 256 for a board
// outside 0..128.
int expandDIChannelList(std::vector<int32_t>& list, int32_t board, int32_t selector);

// The name of a stored value in its kind (kindCode: kind << 16), a
// marker's name, "" for a value no row names.
const char* lookupDiKeywordName(uint32_t value, uint32_t kindCode);
// "%0.7G" ("C" locale), or a marker's name.
std::string formatDiNumber(float value);

// Every handler refuses a board outside 0..128 (256) and a line outside
// 0..63 (150012). Record setters read only their item's field.
int SetChannelPropDiMode(int nBoardNo, int nChannelNo, BOARD_DI_CHANNEL_PROP DiChnProp);
// The defaults of the record's mode (-1: "Mode not found"); Used and
// IrigSource keep their values.
int SetChannelPropDiDefault(int nBoardNo, int nChannelNo, BOARD_DI_CHANNEL_PROP DiChnProp);
int SetChannelPropDiUsed(int nBoardNo, int nChannelNo, BOARD_DI_CHANNEL_PROP DiChnProp);
int SetChannelPropDiDirection(int nBoardNo, int nChannelNo, BOARD_DI_CHANNEL_PROP DiChnProp);
int SetChannelPropDiThreshold(int nBoardNo, int nChannelNo, BOARD_DI_CHANNEL_PROP DiChnProp);
// A retrigger level above the threshold raises the threshold to twice the
// level: -151211.
int SetChannelPropDiReTrigger(int nBoardNo, int nChannelNo, BOARD_DI_CHANNEL_PROP DiChnProp);
int SetChannelPropDiFilter(int nBoardNo, int nChannelNo, BOARD_DI_CHANNEL_PROP DiChnProp);
// Stored into every digital line of the board; only this line's flag is
// raised.
int SetChannelPropDiSampleRateDivider(int nBoardNo, int nChannelNo, BOARD_DI_CHANNEL_PROP DiChnProp);

// The generic setters of the digital kind, traced as such: a code of the
// item's value list, or a value with unit (channelpropdi_generic).
int setChannelPropGenericDi(int nBoardNo, int nChannelNo, const char* item, uint32_t requested, uint32_t* stored,
                            int base);
int setChannelPropGenericDi(int nBoardNo, int nChannelNo, const char* item, const VALUEUNIT& requested,
                            VALUEUNIT* stored, int base);

// Versions 1, 2 and 3 of the scan descriptor of the addressed lines; all
// boards or the line group answer 100008.
int GetChannelDIScanDescriptorGeneric_Str(const TargetInfo& target, const TargetInfo& subTarget, std::string& text,
                                          int version);
