// An analog-reference channel: the "ARef<n>" element with its "Mode"
// elements, each holding "Value" elements, one per unit, into the channel
// element of type ARef and number n.
#include <string>
#include <vector>

#include "ARefOutputTable.h"
#include "BoardProp.h"
#include "ChannelPropDIOARefReaders.h"
#include "ModeChannelReaders.h"
#include "signatures/PropertyReaderSignatures.h"

namespace {

constexpr ModeChannelFamily kARefFamily{Prop::kChannelARef,           lookupARefKeywordCode,
                                        lookupARefKeywordCode,        0x20000u,
                                        "ProcessChannelPropARefMode", "",
                                        &BOARD_DECLARED_COUNTS::ARef, false};

const HandlerTable& aRefModeTable() {
  static HandlerTable table;
  return table.buildOnce(
      [] { return std::vector<NodeHandler>{NodeHandler::general("Value", false, ProcessChannelPropARefValue)}; });
}

uint32_t aRefModeRow(pugi::xml_node pNode, Prop::Board* pBd, uint32_t channel) {
  return ProcessChannelPropARefMode(pNode, pBd, static_cast<int>(channel));
}

const HandlerTable& aRefChannelTable() {
  static HandlerTable table;
  return table.buildOnce([] { return std::vector<NodeHandler>{NodeHandler::plain("Mode", aRefModeRow)}; });
}

// "Value Unit='<unit>'" grows with the unit: a long unit is neither cut nor
// written past a buffer, so two long units stay two properties.
std::string aRefValueKey(pugi::xml_node pNode) {
  const pugi::xml_attribute unit = pNode.attribute("Unit");
  if (!unit) return "Value";
  return std::string("Value Unit='").append(unit.value()).append("'");
}

}  // namespace

uint32_t ProcessChannelPropARef(pugi::xml_node pNode, Prop::Board* pBd, int nIndex) {
  korva_trace::ChannelSectionReaderTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessChannelPropARef", pNode,
                                               static_cast<const void*>(pBd), nIndex);
  return readFamilyChannel(kARefFamily, aRefChannelTable(), pNode, pBd, nIndex);
}

uint32_t ProcessChannelPropARefMode(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  return readFamilyMode(kARefFamily, aRefModeTable(), pNode, pBd, nChannelNo);
}

uint32_t ProcessChannelPropARefValue(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName) {
  korva_trace::ChannelModeReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessChannelPropARefValue", pNode,
                                            static_cast<const void*>(pBd), nChannelNo, szModeName);
  if (pBd == nullptr || szModeName == nullptr) return kAcqReadNothing;
  const std::string key = aRefValueKey(pNode);
  if (pBd->findModeProperty(nChannelNo, Prop::kChannelARef, szModeName, key) != nullptr) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                         acqKeyExistsText<korva_trace::TraceCString<"const char* Key">>(key.c_str()));
    return kAcqReadNothing;
  }
  Prop::NamedElements* mode = pBd->findMode(nChannelNo, Prop::kChannelARef, szModeName);
  if (mode == nullptr) return kAcqReadNothing;
  Prop::Property& property = mode->properties.getOrCreate(key);
  property = Prop::Property{};
  fillFamilyProperty(property, pNode, SettingValues::kFloat, 0xFFFF0000u, lookupARefKeywordCode);
  return 0;
}
