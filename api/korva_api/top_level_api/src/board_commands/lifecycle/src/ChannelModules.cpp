// The channel modules of a modular board: each AI channel's TEDS chain,
// its module template and the module's description in the board's
// channel-module document.
#include <fmt/core.h>

#include <charconv>
#include <optional>
#include <pugixml.hpp>
#include <stdexcept>
#include <string_view>

#include "ApiErrorCodes.h"
#include "BoardDescription.h"
#include "BoardDocumentRoot.h"
#include "BoardLifecycle.h"
#include "BoardOpenForStep.h"
#include "DescriptionText.h"
#include "KorvaBoard.h"
#include "KorvaTEDSParserMgr.h"

using namespace description_text;

namespace board_lifecycle {
namespace {

struct TedsRename {
  const char* from;
  const char* to;
  bool translate;
};
constexpr TedsRename kTedsRenames[] = {{"AmplifierType", "ChannelModule", true}, {"AdcMode", "AdcMode", false}};

// "+"/"-" then digits, a "-" negating modulo 2^32.
std::optional<std::uint32_t> parseWrappingUnsigned(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  auto value = parseUnsignedDecimal(text);
  if (!value) return std::nullopt;
  return negative ? static_cast<std::uint32_t>(0u - *value) : *value;
}

// The first enumerated property of that name in the template, or none.
const teds::tdl::nodes::EnumProperty* enumeratedProperty(const TEDSTemplate& templ, const std::string& name) {
  for (const auto* property : templ.collectNodes<teds::tdl::nodes::EnumProperty>())
    if (property->name() == name) return property;
  return nullptr;
}

// The name of an enumeration's item: a text as it is, a number in its
// shortest form; empty past the end or without enumeration.
std::string itemText(const teds::tdl::nodes::Enum* enumeration, std::size_t index) {
  if (enumeration == nullptr || index >= enumeration->items().size()) return {};
  const auto& item = enumeration->items()[index];
  if (const auto* text = std::get_if<std::string>(&item)) return *text;
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(item));
  return std::string(buffer, result.ptr);
}

}  // namespace

bool applyTEDSTemplate(pugi::xml_node templ, pugi::xml_node channel,
                       const std::shared_ptr<const pugi::xml_document>& tedsListing) {
  auto manufacturer = parseSignedDecimal(templ.attribute("Manufacturer").value()).value_or(0);
  auto number = parseSignedDecimal(templ.attribute("Number").value()).value_or(0);
  // The template library is only read once the driver has started.
  const std::shared_ptr<KorvaTEDSParserMgr> templates = KorvaTEDSParserMgr::getShared();
  const TEDSTemplate* entry = teds::findTemplateEntry(templates->parser(), static_cast<std::uint32_t>(manufacturer),
                                                      static_cast<std::uint32_t>(number));
  if (entry == nullptr) return false;
  pugi::xml_node amplifier = templ.find_child_by_attribute("Property", "Name", "AmplifierType");
  if (!amplifier) return false;
  auto amplifierType = parseSignedDecimal(amplifier.child_value());
  if (!amplifierType) return false;
  // The key is a node of the listing, which the caller holds.
  pugi::xml_node key = findAmplifierKey(tedsListing, *amplifierType);
  if (!key) return false;

  for (pugi::xml_node property : templ.children("Property")) {
    const std::string name = property.attribute("Name").value();
    std::string target = name;
    bool translate = true;
    for (const TedsRename& rename : kTedsRenames)
      if (name == rename.from) {
        target = rename.to;
        translate = rename.translate;
      }
    std::string value = property.child_value();
    if (translate) {
      if (const teds::tdl::nodes::EnumProperty* enumerated = enumeratedProperty(*entry, name)) {
        auto index = parseSignedDecimal(value);
        if (!index) return false;
        value = *index >= 0 ? itemText(enumerated->enumeration(), static_cast<std::size_t>(*index)) : std::string();
      }
    }
    value = checkPowerSubModuleProperty(key, target, value);
    channel.append_child(target.c_str()).text().set(value.c_str());
    if (name == "AdcMaxSampleRate") {
      if (auto rate = parseWrappingUnsigned(value)) {
        float scaled = static_cast<float>(*rate) * 0.3f;
        auto maxAafIir = static_cast<std::uint32_t>(scaled);
        channel.append_child("MaxAAFIIR").text().set(std::to_string(maxAafIir).c_str());
      }
    }
  }
  return true;
}

ChannelModuleResult readChannelModules(KorvaBoard& board, Services& services) {
  OpenForStep session(board, services);
  pugi::xml_node config = board.resetChannelModuleDocument();
  if (!KorvaTEDSParserMgr::exists()) throw std::runtime_error("Singleton not instantiated");

  std::int32_t count = 0;
  if (pugi::xml_node n = rootOf(board.getPropertiesXMLShared()).first_element_by_path("BoardFeatures/AI/Channels")) {
    std::string text = n.child_value();
    if (auto hex = parsePrefixedHex(text))
      count = static_cast<std::int32_t>(*hex);
    else
      count = parseSignedDecimal(text).value_or(0);
  }
  if (count < 1) return {};

  // Every module's amplifier key is a node of the TEDS listing, held here
  // while the modules are described.
  const std::shared_ptr<const pugi::xml_document> tedsListing = services.tedsListing();
  bool found = false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::string chain;
    if (services.readTedsChain(board.getBoardId(), i, chain) != 0) continue;
    pugi::xml_document teds;
    if (!teds.load_string(chain.c_str())) continue;
    pugi::xml_node templ = getTEDSTemplateNode(teds.document_element());
    if (!templ) continue;

    std::string name = fmt::format("AI{}", i);
    pugi::xml_node channel = config.append_child(name.c_str());
    bool applied = applyTEDSTemplate(templ, channel, tedsListing);
    if (pugi::xml_attribute serial = templ.parent().attribute("Serial"))
      channel.append_child("ModuleSerialNumber").text().set(serial.value());
    if (applied) {
      found = true;
    } else {
      config.remove_child(channel);
      channel = pugi::xml_node();
    }
    if (parseSignedDecimal(templ.attribute("Number").value()).value_or(0) == 57) {
      pugi::xpath_node_set codes = teds.document_element().select_nodes("TEDSData[TEDSType='DS2406']/ROMCodeRaw");
      if (codes.size() > 1) return {ERROR_AI_MODULES_MULTIPLE_DS2406_DETECTED, false};
      if (codes.size() == 1 && channel)
        channel.append_child("PortIOROMCodeRaw").text().set(codes.first().node().child_value());
    }
  }
  session.close(found);
  return {0, found};
}

}  // namespace board_lifecycle
