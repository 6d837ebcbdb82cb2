// The command layer's requests and the mapping of their results.
#include "exq/korva_node_util_wrapper.h"

#include <filesystem>

#include "exq/number_text.h"
#include "exq_logger.h"
#include "korvanet_api/client_node_wrapper.h"
#include "vmpxi_api_codes.h"

namespace exq {
namespace {

using namespace command_result;

// The board register read of the second register space; the shared command
// header has no name for it.
constexpr std::int32_t kCmdRegBar1 = 0x0502;
constexpr const char* kConfigFileName = "vmpxi_api_config.xml";

// `failure` unless the request answered 0.
std::int32_t failedAs(std::int32_t result, std::int32_t failure) { return result == 0 ? 0 : failure; }

}  // namespace

std::shared_ptr<KorvaNodeUtilWrapper> KorvaNodeUtilWrapper::create() {
  return std::make_shared<KorvaNodeUtilWrapper>();
}

void KorvaNodeUtilWrapper::attachNode(std::shared_ptr<korvanet_api::KORVANetIfClientNode> node) {
  node_ = korvanet_api::KORVANetClientNodeWrapper::create(std::move(node));
  resetResults_.clear();
}

void KorvaNodeUtilWrapper::setAttached(bool attached) { attached_ = attached; }

std::string KorvaNodeUtilWrapper::makeBoardTarget(std::int32_t board, const std::string& subTarget) {
  std::string target = "BoardID" + std::to_string(static_cast<std::uint32_t>(board));
  if (!subTarget.empty()) target += "/" + subTarget;
  return target;
}

korvanet_api::KORVANetClientNodeWrapper* KorvaNodeUtilWrapper::gate(const char* operation) const {
  if (attached_ && node_) return node_.get();
  UNI_LOG(EXQ, debug) << "KorvaNodeUtilWrapper::" << operation << ": no node attached";
  return nullptr;
}

std::int32_t KorvaNodeUtilWrapper::getStruct(const char* operation, const std::string& target, const std::string& item,
                                             std::string& text) {
  auto* node = gate(operation);
  return node ? node->getParamStruct_Str(target, item, text) : kNotAttached;
}

std::int32_t KorvaNodeUtilWrapper::getBoard(const char* operation, std::int32_t board, const char* subTarget,
                                            const char* item, std::string& text) {
  auto* node = gate(operation);
  return node ? node->getBoardString(board, subTarget, item, text) : kNotAttached;
}

std::int32_t KorvaNodeUtilWrapper::setBoard(const char* operation, std::int32_t board, const char* subTarget,
                                            const char* item, const std::string& value) {
  auto* node = gate(operation);
  return node ? node->setBoardString(board, subTarget, item, value) : kNotAttached;
}

std::int32_t KorvaNodeUtilWrapper::getNrBoards() {
  auto* node = gate("getNrBoards");
  return node ? node->getNrBoards() : kNotAttached;
}

std::int32_t KorvaNodeUtilWrapper::getEnclosureCount() {
  auto* node = gate("getEnclosureCount");
  if (!node) return 0;
  std::string text;
  if (node->getParamStruct_Str("System", "EnclosureCount", text) != 0) return 0;
  std::int32_t count = 0;
  if (!parseWholeInt32(text, count)) {
    UNI_LOG(EXQ, warning) << "getEnclosureCount: the answer '" << text << "' is no count; taken as 0";
    return 0;
  }
  return count;
}

std::int32_t KorvaNodeUtilWrapper::restartServer() {
  auto* node = gate("restartServer");
  return node ? node->restartServerSL() : kNotAttached;
}

std::int32_t KorvaNodeUtilWrapper::restartSystem() {
  auto* node = gate("restartSystem");
  return node ? node->restartSystemSL() : kNotAttached;
}

std::int32_t KorvaNodeUtilWrapper::getDateTime(std::string& text) {
  auto* node = gate("getDateTime");
  return node ? node->getDateTimeSL(text) : kNotAttached;
}

std::int32_t KorvaNodeUtilWrapper::setDateTime(const std::string& text) {
  auto* node = gate("setDateTime");
  return node ? node->setDateTimeSL(text) : kNotAttached;
}

std::int32_t KorvaNodeUtilWrapper::setIPConfig(std::int32_t mode, const std::string& address,
                                               const std::string& netmask) {
  if (!node_) {
    UNI_LOG(EXQ, warning) << "KorvaNodeUtilWrapper::setIPConfig: no node was ever attached";
    return kNotAttached;
  }
  return node_->setIPConfigSL(mode, address, netmask);
}

std::int32_t KorvaNodeUtilWrapper::getSystemVersions(std::string& text) {
  auto* node = gate("getSystemVersions");
  if (!node) return kNotAttached;
  return failedAs(node->getParamStruct_Str("driver/api", "SystemVersions", text), kSystemVersionsFailed);
}

std::int32_t KorvaNodeUtilWrapper::getApiConfigFile(std::string& path) {
  auto* node = gate("getApiConfigFile");
  if (!node) return kNotAttached;
  if (node->getParamStruct_Str("System/Config", "Path", path) != 0) return kConfigFolderFailed;
  path = (std::filesystem::path(path) / kConfigFileName).string();
  return 0;
}

std::int32_t KorvaNodeUtilWrapper::getApiFolder(const std::string& kind, std::string& path) {
  auto* node = gate("getApiFolder");
  if (!node) return kNotAttached;
  path.clear();
  if (node->getParamStruct_Str("System/" + kind, "Path", path) != 0 || path.empty()) return kConfigFolderFailed;
  return 0;
}

std::int32_t KorvaNodeUtilWrapper::getPeripheralEntries(std::string& text) {
  return getStruct("getPeripheralEntries", "BoardListing/Peripherals", "entries", text);
}

std::int32_t KorvaNodeUtilWrapper::getBaseEepromEntries(std::string& text) {
  return getStruct("getBaseEepromEntries", "BoardListing/BaseEEPROM", "entries", text);
}

std::int32_t KorvaNodeUtilWrapper::getConEepromEntries(std::string& text) {
  return getStruct("getConEepromEntries", "BoardListing/ConEEPROM", "entries", text);
}

std::int32_t KorvaNodeUtilWrapper::getBoardKey2Name(std::string& text) {
  auto* node = gate("getBoardKey2Name");
  if (!node) return kNotAttached;
  return failedAs(node->getParamStruct_Str("BoardListing/Key2Name", "Raw", text), kBoardListingFailed);
}

std::int32_t KorvaNodeUtilWrapper::getEnclosureKey2Name(std::string& text) {
  auto* node = gate("getEnclosureKey2Name");
  if (!node) return kNotAttached;
  return failedAs(node->getParamStruct_Str("EnclosureListing/Key2Name", "Raw", text), kEnclosureListingFailed);
}

std::int32_t KorvaNodeUtilWrapper::getEnclosureListing(std::string& text) {
  auto* node = gate("getEnclosureListing");
  if (!node) return kNotAttached;
  return failedAs(node->getParamStruct_Str("EnclosureListing/Listing", "Raw", text), kEnclosureListingFailed);
}

std::int32_t KorvaNodeUtilWrapper::getFirmwareFileList(std::string& text) {
  return getStruct("getFirmwareFileList", "FirmwareListing", "FileList", text);
}

std::int32_t KorvaNodeUtilWrapper::getVirtualBoardProperties(const std::string& key, std::string& properties,
                                                             std::string& config, std::string& firmware) {
  auto* node = gate("getVirtualBoardProperties");
  if (!node) return kNotAttached;
  // A warning (a setting moved to what the board takes) still describes it.
  if (node->setParamStruct_Str("virtualboard", "key", key) > 0) return kVirtualBoardKeyRefused;
  if (node->getParamStruct_Str("virtualboard", "properties", properties) != 0) return kBoardPropertiesFailed;
  if (node->getParamStruct_Str("virtualboard", "config", config) != 0) return kBoardDocumentFailed;
  return failedAs(node->getParamStruct_Str("virtualboard", "firmware", firmware), kFirmwareFailed);
}

std::int32_t KorvaNodeUtilWrapper::getVirtualEnclosureProperties(const std::string& key, std::string& properties) {
  auto* node = gate("getVirtualEnclosureProperties");
  if (!node) return kNotAttached;
  if (node->setParamStruct_Str("virtualenclosure", "key", key) != 0) return kVirtualEnclosureKeyRefused;
  return failedAs(node->getParamStruct_Str("virtualenclosure", "properties", properties), kEnclosurePropertiesFailed);
}

std::int32_t KorvaNodeUtilWrapper::startVirtualBoardSelfTest(const std::string& request) {
  auto* node = gate("startVirtualBoardSelfTest");
  return node ? node->setParamStruct_Str("virtualboard", "selftest", request) : kNotAttached;
}

std::int32_t KorvaNodeUtilWrapper::getVirtualBoardHardwareCheck(std::string& text) {
  return getStruct("getVirtualBoardHardwareCheck", "virtualboard", "HardwareCheck", text);
}

std::int32_t KorvaNodeUtilWrapper::getBoardProperties(std::int32_t board, std::string& text) {
  auto* node = gate("getBoardProperties");
  if (!node) return kNotAttached;
  return failedAs(node->getBoardString(board, "", "boardproperties", text), kBoardPropertiesFailed);
}

std::int32_t KorvaNodeUtilWrapper::getBaseEepromXml(std::int32_t board, std::string& text) {
  auto* node = gate("getBaseEepromXml");
  if (!node) return kNotAttached;
  return failedAs(node->getBoardString(board, "", "baseeeprom", text), kBoardDocumentFailed);
}

std::int32_t KorvaNodeUtilWrapper::getBoardKey(std::int32_t board, std::string& text) {
  auto* node = gate("getBoardKey");
  if (!node) return kNotAttached;
  return failedAs(node->getBoardString(board, "", "key", text), kBoardKeyFailed);
}

std::int32_t KorvaNodeUtilWrapper::getEepromRevisions(std::int32_t board, std::string& baseText, std::string& conText) {
  auto* node = gate("getEepromRevisions");
  if (!node) return kNotAttached;
  node->getParamXML_Str(makeBoardTarget(board, "BaseEEPROM"), "SVNRevision", baseText);
  return node->getParamXML_Str(makeBoardTarget(board, "ConEEPROM"), "SVNRevision", conText);
}

KorvaNodeUtilWrapper::Temperatures KorvaNodeUtilWrapper::getTemperatures(std::int32_t board) {
  Temperatures temperatures;
  auto* node = gate("getTemperatures");
  if (!node) return temperatures;
  for (const char* sensor : {"BaseTemp", "ConTemp", "FpgaTemp", "CPUTemp"}) {
    std::string text;
    const std::int32_t result = node->getBoardString(board, "", sensor, text);
    if (result == ERR_FUNCTION_NOT_VALID_FOR_BOARD) continue;
    if (result > 0) text.clear();
    temperatures.emplace_back(sensor, std::move(text));
  }
  return temperatures;
}

std::int32_t KorvaNodeUtilWrapper::readTedsChain(std::int32_t board, const std::string& kind, std::int32_t channel,
                                                 std::string& text) {
  auto* node = gate("readTedsChain");
  if (!node) return kNotAttached;
  return failedAs(node->getChannelString(board, kind, channel, "TedsReadExChain", text), kBoardDocumentFailed);
}

std::int32_t KorvaNodeUtilWrapper::readRegBar1(std::int32_t board, std::int32_t& value) {
  auto* node = gate("readRegBar1");
  if (!node) return kNotAttached;
  value = 0;
  return node->getParam_i32(board, kCmdRegBar1, value);
}

std::int32_t KorvaNodeUtilWrapper::setFirmwareWriteProtect(std::int32_t board, bool protect) {
  auto* node = gate("setFirmwareWriteProtect");
  if (!node) return kNotAttached;
  const std::int32_t result = node->setParam_i32(board, CMD_BOARD_FW_WRITE_PROTECT, protect ? 1 : 0);
  return result == ERR_FUNCTION_NOT_VALID_FOR_BOARD ? 0 : result;
}

namespace {

std::int32_t firmwareCheckResult(std::int32_t result) { return result > 0 ? kFirmwareFailed : result; }

}  // namespace

std::int32_t KorvaNodeUtilWrapper::checkBaseFirmware(std::int32_t board, std::string& text) {
  auto* node = gate("checkBaseFirmware");
  return node ? firmwareCheckResult(node->getBoardString(board, "Base", "FWCheck", text)) : kNotAttached;
}

std::int32_t KorvaNodeUtilWrapper::checkMcuFirmware(std::int32_t board, std::string& text) {
  auto* node = gate("checkMcuFirmware");
  return node ? firmwareCheckResult(node->getBoardString(board, "MCU", "FWCheck", text)) : kNotAttached;
}

std::int32_t KorvaNodeUtilWrapper::updateBaseFirmware(std::int32_t board, const std::string& request) {
  return setBoard("updateBaseFirmware", board, "Base", "FWUpdate", request);
}

std::int32_t KorvaNodeUtilWrapper::updateMcuFirmware(std::int32_t board, const std::string& request) {
  return setBoard("updateMcuFirmware", board, "MCU", "FWUpdate", request);
}

// The AI measurements start on "AIAll" and are fetched from "AiALL": the
// device library answers them under those two spellings.
std::int32_t KorvaNodeUtilWrapper::startHardwareCheck(std::int32_t board, const std::string& request) {
  return setBoard("startHardwareCheck", board, "", "HardwareCheck", request);
}

std::int32_t KorvaNodeUtilWrapper::getHardwareCheckResult(std::int32_t board, std::string& text) {
  return getBoard("getHardwareCheckResult", board, "", "HardwareCheck", text);
}

std::int32_t KorvaNodeUtilWrapper::getAiHardwareCheckResult(std::int32_t board, std::string& text) {
  return getBoard("getAiHardwareCheckResult", board, "AiALL", "HardwareCheck", text);
}

std::int32_t KorvaNodeUtilWrapper::startAmplifierOffset(std::int32_t board) {
  return setBoard("startAmplifierOffset", board, "AIAll", "AmplifierOffset", "200 ms");
}

std::int32_t KorvaNodeUtilWrapper::getAmplifierOffsetResult(std::int32_t board, std::string& text) {
  return getBoard("getAmplifierOffsetResult", board, "AiALL", "AmplifierOffset", text);
}

std::int32_t KorvaNodeUtilWrapper::startSelfjustage(std::int32_t board) {
  return setBoard("startSelfjustage", board, "AIAll", "Selfjustage", "");
}

std::int32_t KorvaNodeUtilWrapper::getSelfjustageResult(std::int32_t board, std::string& text) {
  return getBoard("getSelfjustageResult", board, "AiALL", "Selfjustage", text);
}

std::int32_t KorvaNodeUtilWrapper::startThreeWireLineResistance(std::int32_t board) {
  return setBoard("startThreeWireLineResistance", board, "AIAll", "ThreeWireInternalLineResistance", "");
}

std::int32_t KorvaNodeUtilWrapper::getThreeWireLineResistanceResult(std::int32_t board, std::string& text) {
  return getBoard("getThreeWireLineResistanceResult", board, "AiALL", "ThreeWireInternalLineResistance", text);
}

std::int32_t KorvaNodeUtilWrapper::resetSelfCal(std::int32_t board) {
  auto* node = gate("resetSelfCal");
  if (!node) return kNotAttached;
  resetResults_[board] = node->setParam_i32(board, CMD_BOARD_RESET_SELFCAL, 0);
  return 0;
}

std::int32_t KorvaNodeUtilWrapper::resetSelfCalAll(std::int32_t count) {
  auto* node = gate("resetSelfCalAll");
  if (!node) return kNotAttached;
  for (std::int32_t board = 0; board < count; ++board)
    resetResults_[board] = node->setParam_i32(board, CMD_BOARD_RESET_SELFCAL, 0);
  return 0;
}

std::int32_t KorvaNodeUtilWrapper::getResetResult(std::int32_t board) const {
  const auto entry = resetResults_.find(board);
  return entry == resetResults_.end() ? 0 : entry->second;
}

std::int32_t KorvaNodeUtilWrapper::getEnclosureProperties(std::int32_t enclosure, std::string& text) {
  auto* node = gate("getEnclosureProperties");
  return node ? node->getEnclosureString(enclosure, "", "enclosureproperties", text) : kNotAttached;
}

std::int32_t KorvaNodeUtilWrapper::getEnclosureKey(std::int32_t enclosure, std::string& text) {
  auto* node = gate("getEnclosureKey");
  if (!node) return kNotAttached;
  if (node->getEnclosureString(enclosure, "", "key", text) != 0) text.clear();
  return 0;
}

std::int32_t KorvaNodeUtilWrapper::sendHeldNodeCommand(std::int32_t board, std::int32_t command) {
  if (!node_) {
    UNI_LOG(EXQ, warning) << "KorvaNodeUtilWrapper: command " << command << " for board " << board
                          << ": no node was ever held";
    return kNotAttached;
  }
  return node_->setParam_i32(board, command, 0);
}

std::int32_t KorvaNodeUtilWrapper::sendBoardCommand(std::int32_t board, std::int32_t command) {
  auto* node = gate("sendBoardCommand");
  return node ? node->setParam_i32(board, command, 0) : kNotAttached;
}

}  // namespace exq
