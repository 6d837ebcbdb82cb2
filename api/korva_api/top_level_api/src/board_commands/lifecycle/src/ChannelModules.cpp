// The channel modules of a modular board: each AI channel's TEDS chain,
// its module template and the module's description in the board's
// channel-module document.
#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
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

bool isModuleRange(double value, const std::vector<double>& ranges) {
  for (const double range : ranges)
    if (std::fabs(value - range) <= 1e-6 * range) return true;
  return false;
}

// Keeps the listed values of one range element that the module has; false
// when the element is left as it is. A default that had to move gives its
// old and new value texts.
bool narrowRangeList(pugi::xml_node range, const std::vector<double>& ranges, std::string& movedFrom,
                     std::string& movedTo) {
  std::vector<pugi::xml_node> listed;
  for (pugi::xml_node value : range.children())
    if (value.type() == pugi::node_element) listed.push_back(value);
  const std::optional<std::int32_t> defaultIndex = parseSignedDecimal(range.attribute("Default").value());
  std::vector<pugi::xml_node> kept;
  pugi::xml_node oldDefault, largest;
  double largestValue = 0;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (defaultIndex && static_cast<std::size_t>(*defaultIndex) == i) oldDefault = listed[i];
    const std::optional<double> value = parseDouble(listed[i].child_value());
    if (!value || !isModuleRange(*value, ranges)) continue;
    kept.push_back(listed[i]);
    if (*value > largestValue) {
      largestValue = *value;
      largest = listed[i];
    }
  }
  if (kept.empty() || kept.size() == listed.size()) return false;
  pugi::xml_node newDefault;
  for (const pugi::xml_node value : kept)
    if (value == oldDefault) newDefault = value;
  if (!newDefault) {
    newDefault = largest;
    movedFrom = oldDefault ? oldDefault.child_value() : "";
    movedTo = largest.child_value();
  }
  for (const pugi::xml_node value : listed)
    if (std::find(kept.begin(), kept.end(), value) == kept.end()) range.remove_child(value);
  int index = 0, defaultAt = 0;
  for (pugi::xml_node value : kept) {
    if (value == newDefault) defaultAt = index;
    value.set_name(fmt::format("ID{}", index++).c_str());
  }
  if (pugi::xml_attribute attribute = range.attribute("Default"))
    attribute.set_value(defaultAt);
  else
    range.append_attribute("Default") = defaultAt;
  return true;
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

void limitRangesToChannelModules(KorvaBoard& board) {
  const pugi::xml_node modules = board.getChannelConfigNode();
  const pugi::xml_node channels = rootOf(board.getPropertiesXMLShared()).child("ChannelProperties");
  if (!modules || !channels) return;
  for (const pugi::xml_node module : modules.children()) {
    const std::vector<double> ranges = channelModuleFullScales(module);
    if (ranges.empty()) continue;
    const pugi::xml_node channel = channels.child(module.name());
    for (const pugi::xml_node mode : channel.children("Mode")) {
      for (const pugi::xml_node range : mode.children("range")) {
        std::string movedFrom, movedTo;
        if (!narrowRangeList(range, ranges, movedFrom, movedTo) || movedTo.empty()) continue;
        const std::string unit = range.attribute("Unit").value();
        KORVA_LOG(LogOnWarning, "board {} {}: {}: the module has no range {} {}, the channel takes {} {}",
                  board.getBoardId(), module.name(), getErrorConstantText(WARNING_AI_RANGE_ADJUSTED), movedFrom, unit,
                  movedTo, unit);
      }
    }
  }
}

}  // namespace board_lifecycle
