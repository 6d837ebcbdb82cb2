// The "channels" getters read one described count each from the board
// record; the router calls them under the API lock, so they take no lock.
#include "BoardFeatureCommands.h"

#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "PropertyTable.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

// The pointer to member selects the count, so the five getters share one range check and one text
// conversion. The getter name and the channel number go into the trace only.
int answerDescribedChannelCount(const char* getterName, uint32_t BOARD_DECLARED_COUNTS::*count, int nBoardNo,
                                int nChannelNo, std::string& sval) {
  // Created ahead of the range check so that the trace covers refused calls too.
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, getterName, nBoardNo, nChannelNo, sval);
  // Must come before the record is indexed. It tests against the size of the record array, not the
  // number of boards found, so an index without a board answers what its record holds, "0" for a
  // cleared one.
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  // The count is unsigned, so a stored 0xFFFFFFFF is written as "4294967295" and not as "-1".
  sval = std::to_string(g_boardProps[nBoardNo].FeatureInfo.Declared.*count);
  return ERR_NONE;
}

}  // namespace

int GetBoardFeaturesAIChannels_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return answerDescribedChannelCount("GetBoardFeaturesAIChannels_Str", &BOARD_DECLARED_COUNTS::AI, nBoardNo, nChannelNo,
                                     sval);
}

int GetBoardFeaturesCNTChannels_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return answerDescribedChannelCount("GetBoardFeaturesCNTChannels_Str", &BOARD_DECLARED_COUNTS::CNT, nBoardNo,
                                     nChannelNo, sval);
}

int GetBoardFeaturesDIChannels_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  // Reads the Discret count, although the getter is named after DI.
  return answerDescribedChannelCount("GetBoardFeaturesDIChannels_Str", &BOARD_DECLARED_COUNTS::Discret, nBoardNo,
                                     nChannelNo, sval);
}

int GetBoardFeaturesBoardCntChannels_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return answerDescribedChannelCount("GetBoardFeaturesBoardCntChannels_Str", &BOARD_DECLARED_COUNTS::BoardCNT, nBoardNo,
                                     nChannelNo, sval);
}

int GetBoardFeaturesCANChannels_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return answerDescribedChannelCount("GetBoardFeaturesCANChannels_Str", &BOARD_DECLARED_COUNTS::CAN, nBoardNo,
                                     nChannelNo, sval);
}

// One refusal serves all five kinds, as it looks at neither board nor value.
int SetBoardFeaturesChannels_Str(int, int, const char*) { return ERR_COMMAND_INVALID; }

void registerBoardFeatureProperties(PropertyTableBuilder& tables) {
  // The board selector is expanded and the second selector refused, so a target for all boards
  // runs the getter once per board. Static storage keeps the rows below alive after this function
  // returns, should the builder refer to them.
  static constexpr Fanout kEachBoard{kSelectorExpanded, expandBoardList, kSelectorRefused, nullptr};
  static constexpr PropertyCallSpec kRefuse = callSpec(&SetBoardFeaturesChannels_Str, kEachBoard);
  // The set call comes first in a row and the get call second. The item name is the same for each
  // kind, so every kind needs its own array to reach its own getter.
  static constexpr PropertyTableEntry kAiRows[] = {
      {kRefuse, callSpec(&GetBoardFeaturesAIChannels_Str, kEachBoard), "channels"}};
  static constexpr PropertyTableEntry kCntRows[] = {
      {kRefuse, callSpec(&GetBoardFeaturesCNTChannels_Str, kEachBoard), "channels"}};
  static constexpr PropertyTableEntry kDiscretRows[] = {
      {kRefuse, callSpec(&GetBoardFeaturesDIChannels_Str, kEachBoard), "channels"}};
  static constexpr PropertyTableEntry kBoardCntRows[] = {
      {kRefuse, callSpec(&GetBoardFeaturesBoardCntChannels_Str, kEachBoard), "channels"}};
  static constexpr PropertyTableEntry kCanRows[] = {
      {kRefuse, callSpec(&GetBoardFeaturesCANChannels_Str, kEachBoard), "channels"}};
  tables.add(TargetKind::AIWhole, kAiRows);
  tables.add(TargetKind::CNTWhole, kCntRows);
  tables.add(TargetKind::DiscretWhole, kDiscretRows);
  tables.add(TargetKind::BoardCNTWhole, kBoardCntRows);
  tables.add(TargetKind::CANWhole, kCanRows);
}
