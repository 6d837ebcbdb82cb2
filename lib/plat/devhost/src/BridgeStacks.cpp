// The bridges' device stacks: the bus stub of a bridge function, the
// filters above it, their start, restart and files.
#include "devhost/BridgeStacks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <shared_mutex>

#include "pcisim/ConfigSpace.h"
#include "plat/bridge_requests.h"
#include "plat/device_io.h"
#include "vema2/vema2_driver.h"

namespace devhost {
namespace {

namespace wdm = kos::wdm;

// Builds and runs one simulated WDM device stack per Pericom bridge: a bus device that answers
// configuration space from the bridge function, with filter drivers added on top. A start resolves
// the filters, creates the bus device, adds the filters, then sends start and power-up, and
// publishes the stack only once all of that worked. Files hold their stack by shared pointer, so a
// stack can be replaced while old files are still open; those then report a disconnected device.
// One mutex guards the maps of stacks, functions, files and refused opens, and removal and file
// closing run outside it.
constexpr char kFilterDriver[] = "vema2";

struct FilterCompletion {
  kos::NTSTATUS status;
  std::uint32_t error;
};
// The bridge stacks' answers; any other failure is a general one.
constexpr FilterCompletion kFilterCompletions[] = {
    {wdm::STATUS_INVALID_DEVICE_REQUEST, plat::ERROR_INVALID_FUNCTION},
    {kos::STATUS_INVALID_PARAMETER, plat::ERROR_INVALID_PARAMETER},
    {kos::STATUS_IO_TIMEOUT, plat::ERROR_SEM_TIMEOUT},
    {kos::STATUS_DEVICE_CONFIGURATION_ERROR, plat::ERROR_NOT_READY},
    {wdm::STATUS_DELETE_PENDING, plat::ERROR_DEVICE_NOT_CONNECTED},
};

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char above 0x7F can be.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool equalNoCase(const std::string& a, const std::string& b) { return lowerCase(a) == lowerCase(b); }

std::string hexText(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// ---- the bus stub

struct BusStub {
  // Not owned: functions_ keeps it, also after the stack is removed.
  pcisim::BridgeFunction* function = nullptr;
  // Creates, closes and device controls that got through the filters to the bus device; atomic
  // because callers' threads overlap.
  std::atomic<std::uint32_t> requestsBelow{0};
};

// Valid only for the bus device itself, whose extension start() fills with a BusStub; a filter's
// device has an extension of its own.
BusStub* stubOf(wdm::DeviceObject* device) { return static_cast<BusStub*>(device->deviceExtension); }

// Configuration space through the bridge function's dwords; the bytes
// transferred.
std::uint32_t getBusData(void* context, std::uint32_t dataType, void* buffer, std::uint32_t offset,
                         std::uint32_t length) {
  auto* function = static_cast<pcisim::BridgeFunction*>(context);
  if (dataType != wdm::PCI_WHICHSPACE_CONFIG) return 0;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::uint32_t done = 0;
  // Reads the containing dword for each byte, so neither offset nor length needs alignment. For
  // offset 6 and length 2, both bytes come from the dword at 4, shifted down by 16 and then 24. A
  // refused read ends the loop, and the caller sees a short count.
  while (done < length) {
    const std::uint32_t at = offset + done;
    std::uint32_t dword = 0;
    if (!function->readConfig(at & ~3u, dword)) break;
    bytes[done++] = static_cast<std::uint8_t>(dword >> 8 * (at & 3));
  }
  return done;
}

std::uint32_t setBusData(void* context, std::uint32_t dataType, void* buffer, std::uint32_t offset,
                         std::uint32_t length) {
  auto* function = static_cast<pcisim::BridgeFunction*>(context);
  if (dataType != wdm::PCI_WHICHSPACE_CONFIG) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::uint32_t done = 0;
  // Uses whole-dword writes where position and remaining length allow, single bytes elsewhere.
  // Offset 6 with length 6 writes byte 6, byte 7, then the dword at 8.
  while (done < length) {
    const std::uint32_t at = offset + done;
    const std::uint32_t base = at & ~3u;
    std::uint32_t dword = 0;
    std::uint32_t n = 0;
    if (at == base && length - done >= 4) {
      std::memcpy(&dword, bytes + done, 4);
      n = 4;
    } else {
      // Bytes of a dword: the others as they read.
      if (!function->readConfig(base, dword)) break;
      const std::uint32_t shift = 8 * (at & 3);
      // Replaces one byte lane: at offset 6 the shift is 16, so bits 16 to 23 change and the other
      // three bytes go back as read.
      dword = (dword & ~(0xFFu << shift)) | static_cast<std::uint32_t>(bytes[done]) << shift;
      n = 1;
    }
    if (!function->writeConfig(base, dword)) break;
    done += n;
  }
  return done;
}

// Nothing needs counting: the interface's context is the bridge function, which stays when its
// stack goes. The pointers are still filled in so that a filter can call them unconditionally.
void interfaceNoop(void*) {}

// Returns the status from its own copy, since the request may no longer exist once it is
// completed.
kos::NTSTATUS completeWith(wdm::Irp* irp, kos::NTSTATUS status) {
  irp->ioStatus.status = status;
  wdm::ioCompleteRequest(irp);
  return status;
}

// The bottom of the stack, so each request is completed here and none is passed on. Minor
// functions it does not know keep the status they arrived with, which is how WDM tells the sender
// that nobody handled them.
kos::NTSTATUS busPnp(wdm::DeviceObject* device, wdm::Irp* irp) {
  wdm::IoStackLocation* location = wdm::ioGetCurrentIrpStackLocation(irp);
  switch (location->minorFunction) {
    case wdm::IRP_MN_QUERY_INTERFACE: {
      const auto& query = location->queryInterface;
      const bool standard = query.interfaceType && equalNoCase(query.interfaceType, wdm::GUID_BUS_INTERFACE_STANDARD);
      pcisim::BridgeFunction* function = stubOf(device)->function;
      // A buffer smaller than the structure is left untouched. The noBusInterface knob makes the
      // bridge act like a bus without this interface, so a filter's handling of that case can be
      // exercised.
      if (!standard || query.size < sizeof(wdm::BusInterfaceStandard) || query.version < 1 || !query.interface ||
          function->knobs().noBusInterface)
        break;  // not ours to answer: the status stays as it came
      auto* bus = reinterpret_cast<wdm::BusInterfaceStandard*>(query.interface);
      *bus = wdm::BusInterfaceStandard{};
      bus->size = sizeof *bus;
      bus->version = 1;
      bus->context = function;
      bus->interfaceReference = &interfaceNoop;
      bus->interfaceDereference = &interfaceNoop;
      bus->getBusData = &getBusData;
      bus->setBusData = &setBusData;
      return completeWith(irp, kos::STATUS_SUCCESS);
    }
    case wdm::IRP_MN_START_DEVICE:
    case wdm::IRP_MN_REMOVE_DEVICE:
    case wdm::IRP_MN_DEVICE_USAGE_NOTIFICATION:
      return completeWith(irp, kos::STATUS_SUCCESS);
    default:
      break;
  }
  // Read before completing, as the request must not be touched afterwards.
  const kos::NTSTATUS status = irp->ioStatus.status;
  wdm::ioCompleteRequest(irp);
  return status;
}

// Accepts any power request at once and keeps no power state. The next power request is released
// before this one completes, the order WDM's older power rules ask for.
kos::NTSTATUS busPower(wdm::DeviceObject*, wdm::Irp* irp) {
  wdm::poStartNextPowerIrp(irp);
  return completeWith(irp, kos::STATUS_SUCCESS);
}

// Serves create, cleanup and close alike. Cleanup is not counted, so a create and a close that
// both get here add 2 in total.
kos::NTSTATUS busFile(wdm::DeviceObject* device, wdm::Irp* irp) {
  if (wdm::ioGetCurrentIrpStackLocation(irp)->majorFunction != wdm::IRP_MJ_CLEANUP)
    stubOf(device)->requestsBelow.fetch_add(1);
  return completeWith(irp, kos::STATUS_SUCCESS);
}

// The bus driver serves no device control of its own.
kos::NTSTATUS busControl(wdm::DeviceObject* device, wdm::Irp* irp) {
  stubOf(device)->requestsBelow.fetch_add(1);
  irp->ioStatus.information = 0;
  return completeWith(irp, wdm::STATUS_INVALID_DEVICE_REQUEST);
}

kos::NTSTATUS busEntry(wdm::DriverObject* driver) {
  driver->majorFunction[wdm::IRP_MJ_PNP] = &busPnp;
  driver->majorFunction[wdm::IRP_MJ_POWER] = &busPower;
  driver->majorFunction[wdm::IRP_MJ_CREATE] = &busFile;
  driver->majorFunction[wdm::IRP_MJ_CLEANUP] = &busFile;
  driver->majorFunction[wdm::IRP_MJ_CLOSE] = &busFile;
  driver->majorFunction[wdm::IRP_MJ_DEVICE_CONTROL] = &busControl;
  return kos::STATUS_SUCCESS;
}

// The WDM values for a device (not system) power state and for full power, as start() passes them
// to sendPower.
constexpr std::uint32_t kDevicePower = 1;
constexpr std::uint32_t kD0 = 1;

}  // namespace

// Shared by the stacks_ map and every open file. `removed` changes once, under the exclusive
// lifecycle lock, but ioControl reads it without that lock, hence the atomic.
struct BridgeStacks::Stack {
  std::string instanceId;
  wdm::DeviceObject* physical = nullptr;
  std::vector<std::string> filters;
  std::atomic<bool> removed{false};
  // Opens against the removal: a file takes hold of the stack's devices
  // only while they stand. Requests need no such lock: the filter's
  // remove lock and the held devices keep them sound.
  std::shared_mutex lifecycle;
};

// Holding the stack keeps its lock and flag alive after the map has dropped it. Members are
// destroyed after the destructor's body, so the stack still exists while the file object closes.
struct BridgeStacks::File {
  std::shared_ptr<Stack> stack;
  wdm::FileObject* object = nullptr;
  // The last holder (the close, or a request still running) closes it.
  ~File() { wdm::closeFile(object); }
};

// The first matching table row decides, so STATUS_IO_TIMEOUT becomes ERROR_SEM_TIMEOUT, and a
// failure without a row becomes ERROR_GEN_FAILURE.
std::uint32_t bridgeWin32ErrorOf(kos::NTSTATUS status) {
  if (kos::NT_SUCCESS(status)) return plat::ERROR_SUCCESS;
  for (const FilterCompletion& c : kFilterCompletions)
    if (c.status == status) return c.error;
  return plat::ERROR_GEN_FAILURE;
}

BridgeStacks::BridgeStacks(Log log) : log_(std::move(log)) {
  bus_ = wdm::createDriverObject("pci", &busEntry, nullptr);
  kos::NTSTATUS status = kos::STATUS_SUCCESS;
  vema2_ = wdm::createDriverObject(kFilterDriver, &vema2::vema2DriverEntry, &status);
  // Not fatal: vema2_ stays null, and start() then refuses only the bridges that need a filter.
  if (!vema2_)
    log_(std::string("device host: the driver entry of ") + kFilterDriver + " failed (status " + hexText(status) + ")");
}

// Files close first, so that no file holds a bus device when the stacks are removed. The driver
// objects go last because the removals still run their dispatch routines.
BridgeStacks::~BridgeStacks() {
  closeAll();
  std::map<std::string, std::shared_ptr<Stack>> stacks;
  {
    std::lock_guard lock(mutex_);
    stacks.swap(stacks_);
  }
  for (auto& [key, stack] : stacks) stopStack(stack);
  wdm::deleteDriverObject(vema2_);
  wdm::deleteDriverObject(bus_);
}

// Gives driver names in the entry's filter order, not service names. DeviceHost's reload calls it
// with a null log and compares the result with runningFilters() to decide whether a bridge must
// restart, so both must yield the same form.
std::vector<std::string> BridgeStacks::filtersOf(const plat::PciFunctionEntry& entry,
                                                 const std::vector<plat::MachineService>& services, const Log& log) {
  std::vector<std::string> drivers;
  if (!entry.upperFilters) return drivers;
  auto say = [&](const std::string& why) {
    if (log) log("device host: " + entry.instanceId + ": " + why);
  };
  for (const std::string& name : *entry.upperFilters) {
    const plat::MachineService* service = nullptr;
    // Without a break, the last service of that name wins if the list holds duplicates.
    for (const plat::MachineService& s : services)
      if (equalNoCase(s.name, name)) service = &s;
    if (!service) {
      continue;  // another product's filter: no driver of this machine
    } else if (!service->installed) {
      say("upper filter " + name + ": its service is not installed, left out");
    } else if (service->driver != kFilterDriver) {
      say("upper filter " + name + ": no driver " + service->driver + " is built, left out");
    } else {
      drivers.push_back(service->driver);
    }
  }
  return drivers;
}

bool BridgeStacks::start(const plat::PciFunctionEntry& entry, const std::vector<plat::MachineService>& services) {
  const std::string key = lowerCase(entry.instanceId);
  // The old stack goes before anything is checked, so a failed start leaves the bridge with no
  // stack rather than with its former one.
  stop(entry.instanceId);
  pcisim::PciIds ids;
  std::string error;
  if (!pcisim::parseHardwareId(entry.hardwareId, ids, error) ||
      !pcisim::BridgeFunction::isBridge(ids.vendor, ids.device)) {
    log_("device host: " + entry.instanceId + ": no Pericom bridge");
    return false;
  }
  pcisim::BridgeFunction* function = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto& slot = functions_[key];
    // Created once per instance id and reused by later starts, so the function's state carries
    // over a restart. The map owns it through a pointer, which keeps its address stable as other
    // bridges are added.
    if (!slot) slot = std::make_unique<pcisim::BridgeFunction>(entry, ids.device);
    function = slot.get();
  }
  auto stack = std::make_shared<Stack>();
  stack->instanceId = entry.instanceId;
  stack->filters = filtersOf(entry, services, log_);
  if (!stack->filters.empty() && !vema2_) {
    log_("device host: " + entry.instanceId + ": the filter driver did not load, the bridge does not start");
    return false;
  }
  kos::NTSTATUS status = wdm::createPhysicalDevice(bus_, entry.instanceId.c_str(), sizeof(BusStub), &stack->physical);
  if (!kos::NT_SUCCESS(status)) {
    log_("device host: " + entry.instanceId + ": no bus device (status " + hexText(status) + ")");
    return false;
  }
  // The device only supplies raw extension memory; the stub must be constructed and linked to its
  // function before any request reaches the bus device.
  new (stack->physical->deviceExtension) BusStub;
  stubOf(stack->physical)->function = function;
  // Also takes apart a half-built stack: the remove request reaches whatever filters were already
  // added. The stack is not in stacks_ yet, so no open can have found it.
  auto fail = [&](const std::string& step, kos::NTSTATUS why) {
    log_("device host: " + entry.instanceId + ": " + step + " failed (status " + hexText(why) + ")");
    stopStack(stack);
    return false;
  };
  for (std::size_t i = 0; i < stack->filters.size(); ++i) {
    // One driver object serves each entry because filtersOf lets no other driver name through.
    // List order is add order, so later filters sit above earlier ones.
    status = vema2_->addDevice(vema2_, stack->physical);
    if (!kos::NT_SUCCESS(status)) return fail("device add of " + stack->filters[i], status);
  }
  status = wdm::sendPnp(stack->physical, wdm::IRP_MN_START_DEVICE);
  if (!kos::NT_SUCCESS(status)) return fail("start", status);
  status = wdm::sendPower(stack->physical, wdm::IRP_MN_SET_POWER, kDevicePower, kD0);
  if (!kos::NT_SUCCESS(status)) return fail("power-up", status);
  std::lock_guard lock(mutex_);
  // Published last, so find() cannot return a stack that is not yet started and powered.
  stacks_[key] = std::move(stack);
  return true;
}

void BridgeStacks::stopStack(const std::shared_ptr<Stack>& stack) {
  // Waits for opens in progress to finish, and holds off new ones until `removed` is set; those
  // then fail as not connected.
  std::unique_lock lifecycle(stack->lifecycle);
  // A second call finds the flag set and returns, so the bus device is deleted only once.
  if (stack->removed.exchange(true)) return;
  // The filters take themselves off and go; the bus device goes once no
  // file holds it.
  wdm::sendPnp(stack->physical, wdm::IRP_MN_REMOVE_DEVICE);
  wdm::ioDeleteDevice(stack->physical);
}

void BridgeStacks::stop(const std::string& instanceId) {
  std::shared_ptr<Stack> stack;
  {
    std::lock_guard lock(mutex_);
    auto it = stacks_.find(lowerCase(instanceId));
    if (it == stacks_.end()) return;
    stack = it->second;
    // Once erased, the stack can't be found by new opens, and the removal below runs without
    // mutex_, so other bridges stay usable meanwhile.
    stacks_.erase(it);
  }
  stopStack(stack);
}

std::shared_ptr<BridgeStacks::Stack> BridgeStacks::find(const std::string& instanceId) {
  std::lock_guard lock(mutex_);
  auto it = stacks_.find(lowerCase(instanceId));
  return it == stacks_.end() ? nullptr : it->second;
}

// No value means no stack is running; an empty list means a bridge running without filters. A
// reload restarts the first case but leaves the second alone if no filters are wanted.
std::optional<std::vector<std::string>> BridgeStacks::runningFilters(const std::string& instanceId) {
  std::shared_ptr<Stack> stack = find(instanceId);
  if (!stack) return std::nullopt;
  return stack->filters;
}

bool BridgeStacks::has(const std::string& instanceId) { return find(instanceId) != nullptr; }

// The pointer stays owned by functions_ and is also found while the bridge's stack is stopped.
pcisim::BridgeFunction* BridgeStacks::function(const std::string& instanceId) {
  std::lock_guard lock(mutex_);
  auto it = functions_.find(lowerCase(instanceId));
  return it == functions_.end() ? nullptr : it->second.get();
}

// Works on a snapshot so that the callbacks run without mutex_ and may call back into this class.
// Each device is announced before its interfaces.
void BridgeStacks::report(const std::function<void(const std::string&)>& started, const Report& interface) {
  std::vector<std::shared_ptr<Stack>> stacks;
  {
    std::lock_guard lock(mutex_);
    for (auto& [key, stack] : stacks_) stacks.push_back(stack);
  }
  for (const auto& stack : stacks) {
    started(stack->instanceId);
    bool enabled = false;
    const char* link = nullptr;
    // Disabled interfaces still take up an index, so they are skipped rather than ending the loop;
    // a null guid ends it.
    for (std::uint32_t i = 0; const char* guid = wdm::physicalDeviceInterface(stack->physical, i, &enabled, &link);
         ++i) {
      // "\??\..." is the system's name; programs open "\\?\...".
      if (enabled) interface(stack->instanceId, guid, std::string("\\\\?\\") + (link + 4));
    }
  }
}

// Returns 0 on failure with the reason in *error. A refusal set by refuseOpens is checked first,
// so it applies even when the bridge has no stack.
std::uint64_t BridgeStacks::open(const std::string& instanceId, std::uint32_t* error) {
  {
    std::lock_guard lock(mutex_);
    auto refused = refusedOpens_.find(lowerCase(instanceId));
    if (refused != refusedOpens_.end()) {
      *error = refused->second;
      return 0;
    }
  }
  std::shared_ptr<Stack> stack = find(instanceId);
  if (!stack) {
    *error = plat::ERROR_FILE_NOT_FOUND;
    return 0;
  }
  auto file = std::make_shared<File>();
  file->stack = stack;
  {
    std::shared_lock lifecycle(stack->lifecycle);
    // The stack may have been stopped between find() and taking the lock.
    if (stack->removed) {
      *error = plat::ERROR_DEVICE_NOT_CONNECTED;
      return 0;
    }
    const kos::NTSTATUS status = wdm::openFile(stack->physical, &file->object);
    if (!kos::NT_SUCCESS(status)) {
      *error = bridgeWin32ErrorOf(status);
      return 0;
    }
  }
  std::lock_guard lock(mutex_);
  // The bit keeps these tokens apart from DeviceHost's own numbers in its shared file map, and
  // DeviceHost routes requests and closes by it.
  const std::uint64_t token = kBridgeFileBit | nextFile_++;
  files_[token] = std::move(file);
  *error = plat::ERROR_SUCCESS;
  return token;
}

std::uint32_t BridgeStacks::ioControl(std::uint64_t token, std::uint32_t code, const void* input,
                                      std::uint32_t inputBytes, void* output, std::uint32_t outputBytes,
                                      std::uint32_t* information) {
  *information = 0;
  std::shared_ptr<File> file;
  {
    std::lock_guard lock(mutex_);
    auto it = files_.find(token);
    if (it == files_.end()) return plat::ERROR_INVALID_HANDLE;
    // This copy keeps the file object open if another thread closes the token during the request.
    file = it->second;
  }
  // A file of a stack that was replayed since it was opened.
  if (file->stack->removed) return plat::ERROR_DEVICE_NOT_CONNECTED;
  std::size_t returned = 0;
  const kos::NTSTATUS status =
      wdm::deviceControl(file->object, code, input, inputBytes, output, outputBytes, &returned);
  *information = static_cast<std::uint32_t>(returned);
  return bridgeWin32ErrorOf(status);
}

// Unknown tokens are ignored. `file` is declared outside the locked block, so if this was the last
// holder the close travels down the stack without mutex_ held.
void BridgeStacks::close(std::uint64_t token) {
  std::shared_ptr<File> file;
  {
    std::lock_guard lock(mutex_);
    auto it = files_.find(token);
    if (it == files_.end()) return;
    file = std::move(it->second);
    files_.erase(it);
  }
}

void BridgeStacks::closeAll() {
  std::map<std::uint64_t, std::shared_ptr<File>> open;
  {
    std::lock_guard lock(mutex_);
    // Swapped out under the lock; the files close when `open` is destroyed, after the lock is
    // released.
    open.swap(files_);
  }
}

// An error of 0 lifts the refusal. Files already open are not affected, and the setting survives a
// restart of the bridge.
void BridgeStacks::refuseOpens(const std::string& instanceId, std::uint32_t error) {
  std::lock_guard lock(mutex_);
  if (error)
    refusedOpens_[lowerCase(instanceId)] = error;
  else
    refusedOpens_.erase(lowerCase(instanceId));
}

// Includes files of replaced stacks until their holders close them.
std::size_t BridgeStacks::openFiles() {
  std::lock_guard lock(mutex_);
  return files_.size();
}

// Counts from zero again after a restart, since each new bus device gets a fresh stub; also 0 when
// no stack runs.
std::uint32_t BridgeStacks::requestsBelow(const std::string& instanceId) {
  std::shared_ptr<Stack> stack = find(instanceId);
  return stack ? stubOf(stack->physical)->requestsBelow.load() : 0;
}

}  // namespace devhost
