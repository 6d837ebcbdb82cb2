// The record tables a board builds from its property model, its built-in
// variables, and the questions its property document answers about channel
// modules and the connector block. Reading the document into the model and
// the property reload are the board life cycle's (board_lifecycle).
#include <fmt/core.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <pugixml.hpp>
#include <stdexcept>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDescription.h"
#include "BoardDocumentRoot.h"
#include "DescriptionText.h"
#include "E2PromFacet.h"
#include "KorvaBoard.h"
#include "PropBoard.h"
#include "korva_core/DriverState.h"

using namespace description_text;

namespace {

constexpr float kLevelNotSupported = 2147482624.0f;  // the float of 0x7FFFFC00
constexpr float kThresholdLevel = 87.5f;
constexpr float kReTriggerLevel = 62.5f;
constexpr std::uint32_t kConnectorBlockTedsFirmware = 6285;

bool textIsTrue(pugi::xml_node node) { return node && equalsNoCase(node.child_value(), "true"); }

// A text default read as a decimal integer: leading blanks and one sign,
// then digits up to the first other character; no digits give 0.
std::int32_t leadingDecimal(const std::string& text) {
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > (std::int64_t{1} << 32)) break;  // wraps like the 32-bit reader
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(negative ? -value : value));
}

// A default of a constant source as a 32-bit signed number: a text read as
// a decimal integer, an unsigned value bit for bit, a float truncated toward
// zero (0 outside the range), any other kind 0.
std::int32_t defaultAsInt32(const Prop::ValueVariant& value) {
  switch (value.tag()) {
    case Prop::ValueVariant::Text:
      return leadingDecimal(value.toString());
    case Prop::ValueVariant::UInt:
      return static_cast<std::int32_t>(value.asUInt());
    case Prop::ValueVariant::Float: {
      double t = std::trunc(static_cast<double>(value.asFloat()));
      if (!(t >= std::numeric_limits<std::int32_t>::min() && t <= std::numeric_limits<std::int32_t>::max())) return 0;
      return static_cast<std::int32_t>(t);
    }
    default:
      return 0;
  }
}

}  // namespace

void BoardDocuments::buildSignalSourceLevels() {
  BOARD_PROP* record = identity_.getRawBoard();
  if (!record) return;
  record->CntChannelMap.clear();
  if (!propBoard_) return;
  for (const auto& [name, source] : propBoard_->signalSources.modes) {
    CounterSignalSourceLevels& levels = record->CntChannelMap[name];
    levels = {kLevelNotSupported, kLevelNotSupported};
    if (source.properties.contains("Threshold")) levels.threshold = kThresholdLevel;
    if (source.properties.contains("ReTrigger")) levels.retrigger = kReTriggerLevel;
  }
}

void BoardDocuments::buildSharedChannelTables() {
  BOARD_PROP* record = identity_.getRawBoard();
  if (!record) return;
  record->AoConstantValues.clear();
  record->AoPatternMemory.clear();
  if (!propBoard_) return;
  for (const auto& [name, section] : propBoard_->sharedSections.modes) {
    if (name == "SourceChannel_A_CONST") {
      for (const auto& [property, entry] : section.properties)
        if (const Prop::ValueVariant* def = entry.findAttribute("Default"))
          record->AoConstantValues[property] = defaultAsInt32(*def);
    } else if (name == "FGenProperties") {
      for (const auto& entry : section.properties) record->AoPatternMemory[entry.first] = AoPatternSetting{};
    }
  }
}

// The root element "__API" itself: descriptions import from it with
// absolute paths ("__API:/__API/Board/BoardID").
pugi::xml_node BoardDocuments::getConfigSourceRoot() const { return rootOf(builtInVariablesXML_); }

bool BoardDocuments::supportsChannelModules() const {
  return textIsTrue(rootOf(propertiesXML_).first_element_by_path("BoardFeatures/ChannelModuleSupport"));
}

pugi::xml_node findAmplifierKey(const std::shared_ptr<const pugi::xml_document>& listing, std::int32_t amplifierType) {
  if (!listing) return {};
  std::string query = fmt::format("KEY[TEDSInfo/Template/Property[@Name = 'AmplifierType']='{}']", amplifierType);
  return listing->document_element().select_node(query.c_str()).node();
}

bool BoardDocuments::usesConnectorBlockTeds() const {
  pugi::xml_node type = rootOf(propertiesXML_).first_element_by_path("BoardSetup/BaseBoard/TedsType");
  if (!type || !equalsNoCase(type.child_value(), "Teds_XK27R")) return false;
  const BOARD_PROP* record = identity_.getRawBoard();
  std::uint32_t firmware = record ? record->TypeInfo.BaseFWRevision : 0xFFFFFFFFu;
  return firmware >= kConnectorBlockTedsFirmware || g_simulatedMode.load();
}

pugi::xml_node BoardDocuments::resetChannelModuleDocument() {
  modularChannelConfigXML_ = std::make_shared<pugi::xml_document>();
  return modularChannelConfigXML_->append_child("ModularChannelConfig");
}
