// The CY22150 transfer machine (Idle, Writing, Reading behind a register
// pointer) and the output computation. A refused byte raises its message
// inside the machine; the interface answers 513 and drops it.
#include "sim_chips/Cy22150.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "ApiReturnCode.h"
#include "sim_chips/ChipText.h"
#include "xpugi/text.h"

namespace korva_api_sim::cy22150 {

namespace {

// The register addresses in memory order.
constexpr std::array<std::uint8_t, 11> kRegisterAddresses{0x09, 0x0C, 0x12, 0x13, 0x40, 0x41,
                                                          0x42, 0x44, 0x45, 0x46, 0x47};
// Some registers share fields: 0x40 holds the charge pump setting in bits 2 to 4 and the top two
// bits of Pb, and 0x42 holds Po in bit 7 with Q below it.
constexpr std::uint8_t kEnables = 0x09, kDivider1 = 0x0C, kPumpAndPbHigh = 0x40, kPbLow = 0x41, kPoAndQ = 0x42,
                       kCrosspoint1 = 0x44, kCrosspoint2 = 0x45, kCrosspoint3 = 0x46, kDivider2 = 0x47;

// The order matters: index i is also the enable bit in 0x09 and the position in the crosspoint.
constexpr const char* kOutputNames[Device::kOutputCount] = {"LCLK1", "LCLK2", "LCLK3", "LCLK4", "CLK5", "CLK6"};

// The C "%#x" form: fmt would print 0 as "0x0" where C prints "0".
std::string withHexValue(const char* pattern, unsigned value) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Turns a register address into an index of registers_. The addresses have gaps, so 0x0C gives 1
// and 0x40 gives 4. An address in a gap throws, which is how a transfer to it comes to be refused.
std::size_t positionOf(std::uint8_t address) {
  for (std::size_t i = 0; i < kRegisterAddresses.size(); ++i) {
    if (kRegisterAddresses[i] == address) return i;
  }
  throw std::runtime_error(withHexValue("Attempt to access invalid address %#x", address));
}

// "69H": two upper-case hexadecimal digits and H.
std::string hAddress(std::uint8_t address) {
  char text[8];
  std::snprintf(text, sizeof text, "%02XH", address);
  return text;
}

constexpr bool isReadAddress(std::uint8_t byte) { return (byte & 1) != 0; }
// A byte that is not a (repeated) START, or that ends the transfer.
constexpr bool isDataByte(bool start, bool stop) { return !start || stop; }

// Charge pump settings 0..4 and the Ptotal range each allows.
struct PumpRange {
  std::uint32_t low, high;
};
// The index is the pump setting. The ranges adjoin, so each Ptotal from 16 to 1023 fits exactly
// one setting: 500 needs setting 2.
constexpr PumpRange kPumpRanges[] = {{16, 44}, {45, 479}, {480, 639}, {640, 799}, {800, 1023}};

}  // namespace

// One phase of the transfer. The device keeps one object per phase and points current_ at the
// active one. A throw from write or read means refusal, and Device::run turns it into ApiFailed.
class Device::State {
 public:
  explicit State(Device& device) : device_(device) {}
  virtual ~State() = default;
  virtual void enter(Pointer pointer) { pointer_ = pointer; }
  virtual void write(std::uint8_t data, bool start, bool stop) = 0;
  virtual void read(std::uint8_t* out, bool start, bool stop) = 0;
  const Pointer& pointer() const { return pointer_; }

 protected:
  Device& device_;
  Pointer pointer_;
};

class Device::Idle : public State {
 public:
  using State::State;
  void enter(Pointer) override {}
  void write(std::uint8_t data, bool start, bool stop) override;
  // Outside a transfer a read succeeds and leaves the caller's byte untouched.
  void read(std::uint8_t*, bool, bool) override {}
};

class Device::Writing : public State {
 public:
  using State::State;
  void enter(Pointer pointer) override {
    State::enter(pointer);
    advance_ = false;
  }
  void write(std::uint8_t data, bool start, bool stop) override;
  void read(std::uint8_t*, bool, bool) override { throw std::runtime_error("Cannot read in writing state"); }

 private:
  bool advance_ = false;  // the register address moves on after a store
};

class Device::Reading : public State {
 public:
  using State::State;
  void write(std::uint8_t data, bool start, bool stop) override;
  void read(std::uint8_t* out, bool start, bool) override {
    if (start) throw std::runtime_error("Write already initiated");
    if (!pointer_.valid) throw std::runtime_error("Do not know where to read from");
    // A missing register throws before out is written and before the pointer moves. A read can
    // therefore run from 0x44 to 0x47, but one that starts at 0x0C is refused at 0x0D.
    const std::uint8_t value = device_.registerValue(pointer_.address);
    if (out) *out = value;
    ++pointer_.address;
  }
};

void Device::Idle::write(std::uint8_t data, bool start, bool stop) {
  // Bytes for other chips are ignored here, not refused, because the bus is shared.
  if (isDataByte(start, stop) || (data >> 1) != device_.address_) return;
  // Reading needs a register address from an earlier write phase, and from idle there is none.
  if (isReadAddress(data)) throw std::runtime_error("Would not know where to read from");
  device_.enterState(*device_.writing_, Pointer{});
}

// The first data byte becomes the register address and the later ones are stored. After the
// address byte, the bytes 0x40, 0xC0, 0x20 put 0xC0 into 0x40 and 0x20 into 0x41.
void Device::Writing::write(std::uint8_t data, bool start, bool stop) {
  if (!isDataByte(start, stop)) {
    device_.checkAddress(data);
    if (isReadAddress(data)) {
      // The register address travels on to the reading state. If none was sent, pointer_ is
      // invalid and the first read is refused.
      device_.enterState(*device_.reading_, pointer_);
    } else {
      // A new write phase forgets the old register address, so the next byte is taken as an
      // address again.
      enter(Pointer{});
    }
    return;
  }
  if (!pointer_.valid) {
    pointer_ = Pointer{true, data};
  } else {
    device_.storeRegister(pointer_.address, data);
    advance_ = !stop;
    if (advance_) ++pointer_.address;
  }
}

void Device::Reading::write(std::uint8_t data, bool start, bool stop) {
  if (isDataByte(start, stop)) throw std::runtime_error("Expecting start of write transaction");
  device_.checkAddress(data);
  // A repeated START for reading changes nothing, so the read goes on at the current pointer.
  if (!isReadAddress(data)) device_.enterState(*device_.writing_, Pointer{});
}

// The states keep a reference to this object, so it must stay at its place in memory. current_
// takes its value from idle_, which therefore has to be declared before it.
Device::Device(std::uint8_t address)
    : address_(address),
      idle_(std::make_unique<Idle>(*this)),
      writing_(std::make_unique<Writing>(*this)),
      reading_(std::make_unique<Reading>(*this)),
      current_(idle_.get()) {}

// Defined here because the state classes are complete in this file, and destroying their
// unique_ptr members needs the complete types.
Device::~Device() = default;

// Callers hold deviceMutex_.
void Device::enterState(State& state, Pointer pointer) {
  state.enter(pointer);
  current_ = &state;
}

void Device::checkAddress(std::uint8_t byte) const {
  if ((byte >> 1) == address_) return;
  throw std::runtime_error(withHexValue("Invalid address data %#x for this device", byte));
}

bool Device::setAddress(std::uint8_t address) {
  std::lock_guard lock(deviceMutex_);
  address_ = address;
  // An open transfer is dropped, but the register contents stay.
  enterState(*idle_, Pointer{});
  return true;
}

std::uint8_t Device::address() const {
  std::lock_guard lock(deviceMutex_);
  return address_;
}

void Device::setReferenceFrequency(std::uint32_t hz) {
  std::lock_guard lock(deviceMutex_);
  referenceHz_ = hz;
}

// Registers have a lock of their own, since describe reads them without deviceMutex_. Where both
// are needed, deviceMutex_ is taken first; keep that order, or two threads can block each other.
std::uint8_t Device::registerValue(std::uint8_t address) const {
  const std::size_t position = positionOf(address);
  std::lock_guard lock(registerMutex_);
  return registers_[position];
}

void Device::storeRegister(std::uint8_t address, std::uint8_t value) {
  const std::size_t position = positionOf(address);
  std::lock_guard lock(registerMutex_);
  registers_[position] = value;
}

// The step runs before the return to idle, so it still sees the open transfer, and any state it
// chose is replaced when the transfer ends.
template <class Step>
std::uint32_t Device::run(bool endsTransfer, Step&& step) {
  std::uint32_t answer = ApiSuccess;
  try {
    step();
  } catch (...) {
    answer = ApiFailed;  // the message stays inside the model
  }
  // A byte with STOP ends the transfer even when it was refused, so the
  // data bytes of the next transfer, for another chip, never reach a
  // register.
  if (endsTransfer) enterState(*idle_, Pointer{});
  return answer;
}

std::uint32_t Device::writeByte(std::uint8_t data, bool start, bool stop) {
  std::lock_guard lock(deviceMutex_);
  // A START of another chip's transfer ends an open one: it is refused as
  // the address check says, and what follows belongs to that chip.
  const bool foreignStart = start && !stop && (data >> 1) != address_ && current_ != idle_.get();
  // The current state still gets the foreign address byte, and its address check throws. The
  // answer is ApiFailed, while the machine is idle for the bytes that follow.
  return run(stop || foreignStart, [&] { current_->write(data, start, stop); });
}

std::uint32_t Device::readByte(std::uint8_t* out, bool start, bool stop) {
  std::lock_guard lock(deviceMutex_);
  return run(stop, [&] { current_->read(out, start, stop); });
}

bool Device::drivesNextRead() const {
  std::lock_guard lock(deviceMutex_);
  // A read phase without a register address does not count, as its read would be refused.
  return current_ == reading_.get() && reading_->pointer().valid;
}

// Computes reference / (Q + 2) * (2 * Pb + Po + 8) and adds a flag for each limit it breaks; the
// value is returned even then. With 25 MHz, Q 0, Pb 10 and Po 0, Ptotal is 28 and the result is
// 350 MHz.
double Device::vcoFrequency(std::uint32_t& flags) const {
  const std::uint32_t q = registerValue(kPoAndQ) & 0x7Fu;
  const std::uint32_t qTotal = q + 2;
  const double reference = referenceHz_;
  if (reference / qTotal < 250000.0) flags |= kReferenceOverQLow;
  const std::uint32_t pb = (registerValue(kPumpAndPbHigh) & 0x03u) * 256 + registerValue(kPbLow);
  const std::uint32_t po = registerValue(kPoAndQ) >> 7;
  // The fields allow 8 up to 2055, so both limits below can be broken.
  const std::uint32_t pTotal = 2 * pb + po + 8;
  if (pTotal < 16) {
    flags |= kPtotalLow;
  } else if (pTotal > 1023) {
    flags |= kPtotalHigh;
  }
  const std::uint32_t pump = (registerValue(kPumpAndPbHigh) >> 2) & 0x07u;
  // Settings 5 to 7 have no range. The size test must come first, as it keeps the index inside the
  // table.
  if (pump >= std::size(kPumpRanges) || pTotal < kPumpRanges[pump].low || pTotal > kPumpRanges[pump].high)
    flags |= kChargePump;
  const double vco = reference / qTotal * pTotal;
  if (vco < 100000000.0) flags |= kVcoLow;
  if (vco > 400000000.0) flags |= kVcoHigh;
  return vco;
}

double Device::dividerSource(std::uint8_t controlAddress, std::uint32_t& flags) const {
  // With bit 7 set the divider runs from the reference, so the VCO settings are not checked and
  // raise no flags.
  if (registerValue(controlAddress) & 0x80) return referenceHz_;
  return vcoFrequency(flags);
}

ClockInfo Device::outputClock(std::size_t output) {
  std::lock_guard lock(deviceMutex_);
  // Unlike a refused transfer byte, this throw reaches the caller.
  if (output >= kOutputCount) throw std::runtime_error("Internal error");
  // Flags are collected afresh for each output, or those of the previous one would show here too.
  sanity_ = 0;
  const std::uint8_t x1 = registerValue(kCrosspoint1), x2 = registerValue(kCrosspoint2),
                     x3 = registerValue(kCrosspoint3);
  // The crosspoint: six 3-bit sources from bit 7 of 0x44 down to bit 6 of
  // 0x46.
  const std::uint32_t crosspoint = std::uint32_t{x1} << 16 | std::uint32_t{x2} << 8 | x3;
  // Output 0 is shifted by 21 and output 5 by 6. With 0x20 in 0x44, output 0 gets source 1.
  const std::uint32_t source = (crosspoint >> (21 - 3 * output)) & 7u;
  // A disabled output reports 0 Hz without flags, whatever its divider settings are.
  if (!(registerValue(kEnables) & (1u << output))) return ClockInfo{0, sanity_};

  // A divisor of 0 (DIV1N or DIV2N 0) gives frequency 0 with its flag.
  const auto divided = [](double source, std::uint32_t divisor) { return divisor == 0 ? 0.0 : source / divisor; };
  double frequency = 0;
  switch (source) {
    case 0:
      return ClockInfo{referenceHz_, sanity_};
    case 1: {
      const std::uint32_t n = registerValue(kDivider1) & 0x7Fu;
      // A low divisor is flagged but still used: 350 MHz with n 2 gives 175 MHz.
      if (n < 4) sanity_ |= kDiv1NLow;
      frequency = divided(dividerSource(kDivider1, sanity_), n);
      break;
    }
    case 2:
      // The fixed divisors replace the programmable one, so DIV1N is not checked for sources 2 and
      // 3.
      frequency = dividerSource(kDivider1, sanity_) / 2;
      break;
    case 3:
      frequency = dividerSource(kDivider1, sanity_) / 3;
      break;
    case 4: {
      const std::uint32_t n = registerValue(kDivider2) & 0x7Fu;
      if (n < 4) sanity_ |= kDiv2NLow;
      frequency = divided(dividerSource(kDivider2, sanity_), n);
      break;
    }
    case 5:
      frequency = dividerSource(kDivider2, sanity_) / 2;
      break;
    case 6:
      frequency = dividerSource(kDivider2, sanity_) / 4;
      break;
    default:
      // Source 7 carries no clock, so the frequency stays 0.
      sanity_ |= kSourceOff;
      break;
  }
  // Rounded to whole hertz: 200 MHz / 3 is reported as 66666667.
  return ClockInfo{static_cast<std::uint64_t>(std::round(frequency)), sanity_};
}

pugi::xml_node Device::describe(pugi::xml_node parent) {
  // address(), outputClock and registerValue take their own locks, so deviceMutex_ is held in this
  // method just while the reference is copied.
  pugi::xml_node device = appendDevice(parent, "CY22150", hAddress(address()));
  if (!device) return device;
  pugi::xml_node reference = appendTextElement(device, "ReferenceFrequency", [&] {
    std::lock_guard lock(deviceMutex_);
    return std::to_string(referenceHz_);
  }());
  xpugi::appendAttribute(reference, "Unit", "Hz");
  pugi::xml_node outputs = device.append_child("Output");
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    const ClockInfo clock = outputClock(i);
    pugi::xml_node element = outputs.append_child("Clock");
    xpugi::appendAttribute(element, "Name", kOutputNames[i]);
    xpugi::appendAttribute(appendTextElement(element, "Frequency", std::to_string(clock.frequency)), "Unit", "Hz");
    // Digits beyond the ninth are cut off, so a flag in a higher bit would need a wider text.
    appendTextElement(element, "Sanity", binaryDigits(clock.sanity, 9));
  }
  pugi::xml_node dump = device.append_child("MemoryDump");
  for (std::uint8_t address : kRegisterAddresses) {
    pugi::xml_node reg = appendTextElement(dump, "Register", binaryDigits(registerValue(address), 8));
    xpugi::appendAttribute(reg, "Address", hAddress(address));
  }
  return device;
}

}  // namespace korva_api_sim::cy22150
