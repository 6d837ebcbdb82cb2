// The bridge filter's requests and the model of the machine's bridges.
#include "plat/bridge_filter.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <thread>

#include "pcisim/BridgeFunction.h"
#include "plat/devices.h"
#include "plat/root.h"

namespace plat {
namespace {

constexpr std::uint32_t kVendor = 0x12D8;
constexpr std::uint32_t kDeviceE110 = 0xE110;
constexpr std::uint32_t kDeviceE112 = 0xE112;
constexpr std::uint16_t kE112BaseWord = 52;
constexpr auto kEepromTimeout = std::chrono::milliseconds(200);
constexpr DWORD ERROR_NOT_READY = 21;

std::uint32_t hexField(const std::string& id, const char* key) {
  std::size_t pos = id.find(key);
  if (pos == std::string::npos) return 0;
  return static_cast<std::uint32_t>(std::strtoul(id.c_str() + pos + std::strlen(key), nullptr, 16));
}

// A bridge's bus numbers from the machine description.
void busNumbersOf(const std::string& instanceId, std::uint32_t& primary, std::int64_t& secondary) {
  primary = 0;
  secondary = -1;
  pugi::xml_document doc;
  if (!doc.load_file(machineDescriptionPath().c_str())) return;
  for (pugi::xml_node d : doc.child("machine").children("device")) {
    if (instanceId != d.attribute("instance").as_string()) continue;
    primary = d.attribute("bus").as_uint();
    secondary = d.attribute("secondary_bus") ? d.attribute("secondary_bus").as_llong() : primary + 1;
    return;
  }
}

template <class T>
T readAt(const void* buffer, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const char*>(buffer) + offset, sizeof value);
  return value;
}

template <class T>
void writeAt(void* buffer, std::size_t offset, T value) {
  std::memcpy(static_cast<char*>(buffer) + offset, &value, sizeof value);
}

}  // namespace

// --- the filter ---------------------------------------------------------

DWORD BridgeFilterDevice::waitIdle(std::uint32_t& value) {
  const auto deadline = std::chrono::steady_clock::now() + kEepromTimeout;
  for (;;) {
    if (bridge_->readConfig(kBridgeEepromConfigOffset, value) != 4) return ERROR_GEN_FAILURE;
    if ((value & 1) == 0) return ERROR_SUCCESS;
    if (std::chrono::steady_clock::now() >= deadline) return ERROR_SEM_TIMEOUT;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

DWORD BridgeFilterDevice::readWord(std::uint32_t index, std::uint16_t& value) {
  std::uint32_t command = (mode_ * 16) | (index << 9) | 1;
  if (bridge_->writeConfig(kBridgeEepromConfigOffset, command) != 4) return ERROR_GEN_FAILURE;
  std::uint32_t reg = 0;
  if (DWORD status = waitIdle(reg); status != ERROR_SUCCESS) return status;
  value = static_cast<std::uint16_t>(reg >> 16);
  return ERROR_SUCCESS;
}

DWORD BridgeFilterDevice::writeWord(std::uint32_t index, std::uint16_t value) {
  std::uint32_t command = (mode_ * 16) | (static_cast<std::uint32_t>(value) << 16) | (index << 9) | 3;
  if (bridge_->writeConfig(kBridgeEepromConfigOffset, command) != 4) return ERROR_GEN_FAILURE;
  std::uint32_t reg = 0;
  return waitIdle(reg);
}

DWORD BridgeFilterDevice::handle(DeviceIoRequest& request) {
  std::lock_guard lock(mutex_);
  request.information = 0;
  const DWORD code = request.code;
  if (code < bridgeFilterRequest(0) || code > bridgeFilterRequest(9) || (code & 3) != METHOD_OUT_DIRECT)
    return ERROR_INVALID_FUNCTION;
  const DWORD n = ((code >> 2) & 0xFFF) - 0x800;
  const bool known =
      bridge_->vendorId() == kVendor && (bridge_->deviceId() == kDeviceE110 || bridge_->deviceId() == kDeviceE112);
  void* buffer = request.output;
  if (!known || !buffer) return ERROR_INVALID_FUNCTION;  // down the stack, where nobody serves it
  // The caller's buffer must hold what the request reads and writes: a
  // shorter one would take the answer past its end.
  static constexpr DWORD kSizes[] = {4, 4, 256, 4, 256, 4, 8, 264, 264, 8};
  if (request.outputLength < kSizes[n]) return ERROR_INVALID_PARAMETER;
  const bool isWrite = n == 1 || n == 4 || n == 5 || n == 8;
  const bool small = bridge_->deviceId() == kDeviceE112;
  if (isWrite && small && base_ < kE112BaseWord) return ERROR_GEN_FAILURE;
  // The words below the E112's base word hold the bridge's own set-up; a
  // raw write command reaches any word, so its index is checked too.
  if (n == 1 && small) {
    const std::uint32_t command = readAt<std::uint32_t>(buffer, 0);
    if ((command & 3) == 3 && ((command >> 9) & 0x7F) < kE112BaseWord) return ERROR_GEN_FAILURE;
  }
  if ((n == 3 || n == 5) && readAt<std::uint16_t>(buffer, 0) >= kBridgeEepromWords) return ERROR_GEN_FAILURE;

  switch (n) {
    case 0: {
      if (!bridge_->hasBusInterface()) return ERROR_NOT_READY;
      std::uint32_t value = 0;
      request.information = bridge_->readConfig(kBridgeEepromConfigOffset, value);
      writeAt(buffer, 0, value);
      return request.information == 4 ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
    }
    case 1: {
      if (!bridge_->hasBusInterface()) return ERROR_NOT_READY;
      request.information = bridge_->writeConfig(kBridgeEepromConfigOffset, readAt<std::uint32_t>(buffer, 0));
      return request.information == 4 ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
    }
    case 2: {
      DWORD count = 0;
      for (std::uint32_t i = base_; i < kBridgeEepromWords; ++i, ++count)
        if (DWORD status = readWord(i, wordBuffer_[i - base_]); status != ERROR_SUCCESS) {
          request.information = count;
          return status;
        }
      std::memcpy(buffer, wordBuffer_, sizeof wordBuffer_);
      request.information = count;
      return ERROR_SUCCESS;
    }
    case 3: {
      std::uint16_t value = 0;
      if (DWORD status = readWord(readAt<std::uint16_t>(buffer, 0), value); status != ERROR_SUCCESS) return status;
      writeAt(buffer, 2, value);
      request.information = 1;
      return ERROR_SUCCESS;
    }
    case 4:
    case 8: {
      const std::size_t first = n == 8 ? offsetof(BridgeImageRecord, words) : 0;
      DWORD count = 0;
      for (std::uint32_t i = base_; i < kBridgeEepromWords; ++i, ++count)
        if (DWORD status = writeWord(i, readAt<std::uint16_t>(buffer, first + 2 * (i - base_)));
            status != ERROR_SUCCESS) {
          request.information = count;
          return status;
        }
      request.information = count;
      return ERROR_SUCCESS;
    }
    case 5: {
      std::uint16_t index = readAt<std::uint16_t>(buffer, 0);
      if (index < base_) return ERROR_GEN_FAILURE;
      if (DWORD status = writeWord(index, readAt<std::uint16_t>(buffer, 2)); status != ERROR_SUCCESS) return status;
      request.information = 1;
      return ERROR_SUCCESS;
    }
    case 6: {
      std::uint32_t mode = readAt<std::uint32_t>(buffer, 0);
      mode_ = mode <= 3 ? mode : 2;
      base_ = readAt<std::uint16_t>(buffer, 4);
      return ERROR_SUCCESS;
    }
    case 7: {
      BridgeImageRecord record{};
      std::memcpy(&record, buffer, sizeof record);
      record.failed = 0;
      DWORD count = 0;
      for (std::uint32_t i = base_; i < kBridgeEepromWords; ++i, ++count)
        if (readWord(i, record.words[i - base_]) != ERROR_SUCCESS) {
          record.failed = 1;
          break;
        }
      std::uint32_t busNumbers = 0;
      record.secondaryBus = bridge_->readConfig(kBridgeBusNumbersOffset, busNumbers) == 4
                                ? static_cast<std::int32_t>((busNumbers >> 8) & 0xFF)
                                : -1;
      std::memcpy(buffer, &record, sizeof record);
      request.information = count;
      return ERROR_SUCCESS;
    }
    case 9:
      writeAt(buffer, 0, bridge_->vendorId());
      writeAt(buffer, 4, bridge_->deviceId());
      request.information = 8;
      return ERROR_SUCCESS;
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

// --- the bridges of the machine description -----------------------------

// One bridge: identity from its instance id, bus numbers from the machine
// description, the EEPROM behind the controller dword at 0x70.
class BridgeHardware : public IfBridgeConfigSpace {
 public:
  BridgeHardware(std::shared_ptr<BridgeFilterModel> model, std::string instanceId)
      : model_(std::move(model)), id_(std::move(instanceId)) {
    vendor_ = hexField(id_, "VEN_");
    device_ = hexField(id_, "DEV_");
  }
  std::uint32_t vendorId() const override { return vendor_; }
  std::uint32_t deviceId() const override { return device_; }
  bool hasBusInterface() const override { return true; }

  std::uint32_t readConfig(std::uint32_t offset, std::uint32_t& value) override {
    if (model_->isSet(model_->failConfig_, id_)) return 0;
    if (offset == kBridgeEepromConfigOffset) {
      value = controller_;
      return 4;
    }
    if (offset == kBridgeBusNumbersOffset) {
      std::uint32_t primary = 0;
      std::int64_t secondary = -1;
      busNumbersOf(id_, primary, secondary);
      value = (primary & 0xFF) | ((static_cast<std::uint32_t>(secondary) & 0xFF) << 8) |
              ((static_cast<std::uint32_t>(secondary) & 0xFF) << 16);
      return 4;
    }
    value = 0xFFFFFFFFu;
    return 4;
  }

  std::uint32_t writeConfig(std::uint32_t offset, std::uint32_t value) override {
    if (offset != kBridgeEepromConfigOffset) return 4;
    controller_ = value;
    if ((value & 1) == 0 || model_->isSet(model_->hang_, id_)) return 4;
    const std::uint32_t index = (value >> 9) & 0x7F;
    std::uint16_t words[kBridgeEepromWords];
    BridgeFilterModel::readEeprom(id_, words);
    if (value & 2) {
      words[index] = static_cast<std::uint16_t>(value >> 16);
      BridgeFilterModel::writeEeprom(id_, words);
      controller_ = value & ~1u;
    } else {
      controller_ = (static_cast<std::uint32_t>(words[index]) << 16) | (value & 0xFFFEu);
    }
    return 4;
  }

 private:
  std::shared_ptr<BridgeFilterModel> model_;
  std::string id_;
  std::uint32_t vendor_ = 0;
  std::uint32_t device_ = 0;
  std::uint32_t controller_ = 0;
};

class BridgeFile : public IfDeviceFile {
 public:
  BridgeFile(std::shared_ptr<BridgeFilterModel> model, std::shared_ptr<BridgeFilterDevice> device)
      : model_(std::move(model)), device_(std::move(device)) {
    std::lock_guard lock(model_->mutex_);
    ++model_->openFiles_;
  }
  ~BridgeFile() override {
    std::lock_guard lock(model_->mutex_);
    --model_->openFiles_;
  }
  DWORD ioControl(DeviceIoRequest& request) override { return device_->handle(request); }

 private:
  std::shared_ptr<BridgeFilterModel> model_;
  std::shared_ptr<BridgeFilterDevice> device_;
};

namespace {
std::mutex devicesMutex;  // guards devices
// The filter's state per bridge outlives single opens, as a driver's device
// extension does.
std::map<std::string, std::shared_ptr<BridgeFilterDevice>> devices;
std::shared_ptr<BridgeFilterModel> installed;
}  // namespace

std::shared_ptr<BridgeFilterModel> BridgeFilterModel::install() {
  auto model = std::make_shared<BridgeFilterModel>();
  {
    std::lock_guard lock(devicesMutex);
    devices.clear();
    installed = model;
  }
  registerDeviceDriver(kBridgeFilterService, model);
  return model;
}

void BridgeFilterModel::uninstall() {
  registerDeviceDriver(kBridgeFilterService, nullptr);
  std::lock_guard lock(devicesMutex);
  devices.clear();
  installed.reset();
}

std::shared_ptr<IfDeviceFile> BridgeFilterModel::open(const DeviceInterfaceInfo& device, DWORD, DWORD* error) {
  if (isSet(failOpen_, device.instanceId)) {
    if (error) *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  std::shared_ptr<BridgeFilterModel> self;
  std::shared_ptr<BridgeFilterDevice> filter;
  {
    std::lock_guard lock(devicesMutex);
    self = installed;
    if (!self || self.get() != this) {
      if (error) *error = ERROR_DEVICE_NOT_CONNECTED;
      return nullptr;
    }
    auto& slot = devices[device.instanceId];
    if (!slot) slot = std::make_shared<BridgeFilterDevice>(std::make_shared<BridgeHardware>(self, device.instanceId));
    filter = slot;
  }
  return std::make_shared<BridgeFile>(self, filter);
}

// The image file is the bridge function's, so the model and the simulated
// bridge read and write the same words.
std::filesystem::path BridgeFilterModel::imageFile(const std::string& instanceId) {
  return pcisim::BridgeFunction::imageFile(instanceId);
}

void BridgeFilterModel::writeEeprom(const std::string& instanceId, const std::uint16_t (&words)[kBridgeEepromWords]) {
  pcisim::BridgeFunction::writeImage(instanceId, words);
}

void BridgeFilterModel::readEeprom(const std::string& instanceId, std::uint16_t (&words)[kBridgeEepromWords]) {
  pcisim::BridgeFunction::readImage(instanceId, words);
}

bool BridgeFilterModel::isSet(const std::set<std::string>& set, const std::string& id) const {
  std::lock_guard lock(mutex_);
  return set.count(id) != 0;
}

namespace {
void toggle(std::mutex& m, std::set<std::string>& set, const std::string& id, bool on) {
  std::lock_guard lock(m);
  if (on)
    set.insert(id);
  else
    set.erase(id);
}
}  // namespace

void BridgeFilterModel::failOpen(const std::string& id, bool fail) { toggle(mutex_, failOpen_, id, fail); }
void BridgeFilterModel::hangEeprom(const std::string& id, bool hang) { toggle(mutex_, hang_, id, hang); }
void BridgeFilterModel::failConfigReads(const std::string& id, bool fail) { toggle(mutex_, failConfig_, id, fail); }

int BridgeFilterModel::openFiles() const {
  std::lock_guard lock(mutex_);
  return openFiles_;
}

}  // namespace plat
