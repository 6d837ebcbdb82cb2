// The AI mode sub-elements whose key names the attributes that qualify
// them: "range", "Excitation", "SensorSupply", "ShuntTarget",
// "shuntresistance" and "bridgeres". Keys are built at their full length,
// so ranges that differ anywhere in their attributes stay apart.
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
bool appendAiKeyPart(std::string& key, pugi::xml_node pNode, const char* name, bool trimTrailing = true) {
  const pugi::xml_attribute attribute = pNode.attribute(name);
  if (!attribute) return false;
  const std::string_view value = trimTrailing ? aiWithoutTrailingBlanks(attribute.value()) : attribute.value();
  key.append(" ").append(name).append("='").append(value).append("'");
  return true;
}

// The frame of the float-valued qualified elements: buildKey gives false
// when a required attribute is missing, and then nothing is stored.
template <class BuildKey>
uint32_t readQualifiedAiElement(const char* traceName, pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                const char* szModeName, uint32_t group, BuildKey&& buildKey) {
  ChannelModeReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, traceName, pNode, static_cast<const void*>(pBd),
                               nChannelNo, szModeName);
  if (pBd == nullptr) return 0xFFFFFFFFu;
  std::string key;
  if (!buildKey(key)) return 0;
  return storeAiModeProperty(trace, pNode, pBd, nChannelNo, szModeName, key, kAiKeyDeclaration,
                             AiValueConverter::kFloat, group, true);
}

}  // namespace

uint32_t ProcessChannelPropAIRange(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName) {
  ChannelModeReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessChannelPropAIRange", pNode,
                               static_cast<const void*>(pBd), nChannelNo, szModeName);
  if (pBd == nullptr) return 0xFFFFFFFFu;
  std::string key = "range";
  for (const char* part : {"Unit", "Type", "Excitation", "InputType"}) appendAiKeyPart(key, pNode, part);
  const uint32_t result = storeAiModeProperty(trace, pNode, pBd, nChannelNo, szModeName, key, kAiKeyDeclaration,
                                              AiValueConverter::kSpan, kAiRangeAnyGroup, true);
  if (result != 0) return result;
  // The unit of the key: a blank after the unit name does not lose it.
  const pugi::xml_attribute unit = pNode.attribute("Unit");
  const uint32_t unitCode =
      unit ? unitFromCName(std::string(aiWithoutTrailingBlanks(unit.value())).c_str()) : UNIT_NONE;
  aiModeProperties(pBd, nChannelNo, szModeName)->addValue("RangeUnit", Prop::ValueVariant(unitCode));
  return 0;
}

uint32_t ProcessChannelPropAIExcitation(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                        const char* szModeName) {
  ChannelModeReaderTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessChannelPropAIExcitation", pNode,
                               static_cast<const void*>(pBd), nChannelNo, szModeName);
  if (pBd == nullptr) return 0xFFFFFFFFu;
  std::string key = "Excitation";
  appendAiKeyPart(key, pNode, "Unit");
  appendAiKeyPart(key, pNode, "Type");
  const Prop::PropertyMap* properties = aiModeProperties(pBd, nChannelNo, szModeName);
  if (properties != nullptr && properties->contains(key)) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError,
                         traceItemText<korva_trace::TraceString<"std::string sKey">>("Key already exists : ", key));
    return 0xFFFFFFFFu;
  }
  return storeAiModeProperty(trace, pNode, pBd, nChannelNo, szModeName, key, kAiKeyDeclaration,
                             AiValueConverter::kFloat, kAiRangeAnyGroup, true);
}

uint32_t ProcessChannelPropAISensorSupply(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                          const char* szModeName) {
  return readQualifiedAiElement("ProcessChannelPropAISensorSupply", pNode, pBd, nChannelNo, szModeName,
                                kAiRangeAnyGroup, [&](std::string& key) {
                                  key = "SensorSupply";
                                  appendAiKeyPart(key, pNode, "Unit", false);
                                  return true;
                                });
}

uint32_t ProcessChannelPropAIShuntTarget(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo,
                                         const char* szModeName) {
  return readQualifiedAiElement("ProcessChannelPropAIShuntTarget", pNode, pBd, nChannelNo, szModeName, 0,
                                [&](std::string& key) {
                                  key = "ShuntTarget";
                                  return appendAiKeyPart(key, pNode, "Unit");
                                });
}

uint32_t ProcessChannelPropAIShuntRes(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName) {
  return readQualifiedAiElement("ProcessChannelPropAIShuntRes", pNode, pBd, nChannelNo, szModeName, 0,
                                [&](std::string& key) {
                                  key = "shuntresistance";
                                  if (!appendAiKeyPart(key, pNode, "Type")) key += " Type=''";
                                  return true;
                                });
}

uint32_t ProcessChannelPropAIBridgeRes(pugi::xml_node pNode, Prop::Board* pBd, int nChannelNo, const char* szModeName) {
  return readQualifiedAiElement("ProcessChannelPropAIBridgeRes", pNode, pBd, nChannelNo, szModeName, 0,
                                [&](std::string& key) {
                                  key = "bridgeres";
                                  return appendAiKeyPart(key, pNode, "Type");
                                });
}
