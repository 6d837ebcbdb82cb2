// The socket-CAN back end, its in-memory implementation and the interface
// calls of the network nodes' channels.
#include "CANBackendSocket.h"

#include <fmt/format.h>

#include <cstring>

#include "ApiErrorCodes.h"
#include "BoardCanProxy.h"
#include "BoardProp.h"
#include "DevAccess.h"
#include "board_sim/KorvaCANSim.h"
#include "korva_core/DriverState.h"
#include "system_sim/KorvaSystemSim.h"
#include "system_sim/SimulatorSingleton.h"

namespace can {

namespace {
// The simulator's virtual board: the interface calls' device without a
// simulated board of the node's own.
constexpr int kVirtualBoard = 128;
}  // namespace

namespace socket_can {

namespace {

// Negative on purpose: setChannelProperty() treats only results below zero as failures, while the
// constructor treats anything other than zero as one.
constexpr int kFailed = -1;

// The board's simulated socket-CAN model; none outside the simulation or
// when the board's CAN model is another one.
std::shared_ptr<sim::SocketCanSim> modelOf(int board) {
  // exists() is asked before systemSimulator() is used, so a missing simulator gives null rather
  // than being reached for here.
  if (getDeviceAccessMode() != DEVICE_ACCESS_SIMULATOR || !uni::Singleton<sim::KorvaSystemSim>::exists())
    return nullptr;
  // The cast gives null both for a board without a CAN model and for one whose model has another
  // type, so callers need a single null test.
  return std::dynamic_pointer_cast<sim::SocketCanSim>(sim::systemSimulator().getCANSim(board));
}

// The values are matched by position, so this order must follow the field order of
// sim::SocketCanBitTiming.
sim::SocketCanBitTiming toModel(const SocketCanTiming& t) {
  return {t.bitrate, t.samplePoint, t.tq, t.propSeg, t.phaseSeg1, t.phaseSeg2, t.sjw, t.brp};
}

}  // namespace

// Channel 2 becomes "can2" in simulator mode; in other modes the name is empty.
std::string interfaceName(int channel) {
  return getDeviceAccessMode() == DEVICE_ACCESS_SIMULATOR ? fmt::format("can{}", channel) : std::string();
}

// Phase 0 reads the nominal limits and phase 1 the data limits; any other phase fails. The output
// is written only after the model returned 0, so on failure the caller's limits keep their old
// contents.
int timingLimits(int board, const std::string& name, int phase, SocketCanTimingLimits& limits) {
  const auto model = modelOf(board);
  if (!model || (phase != 0 && phase != 1)) return kFailed;
  sim::SocketCanBitTimingConst c{};
  const int rc =
      phase == 0 ? model->getBitTimingConst(name.c_str(), &c) : model->getDataBitTimingConst(name.c_str(), &c);
  if (rc != 0) return rc;
  // The size is that of the destination, so the model's name array must be at least as long.
  std::memcpy(limits.name, c.name, sizeof limits.name);
  limits.tseg1Min = c.tseg1Min, limits.tseg1Max = c.tseg1Max;
  limits.tseg2Min = c.tseg2Min, limits.tseg2Max = c.tseg2Max;
  limits.sjwMax = c.sjwMax;
  limits.brpMin = c.brpMin, limits.brpMax = c.brpMax, limits.brpInc = c.brpInc;
  return 0;
}

int clock(int board, const std::string& name, std::uint32_t& hz) {
  const auto model = modelOf(board);
  return model ? model->getClock(name.c_str(), &hz) : kFailed;
}

// Both phases go to the model in one call. The converted copies are locals because the model takes
// pointers, which are good only for the length of that call.
int setBitTiming(int board, const std::string& name, const SocketCanTiming& nominal, const SocketCanTiming& data) {
  const auto model = modelOf(board);
  if (!model) return kFailed;
  const sim::SocketCanBitTiming n = toModel(nominal), d = toModel(data);
  return model->setBitTiming(name.c_str(), &n, &d);
}

int setListenOnly(int board, const std::string& name, bool on) {
  const auto model = modelOf(board);
  return model ? model->setListenOnly(name.c_str(), on ? 1 : 0) : kFailed;
}

int setLoopback(int board, const std::string& name, bool on) {
  const auto model = modelOf(board);
  return model ? model->setLoopBack(name.c_str(), on ? 1 : 0) : kFailed;
}

int setOneShot(int board, const std::string& name, bool on) {
  const auto model = modelOf(board);
  return model ? model->setOneShot(name.c_str(), on ? 1 : 0) : kFailed;
}

int setLinkState(int board, const std::string& name, int state) {
  // Without a device there is no model either, so this early 0 makes a link change succeed where
  // the lookup below would report a failure.
  if (getDeviceAccessMode() == DEVICE_ACCESS_NO_DEVICE) return 0;
  const auto model = modelOf(board);
  return model ? model->setIfState(name.c_str(), state) : kFailed;
}

}  // namespace socket_can

SocketCANImplMock::SocketCANImplMock(int board)
    : state_(std::make_shared<mock::SocketCANPrivateImpl>()), board_(board) {}

// Closing here also resets the state object, which matters if something else still shares it. In a
// destructor the call resolves to this class's close().
SocketCANImplMock::~SocketCANImplMock() { close(); }

bool SocketCANImplMock::open() {
  state_->open = 1;
  return true;
}

// Can be repeated: a second call finds open cleared and changes nothing. Clearing the channel map
// makes each channel read as not started.
bool SocketCANImplMock::close() {
  if (state_->open) {
    state_->open = 0;
    state_->started = 0;
    state_->channels.clear();
  }
  return true;
}

// Uses find() rather than the index operator, so asking about an unknown channel does not add an
// entry for it.
bool SocketCANImplMock::isChannelStarted(int channel) const {
  const auto it = state_->channels.find(channel);
  return it != state_->channels.end() && it->second;
}

// Starting a started channel changes nothing and still succeeds. The first start also sets the
// board-wide started flag.
bool SocketCANImplMock::startChannel(int channel) {
  if (!isChannelStarted(channel)) {
    state_->channels[channel] = true;
    state_->started = 1;
  }
  return true;
}

// Removes the channel's entry and leaves the board-wide started flag as it is; close() resets that
// one. Stopping a channel that is not running succeeds too.
bool SocketCANImplMock::stopChannel(int channel) {
  if (isChannelStarted(channel)) state_->channels.erase(channel);
  return true;
}

namespace {
// Shared by the read calls below: a null count is an error, otherwise the read succeeds with zero
// frames. The frame buffer is never touched, so it may be null.
int noFrames(int* count) {
  if (!count) return ERR_INTERNAL_ERROR;
  *count = 0;
  return 0;
}
}  // namespace

int SocketCANImplMock::readFramesEx(BOARD_CAN_FD_FRAME*, std::uint32_t, int* count) { return noFrames(count); }
int SocketCANImplMock::readRawFramesEx(CanFdRawFrame*, std::uint32_t, int* count) { return noFrames(count); }
int SocketCANImplMock::readFramesNg(BOARD_CAN_FD_FRAME_NG*, std::uint32_t, int* count) { return noFrames(count); }

// In simulated mode the interface calls address the node's own board, say 2; otherwise they
// address board 128. The simulator is requested before the queries because modelOf() finds nothing
// until it exists.
CANBackendSocket::CANBackendSocket(int board, std::shared_ptr<IfSocketCANImpl> impl)
    : impl_(std::move(impl)), board_(board), device_(g_simulatedMode.load() ? board : kVirtualBoard) {
  (void)sim::systemSimulator();
  // Limits and clock are read once, from channel 0, and then serve the timing searches of all
  // channels. Limits that cannot be read become zeroed, and a failed clock query leaves clockHz_
  // at its initial value.
  const std::string name = socket_can::interfaceName(0);
  if (socket_can::timingLimits(device_, name, 0, nominal_) != 0) nominal_ = {};
  if (socket_can::timingLimits(device_, name, 1, data_) != 0) data_ = {};
  std::uint32_t hz = 0;
  if (socket_can::clock(device_, name, hz) == 0) clockHz_ = static_cast<int>(hz);
}

// The range tests guard the two array lookups. The properties are indexed by board_, not device_,
// since device_ may be 128.
bool CANBackendSocket::isChannelUsed(int channel) const {
  if (board_ < 0 || board_ >= kBoardPropCount || channel < 0 || channel >= 4) return false;
  return g_boardProps[board_].CanFDChnProp[channel].Used != 0;
}

bool CANBackendSocket::isLoopbackEnabled(int channel) const {
  if (board_ < 0 || board_ >= kBoardPropCount || channel < 0 || channel >= 4) return false;
  // Only the exact value 1 counts as loopback, whereas Used above accepts any nonzero value.
  return g_boardProps[board_].CanFDChnProp[channel].Loopback == 1;
}

CanFDTimingLimits CANBackendSocket::searchLimits(int phase) const {
  if (phase != 0 && phase != 1) return {};
  const SocketCanTimingLimits& l = limits(phase);
  // The interface gives TSeg1 whole: no separate propagation segment.
  return {l.tseg1Min, l.tseg1Max, l.tseg2Min, l.tseg2Max, 0, 0, l.brpMin, l.brpMax};
}

// The channel is ignored because the limits are common to all. An empty optional becomes a null
// pointer, the form that the interface uses for no rate.
std::shared_ptr<std::uint32_t> CANBackendSocket::calcAchievableBaudRate(std::uint32_t baud, int phase, int) {
  const std::optional<std::uint32_t> rate =
      canFDAchievableBaudRate(static_cast<std::uint32_t>(clockHz_), baud, searchLimits(phase));
  return rate ? std::make_shared<std::uint32_t>(*rate) : nullptr;
}

std::vector<CanBitTiming> CANBackendSocket::calcBitTimings(int phase, std::uint32_t baud, float spFrom, float spTo,
                                                           float spStep, int) {
  return canFDBitTimings(clockHz_, searchLimits(phase), baud, spFrom, spTo, spStep);
}

namespace {
// Splits TSeg1 in two, with the odd unit going to phaseSeg1: 13 gives 6 and 7, so the sum is kept.
// The fields not set here keep the defaults of SocketCanTiming.
SocketCanTiming socketTiming(const BOARD_CAN_FD_TIMING& t) {
  SocketCanTiming s;
  s.propSeg = t.TSeg1 >> 1;
  s.phaseSeg1 = t.TSeg1 - (t.TSeg1 >> 1);
  s.phaseSeg2 = t.TSeg2;
  s.sjw = t.Sjw;
  s.brp = t.Prescaler;
  return s;
}
}  // namespace

// Link state 2 is set before the settings change, and state 1 only after all of them succeeded and
// only for a started channel. The results of the link calls are not part of the return value.
int CANBackendSocket::setChannelProperty(int channel, const BOARD_CAN_FD_PARAM& p) {
  const std::string name = socket_can::interfaceName(channel);
  socket_can::setLinkState(device_, name, 2);
  // The chain stops at the first negative result, so later settings are then not attempted.
  // Without a model the first call already gives -1. One-shot is the inverse of
  // WriteFrameRetransmit, hence the negation.
  if (socket_can::setBitTiming(device_, name, socketTiming(p.NominalTiming), socketTiming(p.DataTiming)) < 0 ||
      socket_can::setLoopback(device_, name, p.Loopback) < 0 ||
      socket_can::setListenOnly(device_, name, p.ListenOnly) < 0 ||
      socket_can::setOneShot(device_, name, !p.WriteFrameRetransmit) < 0)
    return ERR_INTERNAL_ERROR;
  if (isChannelStarted(channel)) socket_can::setLinkState(device_, name, 1);
  return 0;
}

// The implementation reports only true or false, so every failure of these four calls becomes
// ERR_INVALID_IOCTL.
int CANBackendSocket::open() { return impl_->open() ? 0 : ERR_INVALID_IOCTL; }
int CANBackendSocket::close() { return impl_->close() ? 0 : ERR_INVALID_IOCTL; }
int CANBackendSocket::startChannel(int channel) { return impl_->startChannel(channel) ? 0 : ERR_INVALID_IOCTL; }
int CANBackendSocket::stopChannel(int channel) { return impl_->stopChannel(channel) ? 0 : ERR_INVALID_IOCTL; }

// A null frames pointer is accepted when count is 0, giving 0 written. The early error returns
// leave *written untouched.
int CANBackendSocket::writeFramesEx(const BOARD_CAN_FD_FRAME* frames, std::uint32_t count, int* written) {
  if (!written) return ERR_INTERNAL_ERROR;
  if (!isStarted()) return ERR_CAN_NOT_STARTED;
  if (count != 0 && !frames) return ERR_INTERNAL_ERROR;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Stops at the first frame that fails and reports how many went out before it: if the third of
    // five fails, i is 2, so *written is 2 and the frame's own error code is returned.
    if (const int rc = impl_->writeFrame(frames + i); rc != 0) {
      *written = static_cast<int>(i);
      return rc;
    }
  }
  *written = static_cast<int>(count);
  return 0;
}

// Reports zero errors for whatever channel is asked; only a null pointer fails.
int CANBackendSocket::getErrorCounter(int, int* value) {
  if (!value) return ERR_INTERNAL_ERROR;
  *value = 0;
  return 0;
}

}  // namespace can
