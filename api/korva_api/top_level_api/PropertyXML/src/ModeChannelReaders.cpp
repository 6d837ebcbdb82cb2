// The steps the channel readers with modes share: the channel element, the
// mode element, the mode table's setting element handlers and the
// channel-level lists.
#include "ModeChannelReaders.h"

#include <string>
#include <string_view>

#include "ApiLog.h"
#include "ValueText.h"
#include "signatures/PropertyReaderSignatures.h"

namespace {

// Reads channel and mode elements into the board, with a ModeChannelFamily record supplying the
// channel type, lookups, trace names and count to raise. readFamilyChannel adds the channel and
// hands its children to one handler table; readFamilyMode adds a mode and hands its children to
// another, whose rows familyModeRows can build. Those rows end in readFamilySetting, which stores
// one property through fillFamilyProperty. The steps share state only through the board, so a
// channel has to be added before its modes, and a mode before its settings.
constexpr uint32_t kFamilyAnyGroup = 0xFFFF0000u;

bool familyNameEqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Without the size test, a name that merely begins with the other would count as equal.
  return a.size() == b.size() && Prop::startsWithIgnoringCase(a, b);
}

Prop::PropertyMap* familyModeProperties(const ModeChannelFamily& family, Prop::Board* pBd, int nChannelNo,
                                        const char* szModeName) {
  // The result points into the board's own mode element, so what a caller writes through it lands
  // there.
  if (szModeName == nullptr) return nullptr;
  Prop::NamedElements* mode = pBd->findMode(nChannelNo, family.channelType, szModeName);
  return mode != nullptr ? &mode->properties : nullptr;
}

uint32_t readFamilySetting(const ModeChannelFamily& family, const ModeSettingElement& form, pugi::xml_node pNode,
                           Prop::Board* pBd, int nChannelNo, const char* szModeName) {
  // Declared before trace, and so destroyed after it, because trace is given a pointer into this
  // string.
  const std::string traceName = std::string(family.handlerPrefix) + form.handlerSuffix;
  korva_trace::ChannelModeReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, traceName.c_str(), pNode,
                                            static_cast<const void*>(pBd), nChannelNo, szModeName);
  if (pBd == nullptr) return kAcqReadNothing;
  // An element that does not replace is refused when the mode already holds its name, so the first
  // one wins. A null mode name is searched as "" here and ends the read further down, where
  // familyModeProperties gives null.
  if (!form.replaces && pBd->findModePropertyValues(nChannelNo, family.channelType,
                                                    szModeName != nullptr ? szModeName : "", form.element) != nullptr) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                         acqKeyExistsText<korva_trace::TraceCString<"const char* Key">>(form.element));
    return kAcqReadNothing;
  }
  if (form.replaces && family.reportsMissingChannel &&
      pBd->findChannelElement(nChannelNo, family.channelType) == nullptr) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError, "Channel not found");
    return kAcqReadNothing;
  }
  Prop::PropertyMap* properties = familyModeProperties(family, pBd, nChannelNo, szModeName);
  if (properties == nullptr) return kAcqReadNothing;
  Prop::Property& property = properties->getOrCreate(form.element);
  // For a repeat of a replacing element this drops the earlier attributes, values and settings, so
  // the fill below starts from an empty property.
  property = Prop::Property{};
  switch (form.values) {
    case SettingValues::kDword:
      // The group moves to the upper 16 bits of the context: 0x12 becomes 0x00120000.
      fillFamilyProperty(property, pNode, form.values, form.group << 16, family.lookup);
      break;
    case SettingValues::kFloat:
      // Float elements ignore form.group, which is why their table entries can leave it at 0.
      fillFamilyProperty(property, pNode, form.values, kFamilyAnyGroup, family.floatLookup);
      break;
    case SettingValues::kNumber:
      fillFamilyProperty(property, pNode, form.values, 0, nullptr);
      break;
  }
  // Means that the property was stored; a converter's failure does not show here.
  return 0;
}

}  // namespace

uint32_t readFamilyChannel(const ModeChannelFamily& family, const HandlerTable& table, pugi::xml_node pNode,
                           Prop::Board* pBd, int nIndex) {
  if (pBd == nullptr) return kAcqReadNothing;
  // A -1 ends the read before the children are handled or the count is raised.
  if (pBd->addChannel(nIndex, family.channelType) == -1) return kAcqReadNothing;
  const auto channel = static_cast<uint32_t>(nIndex);
  // The rows get the channel index by pointer to this local, so the pointer holds only during the
  // call.
  const uint32_t result = ProcessNode(pNode, table, pBd, 0, &channel);
  const int board = pBd->boardIndex();
  // A channel whose children gave a nonzero result stays on the board but is not counted. The
  // range test guards the index into g_boardProps.
  if (result == 0 && board >= 0 && board < kBoardPropCount)
    ++(g_boardProps[board].FeatureInfo.Declared.*family.declaredCount);
  return result;
}

uint32_t readFamilyChannelList(const ModeChannelFamily& family, const char* traceName, pugi::xml_node pNode,
                               Prop::Board* pBd, int nChannelNo, const char* name, uint32_t group) {
  korva_trace::ChannelReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, traceName, pNode,
                                        static_cast<const void*>(pBd), nChannelNo);
  if (pBd == nullptr) return kAcqReadNothing;
  // Null covers both a name already taken, which is logged, and a missing channel, which is not.
  Prop::Property* property = newFamilyChannelProperty(trace, family.channelType, pBd, nChannelNo, name);
  if (property == nullptr) return kAcqReadNothing;
  fillFamilyProperty(*property, pNode, SettingValues::kDword, group << 16, family.lookup);
  return 0;
}

void fillFamilyProperty(Prop::Property& property, pugi::xml_node pNode, SettingValues values, uint32_t context,
                        LookupFunction lookup) {
  copyXMLAttributes(property.attributes, pNode);
  // kNumber takes the dword branch too; it differs from kDword only in the null lookup its caller
  // passes.
  if (values == SettingValues::kFloat) {
    XML2Elements_F(property.values, pNode, context, lookup);
  } else {
    XML2Elements_DW(property.values, pNode, context, lookup);
  }
  readSettings(property.settings, pNode);
}

const std::vector<ModeSettingElement>& counterModeElements() {
  using V = SettingValues;
  // Built on the first call and shared from then on. Inputs A, Z and B use the same groups, 0x02
  // for the source and 0x03 for the inversion. Only Threshold, ReTrigger and HPFilter_Val_A
  // replace an earlier element.
  static const std::vector<ModeSettingElement> elements{
      {"Source_A", "Source_A", V::kDword, 0x02, false},
      {"Inverted_A", "Inverted_A", V::kDword, 0x03, false},
      {"Filter_A", "Filter_A", V::kFloat, 0, false},
      {"Source_Z", "Source_Z", V::kDword, 0x02, false},
      {"Inverted_Z", "Inverted_Z", V::kDword, 0x03, false},
      {"Filter_Z", "Filter_Z", V::kFloat, 0, false},
      {"Source_B", "Source_B", V::kDword, 0x02, false},
      {"Inverted_B", "Inverted_B", V::kDword, 0x03, false},
      {"Filter_B", "Filter_B", V::kFloat, 0, false},
      {"Threshold", "_SC_Threshold", V::kFloat, 0, true},
      {"ReTrigger", "_SC_Retrigger", V::kFloat, 0, true},
      {"HPFilter_Val_A", "_SC_HPFilterVal_A", V::kFloat, 0, true},
      {"CountDown", "CountDown", V::kDword, 0x06, false},
      {"Reset", "Reset", V::kDword, 0x07, false},
      {"RepeatLastValue", "RepeatLastValue", V::kDword, 0x10, false},
      {"EncoderMode", "EncoderMode", V::kDword, 0x11, false},
      {"EncoderReset", "EncoderReset", V::kDword, 0x12, false},
      {"SampleRateDivider", "SampleRateDivider", V::kNumber, 0, false},
  };
  return elements;
}

const std::vector<ModeSettingElement>& counterInputLevelElements() {
  using V = SettingValues;
  // Each spelling is stored under its own name, so Treshold_B does not make a later Threshold_B a
  // repeat.
  static const std::vector<ModeSettingElement> elements{
      {"Threshold_A", "Threshold_A", V::kFloat, 0, false}, {"Retrigger_A", "Retrigger_A", V::kFloat, 0, false},
      {"Treshold_B", "Treshold_B", V::kFloat, 0, false},   {"Threshold_B", "Threshold_B", V::kFloat, 0, false},
      {"Retrigger_B", "Retrigger_B", V::kFloat, 0, false}, {"Treshold_Z", "Treshold_Z", V::kFloat, 0, false},
      {"Threshold_Z", "Threshold_Z", V::kFloat, 0, false}, {"Retrigger_Z", "Retrigger_Z", V::kFloat, 0, false},
  };
  return elements;
}

std::vector<NodeHandler> familyModeRows(const ModeChannelFamily& family,
                                        const std::vector<ModeSettingElement>& elements) {
  std::vector<NodeHandler> rows;
  rows.reserve(elements.size());
  for (const ModeSettingElement& form : elements) {
    rows.push_back(NodeHandler::general(
        form.element, false,
        [&family, form](pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName) {
          return readFamilySetting(family, form, pNode, pBd, nChannelNo, szModeName);
        }));
  }
  return rows;
}

uint32_t readFamilyMode(const ModeChannelFamily& family, const HandlerTable& table, pugi::xml_node pNode,
                        Prop::Board* pBd, int nChannelNo) {
  korva_trace::ChannelReaderTrace trace(getDevLogger(), 4, __FILE__, __LINE__, family.modeTraceName, pNode,
                                        static_cast<const void*>(pBd), nChannelNo);
  if (pBd == nullptr) return kAcqReadNothing;
  const pugi::xml_attribute modeAttribute = pNode.attribute("Mode");
  if (!modeAttribute) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError, "Attribute 'Mode' not found");
    return kAcqReadNothing;
  }
  const char* modeName = modeAttribute.value();
  // An unknown mode name is logged and its children are skipped, yet the answer is 0, as for a
  // mode that was read.
  if (family.lookup(modeName, family.modeGroup) == PROP_MARKER_NAME_UNKNOWN) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                         traceItemText<korva_trace::TraceCString<"const char* (pModeNode.value())">>(
                             "Unmapable Value within XML: ", modeName));
    return 0;
  }
  if (pBd->addMode(nChannelNo, family.channelType, modeName) == -1) return kAcqReadNothing;
  // The default is named on the parent element, so each mode checks whether it is the one meant.
  const pugi::xml_attribute defaultMode = pNode.parent().attribute("Default");
  if (defaultMode && familyNameEqualsIgnoringCase(defaultMode.value(), modeName)) {
    // Stores the mode's own spelling: Default="abc" on the parent with Mode="Abc" here gives
    // "Abc".
    pBd->findChannelElement(nChannelNo, family.channelType)->attributes.set("Default", Prop::ValueVariant(modeName));
  }
  if (familyModeProperties(family, pBd, nChannelNo, modeName) == nullptr) return kAcqReadNothing;
  // The mode name travels as the context and reaches readFamilySetting as szModeName, which finds
  // the mode again by it.
  return ProcessNode(pNode, table, pBd, nChannelNo, modeName);
}
