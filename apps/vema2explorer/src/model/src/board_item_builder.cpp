// The board item builder over a board's property document.
#include "exq/board_item_builder.h"

#include <algorithm>
#include <cctype>
#include <pugixml.hpp>
#include <string_view>

#include "exq/info_tree_builder.h"
#include "exq/listing_readers.h"
#include "exq/number_text.h"
#include "vmpxi_api_codes.h"
#include "xpugi/text.h"

namespace exq {
namespace {

using namespace eeprom_status;

// Fills a board item from its property document: texts, serial numbers, firmware and EEPROM state
// go into the item itself, and the document's sections become info items below it. describeBoard
// drives the helpers and needs their order, because the EEPROM check reads the board's first text
// and the channel modules hang below the item of the BoardInfo section. Boards of the simulation
// branch get neither temperatures nor firmware warnings. The EEPROM evaluation works on plain
// texts and needs no item.
constexpr std::int32_t kWarningState = 2;

bool containsIgnoringCase(const std::string& text, const std::string& part) {
  const auto equal = [](char a, char b) {
    // std::tolower is undefined for negative values other than EOF, so a char above 127 has to
    // pass through unsigned char first.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  return std::search(text.begin(), text.end(), part.begin(), part.end(), equal) != text.end();
}

bool containsText(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string textAt(const pugi::xml_node& node, const char* path) {
  return xpugi::getChildText(node.first_element_by_path(path));
}

void addTemperatures(DeviceItem& board, const SystemTreeItemPtr& item) {
  for (const auto& [sensor, value] : board.getTemperatures()) {
    const SystemTreeItemPtr reading = createInfoItem(item_type::kTemperature, item, sensor);
    std::static_pointer_cast<InfoItem>(reading)->setUnit("degC");
    reading->addText(value.empty() ? "N.A." : value);
  }
}

void addFirmware(DeviceItem& board, const SystemTreeItemPtr& item, bool simulated) {
  const std::vector<BoardFirmwareStatus> entries = board.getKeyedTexts();
  if (entries.empty()) return;
  const SystemTreeItemPtr firmware = createInfoItem(item_type::kInfo, item, "Firmware");
  for (const BoardFirmwareStatus& entry : entries) {
    std::string installed;
    parseFirmwareInfo(entry.information, &installed, nullptr, nullptr);
    const char* name = entry.kind == 0 ? "Base" : entry.kind == 1 ? "MCU" : "";
    const SystemTreeItemPtr version = createInfoItemWithTexts(item_type::kInfo, firmware, name, {installed});
    // The revision is stored for simulated boards too, so this has to stay ahead of the check that
    // skips their warnings.
    board.setFirmwareRevision(entry.kind, installed);
    // The demo branch's boards are simulated: their firmware is no concern.
    if (simulated) continue;
    const char* warning = entry.code == WARNING_INSTALLED_NEWER   ? "  [WARNING: Firmware newer.]"
                          : entry.code == WARNING_INSTALLED_OLDER ? "  [WARNING: Firmware old.]"
                                                                  : nullptr;
    // Codes other than newer and older leave the version without a warning text and the states
    // unchanged.
    if (!warning) continue;
    // The state is set on the board, the firmware group and the version, so one outdated entry
    // marks the whole path down to it.
    board.setState(kWarningState);
    firmware->setState(kWarningState);
    version->setState(kWarningState);
    version->addText(warning);
  }
}

void setEepromStatus(DeviceItem& board, const pugi::xml_node& boardInfo) {
  // Both EEPROMs count as in order until the board's first text contains "E2PROM-ERROR" and the
  // document has a status section. An EEPROM without an element of its own in that section keeps
  // this value.
  board.setEepromStatus(0, kInOrder);
  board.setEepromStatus(1, kInOrder);
  const pugi::xml_node status = boardInfo.child("E2PromStatus");
  if (!containsText(board.getFirstText(), "E2PROM-ERROR") || !status) return;
  const char* kinds[] = {"BaseE2Prom", "ConE2Prom"};
  for (std::int32_t kind = 0; kind < 2; ++kind) {
    const pugi::xml_node eeprom = status.child(kinds[kind]);
    if (!eeprom) continue;
    board.setEepromStatus(kind, evaluateEepromStatus(textAt(eeprom, "Status"), textAt(eeprom, "HeaderStatus"),
                                                     textAt(eeprom, "AutoBackupFile")));
  }
}

}  // namespace

std::int32_t evaluateEepromStatus(const std::string& status, const std::string& headerStatus,
                                  const std::string& backupFile) {
  // The checks run from hopeless to good. Any empty text, a header without "OK" or a missing
  // backup file means not repairable, even if the status itself is "OK". With a good header and a
  // backup file, the status decides: "OK" is in order, anything else is repairable.
  if (status.empty() || headerStatus.empty() || backupFile.empty()) return kNotRepairable;
  if (!containsText(headerStatus, "OK")) return kNotRepairable;
  if (containsText(backupFile, "ERROR_BASEEEPROM_NO_BACKUP_FILE") ||
      containsText(backupFile, "ERROR_CONEEPROM_NO_BACKUP_FILE"))
    return kNotRepairable;
  return containsText(status, "OK") ? kInOrder : kRepairable;
}

std::int32_t describeBoard(const SystemTreeItemPtr& board, const XmlDocumentPtr& properties,
                           const XmlDocumentPtr& boardDocument, const ChannelModuleMap& modules) {
  auto* device = dynamic_cast<DeviceItem*>(board.get());
  if (!device || !properties) return 6;
  const bool simulated = board->getBranch() == BRANCH_SIMULATION;
  // Added ahead of the section check below, so a real board without BoardInfo still shows its
  // temperatures although the function returns kMissingSection.
  if (!simulated) addTemperatures(*device, board);

  const pugi::xml_node root = properties->document_element();
  const pugi::xml_node boardInfo = root.child("BoardInfo");
  if (!boardInfo) return kMissingSection;

  const std::string boardName = textAt(boardInfo, "BoardName");
  if (containsIgnoringCase(boardName, "TOLVA")) board->setName("Device");
  // The board name has to be the first text before setEepromStatus runs, since that looks for the
  // error mark in the first text.
  board->setTexts({boardName});
  for (const std::string& connector : device->getConnectors())
    createInfoItemWithTexts(item_type::kInfo, board, "Connector", {connector});
  addFirmware(*device, board, simulated);
  setEepromStatus(*device, boardInfo);
  device->setSerialNumber(textAt(boardInfo, "SerialNumber"));
  device->setConSerialNumber(textAt(boardInfo, "ConPanel/SerialNumber"));
  device->setHexCode(static_cast<std::int32_t>(readHexNumber(textAt(boardInfo, "BaseBoard/BaseModel"))));

  // Has to come before addChannelModules, which looks for a child named BoardInfo and adds nothing
  // without it.
  buildInfoTree(createInfoItem(item_type::kInfo, board, ""), boardInfo);
  addChannelModules(board, modules);
  // Only ChannelProperties and SimulationInfo decide the result. If both are present,
  // SimulationInfo wins because it comes later in the list; if neither is, kMissingSection
  // remains. The other sections are shown when present, but their results are dropped.
  std::int32_t result = kMissingSection;
  for (const char* path :
       {"BoardFeatures", "BoardInfo/ChannelModuleList", "SystemInfo", "ChannelProperties", "SimulationInfo"}) {
    const pugi::xml_node section = root.first_element_by_path(path);
    if (!section) continue;
    const std::int32_t built = buildInfoTree(createInfoItem(item_type::kInfo, board, ""), section);
    if (std::string_view(path) == "ChannelProperties" || std::string_view(path) == "SimulationInfo") result = built;
  }
  addPeripheralDevices(board, properties);
  device->setBoardDocument(boardDocument);
  return result;
}

}  // namespace exq
