#include "board_sim/MessageChannelsSim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ApiLog.h"
#include "ApiReturnCode.h"
#include "board_sim/UartReplay.h"

namespace sim {

namespace {

constexpr std::uint64_t kNsPerSecond = 1000000000;
constexpr std::uint64_t kUsPerSecond = 1000000;
constexpr std::uint64_t kLoopBackStepNs = 100000;  // 100 µs between looped-back frames
constexpr double kLoopBackStepSeconds = 100e-6;

// The transmit port of a host frame: bits 29..31 of its port-and-length word.
std::int32_t portOf(const CanTxFrame& frame) {
  const std::uint32_t word = frame.word(4);
  if (word & (1u << 31)) return 3;
  if (word & (1u << 30)) return 2;
  if (word & (1u << 29)) return 1;
  return 0;
}

// Copies `bytes` from `position` in the ring, continuing at the ring's base
// when its end comes first.
void copyOutOfRing(const acq_sim::MeasurementBuffer& ring, const std::uint8_t* position, std::uint8_t* to,
                   std::uint64_t bytes) {
  const std::uint64_t first = std::min<std::uint64_t>(bytes, static_cast<std::uint64_t>(ring.end() - position));
  std::memcpy(to, position, first);
  if (bytes > first) std::memcpy(to + first, ring.base(), bytes - first);
}

}  // namespace

MessageChannelsSim* MessageChannelsSim::of(const KorvaBoardSim& board) {
  return dynamic_cast<MessageChannelsSim*>(board.block(kName));
}

bool MessageChannelsSim::hasTimeBase() {
  return board_ && board_->system && board_->system->acquisition().timeBase(board_->boardIndex).has_value();
}

double MessageChannelsSim::elapsedSecondsNow() {
  const auto now = board_->system->acquisition().elapsedNow(board_->boardIndex);
  return now ? static_cast<double>(now->seconds) + static_cast<double>(now->nanoseconds) / 1e9 : 0.0;
}

// Read from the counter at the call, as the CAN reads do: a board whose
// host reads only its UART polls no sample ring that would move the time.
std::uint64_t MessageChannelsSim::elapsedMicroseconds() {
  const auto now = board_->system->acquisition().elapsedNow(board_->boardIndex);
  return now ? now->seconds * kUsPerSecond + now->nanoseconds / 1000u : 0;
}

std::int32_t MessageChannelsSim::setCanChannelProperties(std::int32_t channel,
                                                         const BOARD_CAN_CHANNEL_PROP_EX& settings) {
  const auto model = controller_.model();
  return model && model->setChannelProperties(channel, settings) ? ApiSuccess : ApiFailed;
}

std::int32_t MessageChannelsSim::startCanChannel(std::int32_t channel) {
  const auto model = controller_.model();
  if (!model || !model->startChannel(channel)) return ApiFailed;
  std::lock_guard lock(ringMutex_);
  BoardSimulationInfo& info = host_.simulationInfo();
  info.canPlaybackPosition = 0;
  double now = 0;
  if (board_ && board_->host && board_->host->isAcqRunning()) {
    const auto base = board_->system->acquisition().timeBase(board_->boardIndex);
    if (base && base->tickFrequency != 0) now = static_cast<double>(samplesSinceStart(*base, kNsPerSecond)) / 1e9;
  }
  info.canPlaybackOffset = now;
  nextFrameTime_ = now;
  return ApiSuccess;
}

void MessageChannelsSim::acquisitionStarting() {
  {
    std::lock_guard lock(ringMutex_);
    BoardSimulationInfo& info = host_.simulationInfo();
    info.canPlaybackPosition = 0;
    info.canPlaybackOffset = 0.0;
    nextFrameTime_ = 0;
  }
  std::lock_guard lock(txMutex_);
  lastTxStampNs_.clear();
  // The stamps of the run before count from another start.
  for (auto& [channel, stamps] : onBusNs_) releaseSentLocked(channel, 0);
}

std::int32_t MessageChannelsSim::stopCanChannel(std::int32_t channel) {
  const auto model = controller_.model();
  return model && model->stopChannel(channel) ? ApiSuccess : ApiFailed;
}

std::int32_t MessageChannelsSim::writeCanFrame(const CanTxFrame& frame) {
  if (host_.simulationInfo().canDataReady) return ApiSuccess;
  IfSimCanBackend* backend = host_.canBackend();
  if (backend && backend->isChannelStarted(portOf(frame))) backend->injectFrame(frame.bytes.data(), frame.bytes.size());
  return ApiSuccess;
}

FrameRing* MessageChannelsSim::ringOf(std::uint32_t engine) {
  if (engine == 0) return &asyncRing_;
  return engine == uartEngine_ ? &uartRing_ : nullptr;
}

void MessageChannelsSim::setUartEngine(std::uint32_t engine) {
  std::lock_guard lock(ringMutex_);
  uartEngine_ = engine;
}

std::int32_t MessageChannelsSim::initAsyncRing(std::uint32_t engine, std::uint64_t address, std::uint32_t recordSize,
                                               std::uint32_t recordCount) {
  std::lock_guard lock(ringMutex_);
  FrameRing* ring = ringOf(engine);
  if (!ring) return ApiSuccess;
  if (ring == &asyncRing_) {
    if (IfSimCanBackend* backend = host_.canBackend()) backend->resetSimulation();
    canOverflowed_ = false;
  }
  ring->setup(recordSize, recordCount, reinterpret_cast<void*>(address));
  return ApiSuccess;
}

std::int32_t MessageChannelsSim::setAsyncFreeCount(std::uint32_t engine, std::uint32_t count) {
  std::lock_guard lock(ringMutex_);
  if (FrameRing* ring = ringOf(engine)) ring->free(count);
  return ApiSuccess;
}

std::int32_t MessageChannelsSim::readAsync(std::uint32_t engine, std::uint32_t* startPosition, std::uint32_t* count,
                                           std::uint32_t* overflow) {
  if (!startPosition || !count || !overflow) return ApiNullParam;
  *startPosition = *count = *overflow = 0;
  if (engine != 0) {
    std::unique_lock lock(ringMutex_);
    if (!ringOf(engine)) return ApiSuccess;
    lock.unlock();
    return readAsyncUart(uartRing_, *startPosition, *count, *overflow);
  }
  const bool hasCan = host_.canChannelCount() > 0 || host_.canFdChannelCount() > 0;
  return hasCan ? readAsyncCan(*startPosition, *count, *overflow)
                : readAsyncUart(asyncRing_, *startPosition, *count, *overflow);
}

std::int32_t MessageChannelsSim::readAsyncCan(std::uint32_t& startPosition, std::uint32_t& count,
                                              std::uint32_t& overflow) {
  startPosition = count = overflow = 0;
  std::lock_guard lock(ringMutex_);
  if (!asyncRing_.isSetUp()) return ApiSuccess;
  // As the CAN FD board's frame DMA does: after an overflow nothing more
  // is received, and the reads answer it until the ring is set up again.
  if (canOverflowed_) {
    overflow = 1;
    return ApiOverwrite;
  }
  IfSimCanBackend* backend = host_.canBackend();
  // Frames are received only while the board acquires; what came before
  // stays readable after the stop.
  const bool receiving = hasTimeBase() && board_->host && board_->host->isAcqRunning();
  // A record shorter than the back end's frame would be written past.
  if (receiving && backend && backend->frameSize() != 0 && backend->frameSize() <= asyncRing_.recordSize()) {
    const double elapsed = elapsedSecondsNow();
    if (host_.simulationInfo().canDataReady) {
      replayCan(*backend, elapsed);
    } else {
      loopBackCan(*backend, elapsed);
    }
  }
  if (const std::uint64_t lost = asyncRing_.takeLost(); lost != 0) {
    KORVA_LOG(LogOnWarning, "BoardId {}: the CAN frame ring was full, {} received frames were lost",
              board_ ? board_->boardIndex : -1, lost);
    canOverflowed_ = host_.canFdChannelCount() > 0;
    overflow = 1;
    return ApiOverwrite;
  }
  const FrameRing::Run run = asyncRing_.unread();
  startPosition = run.first;
  count = run.count;
  return ApiSuccess;
}

void MessageChannelsSim::replayCan(IfSimCanBackend& backend, double elapsed) {
  BoardSimulationInfo& info = host_.simulationInfo();
  const auto& frames = info.canFrames;
  if (frames.empty()) return;
  const std::int32_t channels = host_.canFdChannelCount() != 0 ? host_.canFdChannelCount() : host_.canChannelCount();
  std::vector<std::int32_t> targets;
  for (std::int32_t ch = 0; ch < channels; ++ch) {
    if (backend.isChannelOpen(ch) && backend.isChannelEnabled(ch)) targets.push_back(ch);
  }
  if (targets.empty()) return;
  // One pass of the file lasts until its last frame's time; every later
  // pass starts that much later, as often as the time since the last
  // poll holds it.
  const double period = frames.back().timeStamp;
  double latest = 0;
  for (const SIMULATION_CAN_FRAME& frame : frames) latest = std::max(latest, frame.timeStamp);
  std::size_t index = info.canPlaybackPosition < frames.size() ? info.canPlaybackPosition : 0;
  while (true) {
    if (index == 0 && period > 0 && asyncRing_.freeRecords() == 0) {
      // The ring is full: whole passes that are due are lost at once, so a
      // host that does not read for a long time costs no pass-by-pass walk.
      const double behind = elapsed - (info.canPlaybackOffset + latest);
      if (behind > period) {
        const double passes = std::floor(behind / period);
        asyncRing_.lose(static_cast<std::uint64_t>(passes) * frames.size() * targets.size());
        info.canPlaybackOffset += passes * period;
      }
    }
    const SIMULATION_CAN_FRAME& frame = frames[index];
    const double time = frame.timeStamp + info.canPlaybackOffset;
    if (!(time < elapsed)) break;
    for (std::int32_t ch : targets) {
      std::uint8_t* record = asyncRing_.nextRecord();
      if (!record) {
        asyncRing_.lose(1);
      } else if (backend.putReplayFrame(ch, time, frame, record)) {
        asyncRing_.commit();
      }
    }
    if (++index == frames.size()) {
      index = 0;
      if (!(period > 0)) {
        // A file whose last frame lies at time 0 has no period to repeat
        // by: it is played once, and the offset that no time reaches ends
        // the replay until the next CAN or acquisition start rewinds it.
        info.canPlaybackOffset = std::numeric_limits<double>::infinity();
        break;
      }
      info.canPlaybackOffset += period;
    }
  }
  info.canPlaybackPosition = static_cast<std::uint32_t>(index);
}

void MessageChannelsSim::loopBackCan(IfSimCanBackend& backend, double elapsed) {
  // Looped-back frames follow each other 100 µs apart on the bus: a frame
  // without a time of its own is stamped one step after the later of now
  // and the last frame, so the stamps never run backwards across polls.
  std::vector<std::uint8_t> lost(backend.frameSize());
  // At most twice a ring's worth per poll (enough to fill any ring and
  // lose the rest), so a writer that keeps the queue filled cannot hold
  // the reader here; what stays queued comes with the next poll.
  const std::uint64_t limit = 2 * std::uint64_t{asyncRing_.records()};
  for (std::uint64_t taken = 0; taken < limit && backend.hasInjectedFrames(); ++taken) {
    const double working = std::max(elapsed, nextFrameTime_) + kLoopBackStepSeconds;
    std::uint8_t* record = asyncRing_.nextRecord();
    const bool kept = record != nullptr;
    // A frame that finds the ring full is received all the same, and lost.
    if (!backend.takeInjectedFrame(working, kept ? record : lost.data())) break;
    const auto [seconds, nanoseconds] = backend.frameTime(kept ? record : lost.data());
    nextFrameTime_ = static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9;
    if (kept) {
      asyncRing_.commit();
    } else {
      asyncRing_.lose(1);
    }
  }
}

acq_sim::MeasurementBuffer& MessageChannelsSim::txRing(std::int32_t channel) {
  auto& ring = txRings_[channel];
  if (!ring) ring = std::make_unique<acq_sim::MeasurementBuffer>();
  return *ring;
}

std::uint64_t MessageChannelsSim::elapsedNanoseconds() {
  if (!hasTimeBase()) return 0;
  const auto now = board_->system->acquisition().elapsedNow(board_->boardIndex);
  return now ? now->seconds * kNsPerSecond + now->nanoseconds : 0;
}

void MessageChannelsSim::releaseSentLocked(std::int32_t channel, std::uint64_t now) {
  const auto found = onBusNs_.find(channel);
  if (found == onBusNs_.end()) return;
  std::deque<std::uint64_t>& stamps = found->second;
  std::uint64_t sent = 0;
  // A frame is carried once its 100 µs on the bus have passed.
  while (!stamps.empty() && (now == 0 || stamps.front() + kLoopBackStepNs <= now)) {
    stamps.pop_front();
    ++sent;
  }
  if (sent) txRing(channel).advanceReadPosition(sent);
}

std::int32_t MessageChannelsSim::initTxRing(std::int32_t channel, std::uint64_t address, std::uint32_t frameSize,
                                            std::uint32_t frameCount) {
  std::lock_guard lock(txMutex_);
  onBusNs_.erase(channel);
  txRing(channel).setup(frameSize, 1, frameCount, reinterpret_cast<void*>(address));
  return ApiSuccess;
}

std::int32_t MessageChannelsSim::commitTxFrames(std::int32_t channel, std::uint32_t count) {
  std::lock_guard lock(txMutex_);
  acq_sim::MeasurementBuffer& ring = txRing(channel);
  std::uint64_t t = elapsedNanoseconds();  // nanoseconds since the acquisition start
  releaseSentLocked(channel, t);
  // The committed frames begin where the host wrote, behind those the bus
  // has not carried yet.
  acq_sim::MeasurementBuffer::Cursor cursor = ring.writeCursor();
  ring.advanceWritePosition(count);
  IfSimCanBackend* backend = host_.canBackend();
  const bool held = t != 0 && backend && ring.isSetUp() && backend->isChannelStarted(channel);
  if (backend && ring.isSetUp() && backend->isChannelStarted(channel)) {
    if (t != 0 && count > 0) {
      if (const auto last = lastTxStampNs_.find(channel); last != lastTxStampNs_.end())
        t = std::max(t, last->second + kLoopBackStepNs);
      lastTxStampNs_[channel] = t + std::uint64_t{count - 1} * kLoopBackStepNs;
    }
    // Each frame is the ring's own frame size, read across the ring's end
    // when it wraps; the record handed on is at least the back end's size.
    const std::uint64_t frameBytes = ring.scanSize();
    std::vector<std::uint8_t> record(std::max<std::uint64_t>(frameBytes, backend->frameSize()));
    for (std::uint32_t i = 0; i < count; ++i, t += kLoopBackStepNs) {
      std::fill(record.begin(), record.end(), 0);
      copyOutOfRing(ring, cursor.position, record.data(), frameBytes);
      if (record.size() >= 16) {
        const auto seconds = static_cast<std::uint32_t>(t / kNsPerSecond);
        const auto nanoseconds = static_cast<std::uint32_t>(t % kNsPerSecond);
        std::memcpy(record.data() + 8, &nanoseconds, 4);
        std::memcpy(record.data() + 12, &seconds, 4);
      }
      backend->injectFrame(record.data(), record.size());
      cursor.position = acq_sim::MeasurementBuffer::advance(cursor, frameBytes);
      // The frame keeps its place until the bus has carried it.
      if (held) onBusNs_[channel].push_back(t);
    }
  }
  if (!held) ring.advanceReadPosition(count);
  return ApiSuccess;
}

std::int32_t MessageChannelsSim::getTxFramesFree(std::int32_t channel, std::uint32_t* count) {
  if (!count) return ApiNullParam;
  std::lock_guard lock(txMutex_);
  releaseSentLocked(channel, elapsedNanoseconds());
  *count = txRing(channel).freeScans();
  return ApiSuccess;
}

std::int32_t MessageChannelsSim::getTxWritePointer(std::int32_t channel, std::uint64_t* address) {
  if (!address) return ApiNullParam;
  std::lock_guard lock(txMutex_);
  *address = reinterpret_cast<std::uint64_t>(txRing(channel).writeCursor().position);
  return ApiSuccess;
}

std::int32_t MessageChannelsSim::setUartProperties(std::int32_t channel, const BOARD_UART_CHANNEL_PROP_EX& properties) {
  IfSimUart* uart = host_.uart();
  return uart && uart->setProperties(channel, properties) ? ApiSuccess : ApiFailed;
}

std::int32_t MessageChannelsSim::startDmaUart(std::int32_t channel) {
  IfSimUart* uart = host_.uart();
  if (!uart || !uart->start(channel)) return ApiFailed;
  rewindUartData(host_.simulationInfo());
  return ApiSuccess;
}

std::uint32_t MessageChannelsSim::activeUartChannels() const {
  std::uint32_t n = 0;
  for (std::int32_t ch = 0; ch < host_.uartChannelCount(); ++ch) {
    if (host_.isUartChannelActive(ch) && host_.isUartChannelEnabled(ch)) ++n;
  }
  return n;
}

void MessageChannelsSim::writeUartRecord(FrameRing& ring, std::uint32_t word0, std::uint32_t word1) {
  std::uint8_t* at = ring.nextRecord();
  if (!at) return;  // the callers make room first
  std::memcpy(at, &word0, 4);
  std::memcpy(at + 4, &word1, 4);
  ring.commit();
}

bool MessageChannelsSim::writeUartString(FrameRing& ring, const std::string& bytes, std::uint64_t dueTime,
                                         std::uint64_t secondTime, std::uint32_t& count) {
  const std::uint32_t channels = activeUartChannels();
  if (ring.freeRecords() < bytes.size() * channels) return false;
  std::uint64_t time = dueTime;
  for (const char c : bytes) {
    const UartRawFrame frame = uartRawFrame(static_cast<std::uint8_t>(c), time, secondTime);
    for (std::int32_t ch = 0; ch < host_.uartChannelCount(); ++ch) {
      if (!host_.isUartChannelActive(ch) || !host_.isUartChannelEnabled(ch)) continue;
      writeUartRecord(ring, frame.word0, frame.word1);
      ++count;
    }
    time += kUartByteStepUs;
  }
  return true;
}

std::int32_t MessageChannelsSim::readAsyncUart(FrameRing& ring, std::uint32_t& startPosition, std::uint32_t& count,
                                               std::uint32_t& overflow) {
  startPosition = count = overflow = 0;
  std::lock_guard lock(ringMutex_);
  if (!hasTimeBase() || !ring.isSetUp() || ring.recordSize() < kUartRecordBytes) return ApiSuccess;
  BoardSimulationInfo& info = host_.simulationInfo();
  bool full = false;
  const std::uint64_t elapsed = elapsedMicroseconds();
  if (hasUartData(info)) {
    full = !playUartData(info, elapsed, [&](const std::string& bytes, std::uint64_t due, std::uint64_t stamp) {
      return writeUartString(ring, bytes, due, stamp, count);
    });
  } else if (IfSimUart* uart = host_.uart(); uart && host_.uartChannelCount() > 0 && host_.isUartChannelActive(0)) {
    // Bytes stay in the UART while the ring is full.
    std::uint32_t value = 0;
    while (!(full = ring.freeRecords() == 0) && uart->takeByte(value)) {
      writeUartRecord(ring, value, 0);
      ++count;
    }
  }
  // Every unread record counts, not only those written now: a host that
  // reads fewer than came gets the rest with its next read.
  const FrameRing::Run run = ring.unread();
  startPosition = run.first;
  count = run.count;
  overflow = full ? 1 : 0;
  return full ? ApiOverwrite : ApiSuccess;
}

}  // namespace sim
