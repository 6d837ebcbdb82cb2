// The device stacks of the board driver over the simulated PCI functions.
#include "devhost/DeviceHost.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <utility>

#include "devhost/MachineTime.h"
#include "kos/clock.h"
#include "kos/memory.h"
#include "kos/trace.h"
#include "pcisim/AvalonFunction.h"
#include "pcisim/BoardModel.h"
#include "plat/device_io.h"
#include "plat/devices.h"

namespace devhost {
namespace {

// The host of this process, guarded by hostMutex; the ops reach it only
// while it is attached.
std::mutex hostMutex;
DeviceHost* theHost = nullptr;

// Set when the host's module is finalised at exit: a loader that detaches
// later must not reach objects already destroyed.
std::atomic<bool> finalised{false};
struct Finaliser {
  ~Finaliser() { finalised = true; }
} finaliser;

struct Completion {
  kos::NTSTATUS status;
  std::uint32_t error;
};
// How completions reach the caller; any other failure is a general one.
constexpr Completion kCompletions[] = {
    {kos::STATUS_NOT_IMPLEMENTED, plat::ERROR_INVALID_FUNCTION},
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// The hardware IDs property: UTF-16LE, each ID ended by a zero, the list by
// another.
std::vector<std::uint8_t> hardwareIdsOf(const std::string& id) {
  std::vector<std::uint8_t> bytes;
  for (unsigned char c : id) {
    bytes.push_back(c);
    bytes.push_back(0);
  }
  bytes.insert(bytes.end(), 4, 0);
  return bytes;
}

// "\\?\" and the instance id with its backslashes as '#', then the
// interface: the device path a device interface gets.
std::string interfacePath(const std::string& instanceId, const char* guid) {
  std::string path = "\\\\?\\" + instanceId + "#" + guid;
  for (std::size_t i = 4; i < path.size(); ++i)
    if (path[i] == '\\') path[i] = '#';
  return path;
}

// The loaders attached to the running host, one slot each: the device host
// is the kernel of the process, so a second loader (another device
// library, a test acting as another process) shares the started devices
// instead of starting them again. A slot's operations carry its number, so
// its files are its own and its detach closes them, as the end of a process
// closes its handles. `servicesMutex` guards the slots and is held while a
// loader's service is called: a loader's services stay valid until its
// detach returns, and the detach takes the lock to leave.
constexpr std::size_t kSlots = 4;
struct Slot {
  bool used = false;
  PlatDeviceHostServices services{};
};
std::mutex servicesMutex;
std::array<Slot, kSlots> slots;
// Serialises the attaches and detaches (requests do not take it).
std::mutex attachMutex;
// The slot whose request runs on this thread (-1: none).
thread_local int requestSlot = -1;

// The host's lines go to the first loader attached.
void routedLog(const char* line) {
  std::lock_guard lock(servicesMutex);
  for (const Slot& s : slots)
    if (s.used) {
      s.services.log(line);
      return;
    }
}

// A request locks only memory of its own loader's process.
bool requestersMemory(const void* address, std::size_t bytes) {
  const int slot = requestSlot;
  std::lock_guard lock(servicesMutex);
  if (slot < 0 || !slots[slot].used || !slots[slot].services.isUserMemory) return false;
  return slots[slot].services.isUserMemory(address, bytes);
}

int takeSlot(const PlatDeviceHostServices& services) {
  std::lock_guard lock(servicesMutex);
  for (std::size_t i = 0; i < kSlots; ++i)
    if (!slots[i].used) {
      slots[i] = {true, services};
      return static_cast<int>(i);
    }
  return -1;
}

void releaseSlot(std::size_t slot) {
  std::lock_guard lock(servicesMutex);
  slots[slot] = {};
}

std::size_t slotsUsed() {
  std::lock_guard lock(servicesMutex);
  return static_cast<std::size_t>(std::count_if(slots.begin(), slots.end(), [](const Slot& s) { return s.used; }));
}

// The loader's simulation-speed settings, which every function and every
// stall of the process then takes: at the start as the first loader has
// them, then as the loader that opened a file last has them.
void applyTiming(const PlatDeviceHostServices& services) {
  const std::uint32_t flags = services.simulationTiming ? services.simulationTiming() : 0;
  pcisim::BoardModel::setI2cAtBusSpeed(!(flags & kPlatHostI2cUnpaced));
  kos::setRealTimeStalls(!(flags & kPlatHostStallsSkipped));
}

void applyTimingOf(std::size_t slot) {
  std::lock_guard lock(servicesMutex);
  if (slot < kSlots && slots[slot].used) applyTiming(slots[slot].services);
}

bool slotUsed(std::size_t slot) {
  std::lock_guard lock(servicesMutex);
  return slot < kSlots && slots[slot].used;
}

bool isBridgeFunction(pcisim::PciFunction& function) {
  return function.hardwareIdError().empty() &&
         pcisim::BridgeFunction::isBridge(function.ids().vendor, function.ids().device);
}

// The machine description as it is now; a loader that finds another one
// than the running host stands for shares no host.
std::string descriptionText() {
  std::string text, fault;
  (void)plat::readMachineDescription(text, fault);  // empty unless read
  return text;
}

// The description without what a reload in place may change: the upper
// filters of the devices and whether the services are installed.
std::string structureOf(const std::string& text) {
  pugi::xml_document doc;
  if (!doc.load_buffer(text.data(), text.size())) return "unreadable:" + text;
  pugi::xml_node machine = doc.child("machine");
  for (pugi::xml_node d : machine.children("device")) d.remove_attribute("upperFilters");
  for (pugi::xml_node s : machine.children("service")) s.remove_attribute("installed");
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  return out.str();
}

// Forwards the driver's trace to the loaders' log.
class TraceForwarder : public kos::TraceSink {
 public:
  void message(std::uint32_t, std::uint32_t, const char* text) override {
    routedLog((std::string("korva_sys: ") + text).c_str());
  }
};
TraceForwarder traceForwarder;

}  // namespace

// One BAR as the driver's register space: each access goes through the
// machine's address decoding, so a function that stopped decoding memory
// answers as the bus does (reads all ones, writes lost). Not file-local: a
// stack holds its windows.
class BarWindow : public kos::IoSpace {
 public:
  BarWindow(pcisim::PciMachine& machine, pcisim::PciFunction& function, std::size_t bar, std::uint64_t base)
      : machine_(machine), function_(function), bar_(bar), base_(base) {}
  std::uint32_t read32(std::uint64_t offset) override {
    auto at = locate(offset);
    std::uint32_t value = 0xFFFFFFFFu;
    if (at && !at->function->read32(at->bar, at->offset, value)) value = 0xFFFFFFFFu;
    return value;
  }
  void write32(std::uint64_t offset, std::uint32_t value) override {
    if (auto at = locate(offset)) at->function->write32(at->bar, at->offset, value);
  }

 private:
  // The window's own function answers while it decodes the address, and
  // asking it waits for no other function; else the bus decodes it.
  std::optional<pcisim::PciMachine::Location> locate(std::uint64_t offset) {
    const std::uint64_t physical = base_ + offset;
    std::uint16_t command = 0;
    if (function_.readConfig(0x04, &command, sizeof command) && (command & pcisim::ConfigSpace::kCommandMemory)) {
      const std::uint64_t base = function_.barAddress(bar_);
      const std::uint64_t size = function_.barLength(bar_);
      if (base != 0 && physical >= base && size >= 4 && physical - base <= size - 4)
        return pcisim::PciMachine::Location{&function_, bar_, physical - base};
    }
    return machine_.resolve(physical, 4);
  }

  pcisim::PciMachine& machine_;
  pcisim::PciFunction& function_;
  std::size_t bar_;
  std::uint64_t base_;
};

struct DeviceHost::Stack {
  pcisim::PciFunction* function = nullptr;
  kos::Device* device = nullptr;
  std::vector<std::uint8_t> hardwareIds;
  std::vector<std::unique_ptr<BarWindow>> windows;
  std::vector<std::uint64_t> windowBases;
  std::vector<kos::ResourceDescriptor> descriptors;
  kos::ResourceList resources{};
  std::unique_ptr<IommuBus> bus;  // outlives the device
};

std::uint32_t win32ErrorOf(kos::NTSTATUS status) {
  if (kos::NT_SUCCESS(status)) return plat::ERROR_SUCCESS;
  for (const Completion& c : kCompletions)
    if (c.status == status) return c.error;
  return plat::ERROR_GEN_FAILURE;
}

std::uint32_t traceLevels() {
  constexpr std::uint32_t all = kos::TRACE_DEBUG | kos::TRACE_WARNING | kos::TRACE_ERROR;
  if (const char* text = std::getenv("KORVA_DRIVER_TRACE"); text && *text) {
    char* end = nullptr;
    const unsigned long flags = std::strtoul(text, &end, 0);
    if (*end == '\0' && flags <= all) return static_cast<std::uint32_t>(flags);
  }
  return kos::TRACE_WARNING | kos::TRACE_ERROR;
}

struct HostOps {
  // A loader keeps the host attached while one of its calls runs (it
  // detaches only with no call inside), so the pointer is read under the
  // lock and the call runs without it: calls of several threads overlap.
  static DeviceHost* host() {
    std::lock_guard lock(hostMutex);
    return finalised ? nullptr : theHost;
  }
  static std::uint64_t open(std::size_t slot, const char* instanceId, std::uint32_t process, std::uint32_t* error) {
    DeviceHost* h = host();
    if (!h || !instanceId) {
      *error = plat::ERROR_DEVICE_NOT_CONNECTED;
      return 0;
    }
    return h->open(slot, instanceId, process, error);
  }
  static std::uint32_t ioControl(std::size_t slot, std::uint64_t file, std::uint32_t code, const void* input,
                                 std::uint32_t inputBytes, void* output, std::uint32_t outputBytes,
                                 std::uint32_t process, std::uint32_t* information) {
    *information = 0;
    DeviceHost* h = host();
    if (!h) return plat::ERROR_DEVICE_NOT_CONNECTED;
    requestSlot = static_cast<int>(slot);
    const std::uint32_t error =
        h->ioControl(slot, file, code, input, inputBytes, output, outputBytes, process, information);
    requestSlot = -1;
    return error;
  }
  static void close(std::size_t slot, std::uint64_t file) {
    if (DeviceHost* h = host()) h->close(slot, file);
  }
  static void detach(std::size_t slot) {
    if (!finalised) DeviceHost::detach(slot);
  }
  static bool reload(std::size_t slot, const char* restartInstanceId) {
    DeviceHost* h = host();
    return h && h->reload(slot, restartInstanceId);
  }
};

// The operations of slot N.
template <std::size_t N>
struct SlotOps {
  static std::uint64_t open(const char* instanceId, std::uint32_t process, std::uint32_t* error) {
    return HostOps::open(N, instanceId, process, error);
  }
  static std::uint32_t ioControl(std::uint64_t file, std::uint32_t code, const void* input, std::uint32_t inputBytes,
                                 void* output, std::uint32_t outputBytes, std::uint32_t process,
                                 std::uint32_t* information) {
    return HostOps::ioControl(N, file, code, input, inputBytes, output, outputBytes, process, information);
  }
  static void close(std::uint64_t file) { HostOps::close(N, file); }
  static void detach() { HostOps::detach(N); }
  static bool reload(const char* restartInstanceId) { return HostOps::reload(N, restartInstanceId); }
};

template <std::size_t... N>
constexpr std::array<PlatDeviceHostOps, kSlots> slotOpsOf(std::index_sequence<N...>) {
  return {{{sizeof(PlatDeviceHostOps), SlotOps<N>::open, SlotOps<N>::ioControl, SlotOps<N>::close, SlotOps<N>::detach,
            SlotOps<N>::reload}...}};
}
constexpr std::array<PlatDeviceHostOps, kSlots> kSlotOps = slotOpsOf(std::make_index_sequence<kSlots>());

DeviceHost* DeviceHost::current() {
  std::lock_guard lock(hostMutex);
  return theHost;
}

DeviceHost::DeviceHost(const PlatDeviceHostServices& services) : services_(services) {}

bool DeviceHost::attach(const PlatDeviceHostServices* services, PlatDeviceHostOps* ops,
                        const std::filesystem::path& listingFolder, const BackendMakers& makers) {
  if (!services || services->size != sizeof(PlatDeviceHostServices) || !services->log || !services->addInterface ||
      !services->deviceStarted || !services->servedInProcess || !ops || ops->size != sizeof(PlatDeviceHostOps))
    return false;
  std::lock_guard attaching(attachMutex);
  const std::string description = descriptionText();
  if (DeviceHost* running = current()) return running->share(*services, *ops, description);
  const int slot = takeSlot(*services);
  if (slot < 0) return false;  // the slots are free while no host runs
  std::unique_ptr<DeviceHost> host(new DeviceHost(*services));
  const auto fail = [&] {
    host.reset();
    releaseSlot(static_cast<std::size_t>(slot));
    return false;
  };
  if (!host->load(listingFolder)) return fail();
  applyTiming(*services);
  kos::setTraceSink(&traceForwarder, traceLevels());
  korva::korva_set_backend_maker(korva::FPGA_LEGACY, makers.legacy);
  korva::korva_set_backend_maker(korva::FPGA_AVALON, makers.avalon);
  host->driver_ = kos::createDriverObject("korva");
  const kos::NTSTATUS entry = korva::korva_driver_entry(host->driver_);
  if (!kos::NT_SUCCESS(entry)) {
    host->log("device host: the driver entry of korva failed (status " + hex(entry) + ")");
    return fail();
  }
  host->bridges_ = std::make_unique<BridgeStacks>([h = host.get()](const std::string& line) { h->log(line); });
  host->startAll();
  host->startBridges();
  host->reportAll(*services);
  host->clock_ = std::make_unique<MachineClock>(host->machine_);
  host->clock_->start();
  *ops = kSlotOps[static_cast<std::size_t>(slot)];
  std::lock_guard lock(hostMutex);
  theHost = host.release();
  return true;
}

bool DeviceHost::share(const PlatDeviceHostServices& services, PlatDeviceHostOps& ops, const std::string& description) {
  if (description != loadedText_) {
    services.log("device host: the machine description changed while another loader is attached: not attached");
    return false;
  }
  const int slot = takeSlot(services);
  if (slot < 0) {
    services.log(("device host: " + std::to_string(kSlots) + " loaders are attached already").c_str());
    return false;
  }
  reportAll(services);
  ops = kSlotOps[static_cast<std::size_t>(slot)];
  return true;
}

bool (*DeviceHost::requestersMemory())(const void*, std::size_t) { return devhost::requestersMemory; }

bool DeviceHost::setBoardGone(const std::string& instanceId, bool gone) {
  std::lock_guard attaching(attachMutex);  // the host stays while the knob is set
  DeviceHost* host = current();
  pcisim::PciFunction* function = host ? host->machine_.find(instanceId) : nullptr;
  if (!function || !function->avalon()) return false;
  function->withAvalon([gone](pcisim::AvalonFunction* avalon) {
    pcisim::AvalonFunction::Knobs knobs = avalon->knobs();
    knobs.boardGone = gone;
    avalon->setKnobs(knobs);
  });
  return true;
}

void DeviceHost::detach(std::size_t slot) {
  std::lock_guard attaching(attachMutex);
  if (!slotUsed(slot)) return;
  if (slotsUsed() > 1) {
    // Another loader keeps the devices: only this one's files go.
    if (DeviceHost* h = current()) h->closeFilesOf(slot);
    releaseSlot(slot);
    return;
  }
  DeviceHost* host = nullptr;
  {
    std::lock_guard lock(hostMutex);
    std::swap(host, theHost);
  }
  delete host;  // its last lines still reach the loader
  releaseSlot(slot);
}

bool DeviceHost::load(const std::filesystem::path& listingFolder) {
  loadedText_ = descriptionText();
  std::string error;
  if (!plat::parseMachineServices(loadedText_, services_list_, error)) services_list_.clear();
  // Devices a driver of the loader's process serves are not the host's.
  auto hosted = [this](const plat::PciFunctionEntry& entry) {
    return entry.service.empty() || !services_.servedInProcess(entry.service.c_str());
  };
  if (machine_.load(listingFolder, error, hosted)) return true;
  log("device host: the machine description does not read: " + error);
  return false;
}

void DeviceHost::startAll() {
  for (std::size_t i = 0; i < machine_.size(); ++i) {
    pcisim::PciFunction& f = machine_.at(i);
    if (!f.entry().present) continue;
    if (f.entry().service == "korva") {
      start(f);
    } else if (isBridgeFunction(f)) {
      continue;  // startBridges
    } else if (plat::isKernelDriverService(f.entry().service)) {
      log("device host: " + f.entry().instanceId + ": no driver of service " + f.entry().service + " is built");
    }
  }
}

void DeviceHost::start(pcisim::PciFunction& function) {
  const std::string& instance = function.entry().instanceId;
  auto stack = std::make_unique<Stack>();
  stack->function = &function;
  // What the bus driver does before the function driver sees the device:
  // memory decoding and bus mastering on, so the BARs answer.
  const std::uint16_t command = 0x0006;
  function.writeConfig(0x04, &command, sizeof command);
  for (std::size_t bar = 0; bar < function.barCount(); ++bar) {
    const std::uint64_t base = function.barAddress(bar);
    const std::uint64_t length = function.barLength(bar);
    if (base == 0 || length == 0) continue;
    stack->windows.push_back(std::make_unique<BarWindow>(machine_, function, bar, base));
    stack->windowBases.push_back(base);
    kos::registerIoSpace(base, length, stack->windows.back().get());
    stack->descriptors.push_back({kos::ResourceType::Memory, base, length});
  }
  if (function.hardwareIdError().empty())
    stack->descriptors.push_back({kos::ResourceType::Interrupt, function.interrupt().number(), 0});
  stack->resources = {stack->descriptors.data(), static_cast<std::uint32_t>(stack->descriptors.size())};

  stack->hardwareIds = hardwareIdsOf(function.entry().hardwareId);
  kos::DeviceProperties properties;
  properties.hardwareIds = stack->hardwareIds.data();
  properties.hardwareIdsBytes = stack->hardwareIds.size();
  properties.hasBusNumber = true;
  properties.busNumber = function.entry().bus;
  properties.hasAddress = true;
  properties.address = function.entry().address;
  // The bus interface's configuration read: the function as the bus sees
  // it (it outlives the device).
  properties.readConfig = [](void* context, std::uint32_t offset, void* buffer, std::uint32_t length) {
    return static_cast<const pcisim::PciFunction*>(context)->readConfigOnBus(offset, buffer, length) ? length : 0u;
  };
  properties.configContext = &function;

  auto unregister = [&] {
    for (std::uint64_t base : stack->windowBases) kos::unregisterIoSpace(base);
  };
  kos::Device* device = nullptr;
  kos::NTSTATUS status = kos::addDevice(driver_, properties, &device);
  if (!kos::NT_SUCCESS(status) || !device) {
    log("device host: " + instance + ": device add failed (status " + hex(status) + ")");
    unregister();
    return;
  }
  stack->bus = std::make_unique<IommuBus>(machine_.iommu());
  kos::setDeviceDmaBus(device, stack->bus.get());
  status = kos::prepareHardware(device, &stack->resources);
  if (!kos::NT_SUCCESS(status)) {
    log("device host: " + instance + ": prepare hardware failed (status " + hex(status) + ")");
    kos::removeDevice(device);
    unregister();
    return;
  }
  function.interrupt().connect([device] { kos::raiseInterrupt(device); });
  status = kos::d0Entry(device);
  if (!kos::NT_SUCCESS(status)) {
    log("device host: " + instance + ": D0 entry failed (status " + hex(status) + ")");
    function.interrupt().disconnect();
    kos::waitInterruptsHandled(device);
    kos::releaseHardware(device);
    kos::removeDevice(device);
    unregister();
    return;
  }
  stack->device = device;
  stacks_.push_back(std::move(stack));
}

void DeviceHost::startBridges() {
  for (std::size_t i = 0; i < machine_.size(); ++i) {
    pcisim::PciFunction& f = machine_.at(i);
    if (f.entry().present && isBridgeFunction(f)) bridges_->start(f.entry(), services_list_);
  }
}

void DeviceHost::reportAll(const PlatDeviceHostServices& services) {
  for (const auto& s : stacks_) {
    const std::string& instance = s->function->entry().instanceId;
    services.deviceStarted(instance.c_str());
    for (std::uint32_t i = 0; const char* guid = kos::deviceInterface(s->device, i); ++i)
      services.addInterface(instance.c_str(), guid, interfacePath(instance, guid).c_str());
  }
  bridges_->report([&](const std::string& instance) { services.deviceStarted(instance.c_str()); },
                   [&](const std::string& instance, const std::string& guid, const std::string& path) {
                     services.addInterface(instance.c_str(), guid.c_str(), path.c_str());
                   });
}

bool DeviceHost::reload(std::size_t slot, const char* restartInstanceId) {
  // Apart from attaches and detaches: the description and the services a
  // report goes to stay as they are meanwhile.
  std::lock_guard attaching(attachMutex);
  PlatDeviceHostServices services{};
  {
    std::lock_guard lock(servicesMutex);
    if (slot >= kSlots || !slots[slot].used) return false;
    services = slots[slot].services;
  }
  const std::string text = descriptionText();
  if (structureOf(text) != structureOf(loadedText_)) return false;
  std::vector<plat::PciFunctionEntry> entries;
  std::vector<plat::MachineService> machineServices;
  std::string error;
  if (!plat::parsePciFunctions(text, entries, error) || !plat::parseMachineServices(text, machineServices, error))
    return false;
  const std::string restart = restartInstanceId ? lower(restartInstanceId) : std::string();
  // A board driver's stack restarts only with the whole host.
  for (const auto& s : stacks_)
    if (lower(s->function->entry().instanceId) == restart) return false;
  for (const plat::PciFunctionEntry& entry : entries) {
    pcisim::PciFunction* f = machine_.find(entry.instanceId);
    if (!f || !entry.present || !isBridgeFunction(*f)) continue;
    const auto running = bridges_->runningFilters(entry.instanceId);
    if (!running || *running != BridgeStacks::filtersOf(entry, machineServices, nullptr) ||
        lower(entry.instanceId) == restart)
      bridges_->start(entry, machineServices);
  }
  loadedText_ = text;
  services_list_ = std::move(machineServices);
  reportAll(services);
  return true;
}

DeviceHost::~DeviceHost() {
  closeAll();
  bridges_.reset();
  // No acquisition step or interrupt may reach a stack being torn down.
  if (clock_) clock_->stop();
  for (auto it = stacks_.rbegin(); it != stacks_.rend(); ++it) {
    Stack& s = **it;
    s.function->interrupt().disconnect();
    kos::waitInterruptsHandled(s.device);
    kos::d0Exit(s.device);
    kos::releaseHardware(s.device);
    kos::removeDevice(s.device);
    for (std::uint64_t base : s.windowBases) kos::unregisterIoSpace(base);
  }
  stacks_.clear();
  if (driver_) kos::deleteDriverObject(driver_);
  korva::korva_set_backend_maker(korva::FPGA_LEGACY, nullptr);
  korva::korva_set_backend_maker(korva::FPGA_AVALON, nullptr);
  kos::setTraceSink(nullptr, 0);
}

void DeviceHost::log(const std::string& line) { routedLog(line.c_str()); }

kos::Device* DeviceHost::device(const std::string& instanceId) {
  const std::string wanted = lower(instanceId);
  for (auto& s : stacks_)
    if (lower(s->function->entry().instanceId) == wanted) return s->device;
  return nullptr;
}

std::uint64_t DeviceHost::open(std::size_t slot, const char* instanceId, std::uint32_t process, std::uint32_t* error) {
  applyTimingOf(slot);
  if (bridges_->has(instanceId)) {
    std::uint64_t token;
    {
      kos::ProcessScope scope(process);
      token = bridges_->open(instanceId, error);
    }
    if (token == 0) return 0;
    std::lock_guard lock(filesMutex_);
    files_[token] = {nullptr, slot};
    return token;
  }
  kos::Device* d = device(instanceId);
  if (!d) {
    *error = plat::ERROR_FILE_NOT_FOUND;
    return 0;
  }
  kos::File* file = nullptr;
  kos::NTSTATUS status;
  {
    kos::ProcessScope scope(process);
    status = kos::createFile(d, &file);
  }
  if (!kos::NT_SUCCESS(status) || !file) {
    *error = win32ErrorOf(kos::NT_SUCCESS(status) ? kos::STATUS_UNSUCCESSFUL : status);
    return 0;
  }
  std::lock_guard lock(filesMutex_);
  const std::uint64_t token = nextFile_++;
  files_[token] = {file, slot};
  *error = plat::ERROR_SUCCESS;
  return token;
}

std::uint32_t DeviceHost::ioControl(std::size_t slot, std::uint64_t token, std::uint32_t code, const void* input,
                                    std::uint32_t inputBytes, void* output, std::uint32_t outputBytes,
                                    std::uint32_t process, std::uint32_t* information) {
  kos::File* file = nullptr;
  {
    std::lock_guard lock(filesMutex_);
    auto it = files_.find(token);
    if (it == files_.end() || it->second.slot != slot) return plat::ERROR_INVALID_HANDLE;
    file = it->second.file;
  }
  // The loader closes a file only after its last request returned.
  kos::ProcessScope scope(process);
  if (token & kBridgeFileBit)
    return bridges_->ioControl(token, code, input, inputBytes, output, outputBytes, information);
  // The board driver's queue takes buffered requests only.
  if ((code & 3) != plat::METHOD_BUFFERED) return plat::ERROR_INVALID_FUNCTION;
  std::size_t returned = 0;
  const kos::NTSTATUS status = kos::deviceIoControl(file, code, input, inputBytes, output, outputBytes, &returned);
  *information = static_cast<std::uint32_t>(returned);
  return win32ErrorOf(status);
}

void DeviceHost::close(std::size_t slot, std::uint64_t token) {
  kos::File* file = nullptr;
  {
    std::lock_guard lock(filesMutex_);
    auto it = files_.find(token);
    if (it == files_.end() || it->second.slot != slot) return;
    file = it->second.file;
    files_.erase(it);
  }
  closeFile(token, file);
}

void DeviceHost::closeFile(std::uint64_t token, kos::File* file) {
  if (token & kBridgeFileBit)
    bridges_->close(token);
  else
    kos::closeFile(file);
}

void DeviceHost::closeFilesOf(std::size_t slot) {
  std::vector<std::pair<std::uint64_t, kos::File*>> gone;
  {
    std::lock_guard lock(filesMutex_);
    for (auto it = files_.begin(); it != files_.end();) {
      if (it->second.slot == slot) {
        gone.emplace_back(it->first, it->second.file);
        it = files_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& [token, file] : gone) closeFile(token, file);
}

void DeviceHost::closeAll() {
  std::map<std::uint64_t, OpenFile> open;
  {
    std::lock_guard lock(filesMutex_);
    open.swap(files_);
  }
  for (auto& [token, f] : open) closeFile(token, f.file);
  if (bridges_) bridges_->closeAll();
}

}  // namespace devhost
