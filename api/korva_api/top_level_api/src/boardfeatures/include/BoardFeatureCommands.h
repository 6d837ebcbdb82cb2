// The channel counts of a board by string command: the target names the
// board and a channel kind without an index (for example "BoardId0/ai"),
// the item is "channels". The answers are the counts that the board's
// property document describes, kept in its board record; they touch
// neither hardware nor documents.
#pragma once

#include <string>

class PropertyTableBuilder;

// The count as unsigned decimal text; 256 (ERR_BOARD_NOT_FOUND), sval
// unchanged, for a board index outside 0 .. 128 (128 the virtual board).
// nChannelNo is not used.
int GetBoardFeaturesAIChannels_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetBoardFeaturesCNTChannels_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetBoardFeaturesDIChannels_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetBoardFeaturesBoardCntChannels_Str(int nBoardNo, int nChannelNo, std::string& sval);
int GetBoardFeaturesCANChannels_Str(int nBoardNo, int nChannelNo, std::string& sval);
// The counts are read-only: 100009 (ERR_COMMAND_INVALID) for every value.
int SetBoardFeaturesChannels_Str(int nBoardNo, int nChannelNo, const char* sval);

// The "channels" rows of the kinds "ai", "cnt", "discret", "boardcnt" and
// "can" without index; boards are selected through expandBoardList.
void registerBoardFeatureProperties(PropertyTableBuilder& tables);
