// Fuzzes what the explorer takes from a networked node or a board's EEPROM:
// the version texts of the node's warnings, the enclosure and board
// documents of the remote branch, and the EEPROM documents of a backup, a
// restore, a write and the identification reads. The input is cut at the
// first two NUL bytes: two version texts, then the document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "exq/korva_node.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/listing_readers.h"
#include "exq/system_model.h"
#include "exq/version_heads.h"
#include "recording_node.h"

namespace {

// One folder for the run's backups, emptied after every input.
const std::filesystem::path& backupFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "node-documents-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

void exerciseEeprom(const std::string& document) {
  auto node = std::make_shared<exq_test::RecordingNode>();
  for (const char* line : {"get BoardID0 baseeeprom", "get BoardID0 coneeprom", "get BoardID0 BaseEEPROM",
                           "get BoardID0 ConEEPROM", "get BoardID0/DeviceEEPROM0 read"})
    node->answers[line] = {0, document};
  const auto layer = exq_test::attachedLayer(node);
  layer->setBackupFolder(backupFolder().string());
  layer->backupBaseEeprom(0, backupFolder().string());
  layer->backupConEeprom(0, backupFolder().string());
  layer->restoreBaseEeprom(0, document);
  layer->restoreConEeprom(0, document);
  layer->writeBaseEeprom(0, "S1", "", "M'&<", "1");
  std::string a, b, c, d;
  bool flag = false;
  layer->readBaseEeprom(0, a, b, c, d, flag);
  layer->readDeviceEeprom(0, a, b, c, d, flag);
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(backupFolder(), ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

void exerciseRemoteTree(const std::string& server, const std::string& api, const std::string& document) {
  exq::SystemModel model(false);
  exq::KORVANode record;
  record.connectionState = 5;
  record.serverVersion = server;
  record.apiVersion = api;
  record.driverVersion = document.substr(0, 16);
  exq::KORVAEnclosureRecord enclosure;
  enclosure.properties = exq::parseXmlDocument(document);
  enclosure.key = exq::parseXmlDocument(document);
  enclosure.slotCount = static_cast<std::int32_t>(document.size());
  record.enclosures.push_back(enclosure);
  record.boardDocuments = {exq::parseXmlDocument(document), nullptr};
  model.buildRemoteTree(&record);
  // The announced form of the same record.
  record.connectionState = 1;
  record.enclosures[0].slotRecords.assign(3, {document.substr(0, 8), document});
  model.clearRemoteSystem();
  model.buildRemoteTree(&record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\0');
  const std::size_t second = first == std::string::npos ? std::string::npos : input.find('\0', first + 1);
  const std::string server = input.substr(0, first);
  const std::string api = first == std::string::npos ? std::string() : input.substr(first + 1, second - first - 1);
  const std::string document = second == std::string::npos ? input : input.substr(second + 1);
  exq::compareVersionHeads(server, api);
  exq::compareVersionHeads(exq::kExplorerVersion, server);
  exerciseRemoteTree(server, api, document);
  exerciseEeprom(document);
  return 0;
}
