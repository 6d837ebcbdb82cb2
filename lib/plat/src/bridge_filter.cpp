// The bridge filter's requests and the model of the machine's bridges.
#include "plat/bridge_filter.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <pugixml.hpp>

#include "pcisim/BridgeFunction.h"
#include "plat/devices.h"
#include "plat/root.h"

namespace plat {
namespace {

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

// --- the filter ---------------------------------------------------------

std::uint32_t readBridgeConfig(void* context, std::uint32_t offset, std::uint32_t* value) {
  return static_cast<IfBridgeConfigSpace*>(context)->readConfig(offset, *value);
}

std::uint32_t writeBridgeConfig(void* context, std::uint32_t offset, std::uint32_t value) {
  return static_cast<IfBridgeConfigSpace*>(context)->writeConfig(offset, value);
}

DWORD win32Error(kos::NTSTATUS status) {
  switch (status) {
    case kos::STATUS_SUCCESS:
      return ERROR_SUCCESS;
    case kos::STATUS_IO_TIMEOUT:
      return ERROR_SEM_TIMEOUT;
    case kos::STATUS_DEVICE_CONFIGURATION_ERROR:
      return ERROR_NOT_READY;
    case kos::STATUS_INVALID_PARAMETER:
      return ERROR_INVALID_PARAMETER;
    default:
      return ERROR_GEN_FAILURE;
  }
}

}  // namespace

BridgeFilterDevice::BridgeFilterDevice(std::shared_ptr<IfBridgeConfigSpace> bridge) : bridge_(std::move(bridge)) {
  // The model knows its bridge from the instance id, as the filter knows it
  // from the bus below.
  state_.vendor = static_cast<std::uint16_t>(bridge_->vendorId());
  state_.device = static_cast<std::uint16_t>(bridge_->deviceId());
  state_.hasBus = bridge_->hasBusInterface();
  state_.bus = vema2::BusInterface{bridge_.get(), &readBridgeConfig, &writeBridgeConfig};
}

DWORD BridgeFilterDevice::handle(DeviceIoRequest& request) {
  std::uint32_t information = 0;
  bool passDown = false;
  const kos::NTSTATUS status =
      vema2::bridgeDeviceControl(state_, request.code, request.output, request.outputLength, &information, &passDown);
  request.information = information;
  // Down the stack, where nobody serves it.
  if (passDown) return ERROR_INVALID_FUNCTION;
  return win32Error(status);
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
