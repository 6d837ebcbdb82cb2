// The start of the device library on this computer: once in forced
// simulation for the demo system the configuration describes, once in the
// user's mode for the local hardware.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "exq/korva_cfg_handler.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/main_logger.h"
#include "exq/system_model.h"
#include "exq_logger.h"
#include "korvanet_api/local_client_node.h"
#include "plat/system.h"
#include "uni/replace_file.h"
#include "vmpxi_api_codes.h"

namespace exq {
namespace {

constexpr const char* kSimulationTarget = "driver/api/config/simulation";
constexpr const char* kForced = "SIMMODE_FORCE";
constexpr const char* kOff = "SIMMODE_OFF";
// What the device library answers when another program holds the hardware,
// and what its open-all answers when the boards cannot be opened.
constexpr std::int32_t kHardwareInUse = 1;
constexpr std::int32_t kOpenFailed = 10;
// The file in the library's data folder that reserves the local hardware
// for one program.
constexpr const char* kLockFileName = "_VelmarisKorvaAPI.lock_file";

struct Tuning {
  const char* target;
  const char* item;
  const char* value;
};

// Major and minor of a version text such as "2.4.1"; false when it has
// fewer than two parts or one of them is not a number.
bool readMajorMinor(const std::string& text, std::uint32_t& major, std::uint32_t& minor) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, '.'))
    if (!part.empty()) parts.push_back(part);
  if (parts.size() < 2) return false;
  for (int i = 0; i < 2; ++i)
    if (parts[i].find_first_not_of("0123456789") != std::string::npos || parts[i].size() > 9) return false;
  major = static_cast<std::uint32_t>(std::stoul(parts[0]));
  minor = static_cast<std::uint32_t>(std::stoul(parts[1]));
  return true;
}

// The library answers "in use" also when it cannot make its lock file: a
// data folder this program may not write is named with that file, so that
// the user is not sent looking for another program.
std::string lockFolderRefusal() {
  char documents[260] = {};
  if (plat::SHGetFolderPathA(plat::CSIDL_COMMON_DOCUMENTS, documents) != plat::S_OK) return {};
  const std::filesystem::path folder = std::filesystem::path(documents) / "Velmaris" / "Korva";
  const std::string probe = (folder / (".write-check-" + std::to_string(::getpid()))).string();
  const std::error_code error = uni::replaceFileContent(probe, "");
  if (!error) {
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return {};
  }
  return "The folder '" + folder.string() + "' cannot be written (" + uni::saveErrorText(error) + "): the lock file '" +
         kLockFileName + "' that reserves the local KORVA hardware cannot be made there.";
}

}  // namespace

void SystemModel::sendTuningRequests() {
  std::vector<Tuning> requests;
  std::string version;
  std::uint32_t major = 0, minor = 0;
  if (localNode_->getParamStruct_Str("driver/api", "version", version) == 0 && readMajorMinor(version, major, minor) &&
      (major > 2 || (major == 2 && minor >= 4)))
    requests.push_back({"driver/api/config/thread", "Enabled", "true"});
  requests.push_back({"driver/api/config/xml", "AllowCachedMergeResult", "false"});
  for (const Tuning& request : requests) localNode_->setParamStruct_Str(request.target, request.item, request.value);
}

void SystemModel::sendTimingRequests() {
  if (emulatedTimes_) return;
  localNode_->setParamStruct_Str("driver/api/config/i2c_sim", "limit_speed", "false");
  localNode_->setParamStruct_Str("driver/api/config/sleeps", "skip", "true");
}

std::int32_t SystemModel::startLibrary(const char* mode, bool sendTuning) {
  localNode_->setParamStruct_Str(kSimulationTarget, "mode", mode);
  if (sendTuning) sendTuningRequests();
  sendTimingRequests();
  std::int32_t boards = 0;
  const std::int32_t result = localNode_->initDriver(boards);
  if (result == kHardwareInUse) {
    boardsOpened_ = false;
    hardwareRefusal_ = lockFolderRefusal();
    if (!hardwareRefusal_.empty()) UNI_LOG(EXQ, error) << "initLocalSystem: " << hardwareRefusal_;
    return model_result::kHardwareUnusable;
  }
  // Any other failure (the data folders missing, say) means the library is
  // not running: going on would read nothing and report success.
  if (result > 0) {
    startFailure_ =
        "the device library did not start in " + std::string(mode) + ": " + localNode_->getErrorText(result);
    UNI_LOG(EXQ, error) << "initLocalSystem: " << startFailure_;
    boardsOpened_ = false;
    return result;
  }
  if (result < 0) UNI_LOG(EXQ, warning) << "initLocalSystem: the device library started with warning " << result;
  boardsOpened_ = true;
  if (localNode_->setParam_i32(0, CMD_OPEN_BOARD_ALL, 0) == kOpenFailed) return model_result::kHardwareUnusable;
  return 0;
}

void SystemModel::stopLibrary() {
  if (boardsOpened_) localNode_->setParam_i32(0, CMD_CLOSE_BOARD_ALL, 0);
  boardsOpened_ = false;
  localNode_->deInitDriver();
}

void SystemModel::readListings() {
  std::string text;
  if (currentLayer_->getEnclosureKey2Name(text) == 0) parseEnclosureKey2Name(text, enclosureNames_);
  if (currentLayer_->getEnclosureListing(text) == 0) loadEnclosureListing(text, enclosureOptions_);
  if (currentLayer_->getBoardKey2Name(text) == 0) parseBoardKey2Name(text, boardNames_);
  if (currentLayer_->getBaseEepromEntries(text) == 0) parseBaseEepromEntries(text, baseEepromEntries_);
  if (currentLayer_->getConEepromEntries(text) == 0) parseConEepromEntries(text, conEepromEntries_);
  if (currentLayer_->getPeripheralEntries(text) == 0) parsePeripheralEntries(text, peripherals_);
}

std::int32_t SystemModel::fallBackToSimulation() {
  UNI_LOG(EXQ, warning) << "initLocalSystem: the local hardware cannot be used; back to forced simulation";
  // A library that started but would not open its boards is stopped first.
  if (boardsOpened_) stopLibrary();
  localNode_->setParamStruct_Str(kSimulationTarget, "mode", kForced);
  sendTimingRequests();
  std::int32_t boards = 0;
  const std::int32_t result = localNode_->initDriver(boards);
  boardsOpened_ = result <= 0;
  if (boardsOpened_) localNode_->setParam_i32(0, CMD_OPEN_BOARD_ALL, 0);
  return model_result::kHardwareUnusable;
}

std::int32_t SystemModel::initLocalSystem(bool simulateHardware, const std::function<void()>& demoTreeBuilt) {
  currentLayer_->attachNode(localNode_);
  localLayer_->attachNode(localNode_);
  currentLayer_->setAttached(true);
  localLayer_->setAttached(true);
  startFailure_ = "the device library was not loaded";
  if (localNode_->loadLibrary() < 1) return model_result::kLibraryNotLoaded;
  startFailure_.clear();

  sendTuningRequests();
  // Each step of the start in the log, so that its time can be read there.
  UNI_LOG(EXQ, info) << "initLocalSystem: starting the demo system";
  if (const std::int32_t result = startLibrary(kForced, false); result != 0) return result;
  UNI_LOG(EXQ, info) << "initLocalSystem: demo system started";
  readListings();
  if (const std::int32_t result = currentLayer_->getApiConfigFile(configurationPath_); result != 0) {
    startFailure_ = "the device library named no configuration file (" + std::to_string(result) + ")";
    UNI_LOG(EXQ, error) << "initLocalSystem: " << startFailure_;
    return result;
  }
  BOOST_LOG_SEV(mainChannelLogger(), UniLogSeverityLevel::info) << "Configuration Path: " << configurationPath_;
  configHandler_->loadConfiguration(configurationPath_);
  configHandler_->getLoggerConfig(loggerSettings_.get());
  demoRoot_->reset();
  if (const std::int32_t result = buildSystemTree(BRANCH_SIMULATION); result != 0) return result;
  configHandler_->noteUnlistedEnclosures(demoRoot_);
  UNI_LOG(EXQ, info) << "initLocalSystem: demo tree built";
  if (demoTreeBuilt) demoTreeBuilt();

  stopLibrary();
  UNI_LOG(EXQ, info) << "initLocalSystem: demo system stopped; starting the local system";
  const std::int32_t result = startLibrary(simulateHardware ? kForced : kOff, true);
  if (result == model_result::kHardwareUnusable) return fallBackToSimulation();
  if (result != 0) return result;
  UNI_LOG(EXQ, info) << "initLocalSystem: local system started";
  buildSystemTree(BRANCH_SYSTEM);
  // The simulated local system is the configuration's too.
  if (simulateHardware) configHandler_->noteUnlistedEnclosures(localRoot_);
  UNI_LOG(EXQ, info) << "initLocalSystem: local tree built";
  return fillVersions();
}

std::int32_t SystemModel::fillVersions() {
  std::string text;
  if (const std::int32_t result = currentLayer_->getSystemVersions(text); result != 0) return result;
  systemVersions_.clear();
  parseSystemVersions(text, systemVersions_);
  return 0;
}

}  // namespace exq
