// The device host: the shared object libkorva_devhost.so that starts the
// kernel drivers' devices of the machine description and answers their
// files. The device layer loads it (dlopen, RTLD_NOW | RTLD_LOCAL) from the
// folder "korva" below the folder of the module that holds this layer, the
// first time a device list
// or file is made while the description has devices of a kernel-driver
// service and no driver of that service is registered in-process. It sits
// above this layer, so the two meet only through the C records below: the
// host keeps its own copy of the platform stand-ins and reaches the
// loader's (its log, its VirtualAlloc regions) through the services.
//
// A device of a kernel-driver service, or one whose upper filters name an
// installed service of a kernel driver, is present only while the host has
// started it; its interfaces are the ones the drivers registered, and the
// description's <interface> elements stay for in-process test doubles.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

extern "C" {

// What the loader gives the host; valid until the host is detached.
struct PlatDeviceHostServices {
  std::uint32_t size;  // sizeof(PlatDeviceHostServices)
  // One line of the host or of a driver's trace.
  void (*log)(const char* line);
  // True when [address, address + bytes) is memory VirtualAlloc gave the
  // loader's process and not yet released.
  bool (*isUserMemory)(const void* address, std::size_t bytes);
  // A started device and one of its interfaces (GUID text, device path).
  void (*addInterface)(const char* instanceId, const char* interfaceGuid, const char* path);
  // A started device (with or without interfaces).
  void (*deviceStarted)(const char* instanceId);
  // True when a driver registered in the loader's process serves devices
  // of the service (a test double): the host leaves those devices out.
  bool (*servedInProcess)(const char* service);
  // The loader's simulation-speed settings for the host's simulated
  // functions, as kPlatHost* flags (null, or 0: as real hardware, paced).
  // The host asks at its start and whenever a file is opened.
  std::uint32_t (*simulationTiming)();
};

// simulationTiming's flags. The functions' I2C buses move their bytes
// without the bus's time ("i2c_sim/limit_speed" false).
inline constexpr std::uint32_t kPlatHostI2cUnpaced = 1;
// The drivers' busy waits (the hardware's settling times) end at once: the
// simulated functions take every register write at once ("sleeps/skip").
inline constexpr std::uint32_t kPlatHostStallsSkipped = 2;

// What the host answers. File tokens are the host's; 0 is no file.
struct PlatDeviceHostOps {
  std::uint32_t size;  // sizeof(PlatDeviceHostOps)
  // Opens the started device for the process; 0 with *error (a Win32
  // error number) on refusal.
  std::uint64_t (*open)(const char* instanceId, std::uint32_t process, std::uint32_t* error);
  // One request: a buffered code's input and output are one buffer (the
  // loader's system buffer), a direct code's output is the caller's own;
  // a Win32 error number, ERROR_SUCCESS with *information bytes.
  std::uint32_t (*ioControl)(std::uint64_t file, std::uint32_t code, const void* input, std::uint32_t inputBytes,
                             void* output, std::uint32_t outputBytes, std::uint32_t process,
                             std::uint32_t* information);
  void (*close)(std::uint64_t file);
  // Closes the loader's files; the last loader's detach stops and removes
  // every device.
  void (*detach)();
  // The description changed: restarts the stacks whose devices changed
  // (and the one of `restartInstanceId`, when not null) from it as it is
  // now, for every loader attached, keeps the others with their files, and
  // reports every started device and its interfaces again to this loader
  // before it returns. False, with nothing
  // changed, when it cannot do so in place (functions or boards changed,
  // or a board driver's device is to restart): the loader then detaches
  // and attaches again.
  bool (*reload)(const char* restartInstanceId);
};

// The host's entry: starts the devices of the description under the
// platform root, reporting each started device and its interfaces through
// services->deviceStarted and services->addInterface before it returns;
// fills `ops`. False (with
// reasons logged) when the host cannot run at all.
using PlatDeviceHostAttach = bool (*)(const PlatDeviceHostServices* services, PlatDeviceHostOps* ops);

// The host's fault entry for the tests of programs that load the library:
// the Avalon function of the instance id vanishes (gone: every register of
// every BAR reads all ones, writes are lost, no interrupt) or is back.
// False when the running host has no such Avalon function.
using PlatDeviceHostSetBoardGone = bool (*)(const char* instanceId, bool gone);
}

namespace plat {

// Below the folder of the library that holds the device layer: a private
// plug-in of the device library, which nothing links.
inline constexpr const char* kDeviceHostLibrary = "korva/libkorva_devhost.so";
inline constexpr const char* kDeviceHostEntry = "korva_devhost_attach";
inline constexpr const char* kDeviceHostBoardGoneEntry = "korva_devhost_set_board_gone";

// Whether a device of this service is started by the device host.
bool isKernelDriverService(std::string_view service);

// What the hosts attached from now on are told of the simulation speed
// (simulationTiming): the device library passes its settings (null: 0).
void setDeviceHostTiming(std::function<std::uint32_t()> source);

// Where the device layer's and the host's lines go (null: standard error).
void setDeviceLogSink(std::function<void(std::string_view line)> sink);
void deviceLog(std::string_view line);

// Tests that link the host in-process: `attach` is used instead of
// loading the shared object (null: load it again).
void useDeviceHost(PlatDeviceHostAttach attach);

// Detaches a host that is attached; the next list or file attaches again.
void resetDeviceHost();

// Restarts the device's stack in this process's host from the description
// as it is now (nothing when no host is attached: the next list attaches
// one for it).
void restartHostedDevice(const std::string& instanceId);

}  // namespace plat
