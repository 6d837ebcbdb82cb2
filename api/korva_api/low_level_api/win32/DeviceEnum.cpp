// Board enumeration over the device set-up and configuration-manager calls.
#include "DeviceEnum.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "KorvaIoctl.h"
#include "plat/device_io.h"

namespace {

// A device information list released on every path.
class DevInfoList {
 public:
  explicit DevInfoList(plat::HDEVINFO set) : set_(set) {}
  ~DevInfoList() {
    if (valid()) plat::SetupDiDestroyDeviceInfoList(set_);
  }
  // A copy would destroy the same list a second time.
  DevInfoList(const DevInfoList&) = delete;
  DevInfoList& operator=(const DevInfoList&) = delete;
  bool valid() const { return set_ != plat::INVALID_HANDLE_VALUE; }
  plat::HDEVINFO get() const { return set_; }

 private:
  plat::HDEVINFO set_;
};

const plat::GUID& boardInterface() {
  static const plat::GUID guid = *plat::guidFromString(kBoardInterfaceGuid);
  return guid;
}

const plat::GUID& bridgeInterface() {
  static const plat::GUID guid = *plat::guidFromString(kBridgeFilterInterfaceGuid);
  return guid;
}

// 1 with the class, 0 when there is no class of that name, -1 on failure.
int lookupBoardClass(plat::GUID& guid) {
  plat::DWORD required = 0;
  // The buffer holds one GUID, so a name shared by several classes fails here with the buffer
  // error, yet still counts as found.
  if (!plat::SetupDiClassGuidsFromNameA(kBoardSetupClassName, &guid, 1, &required)) {
    // More than one class of the name: the first one is used.
    if (plat::GetLastError() == plat::ERROR_INSUFFICIENT_BUFFER && required > 0) return 1;
    return -1;
  }
  return required > 0 ? 1 : 0;
}

plat::SP_DEVINFO_DATA devInfoData() {
  plat::SP_DEVINFO_DATA data{};
  // The set-up calls check cbSize, so it must be filled in before the structure is passed to them.
  data.cbSize = sizeof data;
  return data;
}

// A property that cannot be read comes back as 0, which the caller cannot tell from a stored 0.
plat::DWORD readDwordProperty(plat::HDEVINFO set, plat::SP_DEVINFO_DATA& data, plat::DWORD property) {
  plat::DWORD value = 0;
  plat::DWORD type = 0;
  if (!plat::SetupDiGetDeviceRegistryPropertyA(set, &data, property, &type, reinterpret_cast<plat::BYTE*>(&value),
                                               sizeof value, nullptr))
    return 0;
  return value;
}

// Walks from a device node up to the root, creating one node per ancestor,
// and hangs the chain below the root.
void addChain(PciNode& root, plat::DEVINST device, bool isBoard) {
  // The node variable owns the top of the chain while it grows. Each pass hands the current node
  // to its new parent's children and then moves up, so the raw parent pointers stay valid.
  auto node = std::make_shared<PciNode>();
  readPciNodeInfo(device, *node);  // an unreadable device keeps all-ones values
  node->IsBoard = isBoard;
  plat::DEVINST current = device;
  for (;;) {
    plat::DEVINST parentInst = 0;
    auto parent = std::make_shared<PciNode>();
    // The climb also ends at the first ancestor whose ID carries no vendor and device numbers,
    // because readPciNodeInfo answers -1 for it. That ancestor is dropped and the last readable
    // node goes below the root.
    if (plat::CM_Get_Parent(&parentInst, current, 0) != plat::CR_SUCCESS || readPciNodeInfo(parentInst, *parent) != 0) {
      node->parent = &root;
      root.children.push_back(node);
      return;
    }
    parent->IsBoard = false;
    // Marks the direct parent only: for a board below B below A, B gets true and A gets false,
    // since B itself is not a board.
    parent->HasBoard = node->IsBoard;
    node->parent = parent.get();
    parent->children.push_back(node);
    node = parent;
    current = parentInst;
  }
}

void addDevicesOf(PciNode& root, plat::HDEVINFO set, bool isBoard) {
  plat::SP_DEVINFO_DATA data = devInfoData();
  for (plat::DWORD i = 0; plat::SetupDiEnumDeviceInfo(set, i, &data); ++i) {
    plat::ULONG status = 0, problem = 0;
    // Just this one answer skips a device; after any other status result the device is still
    // added.
    if (plat::CM_Get_DevNode_Status(&status, &problem, data.DevInst, 0) == plat::CR_NO_SUCH_DEVNODE) continue;
    addChain(root, data.DevInst, isBoard);
  }
}

// Vendor and device ids are not compared, and nodes that still hold all-ones values match each
// other.
bool sameLocation(const PciNode& a, const PciNode& b) {
  return a.bus_no == b.bus_no && a.dev_no == b.dev_no && a.func_no == b.func_no;
}

// Joins the separate chains from addChain into one tree, level by level. The first node at a
// location is kept and takes over the children of later ones: root-A-B and root-A-C become root-A
// with B and C below it.
void mergeNode(PciNode& node) {
  std::vector<std::shared_ptr<PciNode>> merged;
  for (auto& child : node.children) {
    std::shared_ptr<PciNode> kept;
    for (auto& m : merged)
      if (sameLocation(*m, *child)) kept = m;
    if (!kept) {
      merged.push_back(child);
      continue;
    }
    for (auto& grandChild : child->children) {
      // The duplicate is destroyed once the merged list replaces the old one, so its children must
      // point to the kept node before that.
      grandChild->parent = kept.get();
      kept->children.push_back(grandChild);
    }
    child->children.clear();
  }
  node.children = std::move(merged);
  // Recursing comes last because the children just moved over may themselves hold duplicates,
  // which the next level then joins.
  for (auto& child : node.children) mergeNode(*child);
}

}  // namespace

std::int32_t countDriverBoards(int& count) {
  // Stays 0 on every failure and when the class does not exist; the real number is stored only at
  // the end.
  count = 0;
  plat::GUID classGuid{};
  int found = lookupBoardClass(classGuid);
  if (found < 0) return ApiFailed;
  if (found == 0) return ApiSuccess;
  DevInfoList list(plat::SetupDiGetClassDevsA(&classGuid, nullptr, nullptr, plat::DIGCF_PRESENT));
  if (!list.valid()) return ApiFailed;
  plat::SP_DEVINFO_DATA data = devInfoData();
  // Serves as both index and count: with three devices, indexes 0 to 2 succeed, 3 fails, and n is
  // left at 3.
  int n = 0;
  while (plat::SetupDiEnumDeviceInfo(list.get(), static_cast<plat::DWORD>(n), &data)) ++n;
  count = n;
  return ApiSuccess;
}

int countDeviceBoards() {
  int count = 0;
  return countDriverBoards(count) == ApiSuccess ? count : -1;
}

plat::HANDLE openDeviceInterface(int n, std::string* devicePath) {
  if (n < 0) return plat::INVALID_HANDLE_VALUE;
  // Declared outside the block so that the path survives while the list and the detail buffer are
  // released before the device is opened.
  std::string path;
  {
    DevInfoList list(plat::SetupDiGetClassDevsA(&boardInterface(), nullptr, nullptr,
                                                plat::DIGCF_PRESENT | plat::DIGCF_DEVICEINTERFACE));
    if (!list.valid()) return plat::INVALID_HANDLE_VALUE;
    plat::SP_DEVICE_INTERFACE_DATA iface{};
    iface.cbSize = sizeof iface;
    // Every call overwrites iface, so after the loop it describes interface n; running out of
    // interfaces earlier means there is no n-th one.
    for (int index = 0; index <= n; ++index)
      if (!plat::SetupDiEnumDeviceInterfaces(list.get(), nullptr, &boardInterface(), static_cast<plat::DWORD>(index),
                                             &iface))
        return plat::INVALID_HANDLE_VALUE;
    plat::DWORD required = 0;
    // This call only asks for the size. Failing with the buffer error is its normal outcome, and
    // required is then filled in.
    if (!plat::SetupDiGetDeviceInterfaceDetailA(list.get(), &iface, nullptr, 0, &required, nullptr) &&
        plat::GetLastError() != plat::ERROR_INSUFFICIENT_BUFFER)
      return plat::INVALID_HANDLE_VALUE;
    if (required < sizeof(plat::SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return plat::INVALID_HANDLE_VALUE;
    // Rounds up to whole 8-byte words: 61 bytes need 8 words, or 64 bytes.
    std::vector<std::uint64_t> storage((required + 7) / 8);  // aligned for the detail's fixed part
    auto* detail = reinterpret_cast<plat::SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
    // This is the size of the structure's fixed part, not of the buffer; the buffer's length is
    // passed separately as required.
    detail->cbSize = 8;
    if (!plat::SetupDiGetDeviceInterfaceDetailA(list.get(), &iface, detail, required, nullptr, nullptr))
      return plat::INVALID_HANDLE_VALUE;
    path = detail->DevicePath;
  }
  plat::HANDLE h = plat::CreateDeviceFileA(path.c_str(), plat::GENERIC_READ | plat::GENERIC_WRITE, 0,
                                           plat::OPEN_EXISTING, plat::FILE_ATTRIBUTE_NORMAL);
  // The caller's string changes only when the open succeeded.
  if (devicePath && isValidDeviceHandle(h)) *devicePath = std::move(path);
  return h;
}

void closeDeviceHandle(plat::HANDLE h) { plat::CloseHandle(h); }

bool isValidDeviceHandle(plat::HANDLE h) { return h != plat::INVALID_HANDLE_VALUE; }

// The count returned includes boards that did not open, so the map can hold fewer entries than
// that. Index i selects the interface and is also the map key.
int mapPciLocations(PciLocationMap& map) {
  int count = 0;
  if (countDriverBoards(count) != ApiSuccess) return -1;
  for (int i = 0; i < count; ++i) {
    plat::HANDLE h = openDeviceInterface(i);
    // A board that does not open gets no location; the boards after it
    // still get theirs.
    if (!isValidDeviceHandle(h)) continue;
    std::uint32_t busHigh = 0, busLow = 0, device = 0, function = 0;
    std::int32_t result = ioctlGetPciLocation(h, &busHigh, &busLow, &device, &function);
    // Closed before the result is looked at, so a failed request does not leave the board held by
    // its unshared handle.
    closeDeviceHandle(h);
    PciLocation location;
    if (result == ApiSuccess) {
      location.busNo = static_cast<std::int32_t>(busLow);
      location.devNo = static_cast<std::int32_t>(device);
    }
    // A map that is passed in again therefore keeps its old locations; clear it first to read them
    // anew.
    map.emplace(i, location);  // an existing entry stays
  }
  return count;
}

void applyPciLocations(const PciLocationMap& map, BOARD_PROP* records, int count) {
  for (int i = 0; i < count; ++i) {
    BOARD_PROP& record = records[i];
    // A negative index skips the lookup. With entries for devices 0 and 2, a record whose
    // DeviceIndex is 2 gets the second entry wherever the record stands, and one with 1 gets -1.
    auto it = record.DeviceIndex >= 0 ? map.find(record.DeviceIndex) : map.end();
    record.SystemInfo.PCIBusNo = it == map.end() ? -1 : it->second.busNo;
    record.SystemInfo.DevNo = it == map.end() ? -1 : it->second.devNo;
  }
}

// Answers 0 on every path, so only the root's children show whether anything was found. The top
// nodes keep a raw pointer to root, which must stay in place as long as they are used.
int buildPciTree(PciNode& root) {
  plat::GUID classGuid{};
  // Without the board class the bridges are not searched either, and root stays as it was.
  if (lookupBoardClass(classGuid) <= 0) return 0;
  {
    // Boards go in before bridges because mergeNode keeps the first node at a location: a bridge
    // already added above a board keeps its HasBoard mark when the bridge search finds it again.
    DevInfoList boards(plat::SetupDiGetClassDevsA(&classGuid, nullptr, nullptr, plat::DIGCF_PRESENT));
    if (boards.valid()) addDevicesOf(root, boards.get(), true);
  }
  {
    DevInfoList bridges(plat::SetupDiGetClassDevsA(&bridgeInterface(), nullptr, nullptr,
                                                   plat::DIGCF_PRESENT | plat::DIGCF_DEVICEINTERFACE));
    if (bridges.valid()) addDevicesOf(root, bridges.get(), false);
  }
  mergeNode(root);
  return 0;
}

int readPciNodeInfo(plat::DEVINST deviceInstance, PciNode& info) {
  plat::ULONG length = 0;
  if (plat::CM_Get_Device_ID_Size(&length, deviceInstance, 0) != plat::CR_SUCCESS) return -1;
  // The reported length leaves out the terminating zero, hence the extra character here and in the
  // next call.
  std::vector<char> id(length + 1, '\0');
  if (plat::CM_Get_Device_IDA(deviceInstance, id.data(), length + 1, 0) != plat::CR_SUCCESS) return -1;
  std::string instanceId(id.data());

  plat::DWORD bus = 0, address = 0;
  {
    // An empty list into which the single device is opened by its ID, since the registry
    // properties are read through a list. If this fails, bus and address stay 0 and the function
    // goes on.
    DevInfoList list(plat::SetupDiCreateDeviceInfoList(nullptr, nullptr));
    plat::SP_DEVINFO_DATA data = devInfoData();
    if (list.valid() && plat::SetupDiOpenDeviceInfoA(list.get(), instanceId.c_str(), nullptr, 0, &data)) {
      bus = readDwordProperty(list.get(), data, plat::SPDRP_BUSNUMBER);
      address = readDwordProperty(list.get(), data, plat::SPDRP_ADDRESS);
    }
  }
  std::uint32_t vendor = 0, device = 0;
  // Nothing is written to info before this check, which lets addChain keep the all-ones values for
  // a device it cannot read.
  if (!parseVendorDevice(instanceId, vendor, device)) return -1;
  info.bus_no = bus;
  // Address 0x001C0002, for example, is device 28, function 2.
  info.dev_no = address >> 16;
  info.func_no = address & 0xFFFFu;
  info.pci_vendor_id = vendor;
  info.pci_device_id = device;
  info.IsKnownBoundary = vendor == kBridgeVendorId && (device == kBridgeDeviceIdA || device == kBridgeDeviceIdB);
  return 0;
}

bool parseVendorDevice(const std::string& instanceId, std::uint32_t& vendor, std::uint32_t& device) {
  bool vendorFound = false, deviceFound = false;
  auto parseHex = [](const std::string& text, std::uint32_t& out) {
    std::string digits = text.substr(0, 199);
    // At most eight hex digits are accepted, so the value always fits in 32 bits; nine digits are
    // refused, not cut short.
    bool hex = !digits.empty() && digits.size() <= 8;
    for (char c : digits) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    unsigned long value = hex ? std::strtoul(digits.c_str(), nullptr, 16) : 0;
    if (!hex) {
      // The output is set to 0 even on failure, so callers should rely on it only when the
      // function returns true.
      out = 0;
      return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
  };
  std::size_t start = 0;
  // Splits the ID at \, # and &: PCI\VEN_12D8&DEV_E110\3 gives PCI, VEN_12D8, DEV_E110 and 3. An
  // empty last token is harmless, and start then passes the size and ends the loop.
  while (start <= instanceId.size()) {
    std::size_t end = instanceId.find_first_of("\\#&", start);
    if (end == std::string::npos) end = instanceId.size();
    std::string token = instanceId.substr(start, end - start);
    // rfind from position 0 matches only at the start of the token, and case matters. If a prefix
    // occurs twice, the later token decides both the value and the found flag.
    if (token.rfind("VEN_", 0) == 0)
      vendorFound = parseHex(token.substr(4), vendor);
    else if (token.rfind("DEV_", 0) == 0)
      deviceFound = parseHex(token.substr(4), device);
    start = end + 1;
  }
  return vendorFound && deviceFound;
}
