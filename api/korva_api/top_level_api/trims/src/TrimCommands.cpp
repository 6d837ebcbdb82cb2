// The trim update commands and the strategies of the 41XX low-voltage and
// 5212 boards.
#include "TrimCommands.h"

#include <charconv>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "ErrorMerge.h"
#include "FunctionTraceScope.h"
#include "I2CBus.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "LowVoltageTrims.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"
#include "TrimStrategyTable.h"
#include "signatures/CommandSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace {

// Serves the two trim commands and holds strategies that bring stored trim values to the hardware.
// A command finds the board, reads the strategy's name from the board description and passes board
// and channel on to runTrimStrategy, which can lead back to the strategies below. Those that write
// trims turn the channel argument into a channel list, take each channel's value from the base
// EEPROM description and send it out. Positive codes are errors and negative ones warnings, and
// the strategies differ in whether an error ends the loop or is merged into the result.
constexpr int kAllAiChannels = 100000;
constexpr int kAiChannelGroup = 100001;
constexpr int kLvCTrimDefault = 16;
constexpr int kMultiCmrDefault = 64;
constexpr int kDaccCmrDefault = 128;
constexpr int kMultiCmrPotiAddress = 0x5C;
constexpr int kDaccPotiAddress = 1;
// Set together, these bits connect a channel to the shared potentiometer; cleared, they isolate
// it.
constexpr std::uint16_t kDaccPotiSwitch = 0x3000;  // expander outputs 12 and 13

// A non-zero step result to the developer log with its code's text.
int logTrimResult(int code) {
  // The code is handed back unchanged, so the call can be wrapped around a step inside an
  // expression.
  if (code > 0) KORVA_LOG(LogOnError, "{}", getErrorConstantText(code));
  if (code < 0) KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(code));
  return code;
}

// The AI channels a channel argument addresses: all, the board's group, or
// one channel below the board's AI count; none for another number.
std::vector<int> trimChannelList(int board, int channel) {
  const int count = static_cast<int>(g_boardProps[board].FeatureInfo.Board.MaxChannelCountAI);
  std::vector<int> list;
  if (channel == kAllAiChannels) {
    for (int i = 0; i < count; ++i) list.push_back(i);
  } else if (channel == kAiChannelGroup) {
    for (std::uint32_t member : g_boardProps[board].ChannelGroups.AI) {
      // Group members beyond the board's AI count are dropped: with 8 channels, a group of 2 and 9
      // yields only channel 2.
      if (member < static_cast<std::uint32_t>(count)) list.push_back(static_cast<int>(member));
    }
  } else if (channel >= 0 && channel < count) {
    list.push_back(channel);
  }
  // An empty list is no error: a strategy's loop then simply does not run.
  return list;
}

// The "BaseCal/AI<n>" node of the board's base EEPROM description.
pugi::xml_node trimChannelNode(const pugi::xml_document& e2prom, int channel) {
  const std::string name = "AI" + std::to_string(channel);
  // In pugixml a child of a null node is again a null node, so a missing "BaseCal" or channel
  // shows up only in the returned node, which the callers test directly or through the value node
  // below it.
  return e2prom.document_element().child("BaseCal").child(name.c_str());
}

// A decimal integer with an optional sign, blanks around it allowed; the
// default for anything else.
int storedTrimValue(const pugi::xml_node& node, int fallback) {
  std::string_view text = node.child_value();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // std::from_chars accepts a minus but no plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must have been consumed: " 16 " gives 16, while "16a", an empty text or a
  // number beyond int gives the fallback.
  return text.empty() || error != std::errc() || end != text.data() + text.size() ? fallback : value;
}

// What a strategy works from: the channels the argument addresses and the
// base EEPROM description (null when the board has none).
struct TrimSource {
  std::vector<int> channels;
  // Nodes taken from the document are valid only while it lives, so a strategy holds this pointer
  // until its last read.
  std::shared_ptr<pugi::xml_document> e2prom;
};
TrimSource trimSource(int board, int channel) {
  return {trimChannelList(board, channel), getBoardMgr().part<BoardFacetAccess>(board)->getBaseE2PromXML()};
}

// The command frame: the board's key, its strategy, the result logged.
template <class Scope>
int runTrimCommand(Scope& trace, TrimKind kind, int missingKeyResult, int board, int channel) {
  const auto object = getBoardMgr().part<BoardDocuments>(board);
  if (!object) return ERR_BOARD_NOT_FOUND;
  if (!object->getBaseBoardNode()) return ERR_NONE;
  std::string name;
  if (!readBaseBoardKey(board, trimStrategyKey(kind), name)) return missingKeyResult;
  return korva_trace::logResult(trace, runTrimStrategy(kind, name, board, channel));
}

}  // namespace

int CmdUpdateCTRIMM(int nBoardNo, int nCommandId, int nChannelNo) {
  korva_trace::CommandChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdUpdateCTRIMM", nBoardNo, nCommandId,
                                         nChannelNo);
  return runTrimCommand(trace, TrimKind::CTrimm, ERR_TARGET_UNKNOWN, nBoardNo, nChannelNo);
}

int CmdUpdateResCMR(int nBoardNo, int nCommandId, int nVal) {
  korva_trace::CommandValueTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdUpdateResCMR", nBoardNo, nCommandId,
                                       nVal);
  return runTrimCommand(trace, TrimKind::ResCmr, ERR_NONE, nBoardNo, nVal);
}

int KorvaLV_UpdateCTrimm(int boardno, int channelno) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "KorvaLV_UpdateCTrimm", boardno,
                                           channelno);
  const auto [channels, e2prom] = trimSource(boardno, channelno);
  if (!e2prom) return logTrimResult(ERR_INTERNAL_ERROR);
  int result = ERR_NONE;
  for (int channel : channels) {
    const pugi::xml_node node = trimChannelNode(*e2prom, channel);
    // A channel without its "AI" node ends the update, leaving later channels unwritten; one that
    // lacks only "CMRCap/ID0" is logged and passed over.
    if (!node) return logTrimResult(ERR_INTERNAL_ERROR);
    const pugi::xml_node stored = node.first_element_by_path("CMRCap/ID0");
    if (!stored) {
      logTrimResult(ERR_INTERNAL_ERROR);
      continue;
    }
    const int rc = KorvaLV_SetCTRIMM(boardno, channel, storedTrimValue(stored, kLvCTrimDefault));
    // An error stops the update and is reported as ERR_INTERNAL_ERROR; the actual code appears
    // only in the log. A warning lets the loop go on.
    if (rc > 0) {
      logTrimResult(rc);
      return ERR_INTERNAL_ERROR;
    }
    result = rc;
  }
  return result;
}

int KorvaLV_UpdateCMR(int boardno, int channelno) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "KorvaLV_UpdateCMR", boardno,
                                           channelno);
  return ERR_NONE;
}

int KORVA5212MULTI_UpdateCMR(int boardno, int channelno) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "KORVA5212MULTI_UpdateCMR", boardno,
                                           channelno);
  const auto [channels, e2prom] = trimSource(boardno, channelno);
  if (!e2prom) return logTrimResult(ERR_INTERNAL_ERROR);
  int result = ERR_NONE;
  for (int channel : channels) {
    const pugi::xml_node stored = trimChannelNode(*e2prom, channel).first_element_by_path("CMR/ID0");
    // Preset to the error, so a channel without a stored value counts as a failed step while the
    // remaining channels are still written.
    int step = ERR_INTERNAL_ERROR;
    if (stored) {
      // The chip address is the same for each channel; the mask made from the channel number tells
      // them apart.
      step = i2c_generic::I2C_SetTPL0401A(boardno, kMultiCmrPotiAddress, I2C_GetChnClkSourceMask(channel),
                                          static_cast<std::uint8_t>(storedTrimValue(stored, kMultiCmrDefault)));
    }
    result = mergeErrorCode(result, logTrimResult(step));
  }
  return result;
}

int Korva5212dACC_UpdateCMR(int boardno, int channelno) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "Korva5212dACC_UpdateCMR", boardno,
                                           channelno);
  const std::uint32_t bus = kI2CBaseBoardBusMask;
  // Comes before the expander and potentiometer accesses. A failure is logged and kept in the
  // result but does not stop the update.
  int result = logTrimResult(I2C_SetChnClkSource(boardno, static_cast<int>(bus)));
  const auto [channels, e2prom] = trimSource(boardno, channelno);
  if (!e2prom) return logTrimResult(ERR_INTERNAL_ERROR);
  const auto writePort = [&](int channel, std::uint16_t value) {
    result =
        mergeErrorCode(result, logTrimResult(i2c_generic::PCA9535::SetPCA9535OutputPort(boardno, channel, bus, value)));
  };

  // Isolate every channel from the shared potentiometer. A channel whose
  // expander cannot be read is left alone: its outputs are unknown.
  struct SavedPort {
    int channel;
    std::uint16_t value;
  };
  // Holds only channels whose port was read. The two loops below run over this list, so an unread
  // expander is never written.
  std::vector<SavedPort> saved;
  for (int channel : channels) {
    std::uint16_t port = 0;
    const int rc = i2c_generic::PCA9535::GetPCA9535InputPort(boardno, channel, bus, &port);
    result = mergeErrorCode(result, logTrimResult(rc));
    if (rc > 0) continue;
    saved.push_back({channel, port});
    // Only the switch bits change: a port of 0xF0A5 is written as 0xC0A5, and the value as read
    // stays in the list for the restore.
    writePort(channel, static_cast<std::uint16_t>(port & ~kDaccPotiSwitch));
  }

  // Each channel in turn: connect, load its value, disconnect.
  bool missingValue = false;
  // Must not be folded into the loop above: the potentiometer has one address for all channels, so
  // each of them has to be isolated before the first is connected.
  for (const SavedPort& s : saved) {
    writePort(s.channel, static_cast<std::uint16_t>(s.value | kDaccPotiSwitch));
    const pugi::xml_node stored = trimChannelNode(*e2prom, s.channel).first_element_by_path("CMR/ID0");
    if (!stored) {
      // The potentiometer must not stay connected: the restore still runs.
      logTrimResult(ERR_INTERNAL_ERROR);
      // Ends the loading for the remaining channels as well, and at the end takes precedence over
      // the merged result.
      missingValue = true;
      break;
    }
    result = mergeErrorCode(
        result, logTrimResult(I2C_SetAD5245(boardno, kDaccPotiAddress,
                                            static_cast<std::uint8_t>(storedTrimValue(stored, kDaccCmrDefault)))));
    // Without this the next channel's value would reach a potentiometer still connected to this
    // channel too.
    writePort(s.channel, static_cast<std::uint16_t>(s.value & ~kDaccPotiSwitch));
  }

  // Puts back each port as it was read, switch bits included, also after the loop was left early.
  for (const SavedPort& s : saved) writePort(s.channel, s.value);
  return missingValue ? ERR_INTERNAL_ERROR : result;
}
