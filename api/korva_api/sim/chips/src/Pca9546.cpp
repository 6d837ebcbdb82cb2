// The multiplexer's transaction states: Idle, Writing and Reading for its
// own control register, Forwarding for every other chip's transfers. A
// START with another address moves an idle multiplexer to Forwarding; only
// a START with its own address brings it back.
#include "sim_chips/Pca9546.h"

#include <stdexcept>

#include "ApiReturnCode.h"
#include "sim_chips/ChipText.h"
#include "xpugi/text.h"

namespace korva_api_sim::pca9546 {

namespace {
// Only START without STOP marks an address byte; START together with STOP counts as data.
constexpr bool isDataByte(bool start, bool stop) { return !start || stop; }
}  // namespace

// A step returns the state that becomes current when it succeeds; errors
// are thrown.
class Device::State {
 public:
  explicit State(Device& device) : device_(device) {}
  virtual ~State() = default;
  // The low bit is the direction, so it is shifted out: 0xE0 and 0xE1 both match address 0x70.
  virtual bool accepts(std::uint8_t byte) const { return (byte >> 1) == device_.address_; }
  // Changes the current state at once instead of returning the next one, so that the same byte can
  // then be written to the new state.
  virtual void handOver() = 0;
  virtual State* write(std::uint8_t byte, bool start, bool stop) = 0;
  virtual State* read(std::uint8_t* out, bool start, bool stop) = 0;

 protected:
  // An even address byte picks Writing and an odd one Reading.
  State* byDirection(std::uint8_t addressByte) const { return device_.writingReading_[addressByte & 1].get(); }
  State* idle() const;
  Device& device_;
};

class Device::Idle : public State {
 public:
  using State::State;
  void handOver() override;
  // Foreign address bytes do not arrive here, since Device::writeByte has already handed over to
  // Forwarding, so the address needs no second check.
  State* write(std::uint8_t byte, bool start, bool stop) override {
    if (isDataByte(start, stop)) throw std::runtime_error("Nothing to stop or continue");
    return byDirection(byte);
  }
  // The output stays untouched and the read succeeds, although the multiplexer supplies nothing.
  State* read(std::uint8_t*, bool, bool) override { return this; }
};

class Device::Writing : public State {
 public:
  using State::State;
  // A foreign address before the STOP of an own write ends here. The throw makes the call fail and
  // leaves Writing current.
  void handOver() override { throw std::runtime_error("Writing state unable to handle this operation"); }
  State* write(std::uint8_t byte, bool start, bool stop) override {
    // A repeated START with the own address can turn the transfer round without a STOP.
    if (!isDataByte(start, stop)) return byDirection(byte);
    // Every data byte replaces the control register; the last one counts.
    device_.control_ = byte;
    return stop ? idle() : this;
  }
  State* read(std::uint8_t*, bool, bool) override { throw std::runtime_error("Cannot read in writing state"); }
};

class Device::Reading : public State {
 public:
  using State::State;
  void handOver() override { throw std::runtime_error("Reading state unable to handle this operation"); }
  State* write(std::uint8_t byte, bool start, bool stop) override {
    if (isDataByte(start, stop)) throw std::runtime_error("Expecting start of write transaction");
    // A repeated read address keeps reading; a write address changes to Writing.
    return (byte & 1) ? this : byDirection(byte);
  }
  State* read(std::uint8_t* out, bool start, bool stop) override {
    if (start) throw std::runtime_error("Write already initiated");
    // The register does not advance, so each further read returns the same value until a STOP.
    if (out) *out = device_.control_;
    return stop ? idle() : this;
  }
};

class Device::Forwarding : public State {
 public:
  using State::State;
  // The inverted test makes the own address the one that triggers the hand-over. It first makes
  // Idle current, and Idle then takes the same byte and moves on to Writing or Reading.
  bool accepts(std::uint8_t byte) const override { return !State::accepts(byte); }
  void handOver() override { device_.current_ = idle(); }
  State* write(std::uint8_t byte, bool start, bool stop) override {
    device_.forward([&](IfI2CDevice& chip) { return chip.writeByte(byte, start, stop); });
    // Forwarding stays current even after a STOP, so later transfers to other chips need no new
    // hand-over.
    return this;
  }
  State* read(std::uint8_t* out, bool start, bool stop) override {
    device_.forward([&](IfI2CDevice& chip) { return chip.readByte(out, start, stop); });
    return this;
  }
};

Device::State* Device::State::idle() const { return device_.idle_.get(); }
void Device::Idle::handOver() { device_.current_ = device_.forwarding_.get(); }

// current_ takes its value from idle_, so idle_ must be declared before it. The states only store
// the reference to the device, which is still being built at this point.
Device::Device(std::uint8_t address)
    : address_(address),
      idle_(std::make_unique<Idle>(*this)),
      writingReading_{std::make_unique<Writing>(*this), std::make_unique<Reading>(*this)},
      forwarding_(std::make_unique<Forwarding>(*this)),
      current_(idle_.get()) {}

// Defined here, where the state classes are complete, because the owning pointers need that to
// delete them.
Device::~Device() = default;

bool Device::addDevice(std::uint32_t channel, std::shared_ptr<IfI2CDevice> chip) {
  std::lock_guard lock(mutex_);
  if (channel >= kChannels || !chip) return false;
  channels_[channel].push_back(std::move(chip));
  return true;
}

// Returns a copy, so the caller can walk the list after the lock is released.
std::vector<std::shared_ptr<IfI2CDevice>> Device::devicesOn(std::uint32_t channel) const {
  std::lock_guard lock(mutex_);
  return channel < kChannels ? channels_[channel] : std::vector<std::shared_ptr<IfI2CDevice>>{};
}

std::uint8_t Device::controlRegister() const {
  std::lock_guard lock(mutex_);
  return control_;
}

// Also works as a reset: all channels are switched off and any open transfer is dropped. The
// attached chips stay.
bool Device::setAddress(std::uint8_t address) {
  std::lock_guard lock(mutex_);
  address_ = address;
  control_ = 0;
  current_ = idle_.get();
  return true;
}

std::uint8_t Device::address() const {
  std::lock_guard lock(mutex_);
  return address_;
}

// Control bits 4..7 switch no channel on: a byte forwarded with one of
// them set fails after the chips of the channels below have seen it.
template <class Call>
void Device::forward(Call&& call) const {
  // Channels are served in ascending order: 0x05 reaches channels 0 and 2, while 0x11 serves
  // channel 0 and then fails at bit 4. With a control value of 0 no chip is called and the
  // transfer succeeds.
  for (std::uint32_t bit = 0; bit < 8; ++bit) {
    if ((control_ & (1u << bit)) == 0) continue;
    // This test also keeps the index into channels_ within its bounds.
    if (bit >= kChannels) throw _drv_return_code{ApiFailed};
    for (const auto& chip : channels_[bit]) {
      const std::uint32_t answer = call(*chip);
      if (answer != ApiSuccess) throw _drv_return_code{answer};
    }
  }
}

template <class Step>
std::uint32_t Device::run(Step&& step) {
  try {
    // The assignment happens only when the step returns, so a step that throws leaves the current
    // state as it was. A chip's own refusal code reaches the caller unchanged; other standard
    // exceptions become ApiFailed.
    current_ = step();
    return ApiSuccess;
  } catch (const _drv_return_code& refused) {
    return refused.code;
  } catch (const std::exception&) {
    return ApiFailed;
  }
}

std::uint32_t Device::writeByte(std::uint8_t data, bool start, bool stop) {
  std::lock_guard lock(mutex_);
  return run([&] {
    // A hand-over made here stays even when the state's step then fails.
    if (start && !stop && !current_->accepts(data)) current_->handOver();
    // current_ is read again here, so after a hand-over the byte goes to the new state.
    return current_->write(data, start, stop);
  });
}

std::uint32_t Device::readByte(std::uint8_t* out, bool start, bool stop) {
  std::lock_guard lock(mutex_);
  // A read carries no address, so there is no hand-over to consider.
  return run([&] { return current_->read(out, start, stop); });
}

// Reading drives the bus itself, and Forwarding does so if a chip on a switched-on channel would.
// Control bits 4 to 7 are passed over here instead of failing.
bool Device::drivesNextRead() const {
  std::lock_guard lock(mutex_);
  if (current_ == writingReading_[1].get()) return true;
  if (current_ != forwarding_.get()) return false;
  for (std::uint32_t channel = 0; channel < kChannels; ++channel) {
    if ((control_ & (1u << channel)) == 0) continue;
    for (const auto& chip : channels_[channel])
      if (chip->drivesNextRead()) return true;
  }
  return false;
}

pugi::xml_node Device::describe(pugi::xml_node parent) {
  std::lock_guard lock(mutex_);
  pugi::xml_node device = appendDevice(parent, "PCA9546", hexAddress(address_));
  if (!device) return device;
  appendTextElement(device, "ControlRegister", binaryDigits(control_, 8));
  // Lists the chips of every channel, whether or not the control register has it switched on.
  for (std::uint32_t channel = 0; channel < kChannels; ++channel) {
    pugi::xml_node element = device.append_child("Channel");
    xpugi::appendAttribute(element, "Number", std::to_string(channel));
    for (const auto& chip : channels_[channel]) chip->describe(element);
  }
  return device;
}

}  // namespace korva_api_sim::pca9546
