// Loading and attaching the device host, and the files of its devices.
#include "plat/device_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "device_host_state.h"
#include "plat/devices.h"
#include "plat/memory.h"
#include "plat/root.h"
#include "plat/system.h"

namespace plat {
namespace {

std::mutex sinkMutex;  // guards logSink
std::function<void(std::string_view)> logSink;

std::mutex timingMutex;  // guards timingSource
std::function<std::uint32_t()> timingSource;

std::mutex hostMutex;  // guards the attachment state below
PlatDeviceHostAttach inProcessAttach = nullptr;
std::shared_ptr<detail::AttachedHost> attached;
std::string attachedText;  // attachmentKey of the attached host's description
bool attempted = false;
detail::HostedReport attachedReport;

// What is reported while an attach or reload runs (on its thread).
thread_local detail::HostedReport* reporting = nullptr;

extern "C" void serviceLog(const char* line) { deviceLog(line ? line : ""); }
extern "C" bool serviceIsUserMemory(const void* address, std::size_t bytes) {
  return IsVirtualAllocRange(address, bytes);
}
extern "C" void serviceAddInterface(const char* instanceId, const char* guid, const char* path) {
  if (!instanceId || !guid || !path) return;
  if (!reporting) {
    deviceLog(std::string("device host: ") + instanceId + ": interface reported after the attach, left out");
    return;
  }
  auto parsed = guidFromString(guid);
  if (!parsed) {
    deviceLog(std::string("device host: ") + instanceId + ": interface " + guid + " is no GUID, left out");
    return;
  }
  reporting->interfaces.push_back({instanceId, *parsed, path});
}
extern "C" void serviceDeviceStarted(const char* instanceId) {
  if (!instanceId) return;
  if (!reporting) {
    deviceLog(std::string("device host: ") + instanceId + ": start reported after the attach, left out");
    return;
  }
  reporting->started.emplace_back(instanceId);
}

extern "C" bool serviceServedInProcess(const char* service) {
  return service && detail::isDeviceDriverRegistered(service);
}

extern "C" std::uint32_t serviceSimulationTiming() {
  std::lock_guard lock(timingMutex);
  return timingSource ? timingSource() : 0;
}

const PlatDeviceHostServices kServices = {sizeof(PlatDeviceHostServices),
                                          serviceLog,
                                          serviceIsUserMemory,
                                          serviceAddInterface,
                                          serviceDeviceStarted,
                                          serviceServedInProcess,
                                          serviceSimulationTiming};

std::filesystem::path ownFolder() {
  char path[4096];
  if (GetModuleFileNameA(moduleOfAddress(reinterpret_cast<const void*>(&ownFolder)), path, sizeof path) == 0) return {};
  return std::filesystem::path(path).parent_path();
}

}  // namespace

namespace detail {

// One attached host. Requests hold the state lock shared; the detach takes
// it alone, so no call is inside the host while it stops, and a file of a
// detached host answers ERROR_DEVICE_NOT_CONNECTED without calling it.
class AttachedHost {
 public:
  explicit AttachedHost(const PlatDeviceHostOps& ops) : ops_(ops) {}
  ~AttachedHost() { detach(); }
  AttachedHost(const AttachedHost&) = delete;
  AttachedHost& operator=(const AttachedHost&) = delete;

  void detach() {
    std::unique_lock lock(stateMutex_);
    if (detached_) return;
    detached_ = true;
    if (ops_.detach) ops_.detach();
  }

  std::uint64_t open(const std::string& instanceId, DWORD process, DWORD* error) {
    std::shared_lock lock(stateMutex_);
    if (detached_ || !ops_.open) {
      *error = ERROR_DEVICE_NOT_CONNECTED;
      return 0;
    }
    std::uint32_t e = ERROR_GEN_FAILURE;
    const std::uint64_t file = ops_.open(instanceId.c_str(), process, &e);
    *error = file ? ERROR_SUCCESS : (e == ERROR_SUCCESS ? ERROR_GEN_FAILURE : e);
    return file;
  }

  DWORD ioControl(std::uint64_t file, DeviceIoRequest& request) {
    std::shared_lock lock(stateMutex_);
    if (detached_ || !ops_.ioControl) return ERROR_DEVICE_NOT_CONNECTED;
    // A buffered request's input and output are device I/O's one system
    // buffer, as large as the larger of the two.
    std::uint32_t information = 0;
    const std::uint32_t status = ops_.ioControl(file, request.code, request.input, request.inputLength, request.output,
                                                request.outputLength, request.processId, &information);
    request.information = status == ERROR_SUCCESS ? information : 0;
    return status;
  }

  void close(std::uint64_t file) {
    std::shared_lock lock(stateMutex_);
    if (!detached_ && ops_.close) ops_.close(file);
  }

  // Requests of the stacks that stay go on meanwhile.
  bool reload(const char* restartInstanceId, HostedReport& report) {
    std::shared_lock lock(stateMutex_);
    if (detached_ || !ops_.reload) return false;
    HostedReport fresh;
    reporting = &fresh;
    const bool ok = ops_.reload(restartInstanceId);
    reporting = nullptr;
    if (ok) report = std::move(fresh);
    return ok;
  }

 private:
  PlatDeviceHostOps ops_;
  std::shared_mutex stateMutex_;  // guards detached_ against the calls into the host
  bool detached_ = false;
};

namespace {

class HostedFile : public IfDeviceFile {
 public:
  HostedFile(std::shared_ptr<AttachedHost> host, std::uint64_t file) : host_(std::move(host)), file_(file) {}
  ~HostedFile() override { host_->close(file_); }
  DWORD ioControl(DeviceIoRequest& request) override { return host_->ioControl(file_, request); }

 private:
  std::shared_ptr<AttachedHost> host_;
  std::uint64_t file_;
};

// The host's entry: the in-process one, else the shared object's, loaded
// once and kept for the process (a later description attaches it again;
// unloading it at exit would race the finalisation of its own objects).
PlatDeviceHostAttach hostEntry() {
  if (inProcessAttach) return inProcessAttach;
  static PlatDeviceHostAttach loaded = nullptr;  // guarded by hostMutex
  if (loaded) return loaded;
  const std::filesystem::path path = ownFolder() / kDeviceHostLibrary;
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    deviceLog("device host: cannot load " + path.string() + ": " + (why ? why : "unknown reason"));
    return nullptr;
  }
  loaded = reinterpret_cast<PlatDeviceHostAttach>(::dlsym(library, kDeviceHostEntry));
  if (!loaded) {
    deviceLog("device host: " + path.string() + " has no entry " + kDeviceHostEntry);
    ::dlclose(library);
  }
  return loaded;
}

// Attaches a host; null (reasons logged) when there is none to run.
std::shared_ptr<AttachedHost> attachHost(HostedReport& report) {
  PlatDeviceHostAttach attach = hostEntry();
  if (!attach) return nullptr;
  PlatDeviceHostOps ops{};
  ops.size = sizeof ops;
  reporting = &report;
  const bool ok = attach(&kServices, &ops);
  reporting = nullptr;
  if (!ok || ops.size != sizeof ops || !ops.open || !ops.ioControl || !ops.close || !ops.detach || !ops.reload) {
    deviceLog("device host: the host did not attach");
    report = {};
    if (ok && ops.detach) ops.detach();
    return nullptr;
  }
  return std::make_shared<AttachedHost>(ops);
}

// A host keeps its functions' files below the platform root it started
// under: a live host serves the same root and description only, and a new
// root restarts it even for an unchanged text.
std::string attachmentKey(const std::string& descriptionText) { return platRoot().string() + '\n' + descriptionText; }

// With hostMutex held: the host for the text (an attachment key),
// reloaded in place when `reload`, the root is the same and the host
// allows it, else attached anew. Answers the host
// that was replaced, to go outside the lock.
std::shared_ptr<AttachedHost> refreshLocked(const std::string& text, bool reload, const char* restartInstanceId) {
  const std::string root = platRoot().string() + '\n';
  const bool sameRoot = attachedText.compare(0, root.size(), root) == 0;
  if (reload && sameRoot && attached && attached->reload(restartInstanceId, attachedReport)) {
    attachedText = text;
    return nullptr;
  }
  std::shared_ptr<AttachedHost> old = std::move(attached);
  if (old) old->detach();
  attachedReport = {};
  attempted = true;
  attachedText = text;
  attached = attachHost(attachedReport);
  if (!attached) deviceLog("device host: the devices of the kernel drivers are absent");
  return old;
}

}  // namespace

HostedDevices hostedDevices(const std::string& descriptionText) {
  const std::string key = attachmentKey(descriptionText);
  std::shared_ptr<AttachedHost> old;
  HostedDevices result;
  {
    std::lock_guard lock(hostMutex);
    if (!attempted || attachedText != key) old = refreshLocked(key, attempted, nullptr);
    result.host = attached;
    result.started = attachedReport.started;
    result.interfaces = attachedReport.interfaces;
  }
  return result;  // `old` goes here, outside the lock, with its last file
}

std::shared_ptr<AttachedHost> currentHost() {
  std::lock_guard lock(hostMutex);
  return attached;
}

std::shared_ptr<IfDeviceFile> openHosted(const std::shared_ptr<AttachedHost>& host, const std::string& instanceId,
                                         DWORD process, DWORD* error) {
  if (!host) {
    *error = ERROR_DEVICE_NOT_CONNECTED;
    return nullptr;
  }
  const std::uint64_t file = host->open(instanceId, process, error);
  if (!file) return nullptr;
  return std::make_shared<HostedFile>(host, file);
}

}  // namespace detail

bool isKernelDriverService(std::string_view service) { return service == "korva" || service == "vema2"; }

void setDeviceHostTiming(std::function<std::uint32_t()> source) {
  std::lock_guard lock(timingMutex);
  timingSource = std::move(source);
}

void setDeviceLogSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(sinkMutex);
  logSink = std::move(sink);
}

void deviceLog(std::string_view line) {
  std::lock_guard lock(sinkMutex);
  if (logSink) {
    logSink(line);
    return;
  }
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void useDeviceHost(PlatDeviceHostAttach attach) {
  resetDeviceHost();
  std::lock_guard lock(hostMutex);
  inProcessAttach = attach;
}

void resetDeviceHost() {
  std::shared_ptr<detail::AttachedHost> old;
  {
    std::lock_guard lock(hostMutex);
    old = std::move(attached);
    if (old) old->detach();
    attachedReport = {};
    attachedText.clear();
    attempted = false;
  }
}

void restartHostedDevice(const std::string& instanceId) {
  std::string text, fault;
  (void)readMachineDescription(text, fault);  // a description that cannot be read describes no device
  std::shared_ptr<detail::AttachedHost> old;
  {
    std::lock_guard lock(hostMutex);
    if (!attached) return;
    old = detail::refreshLocked(detail::attachmentKey(text), true, instanceId.c_str());
  }
}

}  // namespace plat
