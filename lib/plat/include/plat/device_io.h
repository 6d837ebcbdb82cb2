// Device I/O in Win32 shapes: opening a device path of the machine
// description (plat/devices.h) and device-control requests on the handle.
// A driver registers itself under its service name; opening a path hands the
// open to the driver named by the device that carries the interface.
#pragma once
#include <memory>
#include <string>

#include "plat/devices.h"
#include "plat/error.h"
#include "plat/file.h"

namespace plat {

inline constexpr DWORD METHOD_BUFFERED = 0;
inline constexpr DWORD METHOD_IN_DIRECT = 1;
inline constexpr DWORD METHOD_OUT_DIRECT = 2;
inline constexpr DWORD METHOD_NEITHER = 3;
inline constexpr DWORD FILE_ANY_ACCESS = 0;
inline constexpr DWORD ERROR_INVALID_FUNCTION = 1;
inline constexpr DWORD ERROR_NOT_READY = 21;
inline constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;

constexpr DWORD CTL_CODE(DWORD deviceType, DWORD function, DWORD method, DWORD access) {
  return (deviceType << 16) | (access << 14) | (function << 2) | method;
}

// One device-control request as the driver sees it. For METHOD_BUFFERED
// input and output are the same system buffer of max(in, out) bytes, filled
// with the caller's input; the driver sets `information` to the number of
// bytes to copy back.
struct DeviceIoRequest {
  DWORD code = 0;
  const void* input = nullptr;
  DWORD inputLength = 0;
  void* output = nullptr;
  DWORD outputLength = 0;
  DWORD processId = 0;  // the calling process
  DWORD information = 0;
};

// An open instance of a device.
class IfDeviceFile {
 public:
  virtual ~IfDeviceFile() = default;
  // Win32 error number; ERROR_SUCCESS completes the request.
  virtual DWORD ioControl(DeviceIoRequest& request) = 0;
};

class IfDeviceDriver {
 public:
  virtual ~IfDeviceDriver() = default;
  // Opens the device behind an interface; null with *error set refuses.
  virtual std::shared_ptr<IfDeviceFile> open(const DeviceInterfaceInfo& device, DWORD processId, DWORD* error) = 0;
};

// Registers (or, with null, removes) the driver of a service name.
void registerDeviceDriver(const std::string& service, std::shared_ptr<IfDeviceDriver> driver);

// "\\?\..." and "\\.\..." paths.
bool isDevicePath(const char* path);

// CreateFileA for device paths; other paths go to plat::CreateFileA. An
// unknown or absent device gives ERROR_FILE_NOT_FOUND, a device whose driver
// is not loaded ERROR_DEVICE_NOT_CONNECTED.
HANDLE CreateDeviceFileA(const char* path, DWORD access, DWORD shareMode, DWORD creation, DWORD flags);

// Synchronous only (overlapped must be null). For METHOD_BUFFERED the
// caller's output is written only when the driver completes with success;
// *returned is then the driver's byte count, else 0.
bool DeviceIoControl(HANDLE device, DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
                     DWORD* returned, void* overlapped);

// The process id that device requests of this thread carry. Tests use
// ScopedCallerProcess to send requests as another process would.
DWORD callerProcessId();
class ScopedCallerProcess {
 public:
  explicit ScopedCallerProcess(DWORD processId);
  ~ScopedCallerProcess();
  ScopedCallerProcess(const ScopedCallerProcess&) = delete;
  ScopedCallerProcess& operator=(const ScopedCallerProcess&) = delete;

 private:
  DWORD previous_;
};

}  // namespace plat
