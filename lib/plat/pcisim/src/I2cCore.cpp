// The I2C core's register protocol over the register model's bus.
#include "pcisim/I2cCore.h"

#include "board_sim/KorvaBoardSim.h"

namespace pcisim {

void I2cCore::attach(sim::KorvaBoardSim& board, std::function<void()> transferEnded) {
  board_ = &board;
  transferEnded_ = std::move(transferEnded);
  sim::KorvaBarSim& bar = board.bar();
  bar.removeWriteCallbacks(1, kBridgeCommand, &board.i2c());
  bar.addWriteCallback(1, kBridgeCommand, this, &I2cCore::onBridgeCommand);
  bar.setReadCallback(1, kBridgeData, [this](sim::KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t) {
    return readBridgeData();
  });
  reset();
}

void I2cCore::reset() {
  if (board_ && (status_ & kBusy)) board_->i2c().i2cStop();
  written_.fill(0);
  receive_ = 0;
  status_ = 0;
  lastCommand_ = 0;
  readSelect_ = 0;
  writeLatched_ = false;
  latchedRegister_ = latchedData_ = 0;
}

void I2cCore::boardReset() {
  const std::uint8_t prescaleLow = written_[kPrescaleLow], prescaleHigh = written_[kPrescaleHigh];
  const std::uint8_t control = written_[kControl];
  reset();
  written_[kPrescaleLow] = prescaleLow;
  written_[kPrescaleHigh] = prescaleHigh;
  written_[kControl] = control;
}

std::uint8_t I2cCore::status() const { return knobs_.stuckStatus ? *knobs_.stuckStatus : status_; }

std::uint8_t I2cCore::coreRegister(CoreRegister r) const {
  switch (r) {
    case kPrescaleLow:
    case kPrescaleHigh:
    case kControl:
      return written_[r];
    case kData:
      return receive_;
    case kCommand:
      return status();
  }
  return 0;
}

std::uint32_t I2cCore::readBridgeData() const {
  return readSelect_ <= kCommand ? coreRegister(static_cast<CoreRegister>(readSelect_)) : 0;
}

void I2cCore::onBridgeCommand(sim::KorvaBarSim&, std::uint32_t bar, std::uint32_t offset, std::uint32_t value) {
  if (bar != 1 || offset != kBridgeCommand) return;
  const std::uint32_t cycle = (value >> 16) & 7;
  const auto reg = static_cast<std::uint8_t>((value >> 8) & 7);
  const auto data = static_cast<std::uint8_t>(value);
  // The write strobe ends with the cycle: what was latched is written then.
  if (writeLatched_ && cycle != 7) {
    writeLatched_ = false;
    writeCore(latchedRegister_, latchedData_);
  }
  if (cycle == 7) {
    writeLatched_ = true;
    latchedRegister_ = reg;
    latchedData_ = data;
  } else if (cycle == 6) {
    readSelect_ = reg;
  }
}

void I2cCore::writeCore(std::uint8_t reg, std::uint8_t value) {
  if (reg < kCommand) {
    written_[reg] = value;
    return;
  }
  if (reg == kCommand) {
    written_[kCommand] = value;
    lastCommand_ = value;
    runCommand(value);
  }
  // Registers 5..7 do not exist: writes to them are lost.
}

void I2cCore::runCommand(std::uint8_t command) {
  // A disabled core ignores commands, and a hung one does not move.
  if (!(written_[kControl] & kEnable) || knobs_.stuckStatus || !board_) return;
  const bool start = command & kStart;
  const bool stop = command & kStop;
  const bool read = command & kRead;
  const bool write = command & kWrite;
  status_ &= static_cast<std::uint8_t>(~(kDone | kArbitrationLost | kNoAckSeen));
  sim::KorvaI2CSim& bus = board_->i2c();

  if (knobs_.arbitrationLost && (start || read || write)) {
    // Another master won: the core lets go of the bus and reports it.
    status_ = static_cast<std::uint8_t>((status_ & ~kBusy) | kArbitrationLost | kDone);
    return;
  }
  if (write) {
    if (start) status_ |= kBusy;
    if (knobs_.noAcknowledge) {
      status_ |= kNoAckSeen;
    } else {
      const auto byte = written_[kData];
      if (start && stop) {
        bus.i2cWriteByte(true, false, byte);
        bus.i2cStop();
      } else {
        bus.i2cWriteByte(start, stop, byte);
      }
    }
  } else if (read) {
    if (start) status_ |= kBusy;
    std::uint8_t byte = 0;
    // An undriven bus reads high.
    receive_ = bus.i2cReadByte(start, stop, byte) == 512 ? byte : 0xFF;
    if (command & kNoAck) status_ |= kNoAckSeen;
  } else if (start) {
    status_ |= kBusy;
  } else if (stop) {
    bus.i2cStop();
  }
  if (stop) {
    status_ &= static_cast<std::uint8_t>(~kBusy);
    if (transferEnded_) transferEnded_();
  }
  status_ |= kDone;
}

}  // namespace pcisim
