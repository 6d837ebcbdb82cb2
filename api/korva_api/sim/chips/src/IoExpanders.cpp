// The expander transaction machine: Idle until a START carries the chip's
// address, Writing after a write address (the first data byte is the
// command byte that picks a register group), Reading after a read address.
// A refused byte raises its message inside the machine; the operation
// answers 513 and the chip keeps its state.
#include "sim_chips/IoExpanders.h"

#include <fmt/format.h>

#include <stdexcept>

#include "ApiReturnCode.h"
#include "sim_chips/ChipText.h"
#include "xpugi/text.h"

namespace korva_api_sim::tca64xx {

namespace {
constexpr bool isReadAddress(std::uint8_t byte) { return (byte & 1) != 0; }
// A byte that is not a (repeated) START, or that ends the transaction.
constexpr bool isDataByte(bool start, bool stop) { return !start || stop; }
}  // namespace

// A refused byte is thrown as an error with its message.
class Device::State {
 public:
  explicit State(Device& device) : device_(device) {}
  virtual ~State() = default;
  virtual void enter(RegisterGroup* group) { group_ = group; }
  virtual void write(std::uint8_t byte, bool start, bool stop) = 0;
  virtual void read(std::uint8_t* out, bool start, bool stop) = 0;
  bool hasGroup() const { return group_ != nullptr; }

 protected:
  Device& device_;
  RegisterGroup* group_ = nullptr;
};

class Device::Idle : public State {
 public:
  using State::State;
  void enter(RegisterGroup*) override {}
  void write(std::uint8_t byte, bool start, bool stop) override;
  void read(std::uint8_t*, bool, bool) override {}
};

class Device::Writing : public State {
 public:
  using State::State;
  void write(std::uint8_t byte, bool start, bool stop) override;
  void read(std::uint8_t*, bool, bool) override { throw std::runtime_error("Cannot read in writing state"); }
};

class Device::Reading : public State {
 public:
  using State::State;
  void write(std::uint8_t byte, bool start, bool stop) override;
  void read(std::uint8_t* out, bool start, bool stop) override;
};

void Device::Idle::write(std::uint8_t byte, bool start, bool stop) {
  if (isDataByte(start, stop)) return;
  if ((byte >> 1) != device_.address_) return;  // another chip's transaction
  if (isReadAddress(byte)) {
    if (!device_.readGroup_) throw std::runtime_error("Would not know where to read from");
    device_.enterState(*device_.reading_, device_.readGroup_);
  } else {
    device_.enterState(*device_.writing_, nullptr);
  }
}

void Device::Writing::write(std::uint8_t byte, bool start, bool stop) {
  if (isDataByte(start, stop)) {
    if (!group_) {
      // The command byte; a group chosen whose port is refused stays
      // chosen for the data bytes, the read group does not move.
      group_ = &device_.registerGroupForCommand(byte);
      group_->selectPort(byte);
      device_.readGroup_ = group_;
    } else {
      group_->write(byte);
    }
    if (stop) device_.enterState(*device_.idle_, nullptr);
    return;
  }
  device_.checkAddress(byte);
  if (isReadAddress(byte)) {
    device_.enterState(*device_.reading_, group_);
  } else {
    group_ = nullptr;  // a new command byte follows
  }
}

void Device::Reading::write(std::uint8_t byte, bool start, bool stop) {
  if (isDataByte(start, stop)) throw std::runtime_error("Expecting start of write transaction");
  device_.checkAddress(byte);
  if (!isReadAddress(byte)) device_.enterState(*device_.writing_, nullptr);
}

void Device::Reading::read(std::uint8_t* out, bool start, bool stop) {
  if (start) throw std::runtime_error("Write already initiated");
  if (!group_) throw std::runtime_error("Do not know where to read from");
  const std::uint8_t value = group_->read();
  if (out) *out = value;
  if (stop) device_.enterState(*device_.idle_, nullptr);
}

Device::Device(std::uint8_t address)
    : address_(address),
      idle_(std::make_unique<Idle>(*this)),
      writing_(std::make_unique<Writing>(*this)),
      reading_(std::make_unique<Reading>(*this)),
      current_(idle_.get()) {}

Device::~Device() = default;

void Device::enterState(State& state, RegisterGroup* group) {
  state.enter(group);
  current_ = &state;
}

pugi::xml_node Device::describe(pugi::xml_node parent) {
  std::lock_guard lock(mutex_);
  pugi::xml_node device = appendDevice(parent, partNumber(), hexAddress(address_));
  if (device) dumpRegisters(device);
  return device;
}

bool Device::setAddress(std::uint8_t address) {
  std::lock_guard lock(mutex_);
  address_ = address;
  resetRegisters();
  readGroup_ = nullptr;
  enterState(*idle_, nullptr);
  return true;
}

std::uint8_t Device::address() const {
  std::lock_guard lock(mutex_);
  return address_;
}

template <class Step>
std::uint32_t Device::run(bool stop, Step&& step) {
  std::uint32_t answer = ApiSuccess;
  try {
    step();
  } catch (const std::exception&) {
    answer = ApiFailed;
  }
  // A STOP ends the transaction even when its byte was refused, so the data
  // bytes of the next transfer, for another chip, never reach a register.
  if (stop) enterState(*idle_, nullptr);
  return answer;
}

std::uint32_t Device::writeByte(std::uint8_t data, bool start, bool stop) {
  std::lock_guard lock(mutex_);
  return run(stop, [&] { current_->write(data, start, stop); });
}

std::uint32_t Device::readByte(std::uint8_t* out, bool start, bool stop) {
  std::lock_guard lock(mutex_);
  return run(stop, [&] { current_->read(out, start, stop); });
}

bool Device::drivesNextRead() const {
  std::lock_guard lock(mutex_);
  return current_ == reading_.get() && reading_->hasGroup();
}

std::uint8_t Device::registerValue(std::uint32_t group, std::uint32_t port) const {
  std::lock_guard lock(mutex_);
  return registerGroup(group).value(port);
}

void Device::dumpRegisters(pugi::xml_node element) {
  static constexpr const char* kSemantics[] = {"Input", "Output", "PolarityInversion", "Configuration"};
  pugi::xml_node dump = element.append_child("MemoryDump");
  for (std::uint32_t index = 0; index < 4; ++index) {
    pugi::xml_node group = dump.append_child("RegisterGroup");
    xpugi::appendAttribute(group, "Semantic", kSemantics[index]);
    registerGroup(index).dump(group);
  }
}

void Device::checkAddress(std::uint8_t byte) const {
  if ((byte >> 1) != address_) {
    throw std::runtime_error(fmt::format("Invalid address data {:#x} for this device ({:#x})", byte, address_));
  }
}

namespace {
void dumpRegister(pugi::xml_node group, std::uint32_t port, std::uint8_t value) {
  pugi::xml_node reg = group.append_child("Register");
  xpugi::appendAttribute(reg, "Port", std::to_string(port));
  xpugi::setText(reg, binaryDigits(value, 8));
}
}  // namespace

void SingleRegisterGroup::dump(pugi::xml_node group) const { dumpRegister(group, 0, value_); }

SingleRegisterDevice::SingleRegisterDevice(std::uint8_t address, std::string partNumber)
    : Device(address), partNumber_(std::move(partNumber)) {}

RegisterGroup& SingleRegisterDevice::registerGroup(std::uint32_t index) {
  if (index >= groups_.size()) throw std::runtime_error("Internal error");
  return groups_[index];
}

RegisterGroup& SingleRegisterDevice::registerGroupForCommand(std::uint8_t command) {
  if (command > 3) throw std::runtime_error(fmt::format("Invalid command byte {:#x}", command));
  return groups_[command];
}

void SingleRegisterDevice::resetRegisters() {
  groups_[Output].assign(0xFF);
  groups_[PolarityInversion].assign(0x00);
  groups_[Configuration].assign(0xFF);
}

}  // namespace korva_api_sim::tca64xx

namespace korva_api_sim::tca6424 {

void RegisterGroup::AutoIncrementEnabled::write(std::uint8_t value) {
  bytes_[port] = value;
  advance();
}

std::uint8_t RegisterGroup::AutoIncrementEnabled::read() {
  const std::uint8_t value = bytes_[port];
  advance();
  return value;
}

void RegisterGroup::selectPort(std::uint8_t command) {
  const std::uint32_t port = command & 0x03u;
  if (port == 3) throw std::runtime_error("Invalid register port");
  inUse_ = (command & 0x80) ? static_cast<State*>(&enabled_) : static_cast<State*>(&disabled_);
  inUse_->port = port;
}

void RegisterGroup::dump(pugi::xml_node group) const {
  for (std::uint32_t port = 0; port < values_.size(); ++port) tca64xx::dumpRegister(group, port, values_[port]);
}

tca64xx::RegisterGroup& Device::registerGroup(std::uint32_t index) {
  if (index >= groups_.size()) throw std::runtime_error("Internal error");
  return groups_[index];
}

tca64xx::RegisterGroup& Device::registerGroupForCommand(std::uint8_t command) {
  if (command & 0x70) throw std::runtime_error(fmt::format("Invalid command byte {:#x}", command));
  return groups_[(command >> 2) & 0x03u];
}

void Device::resetRegisters() {
  groups_[tca64xx::Output].assign(0xFF);
  groups_[tca64xx::PolarityInversion].assign(0x00);
  groups_[tca64xx::Configuration].assign(0xFF);
}

}  // namespace korva_api_sim::tca6424

namespace korva_api_sim::pca9535 {

void RegisterGroup::write(std::uint8_t value) {
  values_[port_] = value;
  port_ ^= 1u;
}

std::uint8_t RegisterGroup::read() {
  const std::uint8_t byte = value(port_);
  port_ ^= 1u;
  return byte;
}

void RegisterGroup::dump(pugi::xml_node group) const {
  for (std::uint32_t port = 0; port < values_.size(); ++port) tca64xx::dumpRegister(group, port, value(port));
}

std::uint8_t InputGroup::value(std::uint32_t port) const {
  const std::uint8_t inputs = configuration_.value(port);
  return static_cast<std::uint8_t>((output_.value(port) & ~inputs) | (values_.at(port) & inputs));
}

tca64xx::RegisterGroup& Device::registerGroup(std::uint32_t index) {
  switch (index) {
    case tca64xx::Input:
      return input_;
    case tca64xx::Output:
      return output_;
    case tca64xx::PolarityInversion:
      return polarity_;
    case tca64xx::Configuration:
      return configuration_;
    default:
      throw std::runtime_error("Internal error");
  }
}

tca64xx::RegisterGroup& Device::registerGroupForCommand(std::uint8_t command) {
  if (command > 7) throw std::runtime_error(fmt::format("Invalid command byte {:#x}", command));
  return registerGroup(command >> 1);
}

void Device::resetRegisters() {
  output_.assign(0xFF);
  polarity_.assign(0x00);
  configuration_.assign(0xFF);
}

}  // namespace korva_api_sim::pca9535
