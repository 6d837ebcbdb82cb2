// The channel group items (the channel lists that the group selector 100001
// stands for, per channel kind, on the board record) and the board UART
// items (raw text out, one line in) of the board-information table.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "DmaConfig.h"
#include "boardInfoSystemInfo.h"
#include "korva_core/Seams.h"
#include "signatures/PropertyHandlerSignatures.h"

namespace {

bool isGroupBoard(int nBoardNo) { return nBoardNo >= 0 && nBoardNo <= kVirtualBoardIndex; }

using GroupList = std::vector<std::uint32_t> BOARD_CHANNEL_GROUPS::*;

int getGroup(const char* name, int nBoardNo, int nChannelNo, std::string& sval, GroupList list) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, nBoardNo, nChannelNo, sval);
  if (!isGroupBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  formatChannelGroup(g_boardProps[nBoardNo].ChannelGroups.*list, sval);
  return ERR_NONE;
}

int setGroup(int nBoardNo, const char* String, GroupList list, std::uint32_t BOARD_FEATURE_COUNTS::*count) {
  if (!isGroupBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (!String) return ERR_PARAM_INVALID;
  BOARD_PROP& record = g_boardProps[nBoardNo];
  return parseChannelGroup(record.ChannelGroups.*list, record.FeatureInfo.Board.*count, String);
}

// "ReadUart" repeats its reads of 100 ms while no line came, for 250 ms.
constexpr std::uint32_t kUartReadTimeoutMs = 100;
constexpr auto kUartRepeatFor = std::chrono::milliseconds(250);

// A read that came back empty, or ran into its time-out (100010), is worth
// repeating; any other result is the UART's own answer (no UART, not
// started) and comes back at once.
bool isRepeatable(int result) { return result == ERR_NONE || result == ERR_INTERNAL_ERROR; }

}  // namespace

void formatChannelGroup(const std::vector<std::uint32_t>& group, std::string& sval) {
  sval.clear();
  for (std::uint32_t channel : group) {
    sval += std::to_string(channel);
    sval += ';';
  }
}

int parseChannelGroup(std::vector<std::uint32_t>& group, std::uint32_t channelCount, const std::string& text) {
  std::vector<std::uint32_t> parsed;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(';', begin);
    if (end == std::string::npos) end = text.size();
    if (end > begin) {
      // A field is read as sscanf's "%d" reads it: white space first,
      // anything after the number ignored.
      const std::string field = text.substr(begin, end - begin);
      int channel = 0;
      if (std::sscanf(field.c_str(), "%d", &channel) != 1 || channel < 0 ||
          static_cast<std::uint32_t>(channel) >= channelCount)
        return ERR_PARAM_INVALID;
      parsed.push_back(static_cast<std::uint32_t>(channel));
    }
    begin = end + 1;
  }
  group = std::move(parsed);
  return ERR_NONE;
}

int GetGroupAI_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getGroup("GetGroupAI_Str", nBoardNo, nChannelNo, sval, &BOARD_CHANNEL_GROUPS::AI);
}
int GetGroupARef_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getGroup("GetGroupARef_Str", nBoardNo, nChannelNo, sval, &BOARD_CHANNEL_GROUPS::ARef);
}
int GetGroupCNT_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getGroup("GetGroupCNT_Str", nBoardNo, nChannelNo, sval, &BOARD_CHANNEL_GROUPS::CNT);
}
int GetGroupBoardCNT_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getGroup("GetGroupBoardCNT_Str", nBoardNo, nChannelNo, sval, &BOARD_CHANNEL_GROUPS::BoardCNT);
}
int GetGroupDiscret_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getGroup("GetGroupDiscret_Str", nBoardNo, nChannelNo, sval, &BOARD_CHANNEL_GROUPS::Discret);
}
int SetGroupAI_Str(int nBoardNo, int, const char* String) {
  return setGroup(nBoardNo, String, &BOARD_CHANNEL_GROUPS::AI, &BOARD_FEATURE_COUNTS::MaxChannelCountAI);
}
int SetGroupARef_Str(int nBoardNo, int, const char* String) {
  return setGroup(nBoardNo, String, &BOARD_CHANNEL_GROUPS::ARef, &BOARD_FEATURE_COUNTS::MaxChannelCountARef);
}
int SetGroupCNT_Str(int nBoardNo, int, const char* String) {
  return setGroup(nBoardNo, String, &BOARD_CHANNEL_GROUPS::CNT, &BOARD_FEATURE_COUNTS::MaxChannelCountCNT);
}
int SetGroupBoardCNT_Str(int nBoardNo, int, const char* String) {
  return setGroup(nBoardNo, String, &BOARD_CHANNEL_GROUPS::BoardCNT, &BOARD_FEATURE_COUNTS::MaxChannelCountBoardCNT);
}
int SetGroupDiscret_Str(int nBoardNo, int, const char* String) {
  return setGroup(nBoardNo, String, &BOARD_CHANNEL_GROUPS::Discret, &BOARD_FEATURE_COUNTS::MaxChannelCountDiscret);
}

int SetUartData_Str(int nBoardNo, int nChannelNo, const char* String) {
  if (!String) return ERR_PARAM_INVALID;
  return internal::veMaWriteUart(nBoardNo, nChannelNo, String);
}

// A board without UART answers its UART result at the first read: only
// reads that came back empty with success are repeated.
int GetUartLine_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  const auto start = std::chrono::steady_clock::now();
  std::string line;
  int result = ERR_NONE;
  do {
    line.clear();
    result = korva_seams::readUARTLine(nBoardNo, nChannelNo, kUartReadTimeoutMs, line);
  } while (line.empty() && isRepeatable(result) && std::chrono::steady_clock::now() - start < kUartRepeatFor);
  if (result == ERR_NONE) sval = line;
  return result;
}
