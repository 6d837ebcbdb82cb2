// Setup rules: reading them from their definition elements and running them
// on a board and channel through the string router.
#include <fmt/format.h>

#include <string_view>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "HWChecksAITestSetupRule.h"
#include "PropertyTable.h"
#include "StringUtils.h"
#include "TargetInfo.h"
#include "TraceResultLog.h"
#include "signatures/SelfTestSignatures.h"
#include "xpugi/element.h"
#include "xpugi/text.h"

namespace {

// The AI items that run a self test or write what identifies the channel:
// a description must not start a measurement from inside one, nor change
// a module's identity.
constexpr std::string_view kRefusedAiItems[] = {
    "sensoroffset",
    "amplifieroffset",
    "hardwarecheck",
    "hardwarecheckrange",
    "modecheck",
    "CompletionVoltageMeasurement",
    "LineResistanceMeasurement",
    "ThreeWireInternalLineResistance",
    "OffsetCompensation",
    "OffsetCompensationMeasurement",
    "selfjustage",
    "moduleserialnumber",
};

// Whether a row of the kind's own table names the item (catch-all rows name
// none) and offers the operation the rule needs.
bool kindOffersItem(std::int32_t kind, const std::string& item, bool read) {
  for (const PropertyTableEntry& row : getPropertyTable(kind)) {
    if (row.matchAny || !row.item) continue;
    const bool names = row.matchMode == kMatchPrefix ? StringUtils::startsWithNoCase(item, row.item)
                                                     : StringUtils::equalsNoCase(item, row.item);
    if (names) return (read ? row.getter : row.setter).callForm != 0;
  }
  return false;
}

bool itemAllowed(int type, const std::string& path, const std::string& item, bool read) {
  switch (type) {
    case kRuleAcqProp:
      return StringUtils::equalsNoCase(path, "AcqProp") && kindOffersItem(TargetKind::AcqProp, item, read);
    case kRuleAI:
      for (const std::string_view refused : kRefusedAiItems)
        if (StringUtils::equalsNoCase(item, refused)) return false;
      return kindOffersItem(TargetKind::AI, item, read);
    case kRuleARef:
      return path.empty() && (StringUtils::equalsNoCase(item, "Mode") || StringUtils::equalsNoCase(item, "Value"));
    default:
      return false;
  }
}

int typeOf(const char* text) {
  if (StringUtils::equalsNoCase(text, "AcqProp")) return kRuleAcqProp;
  if (StringUtils::equalsNoCase(text, "AI")) return kRuleAI;
  if (StringUtils::equalsNoCase(text, "ARef")) return kRuleARef;
  return 0;
}

}  // namespace

HWChecksAITestSetupRule::HWChecksAITestSetupRule(int type, std::string path, std::string item, std::string value)
    : type(type), path(std::move(path)), value(std::move(value)), item(std::move(item)) {}

int readSetupRule(HWChecksAITestSetupRule& rule, const pugi::xml_node& node) {
  const xpugi::xml_element element = xpugi::toElement(node);
  const std::string_view name = element.name();
  if (name != "Setting" && name != "GetSetting") return 2;
  if (name == "GetSetting") rule.getSetting = true;
  const pugi::xml_attribute typeText = element.attribute("Type");
  const pugi::xml_attribute path = element.attribute("Path");
  const pugi::xml_attribute item = element.attribute("Item");
  if (!typeText || !path || !item) return 2;
  const int type = typeOf(typeText.value());
  if (type == 0 || !itemAllowed(type, path.value(), item.value(), rule.getSetting)) return 2;
  rule.type = type;
  rule.path = path.value();
  rule.value = xpugi::getText(element);
  rule.item = item.value();
  return 0;
}

int appendSetupRuleFromNode(const pugi::xml_node& node, HWChecksAITestSetupRuleList& list) {
  HWChecksAITestSetupRule rule;
  if (readSetupRule(rule, node) != 0) return 2;
  list.push_back(std::move(rule));
  return 0;
}

int HWChecksAITestSetupRule::executeRule(unsigned board, int channel, hwupdateneeded_tag& flags) const {
  korva_trace::SetupRuleTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "HWChecksAITestSetupRule::executeRule",
                                    static_cast<int>(board), channel);
  std::string target = fmt::format("BoardID{}", board);
  switch (type) {
    case kRuleAcqProp:
      break;
    case kRuleAI:
      target += fmt::format("/AI{}", channel);
      flags.aiUpdateNeeded = true;
      break;
    case kRuleAIAll:
      target += "/AIAll";
      flags.aiUpdateNeeded = true;
      break;
    case kRuleARef:
      target += "/ARef0";
      flags.arefUpdateNeeded = true;
      break;
    default:
      return ERR_INTERNAL_ERROR;
  }
  if (!path.empty()) target += "/" + path;
  if (value.find("PARAM_NOT_USED") != std::string::npos) return ERR_NONE;
  if (getSetting) {
    std::string current;
    const int rc = InternalGetParamStruct_str(target, item, current);
    if (rc != ERR_NONE) return korva_trace::logResult(trace, rc);
    return value.empty() || current == value ? ERR_NONE : ERR_AI_ITEM_NOT_VALID;
  }
  const int rc = korva_trace::logResult(trace, InternalSetParamStruct_str(target, item, value));
  if (rc <= 0) return ERR_NONE;
  // A reference beyond its limits is clamped by the board; a channel that
  // takes no such input among all of them keeps its own.
  if (rc == ERROR_AREF_VALUE_TO_HIGH || rc == ERROR_AREF_VALUE_TO_LOW) return ERR_NONE;
  if (type == kRuleAIAll && rc == ERROR_AI_INPUTTYPE_NOT_VALID) return ERR_NONE;
  return rc;
}
