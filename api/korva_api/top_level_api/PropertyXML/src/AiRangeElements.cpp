// The AI mode sub-elements whose key names the attributes that qualify
// them: "range", "Excitation", "SensorSupply", "ShuntTarget",
// "shuntresistance" and "bridgeres". Keys are built at their full length,
// so ranges that differ anywhere in their attributes stay apart.
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "AiModeElements.h"
#include "PropBoard.h"
#include "TraceItemText.h"
#include "ValueUnit.h"
#include "signatures/PropertyReaderSignatures.h"

namespace {

using korva_trace::ChannelModeReaderTrace;

constexpr uint32_t kAiRangeAnyGroup = 0xFFFF0000u;
constexpr const char* kAiKeyDeclaration = "const char* Key";

// Appends " <name>='<value>'" when the element has the attribute, even
// with an empty value; false when it has none.
bool appendAiKeyPart(AiKeyText& key, pugi::xml_node pNode, const char* name, bool trimTrailing = true) {
  const pugi::xml_attribute attribute = pNode.attribute(name);
  if (!attribute) return false;
  const std::string_view value = trimTrailing ? aiWithoutTrailingBlanks(attribute.value()) : attribute.value();
  key.appendPart(name, value);
  return true;
}

// The frame of the float-valued qualified elements: buildKey adds the parts
// to the element's name, or gives false when a required attribute is
// missing, and then nothing is stored.
template <class BuildKey>
uint32_t readQualifiedAiElement(const char* traceName, const char* element, pugi::xml_node pNode, Prop::Board* pBd,
                                int nChannelNo, const AiModeTarget& mode, uint32_t group, BuildKey&& buildKey) {
  ChannelModeReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, traceName, pNode, static_cast<const void*>(pBd),
                               nChannelNo, mode.modeName);
  if (pBd == nullptr) return 0xFFFFFFFFu;
  AiKeyText key(element);
  if (!buildKey(key)) return 0;
  return storeAiModeProperty(trace, pNode, mode.properties, key.view(), kAiKeyDeclaration, AiValueConverter::kFloat,
                             group, true);
}

}  // namespace

uint32_t ProcessChannelPropAIRange(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const AiModeTarget& mode) {
  ChannelModeReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessChannelPropAIRange", pNode,
                               static_cast<const void*>(pBd), nChannelNo, mode.modeName);
  if (pBd == nullptr) return 0xFFFFFFFFu;
  // The qualifying attributes in the order of the key, each the first of
  // its name, found in one walk over the element's attributes.
  constexpr const char* kParts[] = {"Unit", "Type", "Excitation", "InputType"};
  pugi::xml_attribute parts[std::size(kParts)];
  for (pugi::xml_attribute a = pNode.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    for (std::size_t i = 0; i < std::size(kParts); ++i) {
      if (!parts[i] && name[0] == kParts[i][0] && std::strcmp(name, kParts[i]) == 0) {
        parts[i] = a;
        break;
      }
    }
  }
  AiKeyText key("range");
  for (std::size_t i = 0; i < std::size(kParts); ++i) {
    if (parts[i]) key.appendPart(kParts[i], aiWithoutTrailingBlanks(parts[i].value()));
  }
  Prop::PropertyMap* properties = mode.properties;
  const uint32_t result = storeAiModeProperty(trace, pNode, properties, key.view(), kAiKeyDeclaration,
                                              AiValueConverter::kSpan, kAiRangeAnyGroup, true);
  if (result != 0) return result;
  // The unit of the key: a blank after the unit name does not lose it.
  const pugi::xml_attribute unit = parts[0];
  const uint32_t unitCode = unit ? unitFromName(aiWithoutTrailingBlanks(unit.value())) : UNIT_NONE;
  if (mode.rangeUnit == nullptr) mode.rangeUnit = &properties->getOrCreate("RangeUnit");
  mode.rangeUnit->appendValue(Prop::ValueVariant(unitCode));
  return 0;
}

uint32_t ProcessChannelPropAIExcitation(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                        const AiModeTarget& mode) {
  ChannelModeReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessChannelPropAIExcitation", pNode,
                               static_cast<const void*>(pBd), nChannelNo, mode.modeName);
  if (pBd == nullptr) return 0xFFFFFFFFu;
  AiKeyText key("Excitation");
  appendAiKeyPart(key, pNode, "Unit");
  appendAiKeyPart(key, pNode, "Type");
  Prop::PropertyMap* properties = mode.properties;
  if (properties != nullptr && properties->contains(key.view())) {
    KORVA_TRACE_LOG_TEXT(
        trace, LogOnError,
        traceItemText<korva_trace::TraceString<"std::string sKey">>("Key already exists : ", std::string(key.view())));
    return 0xFFFFFFFFu;
  }
  return storeAiModeProperty(trace, pNode, properties, key.view(), kAiKeyDeclaration, AiValueConverter::kFloat,
                             kAiRangeAnyGroup, true);
}

uint32_t ProcessChannelPropAISensorSupply(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                          const AiModeTarget& mode) {
  return readQualifiedAiElement("ProcessChannelPropAISensorSupply", "SensorSupply", pNode, pBd, nChannelNo, mode,
                                kAiRangeAnyGroup, [&](AiKeyText& key) {
                                  appendAiKeyPart(key, pNode, "Unit", false);
                                  return true;
                                });
}

uint32_t ProcessChannelPropAIShuntTarget(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                         const AiModeTarget& mode) {
  return readQualifiedAiElement("ProcessChannelPropAIShuntTarget", "ShuntTarget", pNode, pBd, nChannelNo, mode, 0,
                                [&](AiKeyText& key) { return appendAiKeyPart(key, pNode, "Unit"); });
}

uint32_t ProcessChannelPropAIShuntRes(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                      const AiModeTarget& mode) {
  return readQualifiedAiElement("ProcessChannelPropAIShuntRes", "shuntresistance", pNode, pBd, nChannelNo, mode, 0,
                                [&](AiKeyText& key) {
                                  if (!appendAiKeyPart(key, pNode, "Type")) key.append(" Type=''");
                                  return true;
                                });
}

uint32_t ProcessChannelPropAIBridgeRes(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                       const AiModeTarget& mode) {
  return readQualifiedAiElement("ProcessChannelPropAIBridgeRes", "bridgeres", pNode, pBd, nChannelNo, mode, 0,
                                [&](AiKeyText& key) { return appendAiKeyPart(key, pNode, "Type"); });
}
