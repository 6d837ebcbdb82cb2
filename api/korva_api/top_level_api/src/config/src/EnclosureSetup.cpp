// Enclosure identification at start-up and installation of simulated boards.
#include "EnclosureSetup.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "ApiConfig.h"
#include "ApiLog.h"
#include "ConfigServices.h"
#include "DataFolders.h"
#include "KorvaConfig.h"
#include "SimDataFiles.h"
#include "SimulationInfo.h"
#include "korva_main/KorvaMain.h"
#include "plat/registry.h"
#include "plat/system.h"

namespace {

constexpr uint32_t kModelCodeUnidentified = 0xFFFFFFF1u;
constexpr uint32_t kModelCodeBresk = 0x01FFFFF0u;
constexpr unsigned kMessageBoxOk = 0;

// The decisions of the set-up go into the description and, through the
// seams, into the enclosure manager that discovery and the enclosure
// commands read. Without the manager only the description has them.
void noManager(const char* what) {
  KORVA_LOG(LogOnWarning, "Enclosure manager not available: the {} stays in the configuration", what);
}

template <typename Value>
void handOver(const std::function<void(Value)>& seam, Value value, const char* what) {
  if (seam)
    seam(value);
  else
    noManager(what);
}

void setEnclosureCount(SimulationDescription& description, int count) {
  description.enclosureCount = count;
  handOver(configServices().setEnclosureCount, count, "enclosure count");
}

void setEnumerationMode(SimulationDescription& description, int mode) {
  description.enumerationMode = mode;
  handOver(configServices().setEnumerationMode, mode, "enumeration mode");
}

void setMergeToSingleEnclosure(SimulationDescription& description, bool merge) {
  description.mergeToSingleEnclosure = merge;
  handOver(configServices().setMergeToSingleEnclosure, merge, "merge-to-single-enclosure switch");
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
  handOver<EnclosureRecord&>(configServices().resetFirstEnclosure, description.enclosures[0],
                             "unidentified enclosure 0");
}

void useDefaultEnclosure(SimulationDescription& description) {
  setEnclosureCount(description, 1);
  setEnumerationMode(description, 0);
  resetFirstEnclosure(description);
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
  const auto& decode = configServices().decodeEnclosureImage;
  if (!decode) {
    KORVA_LOG(LogOnWarning, "Enclosure identification from {} cannot be decoded: no enclosure manager", origin);
    return false;
  }
  std::vector<uint16_t> words(content.size() / 2);
  std::memcpy(words.data(), content.data(), words.size() * sizeof(uint16_t));
  return decode(words.data(), words.size(), description.enclosures[0]);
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
  if (plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, key.c_str(), 0, plat::KEY_READ | plat::KEY_WOW64_64KEY,
                          &handle) != plat::ERROR_SUCCESS)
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
  if (plat::RegCreateKeyExA(plat::HKEY_LOCAL_MACHINE, key.c_str(), plat::KEY_WRITE | plat::KEY_WOW64_64KEY,
                            &handle) != plat::ERROR_SUCCESS)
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
  const auto& generate = configServices().generateEnclosureXML;
  int count = simulationDescription().enclosureCount;
  if (generate)
    for (int i = 0; i < count; ++i) generate(i);
  return 0;
}

int setUpEnclosures() {
  const ConfigServices& services = configServices();
  SimulationDescription& description = simulationDescription();
  KorvaConfig& config = KorvaConfig::getInstance();

  int boards = services.countDeviceBoards ? services.countDeviceBoards() : -1;
  bool bresk = boards == 0 && services.forcedBreskBoardCount && services.forcedBreskBoardCount() != 0;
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
    handOver<const EnclosureRecord&>(services.setFirstEnclosureIdentity, first, "Bresk enclosure 0");
    return generateEnclosureXMLs();
  }

  if (!services.runBridgeUpdater)
    KORVA_LOG(LogOnWarning, "Bridge filter updater not available: enclosures are read without it");
  else
    services.runBridgeUpdater();
  int bridges = services.enumerateBridges ? services.enumerateBridges() : 0;
  auto enumerate = [&] {
    description.enclosureCount = services.enumerateEnclosures ? services.enumerateEnclosures(description) : 0;
  };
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

int installConnectorBlock(int board) {
  BoardSimulationInfo& entry = getSimulationInfo(board);
  if (const auto& install = configServices().installBoardRecord) install(board, entry);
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

int installSimulation() {
  int count = 0;
  while (count < kVirtualBoard && getSimulationInfo(count).isFilled()) installConnectorBlock(count++);
  const auto& simulate = configServices().installSimulatedBoards;
  if (simulate) return simulate(count);
  if (count == 0) return 0;
  KORVA_LOG(LogOnError, "{} simulated boards are described, but there is no simulator to run them", count);
  throw std::runtime_error("Singleton not instantiated");
}
