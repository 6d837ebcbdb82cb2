// Lookups in the installed board listing.
#include "pcisim/BoardListing.h"

#include <charconv>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "BoardDescription.h"
#include "XMLImportResolver.h"

namespace pcisim {
namespace {

constexpr std::uint32_t kNotGiven = 0xFFFFFFFFu;
constexpr std::int32_t kArchetypeCanFd = 20;

// Hexadecimal with or without "0x"; nullopt for anything else.
bool hexValue(std::string_view text, std::uint32_t& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')) text.remove_suffix(1);
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty() || text.size() > 8) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

bool matches(const char* text, std::uint32_t wanted) {
  if (wanted == kNotGiven) return true;
  std::uint32_t value = 0;
  return hexValue(text, value) && value == wanted;
}

std::string hex8(std::uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

std::string serialised(const pugi::xml_node& element) {
  pugi::xml_document document;
  document.append_copy(element);
  std::ostringstream text;
  document.save(text, "  ");
  return text.str();
}

// A board keeps its self-calibration document apart even when the default
// has nothing but BoardInfo/SelfCal: a version 1 image of such a default
// reads back with no self-calibration document at all, and the board is
// not identified.
std::string selfCalibrationParts(const pugi::xml_node& base) {
  pugi::xml_document parts;
  pugi::xml_node root = parts.append_child(base.name());
  for (const pugi::xml_attribute& attribute : base.attributes()) root.append_copy(attribute);
  for (const pugi::xml_node& element : base.children("SelfCal")) root.append_copy(element);
  if (const pugi::xml_node info = base.child("BoardInfo").child("SelfCal"))
    root.append_child("BoardInfo").append_copy(info);
  return serialised(root);
}

// The element of `version`, else the first of the highest version above 0.
pugi::xml_node chooseDefault(pugi::xml_node section, const char* element, const char* modelPath,
                             const char* versionPath, std::uint32_t model, std::uint32_t version) {
  pugi::xml_node best;
  std::uint32_t bestVersion = 0;
  for (pugi::xml_node candidate : section.children(element)) {
    std::uint32_t candidateModel = 0, candidateVersion = 0;
    if (!hexValue(candidate.first_element_by_path(modelPath).child_value(), candidateModel) || candidateModel != model)
      continue;
    if (!hexValue(candidate.first_element_by_path(versionPath).child_value(), candidateVersion)) continue;
    if (version != kNotGiven && candidateVersion == version) return candidate;
    if (candidateVersion > bestVersion) {
      best = candidate;
      bestVersion = candidateVersion;
    }
  }
  return best;
}

}  // namespace

bool findListedBoard(const pugi::xml_document& listing, const plat::MachineBoard& board, ListedBoard& listed,
                     std::string& error) {
  pugi::xml_node root = listing.child("BoardListing");
  for (pugi::xml_node key : root.child("Key2Name").children("KEY")) {
    std::uint32_t model = 0;
    if (!hexValue(key.attribute("BaseModel").value(), model) || model != board.baseModel) continue;
    if (!matches(key.attribute("ConModel").value(), board.conModel) ||
        !matches(key.attribute("FeatureSet").value(), board.featureSet))
      continue;
    ListedBoard found;
    found.archetype = parseBoardTypeName(key.child("InternalId").child_value("Archetype"));
    found.displayName = key.child_value("DisplayName");
    std::uint32_t version = 0;
    if (hexValue(key.attribute("BaseVersion").value(), version)) found.baseVersion = version;
    const std::string type = key.child_value("Type");
    for (pugi::xml_node entry : root.child("Listing").children("Board")) {
      std::uint32_t entryModel = 0;
      if (type != entry.attribute("BoardName").value() || !hexValue(entry.attribute("BaseModel").value(), entryModel) ||
          entryModel != board.baseModel)
        continue;
      found.aiChannels = entry.first_element_by_path("General/Variable/ChnCnt/AI").text().as_int(0);
      const pugi::xml_node base = entry.first_element_by_path("General/BoardSetup/BaseBoard");
      const std::string_view updater = base.child("Updater").child_value("AdcEnUpdateType");
      const std::string_view fpga = base.child_value("FpgaType");
      found.avalon = updater.starts_with("AdcEnUpdateAvalon") || fpga == "Avalon";
      break;
    }
    if (found.archetype == kArchetypeCanFd) found.avalon = true;
    listed = found;
    return true;
  }
  error = "the board listing has no KEY of BaseModel " + hex8(board.baseModel) + ", ConModel " + hex8(board.conModel) +
          " and FeatureSet " + hex8(board.featureSet);
  return false;
}

bool defaultEepromDocuments(const pugi::xml_document& listing, const plat::MachineBoard& board,
                            std::uint32_t baseVersion, std::string& base, std::string& selfCal, std::string& connector,
                            std::string& error) {
  pugi::xml_node root = listing.child("BoardListing");
  pugi::xml_node baseDefault = chooseDefault(root.child("BaseEEPromDefault"), "BaseEEPROM", "BoardInfo/BaseModel",
                                             "BoardInfo/BaseVersion", board.baseModel, baseVersion);
  if (!baseDefault) {
    error = "the board listing has no default base EEPROM of BaseModel " + hex8(board.baseModel);
    return false;
  }
  pugi::xml_document document;
  pugi::xml_node copy = document.append_copy(baseDefault);
  // Resolved as the library resolves a default before it stores one: a
  // board's EEPROM holds no import, its features are read as they stand.
  XMLImportResolver resolver;
  if (pugi::xml_node variables = copy.child("Variable")) resolver.addDocument(variables, "Variable");
  resolver.addDocument(root.child("GlobalUsedListing"), "GlobalUsedListing");
  try {
    if (!resolver.resolve(copy)) {
      error = "the default base EEPROM of BaseModel " + hex8(board.baseModel) + " does not resolve its imports";
      return false;
    }
  } catch (const std::exception& e) {
    error = "the default base EEPROM of BaseModel " + hex8(board.baseModel) + ": " + e.what();
    return false;
  }
  if (board.featureSet != kNotGiven) {
    pugi::xml_node selfCal = copy.child("BoardInfo").child("SelfCal");
    if (!selfCal) selfCal = copy.child("BoardInfo").append_child("SelfCal");
    pugi::xml_node feature = selfCal.child("FeatureSet");
    if (!feature) feature = selfCal.append_child("FeatureSet");
    feature.text().set(hex8(board.featureSet).c_str());
  }
  base = serialised(copy);
  selfCal = selfCalibrationParts(copy);
  connector.clear();
  if (board.conModel != kNotGiven) {
    pugi::xml_node conDefault = chooseDefault(root.child("ConEEPromDefault"), "ConEEPROM", "BoardInfo/ConModel",
                                              "BoardInfo/ConVersion", board.conModel, board.conVersion);
    if (conDefault) connector = serialised(conDefault);
  }
  return true;
}

}  // namespace pcisim
