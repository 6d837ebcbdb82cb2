// The enclosure bridge filter in user space, for tests: the filter's
// request handling over a bridge's PCI configuration space (what the upper
// filter driver on the PCIe bridge does), and a model of the bridges of the
// machine description with their identification EEPROMs, registered at the
// device I/O seam as the driver of the "vema2" service.
//
// The filter reaches an EEPROM word through the configuration dword at 0x70:
// it writes a command (mode bits (mode * 16) | index << 9 | 1 to read, the
// mode bits | value << 16 | index << 9 | 3 to write) and reads the dword back
// until bit 0 is clear; a read's word is then in bits 31..16.
//
// The model keeps each bridge's 128 EEPROM words in an image file
//   <root>/machine/bridges/<instance id, non-alphanumerics as '_'>.eeprom
// (256 bytes, little-endian words; missing: all bits set). The secondary
// bus a bridge reports is the "secondary_bus" attribute of its device
// element in the machine description, else its bus number + 1.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "plat/bridge_requests.h"
#include "plat/device_io.h"
#include "vema2/vema2_requests.h"

namespace plat {

// What the filter reaches of its bridge.
class IfBridgeConfigSpace {
 public:
  virtual ~IfBridgeConfigSpace() = default;
  virtual std::uint32_t vendorId() const = 0;
  virtual std::uint32_t deviceId() const = 0;
  // False when the bus interface is not available.
  virtual bool hasBusInterface() const = 0;
  // Bytes transferred (4 on success).
  virtual std::uint32_t readConfig(std::uint32_t offset, std::uint32_t& value) = 0;
  virtual std::uint32_t writeConfig(std::uint32_t offset, std::uint32_t value) = 0;
};

// The filter's per-bridge state and requests: the bridge filter driver's
// request handling (vema2) over the model's configuration space. Win32
// error numbers stand for the driver's status: ERROR_GEN_FAILURE
// STATUS_UNSUCCESSFUL, ERROR_SEM_TIMEOUT STATUS_IO_TIMEOUT, ERROR_NOT_READY
// STATUS_DEVICE_CONFIGURATION_ERROR, ERROR_INVALID_PARAMETER
// STATUS_INVALID_PARAMETER (an output buffer shorter than the request's
// record), ERROR_INVALID_FUNCTION a request passed down the stack that
// nobody below serves.
class BridgeFilterDevice {
 public:
  explicit BridgeFilterDevice(std::shared_ptr<IfBridgeConfigSpace> bridge);
  DWORD handle(DeviceIoRequest& request);

 private:
  std::shared_ptr<IfBridgeConfigSpace> bridge_;
  vema2::BridgeState state_;
};

// The model of the bridges of the machine description.
class BridgeFilterModel : public IfDeviceDriver {
 public:
  // Registers a model as the "vema2" driver; the returned model stays the
  // registered one until unregistered (or replaced).
  static std::shared_ptr<BridgeFilterModel> install();
  static void uninstall();

  std::shared_ptr<IfDeviceFile> open(const DeviceInterfaceInfo& device, DWORD processId, DWORD* error) override;

  static std::filesystem::path imageFile(const std::string& instanceId);
  // Whole EEPROM contents, through the image file.
  static void writeEeprom(const std::string& instanceId, const std::uint16_t (&words)[kBridgeEepromWords]);
  static void readEeprom(const std::string& instanceId, std::uint16_t (&words)[kBridgeEepromWords]);

  // Faults: opens of the bridge fail; its EEPROM controller never becomes
  // idle (word access times out); its configuration reads fail.
  void failOpen(const std::string& instanceId, bool fail = true);
  void hangEeprom(const std::string& instanceId, bool hang = true);
  void failConfigReads(const std::string& instanceId, bool fail = true);
  // Number of opens that are still open.
  int openFiles() const;

 private:
  friend class BridgeHardware;
  friend class BridgeFile;
  bool isSet(const std::set<std::string>& set, const std::string& id) const;

  mutable std::mutex mutex_;  // guards the sets and the open count
  std::set<std::string> failOpen_;
  std::set<std::string> hang_;
  std::set<std::string> failConfig_;
  int openFiles_ = 0;
};

}  // namespace plat
