// A counter channel: the "CNT<n>" element with its "Mode" elements and its
// channel-level elements, into the channel element of type CNT and number n.
#include <vector>

#include "BoardProp.h"
#include "ChannelPropCNTReaders.h"
#include "CntKeywordTable.h"
#include "ModeChannelReaders.h"
#include "signatures/PropertyReaderSignatures.h"
#include "xpugi/text.h"

namespace {

constexpr ModeChannelFamily kCounterFamily{
    Prop::kChannelCNT,           lookupCntKeywordCode,    lookupCntFloatKeywordCode,   0x10000u,
    "ProcessChannelPropCNTMode", "ProcessChannelPropCNT", &BOARD_DECLARED_COUNTS::CNT, false};

const HandlerTable& cntModeTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    std::vector<ModeSettingElement> elements = counterModeElements();
    const std::vector<ModeSettingElement>& levels = counterInputLevelElements();
    elements.insert(elements.end(), levels.begin(), levels.end());
    return familyModeRows(kCounterFamily, elements);
  });
}

template <uint32_t (*Handler)(pugi::xml_node, Prop::Board*, int)>
uint32_t cntChannelRow(pugi::xml_node pNode, Prop::Board* pBd, uint32_t channel) {
  return Handler(pNode, pBd, static_cast<int>(channel));
}

const HandlerTable& cntChannelTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    return std::vector<NodeHandler>{
        NodeHandler::plain("Mode", cntChannelRow<ProcessChannelPropCNTMode>),
        NodeHandler::plain("Mode_Sub", cntChannelRow<ProcessCNTNodeModeSub>),
        NodeHandler::plain("Source_Sub", cntChannelRow<ProcessCNTNodeSourceSub>),
        NodeHandler::plain("SignalSource", cntChannelRow<ProcessCNTSignalSource>),
        NodeHandler::plain("Used", cntChannelRow<ProcessCNTUsed>),
        NodeHandler::plain("UsedSub", cntChannelRow<ProcessCNTUsedSub>),
    };
  });
}

}  // namespace

uint32_t ProcessChannelPropCNT(pugi::xml_node pNode, Prop::Board* pBd, int nIndex, uint32_t nPassThroughParameter) {
  korva_trace::ChannelSectionPassThroughTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessChannelPropCNT",
                                                    pNode, static_cast<const void*>(pBd), nIndex,
                                                    static_cast<int>(nPassThroughParameter));
  return readFamilyChannel(kCounterFamily, cntChannelTable(), pNode, pBd, nIndex);
}

uint32_t ProcessChannelPropCNTMode(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readFamilyMode(kCounterFamily, cntModeTable(), pNode, pBd, nChannelNo);
}

uint32_t ProcessCNTNodeModeSub(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readFamilyChannelList(kCounterFamily, "ProcessCNTNodeModeSub", pNode, pBd, nChannelNo, "Mode_Sub", 0x13);
}

uint32_t ProcessCNTNodeSourceSub(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readFamilyChannelList(kCounterFamily, "ProcessCNTNodeSourceSub", pNode, pBd, nChannelNo, "Source_Sub", 0x14);
}

uint32_t ProcessCNTUsed(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readFamilyChannelList(kCounterFamily, "ProcessCNTUsed", pNode, pBd, nChannelNo, "Used", 0x16);
}

uint32_t ProcessCNTUsedSub(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readFamilyChannelList(kCounterFamily, "ProcessCNTUsedSub", pNode, pBd, nChannelNo, "UsedSub", 0x17);
}

uint32_t ProcessCNTSignalSource(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  korva_trace::ChannelReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessCNTSignalSource", pNode,
                                        static_cast<const void*>(pBd), nChannelNo);
  if (pBd == nullptr) return kAcqReadNothing;
  Prop::Property* property = newFamilyChannelProperty(trace, Prop::kChannelCNT, pBd, nChannelNo, "SignalSource");
  if (property == nullptr) return kAcqReadNothing;
  property->values.push_back(Prop::IDElement{Prop::ValueVariant(xpugi::getText(pNode)), {}});
  return 0;
}
