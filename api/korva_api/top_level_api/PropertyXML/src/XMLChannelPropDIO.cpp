// A digital channel: the "Discret<n>" element with its "Mode" elements and
// its "Used" element, into the channel element of type Discret and number n.
// The mode's elements fall into two families: most refuse a repeat, the
// three float elements ("threshold", "retrigger", "filter") replace it.
#include <vector>

#include "BoardProp.h"
#include "ChannelPropDIOARefReaders.h"
#include "DiKeywordTable.h"
#include "ModeChannelReaders.h"
#include "signatures/PropertyReaderSignatures.h"

namespace {

constexpr ModeChannelFamily kDigitalFamily{Prop::kChannelDiscret,
                                           lookupDiKeywordCode,
                                           lookupDiKeywordCode,
                                           0x10000u,
                                           "ProcessChannelPropDIOMode",
                                           "",
                                           &BOARD_DECLARED_COUNTS::Discret,
                                           true};

const HandlerTable& dioModeTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    using V = SettingValues;
    const std::vector<ModeSettingElement> elements{
        {"direction", "ProcessChannelPropDIODirection", V::kDword, 3, false},
        {"threshold", "ProcessChannelPropBoardDIO_SC_Threshold", V::kFloat, 0, true},
        {"retrigger", "ProcessChannelPropBoardDIO_SC_ReTrigger", V::kFloat, 0, true},
        {"filter", "ProcessChannelPropBoardDIO_Filter", V::kFloat, 0, true},
        {"SampleRateDivider", "ProcessChannelPropDIOSampleRateDivider", V::kNumber, 0, false},
        {"Frequency", "ProcessChannelPropDIOFrequencyClockFrequency", V::kNumber, 0, false},
        {"ContinuousOutput", "ProcessChannelPropDIOFrequencyClockContinuousOutput", V::kDword, 4, false},
        {"IrigCode", "ProcessChannelPropDIOIrigCode", V::kDword, 5, false},
        {"IrigSource", "ProcessChannelPropDIOIrigSource", V::kDword, 6, false},
        {"Source", "ProcessChannelPropDIOSource", V::kDword, 8, false},
        {"InvertSignal", "ProcessChannelPropDIOInvertSignal", V::kDword, 7, false},
    };
    return familyModeRows(kDigitalFamily, elements);
  });
}

template <uint32_t (*Handler)(pugi::xml_node, Prop::Board*, int)>
uint32_t dioChannelRow(pugi::xml_node pNode, Prop::Board* pBd, uint32_t channel) {
  return Handler(pNode, pBd, static_cast<int>(channel));
}

const HandlerTable& dioChannelTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    return std::vector<NodeHandler>{NodeHandler::plain("Mode", dioChannelRow<ProcessChannelPropDIOMode>),
                                    NodeHandler::plain("Used", dioChannelRow<ProcessDIUsed>)};
  });
}

}  // namespace

uint32_t ProcessChannelPropDIO(pugi::xml_node pNode, Prop::Board* pBd, int nIndex) {
  korva_trace::ChannelSectionReaderTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessChannelPropDIO", pNode,
                                               static_cast<const void*>(pBd), nIndex);
  return readFamilyChannel(kDigitalFamily, dioChannelTable(), pNode, pBd, nIndex);
}

uint32_t ProcessChannelPropDIOMode(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readFamilyMode(kDigitalFamily, dioModeTable(), pNode, pBd, nChannelNo);
}

uint32_t ProcessDIUsed(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readFamilyChannelList(kDigitalFamily, "ProcessDIUsed", pNode, pBd, nChannelNo, "Used", 2);
}
