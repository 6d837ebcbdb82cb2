// The device host: builds a device stack for each present PCI function of
// the machine description whose service is the board driver `korva` (a
// bus stub over pcisim's function answering configuration space, the
// function driver `korva_sys` above it), starts it (add, prepare hardware
// with the BARs and the interrupt line as resources, D0 entry), reports
// the interfaces the driver registered and answers the files and requests
// of the started devices on the caller's thread. Each present Pericom
// bridge gets its stack of bus stub and upper filters (BridgeStacks).
//
// The loaders attached share one set of stacks, so a reload (the ops'
// reload of any loader) acts for all of them: a bridge stack it replaces
// is replaced for every loader, whose files on the old stack still close
// and answer ERROR_DEVICE_NOT_CONNECTED; the description it reloaded is the
// one later loaders must match, and the reloading loader alone is told the
// devices again (each other loader finds the description changed on its
// next list and reloads, which then restarts nothing). A change a reload
// cannot make in place needs the whole host: while other loaders hold it,
// their devices and files stay, and the loader that asked, detaching and
// attaching again, is refused as any loader on another description is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devhost/BridgeStacks.h"
#include "korva/korva_device.h"
#include "kos/device.h"
#include "pcisim/PciMachine.h"
#include "plat/device_host.h"

namespace devhost {

class MachineClock;

// The back ends the driver is assembled with, by FPGA kind.
struct BackendMakers {
  korva::t_backend_maker legacy = nullptr;
  korva::t_backend_maker avalon = nullptr;
};

// A request's completion as the Win32 error its caller sees.
std::uint32_t win32ErrorOf(kos::NTSTATUS status);

// The trace levels the host enables: $KORVA_DRIVER_TRACE (the flags 1, 2, 4
// as a number), else warnings and errors.
std::uint32_t traceLevels();

class DeviceHost {
 public:
  struct Stack;

  // One host per process: it owns the driver object and the register
  // space of the BARs.
  static DeviceHost* current();

  // Starts the devices of <root>/machine/devices.xml with the board
  // listing of `listingFolder`; reports through `services`, fills `ops`.
  // False, with the reason logged, when the description does not read.
  // While a host runs, another loader shares it: it is told the started
  // devices' interfaces, and its files are its own; it is refused when the
  // description changed since the start or four loaders are attached.
  static bool attach(const PlatDeviceHostServices* services, PlatDeviceHostOps* ops,
                     const std::filesystem::path& listingFolder, const BackendMakers& makers);
  // The ops' detach of a loader: its files are closed; the last loader's
  // detach stops and removes every device.
  static void detach(std::size_t slot);
  // Whether memory belongs to the process of the loader whose request runs
  // on this thread (its isUserMemory service): the platform stand-ins of a
  // shared object that has its own copy of them ask this.
  static bool (*requestersMemory())(const void* address, std::size_t bytes);

  pcisim::PciMachine& machine() { return machine_; }
  BridgeStacks& bridges() { return *bridges_; }
  // The running host's Avalon function of the instance id vanishes or is
  // back (its `boardGone` knob); false without host or such function.
  static bool setBoardGone(const std::string& instanceId, bool gone);
  // The started device of an instance id (null when it did not start).
  kos::Device* device(const std::string& instanceId);

  ~DeviceHost();
  DeviceHost(const DeviceHost&) = delete;
  DeviceHost& operator=(const DeviceHost&) = delete;

 private:
  DeviceHost(const PlatDeviceHostServices& services);
  bool load(const std::filesystem::path& listingFolder);
  void startAll();
  void start(pcisim::PciFunction& function);
  void startBridges();
  void log(const std::string& line);

  bool share(const PlatDeviceHostServices& services, PlatDeviceHostOps& ops, const std::string& description);
  // Every started device and its interfaces, to one loader.
  void reportAll(const PlatDeviceHostServices& services);
  bool reload(std::size_t slot, const char* restartInstanceId);
  // Files by the slot of the loader that opened them.
  std::uint64_t open(std::size_t slot, const char* instanceId, std::uint32_t process, std::uint32_t* error);
  std::uint32_t ioControl(std::size_t slot, std::uint64_t file, std::uint32_t code, const void* input,
                          std::uint32_t inputBytes, void* output, std::uint32_t outputBytes, std::uint32_t process,
                          std::uint32_t* information);
  void close(std::size_t slot, std::uint64_t file);
  void closeFilesOf(std::size_t slot);
  void closeFile(std::uint64_t token, kos::File* file);
  void closeAll();

  friend struct HostOps;

  PlatDeviceHostServices services_;
  pcisim::PciMachine machine_;
  kos::DriverObject* driver_ = nullptr;
  std::vector<std::unique_ptr<Stack>> stacks_;  // started devices, in machine order
  std::unique_ptr<MachineClock> clock_;         // runs while the stacks stand
  std::unique_ptr<BridgeStacks> bridges_;
  // The description the stacks stand for, and its services (attaches,
  // detaches and reloads keep them; they run one at a time).
  std::string loadedText_;
  std::vector<plat::MachineService> services_list_;

  struct OpenFile {
    kos::File* file;   // null for a bridge's file (BridgeStacks holds it)
    std::size_t slot;  // of the loader that opened it
  };
  std::mutex filesMutex_;                    // guards files_ and nextFile_
  std::map<std::uint64_t, OpenFile> files_;  // by the token the loader holds
  std::uint64_t nextFile_ = 1;
};

}  // namespace devhost
