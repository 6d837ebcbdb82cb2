// Enclosure identification at start-up and installation of simulated boards.
#include "EnclosureSetup.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "ApiConfig.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "BreskAccess.h"
#include "DataFolders.h"
#include "DeviceEnum.h"
#include "EnclosurePropertyXML.h"
#include "FeatureBitHandler.h"
#include "KorvaBoardMgr.h"
#include "KorvaConfig.h"
#include "KorvaEnclosureMgr.h"
#include "SimDataFiles.h"
#include "SimulationInfo.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "plat/registry.h"
#include "plat/system.h"

namespace {

constexpr uint32_t kModelCodeUnidentified = 0xFFFFFFF1u;
constexpr uint32_t kModelCodeBresk = 0x01FFFFF0u;
constexpr unsigned kMessageBoxOk = 0;

// The set-up's view of a manager entry.
void copyToEnclosureRecord(KorvaEnclosure& entry, int index, EnclosureRecord& record) {
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  record.nameCode = entry.EncName;
  record.modelCode = entry.EncName;
  record.type = entry.EncType;
  record.version = entry.EncVersion;
  record.serialNumber = entry.SerialNumber;
  record.userData = entry.UserData;
  record.userSlotCount = entry.UserSlotCnt;
  record.slotNoOffset = entry.SlotNoOffset;
  record.controllerCount = entry.Controller;
  record.idStorage = entry.EncFamily;
  record.options.clear();
  for (const EncOption& o : entry.options)
    record.options.push_back(
        {mgr.getOptionName(static_cast<std::size_t>(index), o.type), static_cast<uint32_t>(o.type), o.words});
}

// The decisions of the set-up go into the enclosure manager, which
// discovery and the enclosure commands read, and into the description.
void setEnclosureCount(SimulationDescription& description, int count) {
  description.enclosureCount = count;
  getEnclosureMgr().setEnclosureCount(static_cast<std::size_t>(std::max(count, 0)));
}

void setEnumerationMode(SimulationDescription& description, int mode) {
  description.enumerationMode = mode;
  getEnclosureMgr().setEnumerationMode(mode);
}

void setMergeToSingleEnclosure(SimulationDescription& description, bool merge) {
  description.mergeToSingleEnclosure = merge;
  getEnclosureMgr().setMergeToSingleEnclosure(merge);
}

// Enclosure 0 without identification, in the description only.
void clearFirstEnclosure(SimulationDescription& description) {
  EnclosureRecord& first = description.enclosures[0];
  first = EnclosureRecord{};
  first.modelCode = kModelCodeUnidentified;
  first.userSlotCount = 0;
}

// Enclosure 0 without identification, in the description and the manager.
void resetFirstEnclosure(SimulationDescription& description) {
  clearFirstEnclosure(description);
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  mgr.setNoIdentificationEnclosure();
  copyToEnclosureRecord(mgr.getEnclosure(0), 0, description.enclosures[0]);
}

void useDefaultEnclosure(SimulationDescription& description) {
  setEnclosureCount(description, 1);
  setEnumerationMode(description, 0);
  resetFirstEnclosure(description);
}

// Builds the enclosure list from the PCI tree and the bridge records; the
// description follows the manager. Returns the enclosure count.
int enumerateEnclosures(SimulationDescription& description) {
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  mgr.enumerateEnclosures();
  const std::size_t count = std::min(mgr.getEnclosureCount(), description.enclosures.size());
  for (std::size_t i = 0; i < count; ++i)
    copyToEnclosureRecord(mgr.getEnclosure(i), static_cast<int>(i), description.enclosures[i]);
  return static_cast<int>(mgr.getEnclosureCount());
}

// Hands an identification image to the decoder. An image shorter than the
// smallest one the decoder reads is refused here, so the decoder never
// reads past what was stored.
bool decodeIdentification(const std::vector<uint8_t>& content, const char* origin, SimulationDescription& description) {
  if (content.size() < kMinEnclosureImageBytes) {
    KORVA_LOG(LogOnWarning, "Enclosure identification from {} has {} bytes, fewer than the {} of an image; ignored",
              origin, content.size(), kMinEnclosureImageBytes);
    return false;
  }
  std::vector<uint16_t> words(content.size() / 2);
  std::memcpy(words.data(), content.data(), words.size() * sizeof(uint16_t));
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  if (!mgr.loadIdentificationImage(words.data(), words.size())) return false;
  copyToEnclosureRecord(mgr.getEnclosure(0), 0, description.enclosures[0]);
  return true;
}

bool readWholeFile(const std::string& name, std::vector<uint8_t>& content) {
  std::ifstream file(name, std::ios::binary | std::ios::ate);
  if (!file) return false;
  std::streamoff length = file.tellg();
  if (length <= 0) return true;
  content.resize(static_cast<std::size_t>(length));
  file.seekg(0);
  file.read(reinterpret_cast<char*>(content.data()), length);
  content.resize(static_cast<std::size_t>(file.gcount()));
  return true;
}

}  // namespace

bool readRegistryContent(const std::string& key, const std::string& valueName, std::vector<uint8_t>& content) {
  plat::HKEY handle = nullptr;
  if (plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, key.c_str(), 0, plat::KEY_READ | plat::KEY_WOW64_64KEY, &handle) !=
      plat::ERROR_SUCCESS)
    return false;
  plat::DWORD type = 0;
  plat::DWORD size = 0;
  bool ok = plat::RegQueryValueExA(handle, valueName.c_str(), &type, nullptr, &size) == plat::ERROR_SUCCESS &&
            size <= kMaxEnclosureContentBytes;
  std::vector<uint8_t> data(size);
  if (ok) ok = plat::RegQueryValueExA(handle, valueName.c_str(), &type, data.data(), &size) == plat::ERROR_SUCCESS;
  plat::RegCloseKey(handle);
  if (!ok) return false;
  data.resize(size);
  content = std::move(data);
  return true;
}

bool writeRegistryContent(const std::string& key, const std::string& valueName, const void* data, std::size_t length) {
  plat::HKEY handle = nullptr;
  if (plat::RegCreateKeyExA(plat::HKEY_LOCAL_MACHINE, key.c_str(), plat::KEY_WRITE | plat::KEY_WOW64_64KEY, &handle) !=
      plat::ERROR_SUCCESS)
    return false;
  bool ok = plat::RegSetValueExA(handle, valueName.c_str(), plat::REG_NONE, data, static_cast<plat::DWORD>(length)) ==
            plat::ERROR_SUCCESS;
  plat::RegCloseKey(handle);
  return ok;
}

bool clearRegistryContent(const std::string& key, const std::string& valueName) {
  plat::HKEY handle = nullptr;
  if (plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, key.c_str(), 0, plat::KEY_ALL_ACCESS | plat::KEY_WOW64_64KEY,
                          &handle) != plat::ERROR_SUCCESS)
    return false;
  plat::LSTATUS status = plat::RegDeleteValueA(handle, valueName.c_str());
  plat::RegCloseKey(handle);
  if (status == plat::ERROR_SUCCESS) return true;
  std::string text = "clearRegistryContent failed with error " + std::to_string(status) + ": " +
                     plat::errorText(static_cast<plat::DWORD>(status));
  plat::MessageBoxA(text.c_str(), "Error", kMessageBoxOk);
  return false;
}

int generateEnclosureXMLs() {
  const auto count = static_cast<int>(getEnclosureMgr().getEnclosureCount());
  // An enclosure whose document is not made keeps the one it has.
  for (int i = 0; i < count; ++i) (void)renewEnclosurePropertyXML(i);
  return 0;
}

int setUpEnclosures() {
  SimulationDescription& description = simulationDescription();
  KorvaConfig& config = KorvaConfig::getInstance();

  int boards = countDeviceBoards();
  bool bresk = boards == 0 && forcedBreskBoardCount() != 0;
  if (!config.hasKey("simulation/mode")) return generateEnclosureXMLs();
  int mode = simulationModeFromName(config.getValue("simulation/mode"));
  bool identify = mode == 0 || (mode == 1 && (boards != 0 || bresk));
  if (!identify || !config.hasKey("enclosure_e2prom/redirect_file")) return generateEnclosureXMLs();
  std::string redirect = config.getValue("enclosure_e2prom/redirect_file");

  std::vector<uint8_t> content;
  if (readRegistryContent(kEnclosureInfoKey, kEnclosureInfoValue, content)) {
    setEnclosureCount(description, 1);
    if (decodeIdentification(content, "the registry", description))
      setEnumerationMode(description, 0);
    else
      useDefaultEnclosure(description);
    return generateEnclosureXMLs();
  }

  if (!redirect.empty()) {
    content.clear();
    if (pathExists(redirect) && !readWholeFile(redirect, content))
      KORVA_LOG(LogOnWarning, "Enclosure redirect file {} cannot be read", redirect);
    setEnumerationMode(description, 2);
    setEnclosureCount(description, 1);
    // A file that does not decode leaves the manager's enclosure 0 as it
    // is; the description shows it unidentified.
    if (!decodeIdentification(content, redirect.c_str(), description)) clearFirstEnclosure(description);
    return generateEnclosureXMLs();
  }

  if (bresk) {
    setEnclosureCount(description, 1);
    setEnumerationMode(description, 0);
    resetFirstEnclosure(description);
    EnclosureRecord& first = description.enclosures[0];
    first.idStorage = 4;
    first.userSlotCount = 1;
    first.modelCode = kModelCodeBresk;
    KorvaEnclosure& managed = getEnclosureMgr().getEnclosure(0);
    managed.EncName = first.modelCode;
    managed.UserSlotCnt = first.userSlotCount;
    managed.EncFamily = first.idStorage;
    return generateEnclosureXMLs();
  }

  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  mgr.runBridgeUpdater();
  int bridges = 0;
  mgr.enumerateBridges(bridges);
  auto enumerate = [&] { description.enclosureCount = enumerateEnclosures(description); };
  if (bridges != 0) {
    setEnumerationMode(description, 1);
  } else {
    enumerate();
    if (description.enclosureCount == 0) {
      useDefaultEnclosure(description);
      return generateEnclosureXMLs();
    }
    int storage = description.enclosures[0].idStorage;
    if (description.enclosureCount == 1 && (storage == 0 || storage == 3)) {
      setEnumerationMode(description, 0);
      resetFirstEnclosure(description);
      return generateEnclosureXMLs();
    }
  }
  setEnclosureCount(description, bridges);
  setMergeToSingleEnclosure(description, apiConfigState().mergeToSingleEnclosure);
  enumerate();
  return generateEnclosureXMLs();
}

// A simulated board's entry becomes its board record: identification,
// location, channel counts, present, and the placeholder handle index + 1
// (never handed to the operating system while the simulator serves the
// device calls). The record keeps the feature set without its variant
// field: the simulated FPGA reports that field, and the board's
// identification merges it back.
void installSimulatedBoardRecord(int board, const BoardSimulationInfo& entry) {
  if (board < 0 || board >= kBoardPropCount) return;
  BOARD_PROP& record = g_boardProps[board];
  BOARD_TYPE_INFO& type = record.TypeInfo;
  type.SerialNumber = entry.id.serialNumber;
  type.ConSerialNumber = entry.id.conSerialNumber;
  type.BaseModel = entry.id.baseModel;
  type.BaseVersion = entry.id.baseVersion;
  type.ConModel = entry.id.conModel;
  type.ConVersion = entry.id.conVersion;
  type.BaseFWRevision = entry.id.fwRevision;
  type.FeatureSet = entry.id.featureSet == 0xFFFFFFFFu
                        ? 0xFFFFFFFFu
                        : quirks::createFeatureBitHandler(entry.id.baseModel)->splitVariant(entry.id.featureSet).rest;
  record.SystemInfo.SlotNo = entry.slotNumber;
  record.SystemInfo.BoardInternalSegmentNo = entry.segmentNumber;
  record.SystemInfo.ChassisNo = entry.enclosureNumber;
  BOARD_FEATURE_COUNTS& counts = record.FeatureInfo.Board;
  counts.MaxChannelCountAI = static_cast<uint32_t>(std::max(entry.aiCount, 0));
  counts.MaxChannelCountCNT = static_cast<uint32_t>(std::max(entry.counterCount, 0));
  counts.MaxChannelCountDiscret = static_cast<uint32_t>(std::max(entry.discreteCount, 0));
  counts.MaxChannelCountCAN = static_cast<uint32_t>(std::max(entry.canCount, 0));
  counts.MaxChannelCountCANFD = static_cast<uint32_t>(std::max(entry.canFdCount, 0));
  counts.MaxChannelCountBoardCNT = static_cast<uint32_t>(std::max(entry.boardCounterCount, 0));
  record.UpdateState.BoardPresent = 1;
  record.hDevice = reinterpret_cast<plat::HANDLE>(static_cast<std::intptr_t>(board + 1));
}

int installConnectorBlock(int board) {
  BoardSimulationInfo& entry = *getBoardMgr().getSimulationInfo(board);
  installSimulatedBoardRecord(board, entry);
  entry.canDataReady = false;
  entry.canFrames.clear();
  if (!entry.canDataFile.empty()) extractCANData(board);
  entry.uartDataReady = false;
  if (!entry.nmeaDataFile.empty())
    extractUARTData(board);
  else if (!entry.connectorBlock.empty())
    entry.uartDataReady = true;
  return 0;
}

int installConnectorBlocks() {
  const KorvaBoardMgr& boards = getBoardMgr();
  int count = 0;
  while (count < kVirtualBoardIndex && boards.getSimulationInfo(count)->isFilled()) installConnectorBlock(count++);
  return count;
}

void handSimulatedEnclosureToManager(int index) {
  const EnclosureRecord& record = simulationDescription().enclosures.at(static_cast<std::size_t>(index));
  KorvaEnclosure& entry = getEnclosureMgr().getEnclosure(static_cast<std::size_t>(index));
  entry.EncName = record.nameCode;
  entry.EncType = record.type;
  entry.EncVersion = record.version;
  entry.SerialNumber = record.serialNumber;
  entry.UserData = record.userData;
  entry.UserSlotCnt = record.userSlotCount;
  entry.SlotNoOffset = record.slotNoOffset;
  entry.Controller = record.controllerCount;
  entry.EncFamily = record.idStorage;
  entry.options.clear();
  for (const EnclosureOption& option : record.options)
    entry.options.push_back(EncOption{static_cast<int32_t>(option.id), 0, option.values});
  for (std::size_t slot = 0; slot < record.slotFlags.size(); ++slot)
    entry.setSlotFlag(static_cast<uint32_t>(slot), record.slotFlags[slot] ? 1 : 0);
}

void handSimulatedEnclosuresToManager() {
  const SimulationDescription& description = simulationDescription();
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  const int count = std::clamp(description.enclosureCount, 0, static_cast<int>(description.enclosures.size()));
  mgr.setEnclosureCount(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) handSimulatedEnclosureToManager(i);
}
