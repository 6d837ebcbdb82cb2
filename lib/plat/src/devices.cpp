// Device set-up and configuration-manager stand-ins over the machine
// description file. Each list is a snapshot taken when it is created.
#include "plat/devices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "device_host_state.h"
#include "machine_edit.h"
#include "plat/device_host.h"
#include "plat/journal.h"
#include "plat/root.h"

namespace plat {
namespace {

// Answers device set-up and configuration-manager calls from the machine description file. Calls
// that build a list, look up an interface or resolve a node go through loadMachine, which reuses
// the last parse while path and text are unchanged and then overlays what the device host has
// started. A list keeps copies of the entries behind a handle, so later calls on it see that
// snapshot, while node calls load the machine again and find the device by position.
// SetupDiSetClassInstallParamsA must store a change request on the list before SetupDiChangeState
// can carry it out.
struct InterfaceEntry {
  GUID guid{};
  std::string path;
};

// One device as the description gives it, later adjusted by applyDeviceHost. It is copied whole
// into list items, so a list stays usable after the file changes.
struct DeviceEntry {
  DEVINST devInst = 0;
  std::string instanceId;
  // Unset when the class attribute is missing or no GUID; such a device appears in class lists
  // only with DIGCF_ALLCLASSES.
  std::optional<GUID> classGuid;
  DWORD bus = 0;
  DWORD address = 0;
  // Tells a real bus 0 from a missing or malformed number, for which the property read fails
  // instead of giving 0.
  bool hasBus = false;
  bool hasAddress = false;
  std::string parent;
  // Decides whether DIGCF_PRESENT lists and interface lookups include the device. nodeExists
  // matters to CM_Get_DevNode_Status alone, which needs both to be true.
  bool present = true;
  bool nodeExists = true;
  std::string service;
  bool hosted = false;  // started by the device host, which answers its files
  std::vector<InterfaceEntry> interfaces;
  std::vector<std::string> hardwareIds;
  // Unset means the property does not exist, which a reader sees as ERROR_INVALID_DATA; a set but
  // empty list reads back as a single zero byte.
  std::optional<std::vector<std::string>> upperFilters;
};

struct ClassEntry {
  std::string name;
  GUID guid{};
};

// The order of devices is part of their identity: removing or reordering entries would make node
// numbers name other devices.
struct Machine {
  std::vector<ClassEntry> classes;
  std::vector<DeviceEntry> devices;  // devInst = 2 + position
};

// The root is not in Machine::devices. The node functions that accept it answer for it before they
// load the description.
constexpr DEVINST kRootNode = 1;
constexpr char kRootInstanceId[] = "HTREE\\ROOT\\0";

std::string folded(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char matters, because std::tolower is undefined for negative values other
  // than EOF, which plain char can hold for non-ASCII bytes.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Compared in place, without a folded copy of either.
bool equalNoCase(std::string_view a, std::string_view b) {
  // The size test must come first: std::equal walks b for as long as a lasts and would otherwise
  // run past a shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Reads a decimal or 0x-prefixed number that must fill the whole text: "31" and "0x1F" both give
// 31. Empty text, a sign, trailing characters or a value beyond DWORD give no value, and a bare
// "0x" fails as decimal because the x is left over.
std::optional<DWORD> parseNumber(const char* text) {
  std::string_view s(text);
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  DWORD value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Whether the device host decides the device's presence: a device of a
// kernel driver that no in-process driver serves, or one whose upper
// filters load such a driver (a filter names an installed service).
bool isHostedDevice(const DeviceEntry& d, const std::vector<MachineService>& services) {
  // Registration is looked up on each call, so registering an in-process driver takes its devices
  // away from the host at the next load, without any change to the file.
  auto hostedDriver = [](const std::string& driver) {
    return isKernelDriverService(driver) && !detail::isDeviceDriverRegistered(driver);
  };
  if (hostedDriver(d.service)) return true;
  if (!d.upperFilters) return false;
  // A filter names a service, which must be translated to its driver before the test. Services not
  // flagged as installed are passed over, so a filter naming one does not make the device hosted.
  for (const std::string& name : *d.upperFilters)
    for (const MachineService& s : services)
      if (s.installed && equalNoCase(s.name, name) && hostedDriver(s.driver)) return true;
  return false;
}

// A hosted device is present only while the device host has started it,
// with the interfaces its drivers registered.
void applyDeviceHost(Machine& machine, const std::string& text, const std::vector<MachineService>& services) {
  bool needed = false;
  for (const DeviceEntry& d : machine.devices)
    if (isHostedDevice(d, services)) needed = true;
  // A machine without hosted devices returns here, so merely listing it never asks for a host to
  // be attached.
  if (!needed) return;
  const detail::HostedDevices hosted = detail::hostedDevices(text);
  // Looked up by the folded id: every list and every open of a file comes
  // here, with each of many boards. Equal ids keep the host's order.
  std::multimap<std::string, const detail::HostedInterface*> interfacesOf;
  // The map points into hosted.interfaces, so hosted must outlive it and stay unmodified. Ids are
  // folded on both sides because instance ids compare without case.
  for (const detail::HostedInterface& i : hosted.interfaces) interfacesOf.emplace(folded(i.instanceId), &i);
  std::set<std::string> started;
  for (const std::string& id : hosted.started) started.insert(folded(id));
  for (DeviceEntry& d : machine.devices) {
    if (!isHostedDevice(d, services)) continue;
    // Interfaces written in the description are dropped for a hosted device, even when the host
    // reports none to replace them.
    d.interfaces.clear();
    const std::string id = folded(d.instanceId);
    for (auto [i, end] = interfacesOf.equal_range(id); i != end; ++i)
      d.interfaces.push_back({i->second->guid, i->second->path});
    d.hosted = true;
    // This overrides the file's present attribute in both directions: a device marked present but
    // not started becomes absent, and a started one becomes present.
    d.present = started.count(id) != 0;
  }
}

// Why the description's text cannot serve as a machine; empty when it can.
std::string descriptionFault(const std::string& text, const pugi::xml_document& doc,
                             const pugi::xml_parse_result& parsed) {
  // Checks run from the outside in, and the first fault found is returned: well-formed XML, then
  // the machine element, then the PCI functions, then the services.
  if (!parsed)
    return std::string("machine description: ") + parsed.description() + " at offset " + std::to_string(parsed.offset);
  if (!doc.child("machine")) return "machine description: no <machine> element";
  std::string error;
  std::vector<PciFunctionEntry> functions;
  if (!parsePciFunctions(text, functions, error)) return error;
  std::vector<MachineService> services;
  if (!parseMachineServices(text, services, error)) return error;
  return {};
}

// One line per description that does not serve (the lists are made
// often): the file and what is wrong with it.
void reportDescriptionFault(const std::string& path, const std::string& text, const std::string& fault) {
  static std::mutex reportedMutex;
  static std::string reported;  // guarded by reportedMutex: the fault and text last reported
  // The text is part of the key, so the same fault is logged again once the file has been edited
  // but still fails.
  const std::string key = fault + '\n' + text;
  {
    std::lock_guard lock(reportedMutex);
    // A good description forgets the last report, so breaking the file again in the same way is
    // logged anew.
    if (fault.empty()) {
      reported.clear();
      return;
    }
    if (reported == key) return;
    reported = key;
  }
  // Logged after the lock is released, so a log sink that comes back into this layer does not
  // deadlock on it.
  deviceLog("device layer: " + path + ": " + fault);
}

// The devices and classes of a description's text, as written in it.
Machine parseMachine(const std::string& path, const std::string& text) {
  Machine machine;
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  reportDescriptionFault(path, text, descriptionFault(text, doc, parsed));
  // Only XML that does not parse empties the machine here. Other faults are logged and the devices
  // are still listed; without a machine element the root is a null node with no children, which
  // gives an empty result.
  if (!parsed) return machine;
  pugi::xml_node root = doc.child("machine");
  for (pugi::xml_node c : root.children("class")) {
    // A class without a valid GUID is left out, as there would be nothing to return for its name.
    if (auto guid = guidFromString(c.attribute("guid").as_string()))
      machine.classes.push_back({c.attribute("name").as_string(), *guid});
  }
  DEVINST next = kRootNode + 1;
  for (pugi::xml_node d : root.children("device")) {
    DeviceEntry entry;
    // Every device element takes a number, even an absent one or one with bad attributes. findNode
    // depends on this, because it turns a number straight into a position: the third device is
    // node 4, at index 2.
    entry.devInst = next++;
    entry.instanceId = d.attribute("instance").as_string();
    entry.classGuid = guidFromString(d.attribute("class").as_string());
    if (auto bus = d.attribute("bus"); bus) {
      auto value = parseNumber(bus.as_string());
      entry.hasBus = value.has_value();
      entry.bus = value.value_or(0);
    }
    if (auto address = d.attribute("address"); address) {
      auto value = parseNumber(address.as_string());
      entry.hasAddress = value.has_value();
      entry.address = value.value_or(0);
    }
    entry.parent = d.attribute("parent").as_string();
    entry.present = d.attribute("present").as_bool(true);
    entry.nodeExists = d.attribute("node").as_bool(true);
    entry.service = d.attribute("service").as_string();
    // Only the PCI functions have a hardware ID by their instance id.
    if (const std::size_t last = entry.instanceId.rfind('\\'); last != std::string::npos && last > 0)
      entry.hardwareIds.push_back(entry.instanceId.substr(0, last));
    // Listed ids follow the one cut from the instance id, so for instance "A\B\C" the property
    // starts with "A\B".
    if (auto more = splitNameList(d.attribute("hardwareIds").as_string()))
      entry.hardwareIds.insert(entry.hardwareIds.end(), more->begin(), more->end());
    if (pugi::xml_attribute filters = d.attribute("upperFilters")) entry.upperFilters = splitNameList(filters.value());
    for (pugi::xml_node i : d.children("interface")) {
      // An interface with an invalid GUID is skipped, while its device stays.
      if (auto guid = guidFromString(i.attribute("guid").as_string()))
        entry.interfaces.push_back({*guid, i.attribute("path").as_string()});
    }
    machine.devices.push_back(std::move(entry));
  }
  return machine;
}

// The last description read, parsed: a start makes a list or opens a file
// many times for each board, and the text rarely changes between two.
struct ParsedDescription {
  std::string path;
  std::string text;
  Machine machine;
  std::vector<MachineService> services;
};
// Held just for copying the cache in or out, not while parsing or asking the host.
std::mutex parsedMutex;
ParsedDescription lastDescription;  // guarded by parsedMutex

// A missing description is a machine without devices; one that is there
// but cannot serve (a folder, an empty or unreadable file) has none either
// and is named with its fault like any other.
Machine loadMachine() {
  // Loads the current machine in three steps: read the file, parse it or take the cached parse,
  // then apply the host's state. The caller gets its own copy and may keep or change it without
  // touching the cache.
  const std::string path = machineDescriptionPath();
  std::string text, fault;
  switch (readMachineDescription(text, fault)) {
    case DescriptionRead::Missing:
      return {};
    case DescriptionRead::Fault:
      // No text was read, so the fault alone makes the key that keeps repeated reports down.
      reportDescriptionFault(path, {}, "machine description: " + fault);
      return {};
    case DescriptionRead::Read:
      break;
  }
  if (text.empty()) {
    reportDescriptionFault(path, text, "machine description: the file is empty");
    return {};
  }
  Machine machine;
  std::vector<MachineService> services;
  bool known = false;
  {
    std::lock_guard lock(parsedMutex);
    // The full text is compared, so an edit is noticed even if the file's size and time stay the
    // same. The path counts too, because the platform root can change.
    known = lastDescription.path == path && lastDescription.text == text;
    if (known) {
      machine = lastDescription.machine;
      services = lastDescription.services;
    }
  }
  if (!known) {
    // Parsed outside the lock: a fault is reported through the log sink.
    machine = parseMachine(path, text);
    std::string error;
    // With the services unreadable, no filter can be traced to a driver; a device can then count
    // as hosted through its own service only.
    if (!parseMachineServices(text, services, error)) services.clear();
    std::lock_guard lock(parsedMutex);
    // Stored before the host's state is applied, so the cache holds what the file says and not
    // what was running. Two threads that both miss each parse for themselves, and the later one's
    // entry stays.
    lastDescription = {path, text, machine, services};
  }
  // The host's state (what it started, which drivers run in process) is
  // read anew for every list.
  applyDeviceHost(machine, text, services);
  return machine;
}

// One element of a list: a device, and for interface lists the interface.
struct ListItem {
  // A copy, not a reference, because the Machine it came from is gone once the list has been
  // built.
  DeviceEntry device;
  // Position in device.interfaces, or -1 for an item that stands for the device itself.
  int interfaceIndex = -1;
};

// The object behind an HDEVINFO. It is found through the handle table on each call, and the shared
// pointer held by a running call keeps it alive if the handle is closed meanwhile.
class DeviceInfoList : public HandleObject {
 public:
  std::vector<ListItem> items;
  std::optional<GUID> interfaceGuid;  // set for interface lists
  // DIF_PROPERTYCHANGE records kept for SetupDiChangeState, by device.
  std::vector<std::pair<DEVINST, SP_PROPCHANGE_PARAMS>> propertyChanges;
};

ListItem* itemOf(DeviceInfoList& list, const SP_DEVINFO_DATA* device) {
  // Two passes: the item for the device itself is preferred, and an interface item of the same
  // device serves when there is none. The pointer lasts only until items grows.
  for (ListItem& item : list.items)
    if (item.device.devInst == device->DevInst && item.interfaceIndex < 0) return &item;
  for (ListItem& item : list.items)
    if (item.device.devInst == device->DevInst) return &item;
  return nullptr;
}

// Each string gets its terminator and one more zero closes the list: {"A", "BC"} becomes A 0 B C 0
// 0, six bytes. An empty list is one zero byte, the form fromMultiSz accepts back.
std::vector<BYTE> multiSz(const std::vector<std::string>& strings) {
  std::vector<BYTE> bytes;
  for (const std::string& s : strings) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
  }
  bytes.push_back(0);
  return bytes;
}

// The strings of a multi-string of exactly `size` bytes: the last string's
// terminator and the closing empty string both lie inside. A one-byte list
// of a zero byte is the empty list.
std::optional<std::vector<std::string>> fromMultiSz(const BYTE* buffer, DWORD size) {
  // Requiring a zero in the last byte is also what stops the inner scan below from running past
  // the buffer.
  if (!buffer || size == 0 || buffer[size - 1] != 0) return std::nullopt;
  std::vector<std::string> strings;
  DWORD at = 0;
  // For A 0 0 (size 3) the first string ends at 1 and at becomes 2, which equals size - 1, so the
  // list is complete. For A 0 (size 2) at also becomes 2, but size - 1 is 1, so the text is
  // refused below.
  while (at < size - 1) {
    DWORD end = at;
    while (buffer[end] != 0) ++end;
    if (end == at) return std::nullopt;  // an empty string before the end
    strings.emplace_back(reinterpret_cast<const char*>(buffer + at), end - at);
    at = end + 1;
  }
  if (at != size - 1) return std::nullopt;  // "A\0" has no closing empty string
  return strings;
}

// Null for a closed handle or one of another kind. The last error is already set, so callers just
// return false.
std::shared_ptr<DeviceInfoList> listOf(HDEVINFO set) {
  auto list = std::dynamic_pointer_cast<DeviceInfoList>(lookupHandle(set));
  if (!list) SetLastError(ERROR_INVALID_HANDLE);
  return list;
}

const DeviceEntry* findNode(const Machine& machine, DEVINST node) {
  // The lower bound is tested first because DEVINST is unsigned: node 0 or the root would wrap to
  // a huge index in the subtraction. The result points into machine and lives no longer than it.
  if (node < kRootNode + 1 || node - (kRootNode + 1) >= machine.devices.size()) return nullptr;
  return &machine.devices[node - (kRootNode + 1)];
}

}  // namespace

bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

std::optional<GUID> guidFromString(std::string_view text) {
  // Braces are optional but must come as a pair: 38 characters with both, 36 without.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return std::nullopt;
  auto hex = [&](std::size_t pos, std::size_t len, auto& out) {
    auto [end, ec] = std::from_chars(text.data() + pos, text.data() + pos + len, out, 16);
    // The whole field must be used up, so a stray character inside it fails instead of giving a
    // shorter number.
    return ec == std::errc() && end == text.data() + pos + len;
  };
  GUID guid{};
  bool ok = hex(0, 8, guid.Data1) && hex(9, 4, guid.Data2) && hex(14, 4, guid.Data3);
  // Offsets of the last eight bytes in the 36-character form; the step from 21 to 24 jumps the
  // dash at 23.
  const std::size_t pos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; ok && i < 8; ++i) ok = hex(pos[i], 2, guid.Data4[i]);
  if (!ok) return std::nullopt;
  return guid;
}

std::string guidToString(const GUID& g) {
  // The text takes 38 characters and a terminator, which fits the 40 bytes.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

std::string machineDescriptionPath() { return (platRoot() / "machine" / "devices.xml").string(); }

namespace {

// What a path that is no regular file names instead.
const char* kindOfNonFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder, not a file";
  if (S_ISFIFO(mode)) return "a named pipe, not a file";
  if (S_ISSOCK(mode)) return "a socket, not a file";
  if (S_ISCHR(mode)) return "a character device, not a file";
  if (S_ISBLK(mode)) return "a block device, not a file";
  return "no regular file";
}

}  // namespace

// Gives the whole text, or empties it and says why not. Missing is kept apart from Fault so that
// callers can take an absent file as an ordinary state, without a message.
DescriptionRead readMachineDescription(std::string& text, std::string& fault) {
  text.clear();
  fault.clear();
  const std::string path = machineDescriptionPath();
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    // ENOTDIR means that part of the path is a file, so the description cannot exist there either;
    // other errors, such as denied access, are faults.
    if (errno == ENOENT || errno == ENOTDIR) return DescriptionRead::Missing;
    fault = "the file cannot be read";
    return DescriptionRead::Fault;
  }
  if (!S_ISREG(status.st_mode)) {
    fault = kindOfNonFile(status.st_mode);
    return DescriptionRead::Fault;
  }
  // Not blocking, and checked again on what was opened: the path may have
  // been replaced by a pipe since.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    fault = "the file cannot be read";
    return DescriptionRead::Fault;
  }
  const bool known = ::fstat(fd, &status) == 0;
  // The descriptor is what gets read, so its own type decides. The stat before it also keeps open
  // from being called on a path already known to be a pipe or device.
  if (!known || !S_ISREG(status.st_mode)) {
    fault = known ? kindOfNonFile(status.st_mode) : "the file cannot be read";
    ::close(fd);
    return DescriptionRead::Fault;
  }
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      // A read that fails midway discards what came before, so half a description is never parsed.
      text.clear();
      fault = "the file cannot be read";
      return DescriptionRead::Fault;
    }
  }
  ::close(fd);
  return DescriptionRead::Read;
}

// Several classes may share a name. All matches are counted even when the list is too short, so
// *required gives the size for a second call: with 3 matches and room for 1, one GUID is written,
// *required is 3 and the call fails with ERROR_INSUFFICIENT_BUFFER.
bool SetupDiClassGuidsFromNameA(const char* className, GUID* list, DWORD listSize, DWORD* required) {
  if (!className || !required) return failWith(ERROR_INVALID_PARAMETER);
  if (isFailureInjected("setupapi_class_name")) return failWith(ERROR_GEN_FAILURE);
  Machine machine = loadMachine();
  DWORD count = 0;
  for (const ClassEntry& c : machine.classes) {
    if (!equalNoCase(c.name, className)) continue;
    if (count < listSize && list) list[count] = c.guid;
    ++count;
  }
  *required = count;
  if (count > listSize) return failWith(ERROR_INSUFFICIENT_BUFFER);
  SetLastError(ERROR_SUCCESS);
  return true;
}

HDEVINFO SetupDiGetClassDevsA(const GUID* guid, const char* /*enumerator*/, void* /*parent*/, DWORD flags) {
  if (isFailureInjected("setupapi_class_devs")) {
    SetLastError(ERROR_GEN_FAILURE);
    return INVALID_HANDLE_VALUE;
  }
  bool interfaces = flags & DIGCF_DEVICEINTERFACE;
  bool all = flags & DIGCF_ALLCLASSES;
  // Without a GUID there is nothing to filter by, so the caller must ask for all classes
  // explicitly. This also makes the dereference of guid in the class branch below valid.
  if (!guid && !all) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto list = std::make_shared<DeviceInfoList>();
  if (interfaces && guid) list->interfaceGuid = *guid;
  // C++ keeps the returned Machine alive for the whole loop because devices is named directly as
  // its member; going through an accessor that returns a reference would leave it dangling.
  for (const DeviceEntry& d : loadMachine().devices) {
    if ((flags & DIGCF_PRESENT) && !d.present) continue;
    if (interfaces) {
      // Interface lists hold one item per matching interface, so a device with three matches
      // appears three times and one with none not at all.
      for (std::size_t i = 0; i < d.interfaces.size(); ++i)
        if (all || !guid || d.interfaces[i].guid == *guid) list->items.push_back({d, static_cast<int>(i)});
    } else if (all || (d.classGuid && *d.classGuid == *guid)) {
      list->items.push_back({d, -1});
    }
  }
  SetLastError(ERROR_SUCCESS);
  return registerHandle(std::move(list));
}

// Starts an empty list for SetupDiOpenDeviceInfoA to fill.
HDEVINFO SetupDiCreateDeviceInfoList(const GUID* /*classGuid*/, void* /*parent*/) {
  SetLastError(ERROR_SUCCESS);
  return registerHandle(std::make_shared<DeviceInfoList>());
}

bool SetupDiOpenDeviceInfoA(HDEVINFO set, const char* instanceId, void* /*parent*/, DWORD /*flags*/,
                            SP_DEVINFO_DATA* data) {
  auto list = listOf(set);
  if (!list) return false;
  if (!instanceId) return failWith(ERROR_INVALID_PARAMETER);
  // Absent devices can be opened too, since presence is not tested. Each successful call appends
  // another item, even for a device already in the list.
  for (const DeviceEntry& d : loadMachine().devices) {
    if (!equalNoCase(d.instanceId, instanceId)) continue;
    list->items.push_back({d, -1});
    if (data) {
      if (data->cbSize != sizeof(SP_DEVINFO_DATA)) return failWith(ERROR_INVALID_USER_BUFFER);
      data->ClassGuid = d.classGuid.value_or(GUID{});
      data->DevInst = d.devInst;
    }
    SetLastError(ERROR_SUCCESS);
    return true;
  }
  return failWith(ERROR_NO_SUCH_DEVINST);
}

bool SetupDiDestroyDeviceInfoList(HDEVINFO set) {
  // The type check comes first, so that this call cannot close a handle of another kind.
  if (!listOf(set)) return false;
  return CloseHandle(set);
}

// Callers count index up from 0 until ERROR_NO_MORE_ITEMS, which marks the end and not a failure.
bool SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* data) {
  auto list = listOf(set);
  if (!list) return false;
  if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA)) return failWith(ERROR_INVALID_USER_BUFFER);
  if (index >= list->items.size()) return failWith(ERROR_NO_MORE_ITEMS);
  const DeviceEntry& d = list->items[index].device;
  data->ClassGuid = d.classGuid.value_or(GUID{});
  data->DevInst = d.devInst;
  data->Reserved = index;
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* device, const GUID* interfaceGuid, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA* data) {
  auto list = listOf(set);
  if (!list) return false;
  if (!interfaceGuid) return failWith(ERROR_INVALID_PARAMETER);
  if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) return failWith(ERROR_INVALID_USER_BUFFER);
  DWORD seen = 0;
  for (std::size_t i = 0; i < list->items.size(); ++i) {
    const ListItem& item = list->items[i];
    // index counts only the items that pass these tests, not positions in the list. With a device
    // item, then interfaces of classes X, Y and X, asking for X at index 1 finds position 3.
    if (item.interfaceIndex < 0) continue;
    if (device && item.device.devInst != device->DevInst) continue;
    if (!(item.device.interfaces[item.interfaceIndex].guid == *interfaceGuid)) continue;
    if (seen++ != index) continue;
    data->InterfaceClassGuid = *interfaceGuid;
    data->Flags = SPINT_ACTIVE;
    // SetupDiGetDeviceInterfaceDetailA uses this position to find the item again, so the caller
    // must hand the structure back unchanged and with the same list.
    data->Reserved = i;
    SetLastError(ERROR_SUCCESS);
    return true;
  }
  return failWith(ERROR_NO_MORE_ITEMS);
}

bool SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize, DWORD* required,
                                      SP_DEVINFO_DATA* device) {
  auto list = listOf(set);
  if (!list) return false;
  // Reserved comes back from the caller, so it is checked for range and for naming an interface
  // item before it is used as an index.
  if (!data || data->Reserved >= list->items.size() || list->items[data->Reserved].interfaceIndex < 0)
    return failWith(ERROR_INVALID_PARAMETER);
  if (isFailureInjected("setupapi_interface_detail")) return failWith(ERROR_GEN_FAILURE);
  const ListItem& item = list->items[data->Reserved];
  const std::string& path = item.device.interfaces[item.interfaceIndex].path;
  // The size counts from the start of the structure and includes the terminator: with the path at
  // offset 4, a 20-character path needs 25 bytes.
  DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1);
  if (required) *required = needed;
  if (!detail) {
    // A null detail with size 0 is the usual size query. It fails with ERROR_INSUFFICIENT_BUFFER
    // by design, with *required already filled in.
    if (detailSize != 0) return failWith(ERROR_INVALID_USER_BUFFER);
    return failWith(ERROR_INSUFFICIENT_BUFFER);
  }
  // cbSize must be exactly 8 whatever the length of the path; the real room is given by
  // detailSize.
  if (detail->cbSize != 8) return failWith(ERROR_INVALID_USER_BUFFER);
  if (detailSize < needed) return failWith(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(detail->DevicePath, path.c_str(), path.size() + 1);
  if (device) {
    if (device->cbSize != sizeof(SP_DEVINFO_DATA)) return failWith(ERROR_INVALID_USER_BUFFER);
    device->ClassGuid = item.device.classGuid.value_or(GUID{});
    device->DevInst = item.device.devInst;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, DWORD* type, BYTE* buffer,
                                       DWORD size, DWORD* required) {
  auto list = listOf(set);
  if (!list) return false;
  if (!device) return failWith(ERROR_INVALID_PARAMETER);
  const ListItem* item = itemOf(*list, device);
  if (!item) return failWith(ERROR_NO_SUCH_DEVINST);
  const DeviceEntry& entry = item->device;
  std::vector<BYTE> value;
  DWORD valueType = REG_DWORD;
  auto dword = [&](DWORD v) {
    value.resize(sizeof v);
    std::memcpy(value.data(), &v, sizeof v);
  };
  // Each branch needs both the property and a value for it, so a known property the device lacks
  // ends in ERROR_INVALID_DATA just like an unknown one.
  if (property == SPDRP_BUSNUMBER && entry.hasBus) {
    dword(entry.bus);
  } else if (property == SPDRP_ADDRESS && entry.hasAddress) {
    dword(entry.address);
  } else if (property == SPDRP_HARDWAREID && !entry.hardwareIds.empty()) {
    value = multiSz(entry.hardwareIds);
    valueType = REG_MULTI_SZ;
  } else if (property == SPDRP_UPPERFILTERS && entry.upperFilters) {
    value = multiSz(*entry.upperFilters);
    valueType = REG_MULTI_SZ;
  } else {
    return failWith(ERROR_INVALID_DATA);
  }
  const auto needed = static_cast<DWORD>(value.size());
  // Size and type are reported before the buffer is checked, so a first call with no buffer tells
  // the caller what to allocate.
  if (required) *required = needed;
  if (type) *type = valueType;
  if (!buffer || size < needed) return failWith(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, value.data(), needed);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool SetupDiSetDeviceRegistryPropertyA(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, const BYTE* buffer,
                                       DWORD size) {
  auto list = listOf(set);
  if (!list) return false;
  if (!device) return failWith(ERROR_INVALID_PARAMETER);
  ListItem* item = itemOf(*list, device);
  if (!item) return failWith(ERROR_NO_SUCH_DEVINST);
  // The upper filters are the one property that can be written.
  if (property != SPDRP_UPPERFILTERS) return failWith(ERROR_INVALID_PARAMETER);
  // No buffer and size 0 delete the property.
  const bool remove = !buffer && size == 0;
  // Deleting is not the same as writing an empty list: a one-byte zero buffer keeps the attribute
  // with no names, while no buffer removes it.
  const auto filters =
      remove ? std::optional<std::vector<std::string>>(std::vector<std::string>{}) : fromMultiSz(buffer, size);
  if (!filters) return failWith(ERROR_INVALID_DATA);
  // The names are stored joined in one attribute, so a name that contains a comma is refused
  // before anything is written.
  for (const std::string& name : *filters)
    if (name.find(',') != std::string::npos) return failWith(ERROR_INVALID_DATA);
  const std::string joined = joinNameList(*filters);
  const bool elevated = isElevated();
  // Journalled ahead of the rights check, so a denied attempt is recorded as well, with elevated
  // telling the two apart.
  journalCall("SetupDiSetDeviceRegistryPropertyA", {{"instance", item->device.instanceId},
                                                    {"property", std::int64_t{property}},
                                                    {"value", joined},
                                                    {"remove", remove},
                                                    {"elevated", elevated}});
  if (!elevated) return failWith(ERROR_ACCESS_DENIED);
  if (isFailureInjected("setupapi_set_property")) return failWith(ERROR_GEN_FAILURE);
  bool found = false;
  DWORD error = ERROR_SUCCESS;
  const std::string instance = item->device.instanceId;
  const bool written = detail::editMachineDescription(
      [&](pugi::xml_node machine) {
        for (pugi::xml_node d : machine.children("device")) {
          // The device is found again by instance id and not by position, because the file may
          // have changed since the list was made. The first match alone is edited.
          if (!equalNoCase(d.attribute("instance").as_string(), instance)) continue;
          pugi::xml_attribute a = d.attribute("upperFilters");
          if (remove) {
            d.remove_attribute(a);
          } else {
            if (!a) a = d.append_attribute("upperFilters");
            a.set_value(joined.c_str());
          }
          found = true;
          return;
        }
      },
      error);
  if (!written) return failWith(error);
  // The edit itself can succeed without finding the device, for instance when it was taken out of
  // the file after the snapshot.
  if (!found) return failWith(ERROR_NO_SUCH_DEVINST);
  // The snapshot follows only after the file was written, so a failed call leaves the old value
  // readable. Other lists keep what they had.
  if (remove)
    item->device.upperFilters.reset();
  else
    item->device.upperFilters = *filters;
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool SetupDiSetClassInstallParamsA(HDEVINFO set, SP_DEVINFO_DATA* device, const SP_CLASSINSTALL_HEADER* params,
                                   DWORD size) {
  auto list = listOf(set);
  if (!list) return false;
  if (!device || !params || params->cbSize != sizeof(SP_CLASSINSTALL_HEADER)) return failWith(ERROR_INVALID_PARAMETER);
  if (!itemOf(*list, device)) return failWith(ERROR_NO_SUCH_DEVINST);
  // The exact size is required because the memcpy below reads a full SP_PROPCHANGE_PARAMS from the
  // pointer to its header.
  if (params->InstallFunction != DIF_PROPERTYCHANGE || size != sizeof(SP_PROPCHANGE_PARAMS))
    return failWith(ERROR_INVALID_PARAMETER);
  if (isFailureInjected("setupapi_class_install_params")) return failWith(ERROR_GEN_FAILURE);
  SP_PROPCHANGE_PARAMS change{};
  std::memcpy(&change, params, sizeof change);
  // There is at most one record per device: a second request replaces the first, so
  // SetupDiChangeState acts on the latest.
  for (auto& kept : list->propertyChanges) {
    if (kept.first == device->DevInst) {
      kept.second = change;
      SetLastError(ERROR_SUCCESS);
      return true;
    }
  }
  list->propertyChanges.emplace_back(device->DevInst, change);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool SetupDiChangeState(HDEVINFO set, SP_DEVINFO_DATA* device) {
  auto list = listOf(set);
  if (!list) return false;
  if (!device) return failWith(ERROR_INVALID_PARAMETER);
  const ListItem* item = itemOf(*list, device);
  if (!item) return failWith(ERROR_NO_SUCH_DEVINST);
  const SP_PROPCHANGE_PARAMS* change = nullptr;
  for (const auto& kept : list->propertyChanges)
    if (kept.first == device->DevInst) change = &kept.second;
  // Fails when SetupDiSetClassInstallParamsA was not called for this device on this same list, or
  // asked for another kind of change. The record is not used up, so the call can be repeated.
  if (!change || change->StateChange != DICS_PROPCHANGE) return failWith(ERROR_INVALID_PARAMETER);
  if (isFailureInjected("setupapi_change_state")) return failWith(ERROR_GEN_FAILURE);
  journalCall("SetupDiChangeState", {{"instance", item->device.instanceId},
                                     {"stateChange", std::int64_t{change->StateChange}},
                                     {"scope", std::int64_t{change->Scope}},
                                     {"hwProfile", std::int64_t{change->HwProfile}}});
  // The device's stack is replayed from the description as it is now.
  restartHostedDevice(item->device.instanceId);
  SetLastError(ERROR_SUCCESS);
  return true;
}

// The length leaves out the terminator, so the root gives 12 and a caller wanting a terminated
// string must allocate one more.
CONFIGRET CM_Get_Device_ID_Size(ULONG* length, DEVINST node, ULONG /*flags*/) {
  if (!length) return CR_INVALID_POINTER;
  if (node == kRootNode) {
    *length = static_cast<ULONG>(std::strlen(kRootInstanceId));
    return CR_SUCCESS;
  }
  Machine machine = loadMachine();
  const DeviceEntry* d = findNode(machine, node);
  if (!d) return CR_INVALID_DEVNODE;
  *length = static_cast<ULONG>(d->instanceId.size());
  return CR_SUCCESS;
}

CONFIGRET CM_Get_Device_IDA(DEVINST node, char* buffer, ULONG length, ULONG /*flags*/) {
  if (!buffer) return CR_INVALID_POINTER;
  std::string id;
  if (node == kRootNode) {
    id = kRootInstanceId;
  } else {
    Machine machine = loadMachine();
    const DeviceEntry* d = findNode(machine, node);
    if (!d) return CR_INVALID_DEVNODE;
    id = d->instanceId;
  }
  // Like the system call: the terminator is written only when it fits.
  if (length < id.size()) return CR_BUFFER_SMALL;
  std::memcpy(buffer, id.data(), id.size());
  // For the 12-character root id, length 11 is too small, 12 gives the bare characters and 13 adds
  // the terminator.
  if (length > id.size()) buffer[id.size()] = '\0';
  return CR_SUCCESS;
}

CONFIGRET CM_Get_Parent(DEVINST* parent, DEVINST node, ULONG /*flags*/) {
  if (!parent) return CR_INVALID_POINTER;
  // The root is the top of the tree, so walking up from any device ends with this code.
  if (node == kRootNode) return CR_NO_SUCH_DEVNODE;
  Machine machine = loadMachine();
  const DeviceEntry* d = findNode(machine, node);
  if (!d) return CR_INVALID_DEVNODE;
  *parent = kRootNode;
  // A device that names no parent hangs directly under the root; one that names a parent not in
  // the description fails below.
  if (d->parent.empty()) return CR_SUCCESS;
  for (const DeviceEntry& p : machine.devices) {
    if (equalNoCase(p.instanceId, d->parent)) {
      *parent = p.devInst;
      return CR_SUCCESS;
    }
  }
  return CR_NO_SUCH_DEVNODE;
}

CONFIGRET CM_Get_DevNode_Status(ULONG* status, ULONG* problem, DEVINST node, ULONG /*flags*/) {
  // Both outputs are required and are written on success alone. The root is reported as started
  // without loading the description.
  if (!status || !problem) return CR_INVALID_POINTER;
  if (node != kRootNode) {
    Machine machine = loadMachine();
    const DeviceEntry* d = findNode(machine, node);
    if (!d) return CR_INVALID_DEVNODE;
    // A device can have a valid node number and a readable id and still fail here, because the id
    // functions do not test presence.
    if (!d->nodeExists || !d->present) return CR_NO_SUCH_DEVNODE;
  }
  *status = DN_STARTED;
  *problem = 0;
  return CR_SUCCESS;
}

// Resolves a path for opening. Absent devices are skipped, so a hosted device can be opened only
// while the host has it started. Paths compare without case, the first match wins, and the
// returned path is spelled as the entry has it.
std::optional<DeviceInterfaceInfo> findDeviceInterface(std::string_view path) {
  for (const DeviceEntry& d : loadMachine().devices) {
    if (!d.present) continue;
    for (const InterfaceEntry& i : d.interfaces)
      if (equalNoCase(i.path, path)) return DeviceInterfaceInfo{i.path, d.instanceId, d.service, i.guid, d.hosted};
  }
  return std::nullopt;
}

}  // namespace plat
