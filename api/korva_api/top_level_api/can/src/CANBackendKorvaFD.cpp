// The CAN FD back end: channel set-up, start and stop, the receive ring and
// the transmit buffers, status records, bit timing and the simulation side.
#include "CANBackendKorvaFD.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiReturnCode.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "CanRawFrameWords.h"
#include "DevAccess.h"
#include "KorvaBoardMgr.h"
#include "WaitClock.h"
#include "korva_core/DriverState.h"

namespace can {

namespace {

using canfd_reg::kChannelLed;
using korva_can_fd::CanFDBackendKorvaCanFDImpl;

constexpr std::uint32_t kBar = 1;
// Counted in sleeps of 1 ms. Both polling loops read first and sleep afterwards, so a wait makes
// up to 201 reads with 200 sleeps between them and gives up after about 200 ms.
constexpr int kCoreWaitSleeps = 200;
constexpr std::uint32_t kLoopbackBits = (1u << 8) | (1u << 9);
constexpr std::uint32_t kXcvrBytes = 8;
// Compared with bits 24 to 26 of the acquisition state register, after they are shifted down to a
// value from 0 to 7.
constexpr std::uint32_t kAcqStateRunning = 3;

bool channelOutside(int channel) { return channel < 0 || channel >= CANBackendKorvaFD::kChannels; }

// Passes the driver a bare address with the frame size and count. No ownership goes with it, so
// the DmaFrameMemory has to stay allocated for as long as the driver may use the address.
CanFrameMemory memoryOf(const DmaFrameMemory& m) {
  return {reinterpret_cast<std::uint64_t>(m.address), m.frameWords, m.frameCount};
}

// The ring read's failures: the three ring states, anything else an
// internal error (never an empty success).
int fdRingReadFailure(std::int32_t result) {
  switch (result) {
    case ApiFifoFull:
      return ERR_STATUS_FIFO_FULL;
    case ApiOverwrite:
      return ERR_STATUS_OVERWRITE;
    case ApiCanIntError:
      return ERR_STATUS_INT;
    default:
      return ERR_INTERNAL_ERROR;
  }
}

void logStepFailure(const char* message, int channel) { KORVA_LOG(LogOnError, "{} int chn = {},", message, channel); }

// Strictly later: equal times give false. Seconds decide first, so 5 s 10 ns is later than 4 s 999
// ns, and nanoseconds count only when the seconds match.
bool laterTime(const CanFrameTime& a, const CanFrameTime& b) {
  return a.seconds != b.seconds ? a.seconds > b.seconds : a.nanoseconds > b.nanoseconds;
}

// This timing type supplies no BTL value here, so that field is set to 0. The overload below has
// one and copies it.
CanBitTiming timingOf(const BOARD_CAN_FD_TIMING& t) { return {t.SamplePoint, t.Prescaler, 0, t.TSeg1, t.TSeg2}; }
CanBitTiming timingOf(const BOARD_CANFD_BIT_TIMING& t) {
  return {t.SamplePoint, static_cast<std::uint32_t>(t.Prescaler), static_cast<std::uint32_t>(t.BTL),
          static_cast<std::uint32_t>(t.TSeg1), static_cast<std::uint32_t>(t.TSeg2)};
}

}  // namespace

namespace korva_can_fd {

CanFDBackendKorvaCanFDImpl::CanFDBackendKorvaCanFDImpl(int board, HandleSource handle)
    : board_(board), handle_(std::move(handle)) {}

CanFDBackendKorvaCanFDImpl::~CanFDBackendKorvaCanFDImpl() {
  for (DmaFrameMemory& buffer : tx_) buffer.releaseOwned();
  ring_.releaseOwned();
}

// The caller chooses the depth of the receive ring, while each transmit buffer has the fixed depth
// kTxFrames. This must come before CANBackendKorvaFD::open(), which refuses a ring that is not
// allocated.
void CanFDBackendKorvaCanFDImpl::allocate(std::uint32_t frameCount) {
  ring_.allocate(kFrameWords, frameCount);
  for (DmaFrameMemory& buffer : tx_) buffer.allocate(kFrameWords, kTxFrames);
}

std::int32_t CanFDBackendKorvaCanFDImpl::openAsync() { return DevOpenPxiCan(handle_(), asyncIndex_); }
std::int32_t CanFDBackendKorvaCanFDImpl::closeAsync() { return DevClosePxiCan(handle_(), asyncIndex_); }
std::int32_t CanFDBackendKorvaCanFDImpl::selectFrameBackend() { return DevSetPXIUARTBackend(handle_(), asyncIndex_); }
std::int32_t CanFDBackendKorvaCanFDImpl::initReceiveRing() {
  return devInitDma(handle_(), asyncIndex_, memoryOf(ring_));
}

// Transmit buffers are registered by channel number, unlike the receive ring, which is shared by
// the channels and registered under asyncIndex_. The first failure ends the loop, and buffers
// registered before it stay registered.
std::int32_t CanFDBackendKorvaCanFDImpl::initTransmitBuffers() {
  for (int i = 0; i < kChannels; ++i) {
    const std::int32_t rc = devInitTxBuffer(handle_(), i, memoryOf(tx_[static_cast<std::size_t>(i)]));
    if (rc != ApiSuccess) return rc;
  }
  return ApiSuccess;
}

// Reports a run of frames as a start index and a count and leaves the frames in the ring. The
// places are given back separately through consume(), once the caller has finished with the data.
std::int32_t CanFDBackendKorvaCanFDImpl::readAvailable(std::uint32_t& first, std::uint32_t& count, std::uint32_t max) {
  return _async_read(handle_(), asyncIndex_, &first, &count, max);
}

std::int32_t CanFDBackendKorvaCanFDImpl::consume(std::uint32_t count) {
  return _async_set_free_sample_count(handle_(), asyncIndex_, count);
}

// The period is remembered only when the driver accepted it, because the status time stamps are
// calculated from pollPeriodMs_ and have to match the polling really in force.
std::int32_t CanFDBackendKorvaCanFDImpl::setPollPeriod(std::uint32_t milliseconds) {
  const std::int32_t rc = DevSetAsyncPollTime(handle_(), asyncIndex_, milliseconds);
  if (rc == ApiSuccess) pollPeriodMs_ = milliseconds;
  return rc;
}

std::int32_t CanFDBackendKorvaCanFDImpl::txFreeFrames(int channel, std::uint32_t& count) {
  return DevCanTxGetFramesBuffAvail(handle_(), channel, &count);
}
std::int32_t CanFDBackendKorvaCanFDImpl::txWritePosition(int channel, std::uint64_t& address) {
  return DevCanTxGetWritePtr(handle_(), channel, &address);
}
std::int32_t CanFDBackendKorvaCanFDImpl::txCommit(int channel, std::uint32_t count) {
  return DevCanTxCommitFrames(handle_(), channel, count);
}
std::int32_t CanFDBackendKorvaCanFDImpl::txStart(int channel) { return DevCanTxStart(handle_(), channel); }
std::int32_t CanFDBackendKorvaCanFDImpl::txStop(int channel) { return DevCanTxStop(handle_(), channel); }

// The caller must hold timeBaseMutex_. Once both bases are valid they are returned without
// touching the board, until resetTimeStamps() clears them. Both are made from the same pair of
// start registers, so the two record formats count from the same acquisition start.
CanFDBackendKorvaCanFDImpl::TimeBaseState CanFDBackendKorvaCanFDImpl::takeTimeBaseLocked() {
  if (base_.valid && baseNg_.valid) return TimeBaseState::Valid;
  std::uint32_t state = 0;
  // A failed read says nothing about the acquisition: no base is taken
  // from it, so no frame is stamped against an unknown start.
  if (!RtReadRegisterChecked(board_, kBar, static_cast<int>(canfd_reg::kAcquisitionState), state))
    return TimeBaseState::ReadFailed;
  // For example, a state word of 0x03000000 shifts down to 3 and counts as running, whatever the
  // lower 24 bits hold. With any other value nothing is stored, so the next call asks the board
  // again.
  if (((state >> 24) & 0x7u) != kAcqStateRunning) return TimeBaseState::NotRunning;
  std::uint32_t seconds = 0, nanoseconds = 0;
  if (!RtReadRegisterChecked(board_, kBar, static_cast<int>(canfd_reg::kAcqStartSeconds), seconds) ||
      !RtReadRegisterChecked(board_, kBar, static_cast<int>(canfd_reg::kAcqStartNanoseconds), nanoseconds))
    return TimeBaseState::ReadFailed;
  base_ = canFDTimeBase(seconds, nanoseconds);
  baseNg_ = canFDTimeBaseNg(seconds, nanoseconds);
  return TimeBaseState::Valid;
}

CanFDBackendKorvaCanFDImpl::TimeBaseState CanFDBackendKorvaCanFDImpl::ensureTimeBase() {
  std::lock_guard lock(timeBaseMutex_);
  return takeTimeBaseLocked();
}

// Bases and last stamps are cleared under one lock. If the last stamps survived, times counted
// from the old base would be compared with times counted from the new one.
void CanFDBackendKorvaCanFDImpl::resetTimeStamps() {
  std::lock_guard lock(timeBaseMutex_);
  base_ = {};
  baseNg_ = {};
  last_ = {};
  lastNg_ = {};
}

std::int64_t CanFDBackendKorvaCanFDImpl::timeStamp(std::uint64_t seconds, std::uint32_t nanoseconds) {
  std::lock_guard lock(timeBaseMutex_);
  return canFDTimeStamp(seconds, nanoseconds, base_);
}

CanFrameTime CanFDBackendKorvaCanFDImpl::timeStampNg(std::uint64_t seconds, std::uint32_t nanoseconds) {
  std::lock_guard lock(timeBaseMutex_);
  return canFDTimeStampNg(seconds, nanoseconds, baseNg_);
}

// The at() access throws std::out_of_range for a bad channel; a negative number converts to a huge
// index and is caught the same way. The other last-stamp accessors behave alike.
std::int64_t CanFDBackendKorvaCanFDImpl::lastTimeStamp(int channel) {
  std::lock_guard lock(timeBaseMutex_);
  return last_.at(static_cast<std::size_t>(channel));
}

CanFrameTime CanFDBackendKorvaCanFDImpl::lastTimeStampNg(int channel) {
  std::lock_guard lock(timeBaseMutex_);
  return lastNg_.at(static_cast<std::size_t>(channel));
}

void CanFDBackendKorvaCanFDImpl::setLastTimeStamp(int channel, std::int64_t t) {
  std::lock_guard lock(timeBaseMutex_);
  last_.at(static_cast<std::size_t>(channel)) = t;
}

void CanFDBackendKorvaCanFDImpl::setLastTimeStampNg(int channel, const CanFrameTime& t) {
  std::lock_guard lock(timeBaseMutex_);
  lastNg_.at(static_cast<std::size_t>(channel)) = t;
}

bool CanFDBackendKorvaCanFDImpl::readBoardTime(std::uint32_t& seconds, std::uint32_t& nanoseconds) const {
  return RtReadRegisterChecked(board_, kBar, static_cast<int>(canfd_reg::kBoardTimeSeconds), seconds) &&
         RtReadRegisterChecked(board_, kBar, static_cast<int>(canfd_reg::kBoardTimeNanoseconds), nanoseconds);
}

// Gives a time for status records, which have no stamp from the board. The result is empty when
// the board clock cannot be read, when no base has been taken yet, or when the calculated time is
// negative. The board registers are read before the lock is taken, so frame stamping does not wait
// for them.
std::optional<std::int64_t> CanFDBackendKorvaCanFDImpl::statusTimeStamp() {
  std::uint32_t s = 0, ns = 0;
  if (!readBoardTime(s, ns)) return std::nullopt;
  std::lock_guard lock(timeBaseMutex_);
  if (!base_.valid) return std::nullopt;
  const std::int64_t t = canFDStatusTimeStamp(s, ns, pollPeriodMs_, base_);
  if (t < 0) return std::nullopt;
  return t;
}

std::optional<CanFrameTime> CanFDBackendKorvaCanFDImpl::statusTimeStampNg() {
  std::uint32_t s = 0, ns = 0;
  if (!readBoardTime(s, ns)) return std::nullopt;
  std::lock_guard lock(timeBaseMutex_);
  if (!baseNg_.valid) return std::nullopt;
  const CanFrameTime t = canFDStatusTimeStampNg(s, ns, pollPeriodMs_, baseNg_);
  if (t.seconds < 0) return std::nullopt;
  return t;
}

}  // namespace korva_can_fd

CANBackendKorvaFD::CANBackendKorvaFD(int board)
    : board_(board), nominal_(CanFDTimingLimits::forPhase(0)), data_(CanFDTimingLimits::forPhase(1)) {
  (void)getBoardMgr();
  // The device receives a function instead of a handle. It is called again for each driver call,
  // so a handle that changes in the board's BoardIdentity is picked up without rebuilding this
  // object.
  device_ = std::make_shared<CanFDBackendKorvaCanFDImpl>(
      board, [board] { return getBoardMgr().part<BoardIdentity>(board)->getDeviceHandle(); });
}

CANBackendKorvaFD::~CANBackendKorvaFD() = default;

// The one range check for board and channel together; callers treat nullptr as "no such channel".
// The pointer leads into the global g_boardProps table, so a later change to the table is visible
// through it.
const BOARD_CANFD_CHANNEL_PROP_EX* CANBackendKorvaFD::record(int channel) const {
  if (board_ < 0 || board_ >= kBoardPropCount || channelOutside(channel)) return nullptr;
  return &g_boardProps[board_].CanFDChnProp[channel];
}

bool CANBackendKorvaFD::isChannelStarted(int channel) const {
  return !channelOutside(channel) && started_[static_cast<std::size_t>(channel)];
}

bool CANBackendKorvaFD::isChannelUsed(int channel) const {
  const BOARD_CANFD_CHANNEL_PROP_EX* r = record(channel);
  return r && r->Used != 0;
}

// Self-acknowledge counts as loopback as well: either setting being exactly 1 is enough.
bool CANBackendKorvaFD::isLoopbackEnabled(int channel) const {
  const BOARD_CANFD_CHANNEL_PROP_EX* r = record(channel);
  return r && (r->Loopback == 1 || r->TxSelfAcknowledge == 1);
}

// The lambda takes the flag by reference because std::atomic cannot be copied.
bool CANBackendKorvaFD::isStarted() const {
  return std::any_of(started_.begin(), started_.end(), [](const std::atomic<bool>& s) { return s.load(); });
}

// CanFDRegAddress::make is given a register reader, so working out an address may itself read the
// board. The mode selects which block of the channel's registers the offset belongs to.
std::uint32_t CANBackendKorvaFD::address(int channel, std::uint32_t offset, std::uint8_t mode) const {
  return CanFDRegAddress::make(board_, static_cast<std::uint32_t>(channel), offset, mode,
                               [](int b, std::uint32_t a) { return RtReadRegister(b, kBar, static_cast<int>(a)); })
      .address;
}

// A failed read cannot be told from a real value here. Places that must know the difference call
// RtReadRegisterChecked directly.
std::uint32_t CANBackendKorvaFD::read(std::uint32_t a) const {
  return RtReadRegister(board_, kBar, static_cast<int>(a));
}

bool CANBackendKorvaFD::write(std::uint32_t a, std::uint32_t value) const {
  return RtWriteRegister(board_, kBar, static_cast<int>(a), value);
}

// Read, change and write back under coreMutex_, so two callers changing different bits of one
// register do not undo each other. The change function runs with the lock held and should stay
// short. The old value is stored in before even if the write then fails.
bool CANBackendKorvaFD::modify(std::uint32_t a, const std::function<std::uint32_t(std::uint32_t)>& change,
                               std::uint32_t* before) {
  std::lock_guard lock(coreMutex_);
  const std::uint32_t value = read(a);
  if (before) *before = value;
  return write(a, change(value));
}

// The channels share a single LED register, so the new value is merged into the current one and
// the other channels keep their state.
bool CANBackendKorvaFD::setLed(int channel, std::uint32_t type) {
  return modify(kChannelLed,
                [&](std::uint32_t v) { return canFDLedValue(v, static_cast<std::uint32_t>(channel), type); });
}

// The state is tested before the first sleep, so a core that is already ready costs no delay, and
// once more after the last sleep before false is returned.
bool CANBackendKorvaFD::waitCoreReady(int channel) {
  const std::uint32_t state = address(channel, canfd_reg::kCoreState, CanFDRegAddress::kCore);
  for (int sleeps = 0;; ++sleeps) {
    if (read(state) & canfd_reg::kCoreStateReady) return true;
    if (sleeps == kCoreWaitSleeps) return false;
    korva::waitClock().sleepMs(1);
  }
}

double CANBackendKorvaFD::getClockFrequency(int channel) const {
  return read(address(channel, canfd_reg::kInfoClock, CanFDRegAddress::kChannelInfo));
}

// Phase 0 uses the nominal limits and phase 1 the data limits; any other phase falls back to
// default-constructed limits. A null pointer means that no rate was found for this clock.
std::shared_ptr<std::uint32_t> CANBackendKorvaFD::calcAchievableBaudRate(std::uint32_t baud, int phase, int channel) {
  const CanFDTimingLimits limits = phase == 0 ? nominal_ : phase == 1 ? data_ : CanFDTimingLimits{};
  const auto clock = static_cast<std::uint32_t>(getClockFrequency(channel));
  const std::optional<std::uint32_t> rate = canFDAchievableBaudRate(clock, baud, limits);
  return rate ? std::make_shared<std::uint32_t>(*rate) : nullptr;
}

std::vector<CanBitTiming> CANBackendKorvaFD::calcBitTimings(int phase, std::uint32_t baud, float spFrom, float spTo,
                                                            float spStep, int channel) {
  return canFDBitTimings(getClockFrequency(channel), phase, baud, spFrom, spTo, spStep);
}

int CANBackendKorvaFD::getBitTimingCandidates(int phase, int channel, std::vector<CanBitTiming>& timings) {
  return candidates_.get(phase, channel, timings);
}

int CANBackendKorvaFD::setBitTimingCandidates(int phase, int channel, const std::vector<CanBitTiming>& timings) {
  return candidates_.set(phase, channel, timings);
}

// Programs a channel from the caller's parameters. A core that was disabled stays disabled until
// startChannel(). A core that was enabled is enabled again, but left in internal loopback, and
// postUpdateChore() has to finish the job. A failing step returns at once and leaves the earlier
// register writes in place.
int CANBackendKorvaFD::setChannelProperty(int channel, const BOARD_CAN_FD_PARAM& p) {
  if (channelOutside(channel)) return ERR_INTERNAL_ERROR;
  const auto core = [&](std::uint32_t offset) { return address(channel, offset, CanFDRegAddress::kCore); };
  const auto frontEnd = [&](std::uint32_t offset) { return address(channel, offset, CanFDRegAddress::kFrontEnd); };
  if (!setLed(channel, canfd_reg::kLedOff)) {
    logStepFailure("Failed to set led type for channel: ", channel);
    return ERR_INTERNAL_ERROR;
  }
  // The old mode word has to be captured now: the reset written further down replaces the
  // register, and the enable bit could no longer be read from it.
  std::uint32_t mode = 0;
  if (!modify(
          core(canfd_reg::kCoreMode), [](std::uint32_t v) { return v & ~canfd_reg::kCoreModeEnable; }, &mode))
    return ERR_INTERNAL_ERROR;
  const bool wasEnabled = (mode & canfd_reg::kCoreModeEnable) != 0;
  if (!modify(frontEnd(canfd_reg::kFrontendMode),
              [&](std::uint32_t v) { return canFDFrontendMode(v, p.Used, p.ListenOnly); }))
    return ERR_INTERNAL_ERROR;
  // A plain write, not a modify: the whole word is replaced by the reset value. The mode bits are
  // set afterwards, on top of whatever the register reads back after the reset, so the order
  // cannot be swapped.
  if (!write(core(canfd_reg::kCoreMode), canfd_reg::kCoreModeReset)) return ERR_INTERNAL_ERROR;
  if (!modify(core(canfd_reg::kCoreMode), [&](std::uint32_t v) {
        return canFDCoreMode(v, p.ListenOnly, p.TxSelfAcknowledge, p.WriteFrameRetransmit);
      }))
    return ERR_INTERNAL_ERROR;
  if (!modify(core(canfd_reg::kCoreRxSettings),
              [](std::uint32_t v) { return v | canfd_reg::kCoreRxTimeStampAtStart; })) {
    logStepFailure("Setting timestamp to start of frame failed for channel: ", channel);
    return ERR_INTERNAL_ERROR;
  }
  if (!modify(frontEnd(canfd_reg::kFrontendControl),
              [&](std::uint32_t v) { return canFDFrontendTermination(v, p.Termination != 0); }))
    return ERR_INTERNAL_ERROR;
  if (!write(core(canfd_reg::kCoreTxPriority), canfd_reg::kCoreTxPriorityValue)) return ERR_INTERNAL_ERROR;
  // The interrupt set-up and both timings are checked like every other
  // step: a core left with the reset timing must not be reported set up.
  if (!write(core(canfd_reg::kCoreIntEnable), canfd_reg::kCoreIntEnableValue) ||
      !write(core(canfd_reg::kCoreBtr), BTRReg(timingOf(p.NominalTiming), p.NominalTiming.Sjw).value()) ||
      !write(core(canfd_reg::kCoreBtrHigh), BTRRegHigh(timingOf(p.DataTiming), p.DataTiming.Sjw).value()))
    return ERR_INTERNAL_ERROR;
  // Loopback goes on before the enable bit, so the core comes up cut off from the bus. It is
  // lifted in postUpdateChore(), after the core has reported ready.
  if (wasEnabled) {
    if (!modify(frontEnd(canfd_reg::kFrontendControl), [](std::uint32_t v) { return canFDFrontendLoopback(v, true); }))
      return ERR_INTERNAL_ERROR;
    if (!modify(core(canfd_reg::kCoreMode), [](std::uint32_t v) { return v | canfd_reg::kCoreModeEnable; }))
      return ERR_INTERNAL_ERROR;
    // A channel is listed once, however often its properties are set before the chore runs.
    if (std::find(pending_.begin(), pending_.end(), channel) == pending_.end()) pending_.push_back(channel);
  }
  return 0;
}

// The second half of setChannelProperty() for channels that were running. Waiting here instead of
// there lets several channels be reprogrammed first and waited for afterwards. A channel that is
// not listed needs nothing and gives 0.
int CANBackendKorvaFD::postUpdateChore(int channel) {
  if (std::find(pending_.begin(), pending_.end(), channel) == pending_.end()) return 0;
  // A timeout is remembered but does not end the function: loopback is still lifted and the LED
  // still set, and the error is returned at the end.
  int result = 0;
  if (!waitCoreReady(channel)) {
    KORVA_LOG(LogOnError, "Reached SPI timeout limit while waiting after enabling channel:  int channel = {},",
              channel);
    result = ERR_INTERNAL_ERROR;
  }
  if (!modify(address(channel, canfd_reg::kFrontendControl, CanFDRegAddress::kFrontEnd),
              [](std::uint32_t v) { return canFDFrontendLoopback(v, false); }))
    return ERR_INTERNAL_ERROR;
  if (!setLed(channel, canfd_reg::kLedRunning)) {
    KORVA_LOG(LogOnError, "Failed to set led type for channel:  int channel = {},", channel);
    return ERR_INTERNAL_ERROR;
  }
  return result;
}

// Memory is handed to the driver first, then the frame back end is selected, and the asynchronous
// channel is opened last. open_ is set after all of them, so after a failure the next call goes
// through every step again, while a call on an open device does nothing.
int CANBackendKorvaFD::open() {
  if (open_) return 0;
  if (!device_->isRingAllocated() || device_->initReceiveRing() != ApiSuccess ||
      device_->initTransmitBuffers() != ApiSuccess)
    return ERR_BUFFER_NOT_ASSIGNED;
  // A frame channel the driver did not open stays closed.
  if (device_->selectFrameBackend() != ApiSuccess || device_->openAsync() != ApiSuccess) return ERR_INVALID_IOCTL;
  open_ = true;
  return 0;
}

// Channels are stopped while open_ is still true, since stopChannel() refuses to work on a closed
// device. open_ is cleared even when the driver reports an error, and the error is passed on.
int CANBackendKorvaFD::close() {
  for (int channel = 0; channel < kChannels; ++channel)
    if (started_[static_cast<std::size_t>(channel)]) stopChannel(channel);
  const std::int32_t rc = device_->closeAsync();
  open_ = false;
  return rc == ApiSuccess ? 0 : ERR_INVALID_IOCTL;
}

// Uses the settings stored in the board property table, not parameters. The sequence is reset,
// mode, receive and front-end settings, timings, enable in loopback, wait, loopback off, transmit
// start. The started flag is set at the very end, so a start that fails part way does not mark the
// channel as started.
int CANBackendKorvaFD::startChannel(int channel) {
  if (!open_) return ERR_CAN_NOT_OPEN;
  const BOARD_CANFD_CHANNEL_PROP_EX* r = record(channel);
  if (!r) return ERR_INTERNAL_ERROR;
  const auto core = [&](std::uint32_t offset) { return address(channel, offset, CanFDRegAddress::kCore); };
  const auto frontEnd = [&](std::uint32_t offset) { return address(channel, offset, CanFDRegAddress::kFrontEnd); };
  // Logs the step and supplies the return value, so each step below can fail in a single
  // statement.
  const auto fail = [channel](const char* message) {
    logStepFailure(message, channel);
    return ERR_INTERNAL_ERROR;
  };
  if (!setLed(channel, canfd_reg::kLedOff)) return fail("Failed to set led type for channel: ");
  if (!write(core(canfd_reg::kCoreMode), canfd_reg::kCoreModeReset)) return fail("Resetting FPGA failed for channel: ");
  if (!modify(core(canfd_reg::kCoreMode), [r](std::uint32_t v) {
        return canFDCoreMode(v, r->ListenOnly != 0, r->TxSelfAcknowledge != 0, r->WriteFrameRetransmit != 0);
      }))
    return fail("Setting mode settings for FPGA failed for channel: ");
  if (!modify(core(canfd_reg::kCoreRxSettings), [](std::uint32_t v) { return v | canfd_reg::kCoreRxTimeStampAtStart; }))
    return fail("Setting timestamp to start of frame failed for channel: ");
  if (!modify(frontEnd(canfd_reg::kFrontendControl),
              [r](std::uint32_t v) { return canFDFrontendTermination(v, r->Termination != 0); }))
    return fail("Setting termination failed for channel: ");
  if (!write(core(canfd_reg::kCoreTxPriority), canfd_reg::kCoreTxPriorityValue))
    return fail("Setting priority failed for channel: ");
  if (!write(core(canfd_reg::kCoreIntEnable), canfd_reg::kCoreIntEnableValue))
    return fail("Setting interrupts failed for channel: ");
  if (!write(core(canfd_reg::kCoreBtr), BTRReg(timingOf(r->BitTiming), 1).value()))
    return fail("Setting bit timings failed for channel: ");
  if (!write(core(canfd_reg::kCoreBtrHigh), BTRRegHigh(timingOf(r->BitTimingHigh), 1).value()))
    return fail("Setting bit timings high failed for channel: ");
  // The core is enabled while looped back, and the bus is connected only after it reports ready.
  if (!modify(frontEnd(canfd_reg::kFrontendControl), [](std::uint32_t v) { return canFDFrontendLoopback(v, true); }))
    return fail("Setting internal loopback failed for channel: ");
  std::uint32_t mode = 0;
  if (!modify(
          core(canfd_reg::kCoreMode), [](std::uint32_t v) { return v | canfd_reg::kCoreModeEnable; }, &mode))
    return ERR_INTERNAL_ERROR;
  // mode holds the word from before the enable bit was set. If the bit was already there, no
  // transition is expected and the wait is skipped.
  if (!(mode & canfd_reg::kCoreModeEnable) && !waitCoreReady(channel)) {
    KORVA_LOG(LogOnError, "Reached timeout limit while trying to enable ip core for channel: int chn = {},", channel);
    return ERR_INTERNAL_ERROR;
  }
  if (!modify(frontEnd(canfd_reg::kFrontendControl), [](std::uint32_t v) { return canFDFrontendLoopback(v, false); }))
    return fail("Disabling internal loopback failed for channel: ");
  if (device_->txStart(channel) != ApiSuccess) return ERR_INTERNAL_ERROR;
  if (!setLed(channel, canfd_reg::kLedRunning)) return fail("Failed to set led type for channel: ");
  // In simulated mode the driver is also told about the start of each channel.
  if (g_simulatedMode.load()) {
    DevStartPxiCan(getBoardMgr().part<BoardIdentity>(board_)->getDeviceHandle(), 0, channel);
  }
  // hasEntry_ records that the channel has been started at some time and, unlike started_, is not
  // cleared by stopChannel(). That separates a channel never started, where stopping is a no-op,
  // from one whose stop sequence may be run again.
  hasEntry_[static_cast<std::size_t>(channel)] = true;
  started_[static_cast<std::size_t>(channel)] = true;
  return 0;
}

// Transmission is stopped in the driver before the core is disabled, so the driver is not left
// feeding a core that is off. started_ is cleared last: after a failed step the channel still
// counts as started, and close() will try it again.
int CANBackendKorvaFD::stopChannel(int channel) {
  if (!open_) return ERR_CAN_NOT_OPEN;
  if (channelOutside(channel) || !hasEntry_[static_cast<std::size_t>(channel)]) return 0;
  if (device_->txStop(channel) != ApiSuccess) return ERR_INTERNAL_ERROR;
  if (!modify(address(channel, canfd_reg::kCoreMode, CanFDRegAddress::kCore),
              [](std::uint32_t v) { return v & ~canfd_reg::kCoreModeEnable; }))
    return ERR_INTERNAL_ERROR;
  write(address(channel, canfd_reg::kCoreCommand, CanFDRegAddress::kCore), canfd_reg::kCoreCommandStop);
  if (!setLed(channel, canfd_reg::kLedOff)) {
    logStepFailure("Failed to set led type for channel: ", channel);
    return ERR_INTERNAL_ERROR;
  }
  started_[static_cast<std::size_t>(channel)] = false;
  return 0;
}

int CANBackendKorvaFD::setPollingTime(std::uint32_t milliseconds) {
  return device_->setPollPeriod(milliseconds) == ApiSuccess ? 0 : ERR_INVALID_IOCTL;
}

// Returns the register word as it stands, with the counters still packed. A channel out of range
// gives 0 and success, not an error.
int CANBackendKorvaFD::getErrorCounter(int channel, int* value) {
  if (!value) return ERR_INTERNAL_ERROR;
  *value = channelOutside(channel)
               ? 0
               : static_cast<int>(read(address(channel, canfd_reg::kCoreErrorCounters, CanFDRegAddress::kCore)));
  return 0;
}

// False also covers a channel out of range and a register that could not be read, so it means "no
// fault seen", not "bus proven good".
bool CANBackendKorvaFD::isBusFault(int channel) const {
  if (channelOutside(channel)) return false;
  std::uint32_t pair = 0;
  if (!RtReadRegisterChecked(board_, kBar, static_cast<int>(address(channel, 0, CanFDRegAddress::kStatusPair)), pair))
    return false;
  return canFDBusFault(pair, static_cast<std::uint32_t>(channel));
}

// Reads the text one byte at a time: write a request for the index, wait until the busy bit
// clears, take the low eight bits. The result is collected separately, so text receives either all
// the bytes or an error message, never a partial string.
int CANBackendKorvaFD::getTransceiverInfo(int channel, std::string& text) {
  if (channelOutside(channel)) {
    text.clear();
    return ERR_INTERNAL_ERROR;
  }
  const std::uint32_t access = address(channel, canfd_reg::kFrontendXcvrAccess, CanFDRegAddress::kFrontEnd);
  std::string bytes;
  for (std::uint32_t i = 0; i < kXcvrBytes; ++i) {
    write(access, canFDXcvrReadRequest(i));
    bool ready = false;
    // The wait limit applies to each byte. In the worst case, eight bytes that each just make it
    // take about 1.6 s.
    for (int sleeps = 0;; ++sleeps) {
      if (!(read(access) & canfd_reg::kXcvrBusy)) {
        ready = true;
        break;
      }
      if (sleeps == kCoreWaitSleeps) break;
      korva::waitClock().sleepMs(1);
    }
    if (!ready) {
      text = fmt::format("Error reading address: '{:02x}'", i);
      return ERR_INTERNAL_ERROR;
    }
    const auto byte = static_cast<unsigned char>(read(access) & 0xFFu);
    // Bytes outside printable ASCII are replaced so that the text can be logged and shown: 0x41
    // becomes 'A', 0x00 becomes '#'.
    bytes += (byte >= 0x20 && byte <= 0x7E) ? static_cast<char>(byte) : '#';
  }
  text = bytes;
  return 0;
}

namespace {

// The time handling readRing() needs for BOARD_CAN_FD_FRAME records: one signed 64-bit value, with
// -1 marking a frame that cannot be stamped. FdNgRecord offers the same functions for the other
// format, so the ring logic exists once.
struct FdExRecord {
  using Time = std::int64_t;
  static bool valid(Time t) { return t != -1; }
  static Time stamp(CanFDBackendKorvaCanFDImpl& d, const DecodedCanFDFrame& f) {
    return d.timeStamp(f.seconds, f.nanoseconds);
  }
  static std::optional<Time> statusTime(CanFDBackendKorvaCanFDImpl& d) { return d.statusTimeStamp(); }
  static Time last(CanFDBackendKorvaCanFDImpl& d, int c) { return d.lastTimeStamp(c); }
  static void setLast(CanFDBackendKorvaCanFDImpl& d, int c, Time t) { d.setLastTimeStamp(c, t); }
  static Time laterOf(Time a, Time b) { return std::max(a, b); }
};

struct FdNgRecord {
  using Time = CanFrameTime;
  // A time is invalid only when both parts are -1; one part alone being -1 does not reject the
  // frame.
  static bool valid(const Time& t) { return t.seconds != -1 || t.nanoseconds != -1; }
  static Time stamp(CanFDBackendKorvaCanFDImpl& d, const DecodedCanFDFrame& f) {
    return d.timeStampNg(f.seconds, f.nanoseconds);
  }
  static std::optional<Time> statusTime(CanFDBackendKorvaCanFDImpl& d) { return d.statusTimeStampNg(); }
  static Time last(CanFDBackendKorvaCanFDImpl& d, int c) { return d.lastTimeStampNg(c); }
  static void setLast(CanFDBackendKorvaCanFDImpl& d, int c, const Time& t) { d.setLastTimeStampNg(c, t); }
  static Time laterOf(const Time& a, const Time& b) { return laterTime(b, a) ? b : a; }
};

}  // namespace

// Delivers received frames first, then status records for channels that ask for them. *count is
// both the running total and the next index written, so it must hold its starting value before the
// call.
template <class Traits, class Record>
int CANBackendKorvaFD::readRing(Record* frames, std::uint32_t max, int* count) {
  // The last eight places are the status records' room; a short read asks
  // for no more than it holds, and for nothing at all when it holds none
  // (a request of 0 would mean no limit to the driver).
  const std::uint32_t request = max > 8 ? max - 8 : max;
  // With max 100, at most 92 frames are requested and 8 places stay free; with max 5, all 5 may go
  // to frames and status records get what is left.
  if (request != 0) {
    // Only a failed register read ends the call. When the acquisition is not running the read goes
    // on, and Traits::valid decides for each frame whether it can be delivered.
    if (device_->ensureTimeBase() == korva_can_fd::CanFDBackendKorvaCanFDImpl::TimeBaseState::ReadFailed)
      return ERR_INTERNAL_ERROR;
    std::uint32_t first = 0, n = 0;
    const std::int32_t rc = device_->readAvailable(first, n, request);
    if (rc != ApiSuccess) return fdRingReadFailure(rc);
    // first is compared with frameCount before the subtraction, so the unsigned difference cannot
    // wrap. With 1000 frames and first 990, n may be 10 but not 11. The loop below relies on this,
    // as it walks straight on without returning to the start of the ring.
    const DmaFrameMemory& ring = device_->ring();
    // The run lies inside the ring and within the request.
    if (!ring.isAllocated() || first > ring.frameCount || n > ring.frameCount - first || n > request)
      return ERR_INTERNAL_ERROR;
    const auto* base = static_cast<const std::uint8_t*>(ring.address);
    for (std::uint32_t k = 0; k < n; ++k) {
      const DecodedCanFDFrame f = decodeCanFDFrame(base + std::size_t{first + k} * kCanFDRawFrameBytes);
      // The port comes from the raw frame and is used as an array index for the last stamp, so a
      // value out of range is dropped here.
      if (f.port >= static_cast<std::uint32_t>(kChannels)) continue;
      const typename Traits::Time t = Traits::stamp(*device_, f);
      if (!Traits::valid(t)) continue;
      fillCanFDRecord(f, t, frames[*count]);
      // Kept for the status records below, which must not appear older than the channel's newest
      // frame.
      Traits::setLast(*device_, static_cast<int>(f.port), t);
      ++*count;
    }
    // Released after decoding, because the driver may overwrite places once they are given back.
    // All n are released, including skipped frames; otherwise those would be read again on the
    // next call.
    if (n > 0) device_->consume(n);
  }
  // Without a usable time there are no status records, but the frames already delivered still make
  // the call a success.
  const std::optional<typename Traits::Time> now = Traits::statusTime(*device_);
  if (!now) return 0;
  for (int c = 0; c < kChannels && static_cast<std::uint32_t>(*count) < max; ++c) {
    const BOARD_CANFD_CHANNEL_PROP_EX& r = *record(c);
    if (r.Used != 1 || r.StatusMessages != 1) continue;
    Record two[2] = {};
    int counters = 0;
    getErrorCounter(c, &counters);
    // The later of the two times is used: with a status time of 500 and a last frame at 520, the
    // records are stamped 520, so time does not run backwards within a channel.
    fillCanFDStatusRecords(static_cast<std::uint8_t>(c), isBusFault(c), static_cast<std::uint32_t>(counters),
                           Traits::laterOf(*now, Traits::last(*device_, c)), two);
    for (const Record& status : two) {
      // With a single place left, the first record of the pair is delivered and the second
      // dropped.
      if (static_cast<std::uint32_t>(*count) >= max) break;
      frames[(*count)++] = status;
    }
  }
  return 0;
}

int CANBackendKorvaFD::readFramesEx(BOARD_CAN_FD_FRAME* frames, std::uint32_t max, int* count) {
  KORVA_LOG(LogCommand, "Call");
  if (!frames || !count) return ERR_INTERNAL_ERROR;
  *count = 0;
  if (!isStarted()) return ERR_CAN_NOT_STARTED;
  if (!getBoardMgr().part<BoardIdentity>(board_)->isAcqRunning()) return 0;
  return readRing<FdExRecord>(frames, max, count);
}

int CANBackendKorvaFD::readFramesNg(BOARD_CAN_FD_FRAME_NG* frames, std::uint32_t max, int* count) {
  KORVA_LOG(LogCommand, "Call");
  if (!frames || !count) return ERR_INTERNAL_ERROR;
  if (!isStarted()) return ERR_CAN_NOT_STARTED;
  return readRing<FdNgRecord>(frames, max, count);
}

// Works in two passes: frames are encoded into their channels' transmit buffers, then each channel
// is committed once. *written counts committed frames only, so a frame that was copied but whose
// commit was refused is not included.
int CANBackendKorvaFD::writeFramesEx(const BOARD_CAN_FD_FRAME* frames, std::uint32_t count, int* written) {
  KORVA_LOG(LogCommand, "Call");
  if (!written) return ERR_INTERNAL_ERROR;
  if (!isStarted()) {
    KORVA_LOG(LogCommand, "Am not started");
    return ERR_CAN_NOT_STARTED;
  }
  if (!getBoardMgr().part<BoardIdentity>(board_)->isAcqRunning()) return 0;
  if (count != 0 && !frames) return ERR_INTERNAL_ERROR;
  // State of one channel for the duration of this call. The driver is asked for free space and
  // write position at the first frame of the channel; after that, placed tracks how much has been
  // used. If the query fails, known stays false and the next frame for the channel asks again.
  struct Buffer {
    bool known = false;
    std::uint32_t free = 0;
    std::uint64_t position = 0;
    std::uint32_t placed = 0;
  };
  std::array<Buffer, kChannels> buffers{};
  int result = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const BOARD_CAN_FD_FRAME& frame = frames[i];
    if (!isSendableLength(frame)) {
      // A length no DLC code carries would go out as another length with
      // its data cut: the record is refused, and the frames before it go.
      KORVA_LOG(LogOnError, "BoardId {}: CAN frame {} has length {}, which no DLC code of its frame kind encodes",
                board_, i, frame.DataLength);
      result = ERR_PARAM_INVALID;
      break;
    }
    const int channel = frame.Port;
    Buffer* buffer = channelOutside(channel) ? nullptr : &buffers[static_cast<std::size_t>(channel)];
    if (buffer && !buffer->known) {
      const DmaFrameMemory& tx = device_->txBuffer(channel);
      const auto start = reinterpret_cast<std::uint64_t>(tx.address);
      std::uint32_t free = 0;
      std::uint64_t position = 0;
      const std::int32_t rcFree = device_->txFreeFrames(channel, free);
      if (rcFree != ApiSuccess) KORVA_LOG(LogCommand, "returncode: '{}'", rcFree);
      const bool asked = rcFree == ApiSuccess && device_->txWritePosition(channel, position) == ApiSuccess;
      // The driver's write position must lie in the library's own buffer:
      // any other address would be written to blindly.
      if (asked && tx.isAllocated() && position >= start && position < start + tx.sizeInBytes() &&
          (position - start) % kCanFDRawFrameBytes == 0) {
        buffer->known = true;
        // Capped at the buffer's size, so that one call cannot lap the buffer and overwrite its
        // own frames. It also means that a single subtraction is enough for the wrap below.
        buffer->free = std::min(free, tx.frameCount);
        buffer->position = position;
      } else {
        KORVA_LOG(LogCommand, "Errorcode at determining buffer information for buffer '{}'", channel);
      }
    }
    if (!buffer || !buffer->known || buffer->placed >= buffer->free) {
      KORVA_LOG(LogCommand, "Not enough Space to write CAN-Frames");
      // Only this frame is skipped; later frames for other channels are still placed. A port out
      // of range ends up here too.
      result = ERR_BUFFER_NO_SPACE_LEFT;
      continue;
    }
    const DmaFrameMemory& tx = device_->txBuffer(channel);
    const auto start = reinterpret_cast<std::uint64_t>(tx.address);
    // The buffer is circular. With 10 frames, a write position at frame 8 and 3 already placed,
    // the target would be frame 11, which wraps to frame 1.
    std::uint64_t at = buffer->position + std::uint64_t{buffer->placed} * kCanFDRawFrameBytes;
    if (at >= start + tx.sizeInBytes()) at -= tx.sizeInBytes();
    const CanFDRawFrame raw = encodeCanFDFrame(frame);
    std::memcpy(reinterpret_cast<void*>(at), raw.data(), raw.size());
    ++buffer->placed;
  }
  int committed = 0;
  bool commitFailed = false;
  // A refused commit does not keep the remaining channels from being committed. It does take
  // precedence over an earlier length or space error in the return value.
  for (int channel = 0; channel < kChannels; ++channel) {
    const Buffer& buffer = buffers[static_cast<std::size_t>(channel)];
    if (buffer.placed == 0) continue;
    KORVA_LOG(LogFuncCalls, "channel: '{}' commiting frames: '{}'", channel, buffer.placed);
    if (device_->txCommit(channel, buffer.placed) == ApiSuccess) {
      committed += static_cast<int>(buffer.placed);
    } else {
      KORVA_LOG(LogOnError, "BoardId {}: the driver refused the commit of {} frames on CAN FD channel {}", board_,
                buffer.placed, channel);
      commitFailed = true;
    }
  }
  *written = committed;
  return commitFailed ? ERR_INTERNAL_ERROR : result;
}

// The caller must provide room for a whole raw frame; only a null pointer is checked.
bool CANBackendKorvaFD::encodeSimFrame(int port, double time, const SimulatedCanFrame& frame, void* raw) {
  if (!raw) return false;
  const CanFDRawFrame encoded = encodeCanFDSimFrame(port, time, frame, frame.fd);
  std::memcpy(raw, encoded.data(), encoded.size());
  return true;
}

void CANBackendKorvaFD::clearSimFrames() { queue_.clear(); }

bool CANBackendKorvaFD::hasSimFrames() const { return !queue_.empty(); }

bool CANBackendKorvaFD::popSimFrame(double now, void* raw) {
  if (!raw) return false;
  CanFDRawFrame frame;
  // A frame with a time of its own waits until it is due.
  const auto due = [now](const CanFDRawFrame& first) {
    const double own = canFDRawFrameTime(first.data());
    return own == 0.0 || now >= own;
  };
  if (!queue_.popIf(due, frame)) return false;
  // A frame without a time of its own is stamped now.
  if (canFDRawFrameTime(frame.data()) == 0.0) setCanFDRawFrameTime(frame.data(), now);
  std::memcpy(raw, frame.data(), frame.size());
  return true;
}

void CANBackendKorvaFD::pushSimFrame(const void* raw) { queue_.push(raw); }

// Seconds come from word 3 and nanoseconds from word 2 of the raw frame. No acquisition start is
// subtracted, unlike in timeStampNg(). A null pointer gives a default time.
CanFrameTime CANBackendKorvaFD::simFrameTime(const void* raw) const {
  if (!raw) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(raw);
  return {wordAt(bytes, 3), static_cast<std::int32_t>(canFDFrameNanoseconds(wordAt(bytes, 2)))};
}

}  // namespace can
