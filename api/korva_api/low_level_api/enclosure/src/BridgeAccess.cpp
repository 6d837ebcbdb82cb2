// Bridge list, bridge writes, filter driver version and updater start.
#include "BridgeAccess.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ApiLog.h"
#include "DataFolders.h"
#include "plat/bridge_requests.h"
#include "plat/device_io.h"
#include "plat/devices.h"
#include "plat/file_version.h"
#include "plat/process.h"
#include "plat/system.h"

namespace {

constexpr char kBridgeInterface[] = "{FD8AF7F3-65D4-48D5-9FAE-33BDCBC803B6}";
constexpr std::uint32_t kDeviceE110 = 0xE110;
constexpr std::uint32_t kDeviceE112 = 0xE112;
constexpr std::uint16_t kE112BaseWord = 52;
constexpr std::uint32_t kEepromModeDefault = 2;
constexpr char kUpdaterProgram[] = "vm_bridge_updater.exe";
constexpr char kFilterName[] = "vmencdrv";

std::mutex listMutex;  // guards bridges
std::vector<EncIdentData> bridges;
std::atomic<unsigned> updaterTimeoutMs{kDefaultBridgeUpdaterTimeoutMs};

class DevInfoList {
 public:
  explicit DevInfoList(plat::HDEVINFO set) : set_(set) {}
  ~DevInfoList() {
    if (valid()) plat::SetupDiDestroyDeviceInfoList(set_);
  }
  DevInfoList(const DevInfoList&) = delete;
  DevInfoList& operator=(const DevInfoList&) = delete;
  bool valid() const { return set_ != plat::INVALID_HANDLE_VALUE; }
  plat::HDEVINFO get() const { return set_; }

 private:
  plat::HDEVINFO set_;
};

bool request(plat::HANDLE h, plat::DWORD code, void* buffer, plat::DWORD size) {
  plat::DWORD returned = 0;
  return plat::DeviceIoControl(h, code, nullptr, 0, buffer, size, &returned, nullptr);
}

void closeBridge(EncIdentData& record) {
  if (record.handle != plat::INVALID_HANDLE_VALUE) plat::CloseHandle(record.handle);
  record.handle = plat::INVALID_HANDLE_VALUE;
}

// Bus number and address of a device, 0 when not readable.
void readLocation(const std::string& instanceId, plat::DWORD& bus, plat::DWORD& address) {
  bus = address = 0;
  DevInfoList list(plat::SetupDiCreateDeviceInfoList(nullptr, nullptr));
  plat::SP_DEVINFO_DATA data{};
  data.cbSize = sizeof data;
  if (!list.valid() || !plat::SetupDiOpenDeviceInfoA(list.get(), instanceId.c_str(), nullptr, 0, &data)) return;
  plat::DWORD type = 0;
  plat::SetupDiGetDeviceRegistryPropertyA(list.get(), &data, plat::SPDRP_BUSNUMBER, &type,
                                          reinterpret_cast<plat::BYTE*>(&bus), sizeof bus, nullptr);
  plat::SetupDiGetDeviceRegistryPropertyA(list.get(), &data, plat::SPDRP_ADDRESS, &type,
                                          reinterpret_cast<plat::BYTE*>(&address), sizeof address, nullptr);
}

std::string interfacePath(plat::HDEVINFO set, plat::SP_DEVINFO_DATA& device, const plat::GUID& guid) {
  plat::SP_DEVICE_INTERFACE_DATA iface{};
  iface.cbSize = sizeof iface;
  if (!plat::SetupDiEnumDeviceInterfaces(set, &device, &guid, 0, &iface)) return {};
  plat::DWORD required = 0;
  plat::SetupDiGetDeviceInterfaceDetailA(set, &iface, nullptr, 0, &required, nullptr);
  if (required < sizeof(plat::SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return {};
  std::vector<std::uint64_t> storage((required + 7) / 8);
  auto* detail = reinterpret_cast<plat::SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
  detail->cbSize = 8;
  if (!plat::SetupDiGetDeviceInterfaceDetailA(set, &iface, detail, required, nullptr, nullptr)) return {};
  return detail->DevicePath;
}

// Reads one bridge into `record`; false when it cannot be opened or read,
// which ends the enumeration. `skip` is set for a bridge of another kind.
bool readBridge(plat::HDEVINFO set, plat::SP_DEVINFO_DATA& device, const plat::GUID& guid, const std::uint8_t* image,
                std::size_t length, EncIdentData& record, bool& skip) {
  skip = false;
  plat::ULONG idLength = 0;
  std::string instanceId;
  if (plat::CM_Get_Device_ID_Size(&idLength, device.DevInst, 0) == plat::CR_SUCCESS) {
    std::vector<char> id(idLength + 1, '\0');
    if (plat::CM_Get_Device_IDA(device.DevInst, id.data(), idLength + 1, 0) == plat::CR_SUCCESS) instanceId = id.data();
  }
  plat::DWORD bus = 0, address = 0;
  readLocation(instanceId, bus, address);
  const std::string path = interfacePath(set, device, guid);
  record.handle = path.empty() ? plat::INVALID_HANDLE_VALUE
                               : plat::CreateDeviceFileA(path.c_str(), plat::GENERIC_READ | plat::GENERIC_WRITE,
                                                         plat::FILE_SHARE_READ | plat::FILE_SHARE_WRITE | 4,
                                                         plat::OPEN_EXISTING, 0);
  if (record.handle == plat::INVALID_HANDLE_VALUE) {
    KORVA_LOG(LogOnWarning, "Enclosure bridge {} cannot be opened; later bridges are not read", instanceId);
    return false;
  }

  std::uint32_t ids[2] = {};
  if (!request(record.handle, plat::IOCTL_BRIDGE_GET_IDS, ids, sizeof ids) ||
      (ids[1] != kDeviceE110 && ids[1] != kDeviceE112)) {
    closeBridge(record);
    skip = true;
    return true;
  }
  const std::uint16_t base = ids[1] == kDeviceE112 ? kE112BaseWord : 0;
  record.MaxNettoSize = kImageBytes - 2u * base;
  record.PhysByteOffset = 2u * base;
  std::uint8_t mode[8] = {};
  std::memcpy(mode, &kEepromModeDefault, 4);
  std::memcpy(mode + 4, &base, 2);
  request(record.handle, plat::IOCTL_BRIDGE_SET_EEPROM_MODE, mode, sizeof mode);

  std::uint8_t area[kDecodeAreaBytes] = {};
  if (image) {
    std::memcpy(area, image, std::min<std::size_t>(length, kImageBytes));
  } else {
    plat::BridgeImageRecord transfer{};
    if (!request(record.handle, plat::IOCTL_BRIDGE_READ_IMAGE, &transfer, sizeof transfer) || transfer.failed != 0 ||
        transfer.secondaryBus == -1) {
      KORVA_LOG(LogOnWarning, "Enclosure bridge {} cannot be read; later bridges are not read", instanceId);
      closeBridge(record);
      return false;
    }
    std::memcpy(area, transfer.words, kImageBytes);
  }
  // A bridge whose image does not decode is listed with the creation values.
  EncIdentData decoded = record;
  if (decodeIdentificationImage(area, &decoded) == 0) record = decoded;
  record.DevNumber = static_cast<std::int32_t>(address >> 16);
  record.BusNumber = static_cast<std::int32_t>(bus);
  return true;
}

}  // namespace

int enumerateBridges(int& count, const std::uint8_t* image, std::size_t length) {
  std::lock_guard lock(listMutex);
  for (EncIdentData& old : bridges) closeBridge(old);
  bridges.clear();
  const plat::GUID guid = *plat::guidFromString(kBridgeInterface);
  DevInfoList set(
      plat::SetupDiGetClassDevsA(&guid, nullptr, nullptr, plat::DIGCF_DEVICEINTERFACE | plat::DIGCF_PRESENT));
  bool failed = false;
  int silentFailures = 0;
  for (plat::DWORD index = 0; set.valid(); ++index) {
    plat::SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (!plat::SetupDiEnumDeviceInfo(set.get(), index, &device)) {
      // The end of the list, any reported failure, or a second unexplained
      // one in a row ends the walk.
      if (plat::GetLastError() != plat::ERROR_SUCCESS || ++silentFailures > 1) break;
      continue;
    }
    silentFailures = 0;
    if (failed) continue;
    EncIdentData record;
    bool skip = false;
    if (!readBridge(set.get(), device, guid, image, length, record, skip)) {
      failed = true;
      continue;
    }
    if (!skip) bridges.push_back(record);
  }
  count = static_cast<int>(bridges.size());
  return 0;
}

int getBridgeRecord(int index, EncIdentData* record) {
  std::lock_guard lock(listMutex);
  if (!record || index < 0 || static_cast<std::size_t>(index) >= bridges.size()) return 2;
  std::string name = std::move(record->Name);
  *record = bridges[static_cast<std::size_t>(index)];
  record->Name = std::move(name);
  return 0;
}

int getBridgeUserDataSize(int index, int& size) {
  std::lock_guard lock(listMutex);
  if (index < 0 || static_cast<std::size_t>(index) >= bridges.size()) return 2;
  size = kBridgeUserDataSize;
  return 0;
}

int bridgeListSize() {
  std::lock_guard lock(listMutex);
  return static_cast<int>(bridges.size());
}

int writeBridgeEEPROM(int index, const EncIdentData& record) {
  if (record.UserData.size() > kMaxUserDataChars) return 3;
  plat::HANDLE handle = plat::INVALID_HANDLE_VALUE;
  {
    std::lock_guard lock(listMutex);
    if (index < 0 || static_cast<std::size_t>(index) >= bridges.size()) return 2;
    handle = bridges[static_cast<std::size_t>(index)].handle;
  }
  ImageWords image{};
  if (int result = encodeIdentificationImage(&record, &image); result != 0) return result;
  plat::BridgeImageRecord transfer{};
  std::memcpy(transfer.words, image.data(), kImageBytes);
  if (!request(handle, plat::IOCTL_BRIDGE_WRITE_IMAGE, &transfer, sizeof transfer)) return 1;
  return transfer.failed != 0 ? 4 : 0;
}

void releaseBridgeList() {
  std::lock_guard lock(listMutex);
  for (EncIdentData& record : bridges) closeBridge(record);
  bridges.clear();
}

// --- filter driver version ----------------------------------------------

namespace {
std::mutex versionMutex;  // guards the two buffers
std::string versionDescription = "Unknown";
std::string versionText = "Unknown";

// The fixed file version of the driver file as "%d.%d.%d.%02d"; false
// while it cannot be read (the caller asks again on its next call).
bool readDriverFileVersion(const std::string& file, std::string& version) {
  plat::DWORD handle = 0;
  const plat::DWORD size = plat::GetFileVersionInfoSizeA(file.c_str(), &handle);
  if (size == 0) return false;
  std::vector<unsigned char> block(size);
  if (!plat::GetFileVersionInfoA(file.c_str(), handle, size, block.data())) return false;
  void* value = nullptr;
  unsigned length = 0;
  if (!plat::VerQueryValueA(block.data(), "\\", &value, &length) || length < sizeof(plat::VS_FIXEDFILEINFO))
    return false;
  const auto* fixed = static_cast<const plat::VS_FIXEDFILEINFO*>(value);
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%d.%02d", static_cast<int>(fixed->dwFileVersionMS >> 16),
                static_cast<int>(fixed->dwFileVersionMS & 0xFFFF), static_cast<int>(fixed->dwFileVersionLS >> 16),
                static_cast<int>(fixed->dwFileVersionLS & 0xFFFF));
  version = text;
  return true;
}
}  // namespace

int checkBridgeFilterDriver(std::string& text) {
  char system[260] = {};
  plat::GetSystemDirectoryA(system, sizeof system);
  // The driver file in the system's drivers folder, with the system's own
  // path separator.
  const std::string filePath = (std::filesystem::path(system) / "drivers" / "vema2.sys").string();
  std::lock_guard lock(versionMutex);
  if (versionDescription.rfind("Unknown", 0) == 0) versionDescription = "VELMARIS VEMA2 Driver";
  if (versionText.rfind("Unknown", 0) == 0) {
    std::string version;
    versionText = readDriverFileVersion(filePath, version) ? version : "Unknown";
  }
  text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Versions><ID0 Description=\"" + versionDescription +
         "\" FileName=\"vema2.sys\" FilePath=\"" + filePath + "\" Version=\"" + versionText + "\"/></Versions>";
  return 0;
}

int getBridgeFilterVersionText(char* buffer, int length) {
  std::string text;
  checkBridgeFilterDriver(text);
  if (!buffer || length < 0 || static_cast<std::size_t>(length) < text.size()) return 1;
  std::snprintf(buffer, static_cast<std::size_t>(length), "%s", text.c_str());
  return 0;
}

int getBridgeFilterVersionTextLength(int& length) {
  length = 0;
  std::string text;
  checkBridgeFilterDriver(text);
  length = static_cast<int>(text.size());
  return 0;
}

// --- bridge filter updater ----------------------------------------------

void setBridgeUpdaterTimeout(unsigned milliseconds) { updaterTimeoutMs = milliseconds; }

// The strings of a multi-string property of the device; empty when it has
// none.
std::vector<std::string> multiStringProperty(plat::HDEVINFO set, plat::SP_DEVINFO_DATA& device, plat::DWORD property) {
  plat::DWORD size = 0;
  plat::SetupDiGetDeviceRegistryPropertyA(set, &device, property, nullptr, nullptr, 0, &size);
  if (plat::GetLastError() != plat::ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::vector<char> buffer(size + 1, '\0');
  if (!plat::SetupDiGetDeviceRegistryPropertyA(set, &device, property, nullptr,
                                               reinterpret_cast<plat::BYTE*>(buffer.data()), size, &size))
    return {};
  std::vector<std::string> strings;
  for (std::size_t at = 0; at < size && buffer[at] != '\0'; at += strings.back().size() + 1)
    strings.emplace_back(buffer.data() + at);
  return strings;
}

bool equalNoCase(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool isPericomBridge(const std::string& hardwareId) {
  for (const char* prefix : {"PCI\\VEN_12D8&DEV_E110", "PCI\\VEN_12D8&DEV_E112"})
    if (hardwareId.size() >= std::strlen(prefix) && equalNoCase(hardwareId.substr(0, std::strlen(prefix)), prefix))
      return true;
  return false;
}

// The updater runs hidden with a console of its own: its lines reach the
// library's log, never the host program's output.
int startBridgeUpdater(const std::string& program, unsigned timeoutMs) {
  if (plat::findProgramFile(program).empty()) return -1;
  const plat::HiddenRun run = plat::runHiddenProgram(program, "--add", timeoutMs, [&](std::string_view line) {
    if (line.rfind("ERROR", 0) == 0)
      KORVA_LOG(LogOnError, "Bridge filter updater: {}", line);
    else
      KORVA_LOG(LogDeveloperDebug, "Bridge filter updater: {}", line);
  });
  if (!run.started) {
    KORVA_LOG(LogOnWarning, "Bridge filter updater {} cannot be started: {}", program,
              plat::errorText(plat::GetLastError()));
    return 0;
  }
  if (!run.ended) {
    KORVA_LOG(LogOnError, "Bridge filter updater {} did not end within {} ms; it was ended", program, timeoutMs);
    return kBridgeUpdaterHung;
  }
  return static_cast<int>(run.exitCode);
}

bool presentBridgeLacksFilter() {
  DevInfoList list(plat::SetupDiGetClassDevsA(nullptr, "PCI", nullptr, plat::DIGCF_ALLCLASSES | plat::DIGCF_PRESENT));
  if (!list.valid()) return false;
  plat::SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (plat::DWORD i = 0; plat::SetupDiEnumDeviceInfo(list.get(), i, &device); ++i) {
    const std::vector<std::string> ids = multiStringProperty(list.get(), device, plat::SPDRP_HARDWAREID);
    if (ids.empty() || !isPericomBridge(ids.front())) continue;
    bool filtered = false;
    for (const std::string& name : multiStringProperty(list.get(), device, plat::SPDRP_UPPERFILTERS))
      if (equalNoCase(name, kFilterName)) filtered = true;
    if (!filtered) return true;
  }
  return false;
}

int runBridgeUpdater() {
  char own[261] = {};
  if (!getModuleFolder(own, sizeof own) || own[0] == '\0') return 0;
  const std::filesystem::path program = std::filesystem::path(own).parent_path() / kUpdaterProgram;
  if (plat::findProgramFile(program.string()).empty()) return -1;
  // The updater restarts every bridge it changes, and the boards behind it
  // with it: it runs only when there is something to add.
  if (!presentBridgeLacksFilter()) return 0;
  const int result = startBridgeUpdater(program.string(), updaterTimeoutMs);
  if (presentBridgeLacksFilter())
    KORVA_LOG(LogOnWarning,
              "Bridge filter updater {} ended with exit code {}; a present bridge still lacks the filter {}",
              program.string(), result, kFilterName);
  return result;
}
