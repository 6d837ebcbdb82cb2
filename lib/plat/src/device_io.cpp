// Device paths and device-control requests routed to registered drivers.
#include "plat/device_io.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "device_host_state.h"
#include "plat/system.h"

namespace plat {
namespace {

// Opens device paths and carries control requests to whatever serves the device. An open looks the
// path up in the machine description, picks the registered driver of its service or else the
// device host, and wraps the resulting file in a handle. DeviceIoControl finds that file again
// through the handle and passes it one request, together with the process id in force on the
// calling thread.
std::mutex driverMutex;  // guards drivers
std::map<std::string, std::shared_ptr<IfDeviceDriver>> drivers;

// Zero means no override, so callerProcessId falls back to the real process. Being per thread, an
// override does not leak into requests made by other threads.
thread_local DWORD callerOverride = 0;

class DeviceHandle : public HandleObject {
 public:
  explicit DeviceHandle(std::shared_ptr<IfDeviceFile> file) : file(std::move(file)) {}
  std::shared_ptr<IfDeviceFile> file;
};

}  // namespace

void registerDeviceDriver(const std::string& service, std::shared_ptr<IfDeviceDriver> driver) {
  std::lock_guard lock(driverMutex);
  // A null driver unregisters the service. Handles already open keep the file they were given.
  if (driver)
    drivers[service] = std::move(driver);
  else
    drivers.erase(service);
}

namespace detail {
bool isDeviceDriverRegistered(const std::string& service) {
  std::lock_guard lock(driverMutex);
  return drivers.count(service) != 0;
}
}  // namespace detail

bool isDevicePath(const char* path) {
  return path && (std::strncmp(path, "\\\\?\\", 4) == 0 || std::strncmp(path, "\\\\.\\", 4) == 0);
}

HANDLE CreateDeviceFileA(const char* path, DWORD access, DWORD shareMode, DWORD creation, DWORD flags) {
  if (!isDevicePath(path)) return CreateFileA(path, access, shareMode, creation, flags);
  if (creation != OPEN_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto device = findDeviceInterface(path);
  if (!device) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::shared_ptr<IfDeviceDriver> driver;
  {
    // The pointer is copied out so that open runs without the lock. The driver then stays alive if
    // it is unregistered meanwhile, and may itself call the registration functions without
    // deadlock.
    std::lock_guard lock(driverMutex);
    auto it = drivers.find(device->service);
    if (it != drivers.end()) driver = it->second;
  }
  DWORD error = ERROR_GEN_FAILURE;
  std::shared_ptr<IfDeviceFile> file;
  // An in-process driver wins over the device host.
  if (driver) {
    file = driver->open(*device, callerProcessId(), &error);
  } else if (device->hosted) {
    file = detail::openHosted(detail::currentHost(), device->instanceId, callerProcessId(), &error);
  } else {
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return INVALID_HANDLE_VALUE;
  }
  if (!file) {
    // A null file must never look like success, even if the driver left the error at
    // ERROR_SUCCESS.
    SetLastError(error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return registerHandle(std::make_shared<DeviceHandle>(std::move(file)));
}

bool DeviceIoControl(HANDLE device, DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
                     DWORD* returned, void* overlapped) {
  if (returned) *returned = 0;
  auto handle = std::dynamic_pointer_cast<DeviceHandle>(lookupHandle(device));
  if (!handle) return failWith(ERROR_INVALID_HANDLE);
  if (overlapped) return failWith(ERROR_NOT_SUPPORTED);
  if ((inputSize && !input) || (outputSize && !output)) return failWith(ERROR_INVALID_PARAMETER);

  DeviceIoRequest request;
  request.code = code;
  request.processId = callerProcessId();
  std::vector<unsigned char> systemBuffer;
  bool buffered = (code & 3) == METHOD_BUFFERED;
  if (buffered) {
    // One zeroed buffer serves both directions: with 8 bytes in and 32 out it has 32 bytes, the
    // input in the first 8. The driver must read its input before writing output over it.
    systemBuffer.assign(std::max(inputSize, outputSize), 0);
    if (inputSize) std::memcpy(systemBuffer.data(), input, inputSize);
    request.input = request.output = systemBuffer.data();
  } else {
    request.input = input;
    request.output = output;
  }
  request.inputLength = inputSize;
  request.outputLength = outputSize;

  DWORD status = handle->file->ioControl(request);
  if (status != ERROR_SUCCESS) return failWith(status);
  // A driver that reports 40 bytes for a 32-byte output has 32 copied and returned.
  DWORD count = std::min(request.information, outputSize);
  if (buffered && count) std::memcpy(output, systemBuffer.data(), count);
  if (returned) *returned = count;
  SetLastError(ERROR_SUCCESS);
  return true;
}

DWORD callerProcessId() { return callerOverride ? callerOverride : GetCurrentProcessId(); }

// The previous value is kept, so nested scopes unwind to the outer caller's id.
ScopedCallerProcess::ScopedCallerProcess(DWORD processId) : previous_(callerOverride) { callerOverride = processId; }
ScopedCallerProcess::~ScopedCallerProcess() { callerOverride = previous_; }

}  // namespace plat
