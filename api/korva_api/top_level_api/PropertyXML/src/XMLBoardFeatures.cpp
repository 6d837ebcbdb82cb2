// The "BoardFeatures" section: the channel counts per channel type, stored
// in the board's record and its simulation information. The digital count
// is the sum of the "DIO" and "DO" elements; the "Channels" of "Discret"
// store nothing, since the digital channel reader counts Discret<n>
// elements itself.
#include <charconv>
#include <string>
#include <vector>

#include "AcqReaderSupport.h"
#include "AcquisitionPropReaders.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "BoardSimulationInfo.h"
#include "KorvaBoardMgr.h"
#include "ProcessNode.h"
#include "PropBoard.h"
#include "signatures/PropertyReaderSignatures.h"
#include "xpugi/text.h"

namespace {

using korva_trace::NodeBoardTrace;

// The trimmed text as a decimal int32 with an optional sign; nothing else
// (no hexadecimal, fraction, inner blank or empty text).
bool readFeatureCount(const std::string& text, int32_t& count) {
  std::string_view digits(text);
  // from_chars accepts a minus but no plus, so a leading plus is removed by hand. The digit test
  // after it refuses "+" alone and "+-5", which would otherwise read as -5; "+8" gives 8.
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return false;
  }
  const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  // The whole text must be used up: "12.5" stops at the dot and "0x10" at the x, so both fail. In
  // such cases count may already hold the part that was read, so callers must not use it after
  // false.
  return res.ec == std::errc() && res.ptr == digits.data() + digits.size();
}

// The count of the element, or nothing after an error line: a text that
// does not read skips this element only, so the rest of the section is read.
template <class Trace>
bool featureCountOf(Trace& trace, pugi::xml_node pNode, int32_t& count) {
  const std::string text = xpugi::getText(pNode);
  if (readFeatureCount(text, count)) return true;
  KORVA_TRACE_LOG_TEXT(
      trace, LogOnError,
      traceItemText<korva_trace::TraceString<"std::string text">>("Channel count not readable: ", text));
  return false;
}

// Stores one count under the channel type that readFeatureType passed down as the context of the
// walk.
uint32_t ProcessBoardFeaturesChannels(pugi::xml_node pNode, Prop::Board* pBd, uint32_t nChannelType) {
  korva_trace::BoardFeatureChannelsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessBoardFeaturesChannels",
                                               pNode, static_cast<const void*>(pBd), nChannelType);
  if (pBd == nullptr) return kAcqReadNothing;
  const int board = pBd->boardIndex();
  int32_t count = 0;
  if (!featureCountOf(trace, pNode, count)) return kAcqReadNothing;
  // Comes after the text has been read, so an unreadable "Channels" in "Discret" is still logged
  // even though its count is not stored.
  if (nChannelType == Prop::kChannelDiscret) return 0;
  BoardSimulationInfo* simulation = getBoardMgr().getSimulationInfo(board);
  BOARD_DECLARED_COUNTS& declared = g_boardProps[board].FeatureInfo.Declared;
  const auto stored = static_cast<uint32_t>(count);
  // Each case assigns the same count to the simulation information and to the declared counts, so
  // the two stay in step. A repeated "Channels" element replaces the earlier count and does not
  // add to it.
  switch (nChannelType) {
    case Prop::kChannelAI:
      simulation->aiCount = count;
      declared.AI = stored;
      break;
    case Prop::kChannelCNT:
      simulation->counterCount = count;
      declared.CNT = stored;
      break;
    case Prop::kChannelBoardCNT:
      simulation->boardCounterCount = count;
      declared.BoardCNT = stored;
      break;
    case Prop::kChannelCAN:
      simulation->canCount = count;
      declared.CAN = stored;
      break;
    default:
      // Other channel types store nothing and still count as read.
      break;
  }
  return 0;
}

uint32_t ProcessBoardFeaturesDIO(pugi::xml_node pNode, Prop::Board* pBd, uint32_t) {
  NodeBoardTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessBoardFeaturesDIO", pNode,
                       static_cast<const void*>(pBd));
  if (pBd == nullptr) return kAcqReadNothing;
  const int board = pBd->boardIndex();
  // Refuses a board number outside the record array before it is used as an index.
  if (board < 0 || board >= kBoardPropCount) return kAcqReadNothing;
  int32_t count = 0;
  if (!featureCountOf(trace, pNode, count)) return kAcqReadNothing;
  // Adds where the other counts assign, because several elements contribute: "DIO" with 8 and "DO"
  // with 4 give 12. The sum builds on what the record already holds, so reading the section again
  // adds the counts again.
  g_boardProps[board].FeatureInfo.Declared.DigitalIO += static_cast<uint32_t>(count);
  return 0;
}

const HandlerTable& featureChannelsTable() {
  static HandlerTable table;
  return table.buildOnce(
      [] { return std::vector<NodeHandler>{NodeHandler::plain("Channels", ProcessBoardFeaturesChannels)}; });
}

// Shared walk of the feature readers. It carries the channel type by address of its own parameter,
// which lives until ProcessNode returns, and contextOf turns it back into the number that the
// "Channels" handler receives. A null board is left to the leaf handlers, which check for it.
uint32_t readFeatureType(const char* traceName, pugi::xml_node pNode, Prop::Board* pBd, uint32_t channelType,
                         const HandlerTable& table) {
  NodeBoardTrace trace(getDevLogger(), 4, __FILE__, __LINE__, traceName, pNode, static_cast<const void*>(pBd));
  return ProcessNode(pNode, table, pBd, 0, &channelType);
}

// Ignores the incoming context and supplies its own channel type, as do the readers below it; that
// type is all that separates the count readers sharing featureChannelsTable.
uint32_t ProcessBoardFeaturesAI(pugi::xml_node pNode, Prop::Board* pBd, uint32_t) {
  return readFeatureType("ProcessBoardFeaturesAI", pNode, pBd, Prop::kChannelAI, featureChannelsTable());
}
uint32_t ProcessBoardFeaturesCNT(pugi::xml_node pNode, Prop::Board* pBd, uint32_t) {
  return readFeatureType("ProcessBoardFeaturesCNT", pNode, pBd, Prop::kChannelCNT, featureChannelsTable());
}
uint32_t ProcessBoardFeaturesBoardCNT(pugi::xml_node pNode, Prop::Board* pBd, uint32_t) {
  return readFeatureType("ProcessBoardFeaturesBoardCNT", pNode, pBd, Prop::kChannelBoardCNT, featureChannelsTable());
}
uint32_t ProcessBoardFeaturesCAN(pugi::xml_node pNode, Prop::Board* pBd, uint32_t) {
  return readFeatureType("ProcessBoardFeaturesCAN", pNode, pBd, Prop::kChannelCAN, featureChannelsTable());
}
// Has a table of its own because "DIO" and "DO" are accepted here and not under the other types.
// Those two ignore the channel type and add to the digital sum.
uint32_t ProcessBoardFeaturesDiscrete(pugi::xml_node pNode, Prop::Board* pBd, uint32_t) {
  static HandlerTable table;
  table.buildOnce([] {
    return std::vector<NodeHandler>{NodeHandler::plain("Channels", ProcessBoardFeaturesChannels),
                                    NodeHandler::plain("DIO", ProcessBoardFeaturesDIO),
                                    NodeHandler::plain("DO", ProcessBoardFeaturesDIO)};
  });
  return readFeatureType("ProcessBoardFeaturesDiscrete", pNode, pBd, Prop::kChannelDiscret, table);
}

}  // namespace

// Sends each channel type to its reader. "Discret" and "Discrete" lead to the same one, so the
// digital counts of both spellings go into one sum.
uint32_t ProcessBoardFeatures(pugi::xml_node pNode, Prop::Board* pBd) {
  NodeBoardTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessBoardFeatures", pNode,
                       static_cast<const void*>(pBd));
  static HandlerTable table;
  table.buildOnce([] {
    return std::vector<NodeHandler>{
        NodeHandler::plain("AI", ProcessBoardFeaturesAI),
        NodeHandler::plain("CNT", ProcessBoardFeaturesCNT),
        NodeHandler::plain("BoardCNT", ProcessBoardFeaturesBoardCNT),
        NodeHandler::plain("CAN", ProcessBoardFeaturesCAN),
        NodeHandler::plain("Discret", ProcessBoardFeaturesDiscrete),
        NodeHandler::plain("Discrete", ProcessBoardFeaturesDiscrete),
    };
  });
  return ProcessNode(pNode, table, pBd, 0, nullptr);
}
