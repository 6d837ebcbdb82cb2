// The device stacks of the board driver over the simulated PCI functions.
#include "devhost/DeviceHost.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "devhost/MachineTime.h"
#include "kos/memory.h"
#include "kos/trace.h"
#include "plat/device_io.h"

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

bool isBridgeFunction(pcisim::PciFunction& function) {
  return function.hardwareIdError().empty() &&
         pcisim::BridgeFunction::isBridge(function.ids().vendor, function.ids().device);
}

std::string descriptionText() {
  std::ifstream file(plat::machineDescriptionPath(), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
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

// Forwards the driver's trace to the loader's log.
class TraceForwarder : public kos::TraceSink {
 public:
  void message(std::uint32_t, std::uint32_t, const char* text) override {
    if (log_) log_((std::string("korva_sys: ") + text).c_str());
  }
  void (*log_)(const char*) = nullptr;
};
TraceForwarder traceForwarder;

}  // namespace

// One BAR as the driver's register space: each access goes through the
// machine's address decoding, so a function that stopped decoding memory
// answers as the bus does (reads all ones, writes lost). Not file-local: a
// stack holds its windows.
class BarWindow : public kos::IoSpace {
 public:
  BarWindow(pcisim::PciMachine& machine, std::uint64_t base) : machine_(machine), base_(base) {}
  std::uint32_t read32(std::uint64_t offset) override {
    auto at = machine_.resolve(base_ + offset, 4);
    std::uint32_t value = 0xFFFFFFFFu;
    if (at && !at->function->read32(at->bar, at->offset, value)) value = 0xFFFFFFFFu;
    return value;
  }
  void write32(std::uint64_t offset, std::uint32_t value) override {
    if (auto at = machine_.resolve(base_ + offset, 4)) at->function->write32(at->bar, at->offset, value);
  }

 private:
  pcisim::PciMachine& machine_;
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
  // The loader keeps the host attached while one of its calls runs (it
  // detaches only with no call inside), so the pointer is read under the
  // lock and the call runs without it: calls of several threads overlap.
  static DeviceHost* host() {
    std::lock_guard lock(hostMutex);
    return finalised ? nullptr : theHost;
  }
  static std::uint64_t open(const char* instanceId, std::uint32_t process, std::uint32_t* error) {
    DeviceHost* h = host();
    if (!h || !instanceId) {
      *error = plat::ERROR_DEVICE_NOT_CONNECTED;
      return 0;
    }
    return h->open(instanceId, process, error);
  }
  static std::uint32_t ioControl(std::uint64_t file, std::uint32_t code, const void* input, std::uint32_t inputBytes,
                                 void* output, std::uint32_t outputBytes, std::uint32_t process,
                                 std::uint32_t* information) {
    *information = 0;
    DeviceHost* h = host();
    if (!h) return plat::ERROR_DEVICE_NOT_CONNECTED;
    return h->ioControl(file, code, input, inputBytes, output, outputBytes, process, information);
  }
  static void close(std::uint64_t file) {
    if (DeviceHost* h = host()) h->close(file);
  }
  static void detach() {
    if (!finalised) DeviceHost::detach();
  }
  static bool reload(const char* restartInstanceId) {
    DeviceHost* h = host();
    return h && h->reload(restartInstanceId);
  }
};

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
  detach();
  std::unique_ptr<DeviceHost> host(new DeviceHost(*services));
  if (!host->load(listingFolder)) return false;
  traceForwarder.log_ = services->log;
  kos::setTraceSink(&traceForwarder, traceLevels());
  korva::korva_set_backend_maker(korva::FPGA_LEGACY, makers.legacy);
  korva::korva_set_backend_maker(korva::FPGA_AVALON, makers.avalon);
  host->driver_ = kos::createDriverObject("korva");
  const kos::NTSTATUS entry = korva::korva_driver_entry(host->driver_);
  if (!kos::NT_SUCCESS(entry)) {
    host->log("device host: the driver entry of korva failed (status " + hex(entry) + ")");
    return false;
  }
  host->bridges_ = std::make_unique<BridgeStacks>([h = host.get()](const std::string& line) { h->log(line); });
  host->startAll();
  host->startBridges();
  host->reportAll();
  host->clock_ = std::make_unique<MachineClock>(host->machine_);
  host->clock_->start();
  ops->open = HostOps::open;
  ops->ioControl = HostOps::ioControl;
  ops->close = HostOps::close;
  ops->detach = HostOps::detach;
  ops->reload = HostOps::reload;
  std::lock_guard lock(hostMutex);
  theHost = host.release();
  return true;
}

void DeviceHost::detach() {
  DeviceHost* host = nullptr;
  {
    std::lock_guard lock(hostMutex);
    std::swap(host, theHost);
  }
  delete host;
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
    stack->windows.push_back(std::make_unique<BarWindow>(machine_, base));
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

void DeviceHost::reportAll() {
  for (const auto& s : stacks_) {
    const std::string& instance = s->function->entry().instanceId;
    services_.deviceStarted(instance.c_str());
    for (std::uint32_t i = 0; const char* guid = kos::deviceInterface(s->device, i); ++i)
      services_.addInterface(instance.c_str(), guid, interfacePath(instance, guid).c_str());
  }
  bridges_->report([&](const std::string& instance) { services_.deviceStarted(instance.c_str()); },
                   [&](const std::string& instance, const std::string& guid, const std::string& path) {
                     services_.addInterface(instance.c_str(), guid.c_str(), path.c_str());
                   });
}

bool DeviceHost::reload(const char* restartInstanceId) {
  const std::string text = descriptionText();
  if (structureOf(text) != structureOf(loadedText_)) return false;
  std::vector<plat::PciFunctionEntry> entries;
  std::vector<plat::MachineService> services;
  std::string error;
  if (!plat::parsePciFunctions(text, entries, error) || !plat::parseMachineServices(text, services, error))
    return false;
  const std::string restart = restartInstanceId ? lower(restartInstanceId) : std::string();
  // A board driver's stack restarts only with the whole host.
  for (const auto& s : stacks_)
    if (lower(s->function->entry().instanceId) == restart) return false;
  for (const plat::PciFunctionEntry& entry : entries) {
    pcisim::PciFunction* f = machine_.find(entry.instanceId);
    if (!f || !entry.present || !isBridgeFunction(*f)) continue;
    const auto running = bridges_->runningFilters(entry.instanceId);
    if (!running || *running != BridgeStacks::filtersOf(entry, services, nullptr) || lower(entry.instanceId) == restart)
      bridges_->start(entry, services);
  }
  loadedText_ = text;
  services_list_ = std::move(services);
  reportAll();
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
  traceForwarder.log_ = nullptr;
}

void DeviceHost::log(const std::string& line) { services_.log(line.c_str()); }

kos::Device* DeviceHost::device(const std::string& instanceId) {
  const std::string wanted = lower(instanceId);
  for (auto& s : stacks_)
    if (lower(s->function->entry().instanceId) == wanted) return s->device;
  return nullptr;
}

std::uint64_t DeviceHost::open(const char* instanceId, std::uint32_t process, std::uint32_t* error) {
  if (bridges_->has(instanceId)) {
    kos::ProcessScope scope(process);
    return bridges_->open(instanceId, error);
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
  files_[token] = file;
  *error = plat::ERROR_SUCCESS;
  return token;
}

std::uint32_t DeviceHost::ioControl(std::uint64_t token, std::uint32_t code, const void* input,
                                    std::uint32_t inputBytes, void* output, std::uint32_t outputBytes,
                                    std::uint32_t process, std::uint32_t* information) {
  if (token & kBridgeFileBit) {
    kos::ProcessScope scope(process);
    return bridges_->ioControl(token, code, input, inputBytes, output, outputBytes, information);
  }
  kos::File* file = nullptr;
  {
    std::lock_guard lock(filesMutex_);
    auto it = files_.find(token);
    if (it == files_.end()) return plat::ERROR_INVALID_HANDLE;
    file = it->second;
  }
  // The board driver's queue takes buffered requests only.
  if ((code & 3) != plat::METHOD_BUFFERED) return plat::ERROR_INVALID_FUNCTION;
  // The loader closes a file only after its last request returned.
  kos::ProcessScope scope(process);
  std::size_t returned = 0;
  const kos::NTSTATUS status = kos::deviceIoControl(file, code, input, inputBytes, output, outputBytes, &returned);
  *information = static_cast<std::uint32_t>(returned);
  return win32ErrorOf(status);
}

void DeviceHost::close(std::uint64_t token) {
  if (token & kBridgeFileBit) {
    bridges_->close(token);
    return;
  }
  kos::File* file = nullptr;
  {
    std::lock_guard lock(filesMutex_);
    auto it = files_.find(token);
    if (it == files_.end()) return;
    file = it->second;
    files_.erase(it);
  }
  kos::closeFile(file);
}

void DeviceHost::closeAll() {
  std::map<std::uint64_t, kos::File*> open;
  {
    std::lock_guard lock(filesMutex_);
    open.swap(files_);
  }
  for (auto& [token, file] : open) kos::closeFile(file);
  if (bridges_) bridges_->closeAll();
}

}  // namespace devhost
