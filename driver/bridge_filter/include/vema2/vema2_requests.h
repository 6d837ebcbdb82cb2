// The bridge filter driver vema2's requests on an enclosure's Pericom
// bridge: the ten device-control codes 0x80002002 + 4n (every byte in and
// out travels in the caller's output buffer), served over the bridge's
// configuration space through the bus interface, with the EEPROM reached
// through the controller dword at 0x70. Written to driver rules: no
// library containers, no exceptions, no RTTI; it calls only kos.
#pragma once
#include <cstdint>

#include "kos/status.h"
#include "kos/sync.h"

namespace vema2 {

inline constexpr std::uint32_t kRequestCount = 10;
constexpr std::uint32_t requestCode(std::uint32_t n) { return 0x80000000u | (0x800u + n) << 2 | 2u; }

inline constexpr std::uint32_t kEepromWords = 128;
inline constexpr std::uint16_t kE112BaseWord = 52;
// The controller must take a command within this time.
inline constexpr std::uint64_t kEepromTimeoutUs = 200000;

// The bus interface the bus driver below hands the filter; bytes
// transferred are answered (4 for a whole dword).
struct BusInterface {
  void* context = nullptr;
  std::uint32_t (*readConfig)(void* context, std::uint32_t offset, std::uint32_t* value) = nullptr;
  std::uint32_t (*writeConfig)(void* context, std::uint32_t offset, std::uint32_t value) = nullptr;
};

// The filter's per-bridge record (its device extension's request part).
struct BridgeState {
  BusInterface bus;
  bool hasBus = false;
  std::uint16_t vendor = 0;
  std::uint16_t device = 0;
  std::uint32_t eepromMode = 0;
  std::uint16_t baseWord = 0;
  std::uint16_t wordBuffer[kEepromWords] = {};
  kos::WaitLock lock;  // one request at a time; taken at passive level only
};

// Reads the bridge's identity through the bus interface; false when there
// is none or dword 0 does not read.
bool bridgeIdentify(BridgeState& state, const BusInterface* bus);

// One request. `passDown` is set (and STATUS_SUCCESS answered) for what
// the filter does not serve: the lower driver then takes it.
kos::NTSTATUS bridgeDeviceControl(BridgeState& state, std::uint32_t code, void* output, std::uint32_t outputLength,
                                  std::uint32_t* information, bool* passDown);

}  // namespace vema2
