// The board's CAN entry point: every operation goes to the attached back
// end, or is answered as by an entry point without one.
#include "CANBackendProxy.h"

#include <utility>

namespace can {

// Both pointers are taken by value and moved in, so this object becomes a co-owner and any earlier
// pair is dropped. Either one may be null: the two are tested separately, and a call whose holder
// is empty gets the answer used when nothing is attached.
void CANBackendProxy::attachBackends(std::shared_ptr<IfCANBackend> backend,
                                     std::shared_ptr<IfCANDataSimulationBackend> simulation) {
  backend_ = std::move(backend);
  simulation_ = std::move(simulation);
}

// Gives up this object's shares only; each back end lives on while another owner holds it. No
// close() is issued here, and a later close() no longer reaches the back end, so a caller that
// wants it closed must do that first.
void CANBackendProxy::releaseBackend() {
  backend_.reset();
  simulation_.reset();
}

// Takes the same route as setPollingTime(). The period is expected to be zero or more, because the
// cast to unsigned turns a negative value into a very large one.
int CANBackendProxy::setAsyncPollingTime(int periodMs) { return setPollingTime(static_cast<std::uint32_t>(periodMs)); }

// Wraps calcAchievableBaudRate(), turning its null pointer into an empty optional, so callers
// handle a plain value instead of shared storage.
std::optional<std::uint32_t> CANBackendProxy::getAchievableBaudRate(std::uint32_t rate, int phase, int channel) {
  const std::shared_ptr<std::uint32_t> achieved = calcAchievableBaudRate(rate, phase, channel);
  // Null means that no rate was found; the test has to come before the dereference below.
  if (!achieved) return std::nullopt;
  return *achieved;
}

// The parameter type selects the BOARD_CAN_PARAM overload of setChannelProperty(), so without a
// back end the result is kNoBackend.
int CANBackendProxy::setChannelPropertyCAN(int channel, const BOARD_CAN_PARAM& param) {
  return setChannelProperty(channel, param);
}

// Forwards to the back end when there is one, else to the answer of an
// entry point without one.
#define KORVA_CAN_FORWARD(holder, call) \
  if (holder) return holder->call;      \
  return IfBoardCanProxy::call

// The macro expands to two statements, an if with a return and then a second return, so it has to
// be the last thing in a function body. Returning a void call is legal in a void function. The
// fallback names IfBoardCanProxy explicitly, which bypasses virtual dispatch and keeps the call
// from landing in this same override again.
void CANBackendProxy::releaseRxBuffer() { KORVA_CAN_FORWARD(backend_, releaseRxBuffer()); }
void CANBackendProxy::allocateRxBuffer(std::uint32_t n) { KORVA_CAN_FORWARD(backend_, allocateRxBuffer(n)); }
bool CANBackendProxy::isRxBufferAllocated() const { KORVA_CAN_FORWARD(backend_, isRxBufferAllocated()); }
void CANBackendProxy::resetTimeStamps() { KORVA_CAN_FORWARD(backend_, resetTimeStamps()); }
void CANBackendProxy::captureAcquisitionStartTime() { KORVA_CAN_FORWARD(backend_, captureAcquisitionStartTime()); }
void CANBackendProxy::setDeviceIndex(int index) { KORVA_CAN_FORWARD(backend_, setDeviceIndex(index)); }
bool CANBackendProxy::isChannelStarted(int ch) const { KORVA_CAN_FORWARD(backend_, isChannelStarted(ch)); }
bool CANBackendProxy::isChannelUsed(int ch) const { KORVA_CAN_FORWARD(backend_, isChannelUsed(ch)); }
bool CANBackendProxy::isLoopbackEnabled(int ch) const { KORVA_CAN_FORWARD(backend_, isLoopbackEnabled(ch)); }
int CANBackendProxy::setNumberOfChannels(int count) { KORVA_CAN_FORWARD(backend_, setNumberOfChannels(count)); }
// Answers false directly when nothing is attached, without asking the base class as the macro
// would; isOpen() does the same.
bool CANBackendProxy::isStarted() const {
  if (backend_) return backend_->isStarted();
  return false;
}
bool CANBackendProxy::isOpen() const {
  if (backend_) return backend_->isOpen();
  return false;
}
// The result may be null, which getAchievableBaudRate() relies on. The order here is baud, phase,
// channel, unlike calcBitTimings(), which takes the phase first.
std::shared_ptr<std::uint32_t> CANBackendProxy::calcAchievableBaudRate(std::uint32_t baud, int phase, int ch) {
  KORVA_CAN_FORWARD(backend_, calcAchievableBaudRate(baud, phase, ch));
}
std::vector<CanBitTiming> CANBackendProxy::calcBitTimings(int phase, std::uint32_t baud, float spFrom, float spTo,
                                                          float spStep, int ch) {
  KORVA_CAN_FORWARD(backend_, calcBitTimings(phase, baud, spFrom, spTo, spStep, ch));
}
// Without a back end both overloads report kNoBackend rather than the base class answer, so a
// caller can tell that the settings were not applied.
int CANBackendProxy::setChannelProperty(int ch, const BOARD_CAN_FD_PARAM& param) {
  if (backend_) return backend_->setChannelProperty(ch, param);
  return kNoBackend;
}
int CANBackendProxy::setChannelProperty(int ch, const BOARD_CAN_PARAM& param) {
  if (backend_) return backend_->setChannelProperty(ch, param);
  return kNoBackend;
}
int CANBackendProxy::open() { KORVA_CAN_FORWARD(backend_, open()); }
int CANBackendProxy::close() { KORVA_CAN_FORWARD(backend_, close()); }
int CANBackendProxy::startChannel(int ch) { KORVA_CAN_FORWARD(backend_, startChannel(ch)); }
int CANBackendProxy::stopChannel(int ch) { KORVA_CAN_FORWARD(backend_, stopChannel(ch)); }
int CANBackendProxy::freeFrames(std::uint32_t count) { KORVA_CAN_FORWARD(backend_, freeFrames(count)); }
// The buffer, its limit and the count pointer are handed on unchecked here and in the other read
// and write calls; what happens with null or zero is decided by whoever answers.
int CANBackendProxy::readFrames(BOARD_CAN_FRAME* frames, std::uint32_t max, int* count) {
  KORVA_CAN_FORWARD(backend_, readFrames(frames, max, count));
}
int CANBackendProxy::readRawFrames(void** first, int* count) {
  KORVA_CAN_FORWARD(backend_, readRawFrames(first, count));
}
int CANBackendProxy::writeFrames(const BOARD_CAN_FRAME* frames, std::uint32_t count, int* written) {
  KORVA_CAN_FORWARD(backend_, writeFrames(frames, count, written));
}
int CANBackendProxy::readFramesEx(BOARD_CAN_FD_FRAME* frames, std::uint32_t max, int* count) {
  KORVA_CAN_FORWARD(backend_, readFramesEx(frames, max, count));
}
int CANBackendProxy::readFramesNg(BOARD_CAN_FD_FRAME_NG* frames, std::uint32_t max, int* count) {
  KORVA_CAN_FORWARD(backend_, readFramesNg(frames, max, count));
}
int CANBackendProxy::readRawFramesEx(CanFdRawFrame* frames, std::uint32_t max, int* count) {
  KORVA_CAN_FORWARD(backend_, readRawFramesEx(frames, max, count));
}
int CANBackendProxy::writeFramesEx(const BOARD_CAN_FD_FRAME* frames, std::uint32_t count, int* written) {
  KORVA_CAN_FORWARD(backend_, writeFramesEx(frames, count, written));
}
int CANBackendProxy::getErrorCounter(int ch, int* value) { KORVA_CAN_FORWARD(backend_, getErrorCounter(ch, value)); }
// Also serves setAsyncPollingTime(), so both setters change the same setting.
int CANBackendProxy::setPollingTime(std::uint32_t ms) { KORVA_CAN_FORWARD(backend_, setPollingTime(ms)); }
int CANBackendProxy::postUpdateChore(int ch) { KORVA_CAN_FORWARD(backend_, postUpdateChore(ch)); }
double CANBackendProxy::getClockFrequency(int ch) const { KORVA_CAN_FORWARD(backend_, getClockFrequency(ch)); }
bool CANBackendProxy::isBusFaultSupported() const {
  if (backend_) return backend_->isBusFaultSupported();
  return false;
}
// False is also the answer when no back end is attached, so on its own it does not prove that the
// bus is free of faults.
bool CANBackendProxy::isBusFault(int ch) const {
  if (backend_) return backend_->isBusFault(ch);
  return false;
}
int CANBackendProxy::getTransceiverInfo(int ch, std::string& text) {
  KORVA_CAN_FORWARD(backend_, getTransceiverInfo(ch, text));
}
// The list is passed by reference straight through, so it is filled or left alone by the back end,
// not here. Phase comes before channel, as in setBitTimingCandidates().
int CANBackendProxy::getBitTimingCandidates(int phase, int ch, std::vector<CanBitTiming>& timings) {
  KORVA_CAN_FORWARD(backend_, getBitTimingCandidates(phase, ch, timings));
}
int CANBackendProxy::setBitTimingCandidates(int phase, int ch, const std::vector<CanBitTiming>& timings) {
  KORVA_CAN_FORWARD(backend_, setBitTimingCandidates(phase, ch, timings));
}
CanBitTiming CANBackendProxy::defaultBitTiming() const { KORVA_CAN_FORWARD(backend_, defaultBitTiming()); }
CanBitTiming CANBackendProxy::defaultBitTimingHigh() const { KORVA_CAN_FORWARD(backend_, defaultBitTimingHigh()); }

// From here on the calls depend on simulation_ instead of backend_. With a back end attached but a
// null simulation, these still get the base class answer while the calls above reach the board.
std::size_t CANBackendProxy::rawFrameSize() const { KORVA_CAN_FORWARD(simulation_, rawFrameSize()); }
// No length travels with raw, so the caller must supply a buffer large enough for the record of
// the attached simulation; popSimFrame() has the same need.
bool CANBackendProxy::encodeSimFrame(int port, double time, const SimulatedCanFrame& frame, void* raw) {
  KORVA_CAN_FORWARD(simulation_, encodeSimFrame(port, time, frame, raw));
}
void CANBackendProxy::clearSimFrames() { KORVA_CAN_FORWARD(simulation_, clearSimFrames()); }
bool CANBackendProxy::hasSimFrames() const { KORVA_CAN_FORWARD(simulation_, hasSimFrames()); }
bool CANBackendProxy::popSimFrame(double time, void* raw) { KORVA_CAN_FORWARD(simulation_, popSimFrame(time, raw)); }
void CANBackendProxy::pushSimFrame(const void* record) { KORVA_CAN_FORWARD(simulation_, pushSimFrame(record)); }
CanFrameTime CANBackendProxy::simFrameTime(const void* raw) const { KORVA_CAN_FORWARD(simulation_, simFrameTime(raw)); }

#undef KORVA_CAN_FORWARD

}  // namespace can
