// A board-counter channel: the "BoardCNT<n>" element with its "Mode"
// elements and its channel-level lists, into the channel element of type
// BoardCNT and number n. Built like the counter channel, without
// "SignalSource" and "SampleRateDivider".
#include <exception>
#include <vector>

#include "BdCntKeywordTable.h"
#include "BoardProp.h"
#include "BoardSimulationInfo.h"
#include "ChannelPropCNTReaders.h"
#include "KorvaBoardMgr.h"
#include "ModeChannelReaders.h"
#include "signatures/PropertyReaderSignatures.h"

namespace {

constexpr ModeChannelFamily kBoardCounterFamily{
    Prop::kChannelBoardCNT,           lookupBdCntKeywordCode,       lookupBdCntFloatKeywordCode,      0x10000u,
    "ProcessChannelPropBoardCNTMode", "ProcessChannelPropBoardCNT", &BOARD_DECLARED_COUNTS::BoardCNT, false};

const HandlerTable& boardCntModeTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    std::vector<ModeSettingElement> elements;
    for (const ModeSettingElement& element : counterModeElements()) {
      if (element.values != SettingValues::kNumber) elements.push_back(element);  // no "SampleRateDivider"
    }
    const std::vector<ModeSettingElement>& levels = counterInputLevelElements();
    elements.insert(elements.end(), levels.begin(), levels.end());
    return familyModeRows(kBoardCounterFamily, elements);
  });
}

template <uint32_t (*Handler)(pugi::xml_node, Prop::Board*, int)>
uint32_t boardCntChannelRow(pugi::xml_node pNode, Prop::Board* pBd, uint32_t channel) {
  return Handler(pNode, pBd, static_cast<int>(channel));
}

const HandlerTable& boardCntChannelTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    return std::vector<NodeHandler>{
        NodeHandler::plain("Mode", boardCntChannelRow<ProcessChannelPropBoardCNTMode>),
        NodeHandler::plain("Mode_Sub", boardCntChannelRow<ProcessBoardCNTNodeModeSub>),
        NodeHandler::plain("Source_Sub", boardCntChannelRow<ProcessBoardCNTNodeSourceSub>),
        NodeHandler::plain("Used", boardCntChannelRow<ProcessBoardCNTUsed>),
        NodeHandler::plain("UsedSub", boardCntChannelRow<ProcessBoardCNTUsedSub>),
    };
  });
}

// While the record's board-counter channel number is unknown, takes the
// board-counter count of the board's simulation information. A board the
// manager does not hold (or no manager) keeps -1: the read goes on.
template <class Trace>
void takeBoardCntChannelNo(Trace& trace, int board) {
  if (board < 0 || board >= kBoardPropCount) return;
  BOARD_PROP& record = g_boardProps[board];
  if (record.BoardCntChannelNo != -1) return;
  try {
    record.BoardCntChannelNo = getBoardMgr().getSimulationInfo(board)->boardCounterCount;
  } catch (const std::exception& e) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                         traceItemText<korva_trace::TraceCString<"const char* (e.what())">>(
                             "No simulation information for the board-counter channel number: ", e.what()));
  }
}

}  // namespace

uint32_t ProcessChannelPropBoardCNT(pugi::xml_node pNode, Prop::Board* pBd, int nIndex,
                                    uint32_t nPassThroughParameter) {
  korva_trace::ChannelSectionPassThroughTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessChannelPropBoardCNT",
                                                    pNode, static_cast<const void*>(pBd), nIndex,
                                                    static_cast<int>(nPassThroughParameter));
  const HandlerTable& table = boardCntChannelTable();
  KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, "Inside ProcessChannelPropBoardCNT");
  if (pBd == nullptr) return kAcqReadNothing;
  takeBoardCntChannelNo(trace, pBd->boardIndex());
  return readFamilyChannel(kBoardCounterFamily, table, pNode, pBd, nIndex);
}

uint32_t ProcessChannelPropBoardCNTMode(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readFamilyMode(kBoardCounterFamily, boardCntModeTable(), pNode, pBd, nChannelNo);
}

uint32_t ProcessBoardCNTNodeModeSub(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readFamilyChannelList(kBoardCounterFamily, "ProcessBoardCNTNodeModeSub", pNode, pBd, nChannelNo, "Mode_Sub",
                               0x13);
}

uint32_t ProcessBoardCNTNodeSourceSub(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readFamilyChannelList(kBoardCounterFamily, "ProcessBoardCNTNodeSourceSub", pNode, pBd, nChannelNo,
                               "Source_Sub", 0x14);
}

uint32_t ProcessBoardCNTUsed(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readFamilyChannelList(kBoardCounterFamily, "ProcessBoardCNTUsed", pNode, pBd, nChannelNo, "Used", 0x16);
}

uint32_t ProcessBoardCNTUsedSub(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readFamilyChannelList(kBoardCounterFamily, "ProcessBoardCNTUsedSub", pNode, pBd, nChannelNo, "UsedSub", 0x17);
}
