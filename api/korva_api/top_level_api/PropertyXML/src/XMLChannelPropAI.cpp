// An analog-input channel: the "AI<n>" element with its "Mode" elements and
// its "Used" element, into the channel element of type AI and number n.
#include <vector>

#include "AcqReaderSupport.h"
#include "AiModeElements.h"
#include "AiValueNames.h"
#include "BoardProp.h"
#include "ChannelPropAIReaders.h"
#include "ElementConverters.h"
#include "ProcessNode.h"
#include "PropBoard.h"
#include "signatures/PropertyReaderSignatures.h"

namespace {

// Reads one analog-input channel with its modes and its "Used" entry. ProcessChannelPropAI adds
// the channel to the board and walks the children; the "Mode" and "Used" rows then find that
// channel again by its number. A mode is added to the channel first, and its own children are read
// through a second table that receives the mode's property store as data. The channel must
// therefore exist before any of its children are handled.
constexpr uint32_t kAiModeGroup = 0x10000u;
constexpr uint32_t kAiUsedGroup = 0x90000u;
// The answer of getAIPropertyCodeFromName that is taken as an unknown name.
constexpr uint32_t kAiNameNotKnown = 0x7FFFF800u;

bool aiModeNameEquals(std::string_view a, std::string_view b) {
  // Equal length turns the prefix test into a comparison of whole names.
  return a.size() == b.size() && Prop::startsWithIgnoringCase(a, b);
}

uint32_t aiModeRow(pugi::xml_node pNode, Prop::Board* pBd, uint32_t channel) {
  return ProcessChannelPropAIMode(pNode, pBd, static_cast<int>(channel));
}

uint32_t aiUsedRow(pugi::xml_node pNode, Prop::Board* pBd, uint32_t channel) {
  return ProcessAIUsed(pNode, pBd, static_cast<int>(channel));
}

const HandlerTable& aiChannelTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    return std::vector<NodeHandler>{NodeHandler::plain("Mode", aiModeRow), NodeHandler::plain("Used", aiUsedRow)};
  });
}

}  // namespace

uint32_t ProcessChannelPropAI(pugi::xml_node pNode, Prop::Board* pBd, int nIndex) {
  korva_trace::ChannelSectionReaderTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessChannelPropAI", pNode,
                                               static_cast<const void*>(pBd), nIndex);
  const HandlerTable& table = aiChannelTable();
  if (pBd == nullptr) return kAcqReadNothing;
  if (pBd->addChannel(nIndex, Prop::kChannelAI) == -1) return kAcqReadNothing;
  // Must be a uint32_t, since ProcessNode passes its address and contextOf reads it back as that
  // type.
  const auto channel = static_cast<uint32_t>(nIndex);
  const uint32_t result = ProcessNode(pNode, table, pBd, 0, &channel);
  const int board = pBd->boardIndex();
  // ProcessNode answers 0 even if a child was refused, so an added channel counts regardless of
  // its modes. ProcessBoardFeaturesChannels assigns this same field, so the order of the two
  // readers affects the total.
  if (result == 0 && board >= 0 && board < kBoardPropCount) ++g_boardProps[board].FeatureInfo.Declared.AI;
  return result;
}

uint32_t ProcessChannelPropAIMode(pugi::xml_node pNode, Prop::Board* pBd, int channel_id) {
  korva_trace::AiModeReaderTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessChannelPropAIMode", pNode,
                                       static_cast<const void*>(pBd), channel_id);
  const HandlerTable& table = aiModeTable();
  if (pBd == nullptr) return kAcqReadNothing;
  const pugi::xml_attribute modeAttribute = pNode.attribute("Mode");
  if (!modeAttribute) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError, "Attribute 'Mode' not found");
    return kAcqReadNothing;
  }
  const char* modeName = modeAttribute.value();
  // An unknown mode is logged and skipped with its sub-elements, yet the answer is 0, so
  // ProcessNode adds no error line of its own.
  if (getAIPropertyCodeFromName(modeName, kAiModeGroup) == kAiNameNotKnown) {
    KORVA_TRACE_LOG_TEXT(
        trace, LogOnError,
        traceItemText<korva_trace::TraceCString<"const char* mode_name">>("Unmapable Value within XML: ", modeName));
    return 0;
  }
  if (pBd->addMode(channel_id, Prop::kChannelAI, modeName) == -1) return kAcqReadNothing;
  Prop::ChannelElement* channel = pBd->findChannelElement(channel_id, Prop::kChannelAI);
  const pugi::xml_attribute defaultMode = pNode.parent().attribute("Default");
  // The default is named on the parent element and compared without regard to case; what gets
  // stored is the spelling of the "Mode" element. It is set only once the named mode has been
  // added.
  if (defaultMode && aiModeNameEquals(defaultMode.value(), modeName)) {
    channel->attributes.set("Default", Prop::ValueVariant(modeName));
  }
  // The mode is found once; its sub-elements are read straight into it.
  const AiModeTarget mode{modeName, &channel->modes.find(std::string_view(modeName))->second.properties};
  // Each sub-element makes one property as a rule: the mode takes room for
  // all of them at once rather than in growing blocks.
  mode.properties->reserve(countElementsFrom(pNode.first_child()));
  // The data is an AiModeTarget here, not a number, so rows of this table must take the raw
  // pointer; a row with a context number would read the start of the structure as its value.
  return ProcessNode(pNode, table, pBd, channel_id, &mode);
}

uint32_t ProcessAIUsed(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo) {
  korva_trace::ChannelReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessAIUsed", pNode,
                                        static_cast<const void*>(pBd), nChannelNo);
  if (pBd == nullptr) return kAcqReadNothing;
  // The first "Used" of a channel is kept; a second is logged and changes nothing.
  if (pBd->findChannelProperty(nChannelNo, Prop::kChannelAI, "Used") != nullptr) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError, aiKeyExistsText("const char* channelpropai::aiused", "Used"));
    return kAcqReadNothing;
  }
  Prop::ChannelElement* channel = pBd->findChannelElement(nChannelNo, Prop::kChannelAI);
  // Nothing is created for an unknown channel; ProcessChannelPropAI has to add it beforehand.
  if (channel == nullptr) return kAcqReadNothing;
  fillAiModeProperty(channel->properties.getOrCreate("Used"), pNode, AiValueConverter::kDword, kAiUsedGroup, true);
  return 0;
}
