// The SPI master and MCP2515 register models.
#include "pcisim/CanSpiMaster.h"

namespace pcisim {

namespace {
// Carries out SPI operations on the controllers' register arrays within the write that starts
// them. A write of the operation word either resets all controllers, on a rising reset pin, or is
// decoded into a read, write or reset of one controller. The data byte links the steps: it is set
// before a write operation and fetched after a read operation. A frame sent in loop-back mode is
// passed back up to `write32`, which hands it to the sink once the mutex is released.
constexpr std::uint32_t kBusy = 1u << 0, kResetPin = 1u << 31;
// All three have bit 0 set, so an operation word with one of them also carries the busy bit that
// starts it.
constexpr std::uint8_t kInstructionRead = 0x01, kInstructionWrite = 0x03, kInstructionReset = 0x0B;
constexpr std::uint8_t kTransmitRequest = 0x08;
}  // namespace

CanSpiMaster::CanSpiMaster() {
  for (std::uint32_t n = 0; n < kControllers; ++n) resetController(n);
}

void CanSpiMaster::resetController(std::uint32_t n) {
  Controller& c = controllers_[n];
  // Saved before the fill wipes it, for a controller whose mode is stuck.
  const std::uint8_t stuck = c.regs[kCanstat];
  const bool keepMode = knobs_.stuckModeMask & (1u << n);
  c.regs.fill(0);
  // The data sheet's reset values: configuration mode requested and in
  // effect, the clock output on.
  c.regs[kCanctrl] = 0x87;
  c.regs[kCanstat] = keepMode ? stuck : kModeConfiguration << 5;
}

std::uint32_t CanSpiMaster::read32(std::uint32_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Operations end inside `write32`, so the stored busy bit is masked out here unless the knob
  // holds it at 1.
  if (offset == kOperation) return knobs_.spiBusyForever ? operation_ | kBusy : operation_ & ~kBusy;
  if (offset == kData) return data_;
  if (offset == kControl) return control_;
  return channelWords_[(offset - kChannelWords) / 4];
}

void CanSpiMaster::write32(std::uint32_t offset, std::uint32_t value) {
  CanSentFrame sent;
  bool send = false;
  std::function<void(const CanSentFrame&)> sink;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (offset == kOperation) {
      // Compared with the old word, so this must precede the assignment. A word that raises the
      // pin only resets: 0x80008F01 written twice resets first, then reads register 0x0F of
      // controller 0.
      const bool pinRaised = (value & kResetPin) && !(operation_ & kResetPin);
      operation_ = value;
      if (pinRaised) {
        for (std::uint32_t n = 0; n < kControllers; ++n) resetController(n);
      } else if ((value & kBusy) && !knobs_.spiBusyForever) {
        send = operate(value, &sent);
      }
    } else if (offset == kData) {
      data_ = value & 0xFF;
    } else if (offset == kControl) {
      control_ = value;
    } else {
      channelWords_[(offset - kChannelWords) / 4] = value;
    }
    // Copied under the lock so the call below can run without it. A sink that calls back into the
    // model would otherwise deadlock on the mutex.
    if (send) sink = sink_;
  }
  if (send && sink) sink(sent);
}

bool CanSpiMaster::operate(std::uint32_t word, CanSentFrame* sent) {
  // The lowest select bit names the controller; bit 15 doubles as the
  // address's bit 7, which no register the model keeps has.
  std::uint32_t n = kControllers;
  for (std::uint32_t i = 0; i < kControllers; ++i)
    if (word & (1u << (15 + i))) {
      n = i;
      break;
    }
  if (n == kControllers) return false;
  Controller& c = controllers_[n];
  // Counted before decoding, so an unknown instruction counts too, while a reset by the pin does
  // not.
  ++c.operations;
  const std::uint8_t instruction = static_cast<std::uint8_t>(word & 0xFF);
  const std::uint8_t address = static_cast<std::uint8_t>((word >> 8) & 0x7F);
  switch (instruction) {
    case kInstructionRead:
      data_ = c.regs[address];
      return false;
    case kInstructionWrite:
      return writeRegister(n, address, static_cast<std::uint8_t>(data_), sent);
    case kInstructionReset:
      resetController(n);
      return false;
    default:
      return false;
  }
}

bool CanSpiMaster::writeRegister(std::uint32_t n, std::uint8_t address, std::uint8_t value, CanSentFrame* sent) {
  Controller& c = controllers_[n];
  // Logged ahead of the read-only check, so ignored CANSTAT writes appear in the log as well.
  writes_.push_back({n, address, value});
  if (address == kCanstat) return false;  // read-only
  c.regs[address] = value;
  // The top three bits are the mode: writing 0x40 gives mode 2, loop-back. A stuck controller
  // stores the request in CANCTRL but keeps its CANSTAT.
  if (address == kCanctrl && !(knobs_.stuckModeMask & (1u << n)))
    c.regs[kCanstat] = static_cast<std::uint8_t>((c.regs[kCanstat] & 0x1F) | (value & 0xE0));
  if (address != kTxb0ctrl || !(value & kTransmitRequest)) return false;
  const std::uint8_t mode = c.regs[kCanstat] >> 5;
  if (mode != kModeNormal && mode != kModeLoopback) return false;  // stays pending
  c.regs[kTxb0ctrl] = static_cast<std::uint8_t>(value & ~kTransmitRequest);
  if (mode != kModeLoopback) return false;
  const std::uint8_t* tx = &c.regs[kTxb0sidh];
  sent->controller = n;
  sent->extended = tx[1] & 0x08;
  const std::uint32_t sid = static_cast<std::uint32_t>(tx[0]) << 3 | tx[1] >> 5;
  // Bytes 0x24 0x60 give the standard identifier 0x123. With 0x24 0x69 0x45 0x67 the extended bit
  // is set and the result is 0x48D4567.
  sent->identifier = sent->extended ? sid << 18 | (tx[1] & 3u) << 16 | tx[2] << 8 | tx[3] : sid;
  sent->remote = tx[4] & 0x40;
  // Length codes 9 to 15 are cut to 8, the size of the data array.
  sent->length = static_cast<std::uint8_t>(tx[4] & 0x0F) > 8 ? 8 : tx[4] & 0x0F;
  for (std::size_t i = 0; i < 8; ++i) sent->data[i] = tx[5 + i];
  return true;
}

void CanSpiMaster::setFrameSink(std::function<void(const CanSentFrame&)> sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  sink_ = std::move(sink);
}

void CanSpiMaster::setKnobs(const Knobs& knobs) {
  std::lock_guard<std::mutex> lock(mutex_);
  knobs_ = knobs;
}

std::uint8_t CanSpiMaster::reg(std::uint32_t controller, std::uint8_t address) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return controllers_.at(controller).regs.at(address);
}

void CanSpiMaster::setReg(std::uint32_t controller, std::uint8_t address, std::uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Bypasses `writeRegister`: nothing is logged, no mode changes and no frame is sent, and even
  // CANSTAT can be set.
  controllers_.at(controller).regs.at(address) = value;
}

std::uint32_t CanSpiMaster::operations(std::uint32_t controller) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return controllers_.at(controller).operations;
}

std::uint32_t CanSpiMaster::lastOperationWord() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return operation_;
}

std::size_t CanSpiMaster::writeCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writes_.size();
}

CanSpiMaster::Write CanSpiMaster::writeAt(std::size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // An index at or past `writeCount` throws std::out_of_range. Resets keep the log, so a valid
  // index stays valid.
  return writes_.at(index);
}

}  // namespace pcisim
