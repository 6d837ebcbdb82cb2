#include "board_sim/KorvaStateMachines.h"

#include "ApiReturnCode.h"

namespace sim {
namespace {

// The library's value codes from here up are markers ("not used", "off"),
// valid in every value kind.
constexpr std::uint32_t kFirstMarkerCode = 0x7FFF0000u;

}  // namespace

void KorvaAcqSM::init(SimBoardContext& board) {
  board_ = &board;
  KorvaBarSim& bar = board.bar;
  bar.addWriteCallback(1, kAdcControl, this, &KorvaAcqSM::onAdcControlWritten);
  bar.setReadCallback(1, kSampleCounter, [this](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t) {
    return readSampleCounter();
  });
  bar.addWriteCallback(1, kBoardControl, this, &KorvaAcqSM::onControlWritten);
}

void KorvaAcqSM::resetRegisters() {
  if (!board_) return;
  board_->bar.removeWriteCallbacks(1, kAuxCommand, this);
  if (board_->archetype() == 8) board_->bar.addWriteCallback(1, kAuxCommand, this, &KorvaAcqSM::onAuxControlWritten);
}

void KorvaAcqSM::enter(std::int32_t state) {
  state_ = state;
  publishState();
}

std::int32_t KorvaAcqSM::prepare() {
  switch (state_) {
    case kIdle:
      enter(kArmed);
      return ApiSuccess;
    case kArmed:
      return ApiSuccess;
    default:
      return ApiFixmeError;
  }
}

std::int32_t KorvaAcqSM::start() {
  if (state_ != kArmed) return ApiFixmeError;
  enter(kRunning);
  return ApiSuccess;
}

std::int32_t KorvaAcqSM::stop() {
  switch (state_) {
    case kIdle:
      return ApiSuccess;
    case kArmed:
    case kRunning:
      enter(kIdle);
      return ApiSuccess;
    default:
      return ApiFixmeError;
  }
}

void KorvaAcqSM::publishState() {
  if (!board_) return;
  std::uint32_t value = 0;
  if (!board_->bar.readRegister(1, kAdcControl, value)) return;
  if (value & 0x200) state_ = kRunning;
  value &= ~kStateMask;
  if (state_ == kArmed) value |= 0x01000000;
  if (state_ == kRunning) value |= 0x03000000;
  board_->bar.writeRegister(1, kAdcControl, value, false);
}

void KorvaAcqSM::onAdcControlWritten(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) {
  // Clearing the acquisition enable ends an armed or running acquisition,
  // as the board's FPGA does: the library's stop clears it and then waits
  // for the idle state before it finishes the stop.
  if ((value & kAcqEnable) == 0 && (state_ == kArmed || state_ == kRunning)) state_ = kIdle;
  publishState();
}

void KorvaAcqSM::onControlWritten(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) {
  if (value & 0x100) enter(kIdle);
}

void KorvaAcqSM::onAuxControlWritten(KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t value) {
  bar.writeRegister(1, offset, value & 0xEFFFFFFFu, false);
}

std::uint32_t KorvaAcqSM::readSampleCounter() {
  std::uint64_t count = 0;
  if (board_->system) count = board_->system->acquisition().generatedSamples(board_->boardIndex);
  // The counter counts converter clocks: the clock divider's worth per
  // scan. A divider that is no count (0, negative as a 32-bit number, or
  // one of the library's markers from 0x7FFF0000 up) counts as 1.
  if (board_->host) {
    const std::uint32_t divider = board_->host->sampleRate(0).clockDivider;
    if (static_cast<std::int32_t>(divider) > 0 && divider < kFirstMarkerCode) count *= divider;
  }
  const auto value = static_cast<std::uint32_t>(count);
  board_->bar.writeRegister(1, kSampleCounter, value, false);
  return value;
}

std::int32_t KorvaDmaSM::init() {
  if (state_ == kNoBuffer) state_ = kSetUp;
  return ApiSuccess;
}

std::int32_t KorvaDmaSM::open() {
  if (state_ != kSetUp) return ApiMemoryError;
  state_ = kOpened;
  return ApiSuccess;
}

std::int32_t KorvaDmaSM::start() {
  if (state_ != kSetUp && state_ != kOpened) return ApiFixmeError;
  state_ = kStarted;
  return ApiSuccess;
}

std::int32_t KorvaDmaSM::close() {
  if (state_ == kNoBuffer) return ApiFixmeError;
  state_ = kSetUp;
  return ApiSuccess;
}

}  // namespace sim
