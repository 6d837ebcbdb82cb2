// The device stacks of the enclosure's Pericom bridges: each is the bus
// stub over the simulated bridge function (configuration space through the
// standard bus interface; requests that reach it answer as the bus driver
// does) with the upper filters the device lists above it, a filter loading
// while its service is installed and its driver is built here (`vema2`).
// A filter name without <service> stands for another product's driver,
// which this machine does not simulate: it loads nothing. A stack is
// replayed from the description on a restart; files opened on
// the old stack stay sound: they close as usual and their requests answer
// ERROR_DEVICE_NOT_CONNECTED.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kos/wdm.h"
#include "pcisim/BridgeFunction.h"
#include "plat/devices.h"

namespace devhost {

// Tokens of bridge files carry this bit, so the host tells them from the
// board driver's.
inline constexpr std::uint64_t kBridgeFileBit = std::uint64_t{1} << 63;

class BridgeStacks {
 public:
  using Log = std::function<void(const std::string& line)>;
  // A started device's interface: GUID text and device path.
  using Report = std::function<void(const std::string& instanceId, const std::string& guid, const std::string& path)>;

  explicit BridgeStacks(Log log);
  ~BridgeStacks();  // stops every stack
  BridgeStacks(const BridgeStacks&) = delete;
  BridgeStacks& operator=(const BridgeStacks&) = delete;

  // Builds and starts the stack of a bridge function (a stack it had is
  // stopped first); false, with the reason logged, when it did not start.
  bool start(const plat::PciFunctionEntry& entry, const std::vector<plat::MachineService>& services);
  void stop(const std::string& instanceId);
  // The filter drivers a stack of this entry would load, in stack order.
  static std::vector<std::string> filtersOf(const plat::PciFunctionEntry& entry,
                                            const std::vector<plat::MachineService>& services, const Log& log);
  // The drivers of the running stack (none when it does not run).
  std::optional<std::vector<std::string>> runningFilters(const std::string& instanceId);

  // The started stacks and their enabled interfaces.
  void report(const std::function<void(const std::string& instanceId)>& started, const Report& interface);

  bool has(const std::string& instanceId);
  // The simulated function of a bridge (kept over restarts, so its knobs
  // stay); null for an instance that never started.
  pcisim::BridgeFunction* function(const std::string& instanceId);

  std::uint64_t open(const std::string& instanceId, std::uint32_t* error);
  std::uint32_t ioControl(std::uint64_t token, std::uint32_t code, const void* input, std::uint32_t inputBytes,
                          void* output, std::uint32_t outputBytes, std::uint32_t* information);
  void close(std::uint64_t token);
  void closeAll();

  // Tests: opens of the bridge are refused with `error` (0: allowed again),
  // as the system refuses a device another program holds; the files open.
  void refuseOpens(const std::string& instanceId, std::uint32_t error);
  std::size_t openFiles();

  // The create, close and device-control requests that reached a running
  // bridge's bus stub (tests: what passed the filters).
  std::uint32_t requestsBelow(const std::string& instanceId);

  struct Stack;
  struct File;

 private:
  std::shared_ptr<Stack> find(const std::string& instanceId);
  void stopStack(const std::shared_ptr<Stack>& stack);

  Log log_;
  kos::wdm::DriverObject* bus_ = nullptr;
  kos::wdm::DriverObject* vema2_ = nullptr;
  std::mutex mutex_;  // guards the maps below; never held across a request
  std::map<std::string, std::unique_ptr<pcisim::BridgeFunction>> functions_;  // by lower-case instance id
  std::map<std::string, std::shared_ptr<Stack>> stacks_;                      // by lower-case instance id
  std::map<std::uint64_t, std::shared_ptr<File>> files_;
  std::map<std::string, std::uint32_t> refusedOpens_;  // by lower-case instance id
  std::uint64_t nextFile_ = 1;
};

// How the bridge stacks' completions reach the caller.
std::uint32_t bridgeWin32ErrorOf(kos::NTSTATUS status);

}  // namespace devhost
