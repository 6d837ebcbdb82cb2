// Turning a board's property document into its property model and record
// tables, and the property reload with the refinements that only the
// hardware can tell: channel modules, microcontroller data, the connector
// block's description and custom base clock support.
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
#include "BoardOpenForStep.h"
#include "DescriptionText.h"
#include "E2PromFacet.h"
#include "KorvaBoard.h"
#include "PropBoard.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "signatures/BoardObjectSignatures.h"

using namespace description_text;

namespace {

constexpr float kLevelNotSupported = 2147482624.0f;  // the float of 0x7FFFFC00
constexpr float kThresholdLevel = 87.5f;
constexpr float kReTriggerLevel = 62.5f;
constexpr std::uint32_t kConnectorBlockTedsFirmware = 6285;
constexpr std::uint32_t kDefaultConnectorBlockModel = 0x00E27A50u;
constexpr char kDefaultConnectorBlockName[] = "KORVA-X-DLV-XK27-D9";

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

int KorvaBoard::processXMLProperties() {
  korva_trace::BoardObjectIdTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "KorvaBoard::processXMLProperties",
                                        m_board_id);
  const std::string argument = fmt::format(" int m_board_id = {},", m_board_id);
  pugi::xml_node root = rootOf(propertiesXML_);
  if (!root) {
    KORVA_LOG(LogOnError, "Board does not have a valid Property.XML{}", argument);
    return -1;
  }
  KORVA_LOG(LogDeveloperDebug, "Adding new Board to Config-Structure: {}", argument);
  // Without the document reader the board keeps the model it has.
  if (!korva_seams::ProcessBoardPropertyXML.filled()) {
    KORVA_LOG(LogOnError, "board {}: no property document reader", m_board_id);
    return ERR_FUNCTION_NOT_IMPLEMENTED;
  }
  // Other holders of the old model see it empty from now on.
  if (propBoard_) {
    propBoard_->clear();
    propBoard_.reset();
  }
  propBoard_ = std::make_shared<Prop::Board>(m_board_id);
  const int rc = korva_seams::ProcessBoardPropertyXML(root, *propBoard_);
  if (rc < 0) KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(rc));
  if (rc > 0) KORVA_LOG(LogOnError, "{}", getErrorConstantText(rc));
  buildSignalSourceLevels();
  buildSharedChannelTables();
  return rc;
}

void KorvaBoard::buildSignalSourceLevels() {
  if (!rawBoard_) return;
  rawBoard_->CntChannelMap.clear();
  if (!propBoard_) return;
  for (const auto& [name, source] : propBoard_->signalSources.modes) {
    CounterSignalSourceLevels& levels = rawBoard_->CntChannelMap[name];
    levels = {kLevelNotSupported, kLevelNotSupported};
    if (source.properties.contains("Threshold")) levels.threshold = kThresholdLevel;
    if (source.properties.contains("ReTrigger")) levels.retrigger = kReTriggerLevel;
  }
}

void KorvaBoard::buildSharedChannelTables() {
  if (!rawBoard_) return;
  rawBoard_->AoConstantValues.clear();
  rawBoard_->AoPatternMemory.clear();
  if (!propBoard_) return;
  for (const auto& [name, section] : propBoard_->sharedSections.modes) {
    if (name == "SourceChannel_A_CONST") {
      for (const auto& [property, entry] : section.properties)
        if (const Prop::ValueVariant* def = entry.findAttribute("Default"))
          rawBoard_->AoConstantValues[property] = defaultAsInt32(*def);
    } else if (name == "FGenProperties") {
      for (const auto& entry : section.properties) rawBoard_->AoPatternMemory[entry.first] = AoPatternSetting{};
    }
  }
}

void KorvaBoard::initBuiltInVariables(const pugi::xml_node& key) {
  if (builtInVariablesXML_) return;
  builtInVariablesXML_ = std::make_shared<pugi::xml_document>();
  pugi::xml_node root = builtInVariablesXML_->append_child("__API");
  // Without the builder the document stays with its bare root: references
  // to "__API" then find nothing, which the import resolver reports.
  if (int rc = korva_seams::appendBuiltInVariables(m_board_id, root, key);
      rc != 0 && rc != ERR_FUNCTION_NOT_IMPLEMENTED)
    KORVA_LOG(LogOnError, "board {}: built-in variables: {}", m_board_id, getErrorConstantText(rc));
}

pugi::xml_node KorvaBoard::getConfigSourceRoot() const {
  const pugi::xml_node root = rootOf(builtInVariablesXML_);
  return root ? root.find_child([](const pugi::xml_node& child) { return child.type() == pugi::node_element; })
              : pugi::xml_node();
}

int KorvaBoard::loadDescription() {
  // Without the board description code the board gets no document.
  propertiesXML_.reset();
  mergedListingXML_.reset();
  korva_seams::ProcessBoardListing_Merge(m_board_id, mergedListingXML_);
  korva_seams::GenerateBoardPropertyXML(m_board_id, -1, propertiesXML_);
  limitChannelsToBoard();
  refreshCalNodes();
  savePropertiesFile();
  hwTestState_ = processXMLProperties();
  return hwTestState_;
}

namespace {
int rebuild(KorvaBoard& board) {
  board.releaseDocuments();
  return board.loadDescription();
}
}  // namespace

int KorvaBoard::reloadProperties() {
  if (propertiesXML_) return hwTestState_;
  korva_seams::ensureBoardListing();
  facet<E2PromFacet>().dataProcessors().clear();
  loadDescription();
  setupBoardType();
  // The simulation of the board and its registers start afresh; without
  // the simulator the reload cannot go on.
  if (int rc = korva_seams::resetSimulatedBoard(m_board_id); rc != 0) {
    KORVA_LOG(LogOnError, "board {}: the simulated board is not reset: {}", m_board_id, getErrorConstantText(rc));
    hwTestState_ = rc;
    return hwTestState_;
  }
  bindBackends();
  if (hwTestState_ > 0) return hwTestState_;

  if (supportsChannelModules()) {
    ChannelModuleResult modules = readChannelModules();
    hwTestState_ = modules.result;
    if (modules.modulesFound) rebuild(*this);
  }
  if (hasMCUAccess()) {
    readMCUData();
    rebuild(*this);
  }
  if (usesConnectorBlockTeds() && readConnectorBlockDescription()) rebuild(*this);
  if (textIsTrue(rootOf(propertiesXML_).first_element_by_path("BoardFeatures/CustomBaseClockSupport"))) rebuild(*this);
  return hwTestState_;
}

bool KorvaBoard::supportsChannelModules() const {
  return textIsTrue(rootOf(propertiesXML_).first_element_by_path("BoardFeatures/ChannelModuleSupport"));
}

void KorvaBoard::rescanChannelModules() {
  if (!g_simulatedMode.load() || !supportsChannelModules()) return;
  int rc = korva_seams::CmdResetBoard(m_board_id, kCmdResetBoard, 3);
  if (rc > 0) KORVA_LOG(LogOnError, "{}", getErrorConstantText(rc));
  readChannelModules();
  rebuild(*this);
}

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

}  // namespace

pugi::xml_node findAmplifierKey(const std::shared_ptr<const pugi::xml_document>& listing, std::int32_t amplifierType) {
  if (!listing) return {};
  std::string query = fmt::format("KEY[TEDSInfo/Template/Property[@Name = 'AmplifierType']='{}']", amplifierType);
  return listing->document_element().select_node(query.c_str()).node();
}

bool applyTEDSTemplate(pugi::xml_node templ, pugi::xml_node channel) {
  auto manufacturer = parseSignedDecimal(templ.attribute("Manufacturer").value()).value_or(0);
  auto number = parseSignedDecimal(templ.attribute("Number").value()).value_or(0);
  if (!korva_seams::tedsParserExists()) throw std::runtime_error("Singleton not instantiated");
  std::optional<TedsTemplateEntry> entry{std::in_place};
  if (korva_seams::findTemplateEntry(manufacturer, number, *entry) != 0) return false;
  pugi::xml_node amplifier = templ.find_child_by_attribute("Property", "Name", "AmplifierType");
  if (!amplifier) return false;
  auto amplifierType = parseSignedDecimal(amplifier.child_value());
  if (!amplifierType) return false;
  // The key is a node of the listing: the listing is held while it is used.
  std::shared_ptr<const pugi::xml_document> listing;
  korva_seams::tedsListing(listing);
  pugi::xml_node key = findAmplifierKey(listing, *amplifierType);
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
      const TedsEnumeratedProperty* enumeration = nullptr;
      for (const TedsEnumeratedProperty& candidate : entry->enumeratedProperties)
        if (candidate.name == name) {
          enumeration = &candidate;
          break;
        }
      if (enumeration) {
        auto index = parseSignedDecimal(value);
        if (!index) return false;
        value = (*index >= 0 && static_cast<std::size_t>(*index) < enumeration->entries.size())
                    ? enumeration->entries[static_cast<std::size_t>(*index)]
                    : std::string();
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

KorvaBoard::ChannelModuleResult KorvaBoard::readChannelModules() {
  OpenForStep session(*this);
  modularChannelConfigXML_ = std::make_shared<pugi::xml_document>();
  pugi::xml_node config = modularChannelConfigXML_->append_child("ModularChannelConfig");
  if (!korva_seams::tedsParserExists()) throw std::runtime_error("Singleton not instantiated");

  std::int32_t count = 0;
  if (pugi::xml_node n = rootOf(propertiesXML_).first_element_by_path("BoardFeatures/AI/Channels")) {
    std::string text = n.child_value();
    if (auto hex = parsePrefixedHex(text))
      count = static_cast<std::int32_t>(*hex);
    else
      count = parseSignedDecimal(text).value_or(0);
  }
  if (count < 1) return {};

  bool found = false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::string chain;
    std::string target = fmt::format("BoardId{}/AI{}", m_board_id, i);
    int rc = korva_seams::getParamStruct_str(target, "TedsReadExChain", chain);
    if (rc != 0) continue;
    pugi::xml_document teds;
    if (!teds.load_string(chain.c_str())) continue;
    pugi::xml_node templ = getTEDSTemplateNode(teds.document_element());
    if (!templ) continue;

    std::string name = fmt::format("AI{}", i);
    pugi::xml_node channel = config.append_child(name.c_str());
    bool applied = applyTEDSTemplate(templ, channel);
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
  session.close(found ? 1 : 0);
  return {0, found};
}

void KorvaBoard::readMCUData() {
  if (!rawBoard_) return;
  rawBoard_->TypeInfo.FirmwareWord = 0xFFFFFFFFu;
  try {
    auto mcu = backends_->getMCUAccess();
    if (!mcu) throw std::runtime_error("MCU backend unavailable");
    std::uint8_t bytes[4] = {};
    int rc = ERR_INTERNAL_ERROR;
    {
      OpenForStep session(*this);
      rc = korva_seams::mcuReadData(*mcu, 0, bytes, 4);
    }
    if (rc != 0) throw std::runtime_error("Could not read data");
    rawBoard_->TypeInfo.FirmwareWord = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                       std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
  } catch (const std::runtime_error& e) {
    KORVA_LOG(LogOnError, "board {}: {}", m_board_id, e.what());
  }
}

bool KorvaBoard::usesConnectorBlockTeds() const {
  pugi::xml_node type = rootOf(propertiesXML_).first_element_by_path("BoardSetup/BaseBoard/TedsType");
  if (!type || !equalsNoCase(type.child_value(), "Teds_XK27R")) return false;
  std::uint32_t firmware = rawBoard_ ? rawBoard_->TypeInfo.BaseFWRevision : 0xFFFFFFFFu;
  return firmware >= kConnectorBlockTedsFirmware || g_simulatedMode.load();
}

bool KorvaBoard::readConnectorBlockDescription() {
  auto access = backends_->getXK27RAccess();
  bool detected = false;
  {
    OpenForStep session(*this);
    if (access && korva_seams::detectConnectorBlock(*access, 1, detected) != 0) detected = false;
  }
  if (!detected) return false;
  std::string text;
  korva_seams::connectorBlockDeviceXML(*access, text);
  std::vector<E2PromDataProcessorEntry>& processors = facet<E2PromFacet>().dataProcessors();
  auto document = std::make_shared<pugi::xml_document>();
  if (document->load_string(text.c_str()) && document->document_element()) {
    E2PromDataProcessorEntry entry;
    entry.id = parseHex(document->first_element_by_path("EEPROM/Model").child_value()).value_or(0u);
    entry.name = document->first_element_by_path("EEPROM/DisplayName").child_value();
    entry.document = std::move(document);
    processors.push_back(std::move(entry));
  } else {
    processors.push_back({kDefaultConnectorBlockModel, kDefaultConnectorBlockName, nullptr});
  }
  return true;
}
