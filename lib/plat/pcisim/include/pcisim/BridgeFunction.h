// The enclosure's Pericom PCIe bridge as a PCI function (0x12D8:0xE110 or
// 0xE112): the configuration dwords the bridge filter reads (identity at
// 0x00, class at 0x08, header type at 0x0C, bus numbers at 0x18) and the
// EEPROM controller at 0x70. A command written there (bit 0 start, bit 1
// write, mode bits 7..4, word index bits 15..9, a write's word in bits
// 31..16) keeps bit 0 set for the controller's busy time; a read's word is
// then in bits 31..16.
//
// The 128 EEPROM words live in an image file
//   <root>/machine/bridges/<instance id, non-alphanumerics as '_'>.eeprom
// (256 bytes, little-endian words; missing or short: all bits set),
// written at once on every completed write, so a bridge keeps its
// identification over restarts of the machine.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "plat/bridge_requests.h"
#include "plat/devices.h"

namespace pcisim {

inline constexpr std::uint16_t kPericomVendor = 0x12D8;
inline constexpr std::uint16_t kBridgeE110 = 0xE110;
inline constexpr std::uint16_t kBridgeE112 = 0xE112;
inline constexpr std::uint32_t kBridgeEepromWords = plat::kBridgeEepromWords;
inline constexpr std::uint32_t kBridgeEepromRegister = plat::kBridgeEepromConfigOffset;
inline constexpr std::uint32_t kBridgeBusNumbers = plat::kBridgeBusNumbersOffset;

class BridgeFunction {
 public:
  struct Knobs {
    // The controller stays busy however long one waits.
    bool busyStuck = false;
    // The bus stub below the bridge's filter answers no bus-interface
    // query (the filter then has no configuration access).
    bool noBusInterface = false;
    std::chrono::microseconds busyTime{50};
  };

  // False for a hardware ID that names no Pericom bridge.
  static bool isBridge(std::uint16_t vendor, std::uint16_t device);

  BridgeFunction(const plat::PciFunctionEntry& entry, std::uint16_t device);

  const plat::PciFunctionEntry& entry() const { return entry_; }
  std::uint16_t deviceId() const { return device_; }

  // Dword access; false for an offset that is no multiple of 4 or lies
  // past the 256 bytes. Dwords the bridge does not model read 0; writes
  // other than the EEPROM command change nothing.
  bool readConfig(std::uint32_t offset, std::uint32_t& value);
  bool writeConfig(std::uint32_t offset, std::uint32_t value);

  void setKnobs(const Knobs& knobs);
  Knobs knobs() const;

  static std::filesystem::path imageFile(const std::string& instanceId);
  static void readImage(const std::string& instanceId, std::uint16_t (&words)[kBridgeEepromWords]);
  // False when the file cannot be written.
  static bool writeImage(const std::string& instanceId, const std::uint16_t (&words)[kBridgeEepromWords]);

 private:
  // With the lock held: completes a command whose busy time has passed.
  void settle();

  const plat::PciFunctionEntry entry_;
  const std::uint16_t device_;
  mutable std::mutex mutex_;  // guards everything below; taken by any thread of the host
  Knobs knobs_;
  std::uint32_t controller_ = 0;
  bool pending_ = false;
  std::chrono::steady_clock::time_point doneAt_{};
};

}  // namespace pcisim
