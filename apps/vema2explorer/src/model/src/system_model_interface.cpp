// The system model's side of the interface the main window and the dialogs
// call: the maintenance actions handed to the current-system command layer,
// the firmware, enclosure and configuration listings, and the system report.
#include <ostream>
#include <sstream>

#include "exq/enclosure_option_mgr.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/system_model.h"
#include "exq_logger.h"
#include "uni/replace_file.h"
#include "vmpxi_api_codes.h"

namespace exq {
namespace {

constexpr std::int32_t kMissingItem = 6;
constexpr std::int32_t kReportFailed = 7;
constexpr std::int32_t kReportFileFailed = 1001;
// The base EEPROM's erase; the shared command header has no name for it.
constexpr std::int32_t kCmdBaseEepromErase = 0x0414;

// The report's columns by their place in a report row, as each form lists
// them ("Base Version" twice in the detailed form).
constexpr std::int32_t kShortColumns[] = {0, 3, 5, 4, 7, 8, 17};
constexpr std::int32_t kDetailedColumns[] = {0, 3, 5, 4, 6, 5, 7, 8, 9, 11, 12, 10, 16, 15, 17, 18, 19, 21, 22, 20};

// A field holding the separator, a quote or a line end goes in quotes
// (a quote inside doubled), so a board name cannot shift the columns.
std::string reportField(const std::string& text) {
  if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

template <std::size_t N>
void writeRow(std::ostringstream& out, const SystemReportRow& row, const std::int32_t (&columns)[N]) {
  for (const std::int32_t column : columns) out << reportField(row.texts[static_cast<std::size_t>(column)]) << "; ";
  out << '\n';
}

std::int32_t boardOf(const SystemTreeItemPtr& item, const char* operation) {
  const auto device = std::dynamic_pointer_cast<DeviceItem>(item);
  if (device) return device->getBoardId();
  UNI_LOG(EXQ, error) << operation << ": the item is no board";
  return -1;
}

}  // namespace

std::int32_t SystemModel::reinitBoard(std::int32_t board) {
  return currentLayer_->sendHeldNodeCommand(board, CMD_BOARD_REINIT);
}

std::int32_t SystemModel::backupBaseEeprom(std::int32_t board, const std::string& folder) {
  return currentLayer_->backupBaseEeprom(board, folder);
}

std::int32_t SystemModel::backupConEeprom(std::int32_t board, const std::string& folder) {
  return currentLayer_->backupConEeprom(board, folder);
}

std::int32_t SystemModel::restoreBaseEeprom(std::int32_t board, const std::string& backupText) {
  return currentLayer_->restoreBaseEeprom(board, backupText);
}

std::int32_t SystemModel::restoreConEeprom(std::int32_t board, const std::string& backupText) {
  return currentLayer_->restoreConEeprom(board, backupText);
}

std::int32_t SystemModel::restoreBaseEepromBackup(std::int32_t board) {
  return currentLayer_->sendBoardCommand(board, CMD_BOARD_BASEEEPROM_RESTORE_BACKUP);
}

std::int32_t SystemModel::restoreConEepromBackup(std::int32_t board) {
  return currentLayer_->sendBoardCommand(board, CMD_BOARD_CONEEPROM_RESTORE_BACKUP);
}

std::int32_t SystemModel::readRegBar1(std::int32_t board, std::int32_t& value) {
  return currentLayer_->readRegBar1(board, value);
}

std::int32_t SystemModel::setFirmwareWriteProtect(std::int32_t board, bool protect) {
  return currentLayer_->setFirmwareWriteProtect(board, protect);
}

std::int32_t SystemModel::eraseBaseEeprom(std::int32_t board) {
  return currentLayer_->sendBoardCommand(board, kCmdBaseEepromErase);
}

std::int32_t SystemModel::writeBaseEeprom(std::int32_t board, std::string serial, std::string ignored,
                                          std::string model, std::string version) {
  currentLayer_->setBackupFolder(getConfigFolder());
  return currentLayer_->writeBaseEeprom(board, serial, ignored, model, version);
}

std::int32_t SystemModel::writeConEeprom(std::int32_t board, std::string serial, std::string ignored, std::string model,
                                         std::string version) {
  currentLayer_->setBackupFolder(getConfigFolder());
  return currentLayer_->writeConEeprom(board, serial, ignored, model, version);
}

std::int32_t SystemModel::eraseDeviceEeprom(std::int32_t board) { return currentLayer_->eraseDeviceEeprom(board); }

std::int32_t SystemModel::writePeripheralEeprom(std::int32_t board, std::string serial, std::string ignored,
                                                std::string model, std::string version) {
  return currentLayer_->writeDeviceEeprom(board, serial, ignored, model, version);
}

std::int32_t SystemModel::baseFirmwareUpdate(const SystemTreeItemPtr& item, std::string request) {
  const std::int32_t board = boardOf(item, "baseFirmwareUpdate");
  return board < 0 ? kMissingItem : currentLayer_->updateBaseFirmware(board, request);
}

std::int32_t SystemModel::firmwareUpdate(const SystemTreeItemPtr& item, std::string request) {
  const std::int32_t board = boardOf(item, "firmwareUpdate");
  return board < 0 ? kMissingItem : currentLayer_->updateMcuFirmware(board, request);
}

std::int32_t SystemModel::getFirmwareFiles(std::vector<std::string>& files) {
  std::string text;
  currentLayer_->getFirmwareFileList(text);
  return parseFirmwareFileList(text, files);
}

std::int32_t SystemModel::readBaseEeprom(std::int32_t board, std::string& name, std::string& model,
                                         std::string& version, std::string& serial, bool& fromEeprom) {
  return currentLayer_->readBaseEeprom(board, name, model, version, serial, fromEeprom);
}

std::int32_t SystemModel::readConEeprom(std::int32_t board, std::string& name, std::string& model, std::string& version,
                                        std::string& serial, bool& fromEeprom) {
  return currentLayer_->readConEeprom(board, name, model, version, serial, fromEeprom);
}

std::int32_t SystemModel::readDeviceEeprom(std::int32_t board, std::string& displayName, std::string& model,
                                           std::string& version, std::string& serial, bool& notSimulated) {
  return currentLayer_->readDeviceEeprom(board, displayName, model, version, serial, notSimulated);
}

std::int32_t SystemModel::hardwareCheck(std::int32_t board, std::string request) {
  return currentLayer_->startHardwareCheck(board, request);
}

std::int32_t SystemModel::amplifierOffset(std::int32_t board) { return currentLayer_->startAmplifierOffset(board); }

std::int32_t SystemModel::virtualBoardSelfTest(std::string request) {
  return currentLayer_->startVirtualBoardSelfTest(request);
}

std::int32_t SystemModel::selfjustage(std::int32_t board) { return currentLayer_->startSelfjustage(board); }

std::int32_t SystemModel::threeWireLineResistance(std::int32_t board) {
  return currentLayer_->startThreeWireLineResistance(board);
}

std::int32_t SystemModel::resetSelfCal(std::int32_t board) { return currentLayer_->resetSelfCal(board); }

std::int32_t SystemModel::resetSelfCalAll(std::int32_t count) { return currentLayer_->resetSelfCalAll(count); }

std::int32_t SystemModel::getHardwareCheckResult(std::int32_t board, std::string& text) {
  return currentLayer_->getHardwareCheckResult(board, text);
}

std::int32_t SystemModel::getVirtualBoardHardwareCheck(std::string& text) {
  return currentLayer_->getVirtualBoardHardwareCheck(text);
}

std::int32_t SystemModel::getAiHardwareCheckResult(std::int32_t board, std::string& text) {
  return currentLayer_->getAiHardwareCheckResult(board, text);
}

std::int32_t SystemModel::getAmplifierOffsetResult(std::int32_t board, std::string& text) {
  return currentLayer_->getAmplifierOffsetResult(board, text);
}

std::int32_t SystemModel::getSelfjustageResult(std::int32_t board, std::string& text) {
  return currentLayer_->getSelfjustageResult(board, text);
}

std::int32_t SystemModel::getThreeWireLineResistanceResult(std::int32_t board, std::string& text) {
  return currentLayer_->getThreeWireLineResistanceResult(board, text);
}

std::int32_t SystemModel::getResetSelfCalResult(std::int32_t board) { return currentLayer_->getResetResult(board); }

std::int32_t SystemModel::writeSystemReport(std::ostream& out, std::int32_t branch, bool detailed) {
  const auto root = std::dynamic_pointer_cast<RootItem>(getRootItem(branch));
  if (!root) return kReportFailed;
  // Composed first and written in one piece.
  std::ostringstream report;
  for (const SystemReportRow& row : root->getReportRows()) {
    if (detailed)
      writeRow(report, row, kDetailedColumns);
    else
      writeRow(report, row, kShortColumns);
  }
  out << report.str();
  return out ? 0 : kReportFailed;
}

std::int32_t SystemModel::saveSystemReport(std::string fileName, std::int32_t branch, bool detailed) {
  reportProblem_.clear();
  if (fileName.empty()) return kReportFileFailed;
  std::ostringstream report;
  if (const std::int32_t result = writeSystemReport(report, branch, detailed); result != 0) return result;
  // Beside the file and renamed over it: an older report stays whole when
  // the new one cannot be written.
  if (const std::error_code error = uni::replaceFileContent(fileName, report.str())) {
    reportProblem_ = uni::saveFailureText(fileName, error);
    UNI_LOG(EXQ, error) << "saveSystemReport: " << reportProblem_;
    return kReportFileFailed;
  }
  return 0;
}

std::string SystemModel::getConfigFolder() { return configFolderOf(configurationPath_); }

std::string SystemModel::getTestResultsFolder() {
  std::string folder;
  if (localLayer_ && localLayer_->getApiFolder("TestResults", folder) == 0) return folder;
  return {};
}

std::string configFolderOf(const std::string& configurationPath) {
  std::string path = configurationPath;
  for (char& c : path)
    if (c == '\\') c = '/';
  const std::size_t last = path.find_last_of('/');
  if (last == std::string::npos) return std::string();
  return last == 0 ? std::string("/") : path.substr(0, last);
}

std::vector<EnclosureKeyEntry> SystemModel::getEnclosureKeyNames() {
  std::string text;
  if (currentLayer_->getEnclosureKey2Name(text) == 0) parseEnclosureKey2Name(text, enclosureNames_);
  return enclosureNames_;
}

std::shared_ptr<VxEnclosureOptionMgr> SystemModel::getEnclosureOptionMgr() {
  std::string text;
  if (currentLayer_->getEnclosureListing(text) == 0) loadEnclosureListing(text, enclosureOptions_);
  return enclosureOptions_;
}

std::int32_t SystemModel::storeEnclosureData(const SystemTreeItemPtr& item) {
  const auto enclosure = std::dynamic_pointer_cast<EnclosureItem>(item);
  if (!enclosure) return kMissingItem;
  return currentLayer_->storeEnclosureData(*enclosure);
}

std::int32_t SystemModel::clearEnclosureData(const SystemTreeItemPtr& item) {
  const auto enclosure = std::dynamic_pointer_cast<EnclosureItem>(item);
  if (!enclosure) return kMissingItem;
  return currentLayer_->clearEnclosureData(*enclosure);
}

}  // namespace exq
