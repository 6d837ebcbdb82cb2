// BAR 0 of the Avalon board function: demultiplexer and DMA engines.
#include "pcisim/AvalonMsgdma.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pcisim {
namespace {

constexpr std::uint32_t kEngineSpan = 0x40;
// Bytes one step of a move copies.
constexpr std::uint64_t kMoveChunk = 64 * 1024;

std::uint32_t word(const std::uint8_t* d, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, d + at, 4);
  return v;
}
void setWord(std::uint8_t* d, std::size_t at, std::uint32_t v) { std::memcpy(d + at, &v, 4); }
std::uint16_t half(const std::uint8_t* d, std::size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, d + at, 2);
  return v;
}
void setHalf(std::uint8_t* d, std::size_t at, std::uint16_t v) { std::memcpy(d + at, &v, 2); }

}  // namespace

std::uint32_t AvalonMsgdma::pendingLines() const {
  std::uint32_t lines = 0;
  for (std::uint32_t n = 0; n < kEngines; ++n) {
    const Engine& e = engines_[n];
    const bool asserted = sgdma() ? (e.sgStatus & kSgChainCompleted) && (e.sgControl & kSgInterruptOnChain) &&
                                        (e.sgControl & kSgGlobalInterrupt)
                                  : (e.prefetcherStatus & kInterruptPending) != 0;
    if (asserted) lines |= 1u << kLine[n];
  }
  if (fifos_.pio(0).interruptAsserted()) lines |= 1u << kPio0Line;
  if (fifos_.pio(1).interruptAsserted()) lines |= 1u << kPio1Line;
  return lines;
}

bool AvalonMsgdma::running(std::uint32_t n) const {
  return sgdma() ? (engines_[n].sgControl & kSgRun) != 0 : (engines_[n].prefetcherControl & kRun) != 0;
}

std::uint32_t AvalonMsgdma::read32(std::uint32_t offset) const {
  if (offset == kPending) return pendingLines();
  if (offset == kEnable) return enable_;
  for (std::uint32_t n = 0; n < kEngines; ++n)
    if (offset >= kBase[n] && offset < kBase[n] + kEngineSpan) return readEngine(engines_[n], offset - kBase[n]);
  return 0;
}

std::uint32_t AvalonMsgdma::readEngine(const Engine& e, std::uint32_t reg) const {
  if (sgdma()) {
    switch (reg) {
      case kSgStatus:
        return e.sgStatus;
      case kSgControl:
        return e.sgControl;
      case kSgNextDescriptor:
        return e.sgNext;
      default:
        return 0;
    }
  }
  switch (reg) {
    case kDispatcherStatus:
      return e.stopped ? kStoppedBit : 0;  // a reset is done by the time it is read
    case kDispatcherControl:
      return e.dispatcherControl;
    case kPrefetcherControl:
      return e.prefetcherControl;
    case kNextDescriptor:
      return e.next;
    case kPrefetcherStatus:
      return e.prefetcherStatus;
    default:
      return 0;
  }
}

void AvalonMsgdma::write32(std::uint32_t offset, std::uint32_t value) {
  if (offset == kEnable) {
    enable_ = value & 0xFFFF;
    return;
  }
  for (std::uint32_t n = 0; n < kEngines; ++n)
    if (offset >= kBase[n] && offset < kBase[n] + kEngineSpan) {
      writeEngine(n, offset - kBase[n], value);
      return;
    }
}

void AvalonMsgdma::writeEngine(std::uint32_t n, std::uint32_t reg, std::uint32_t value) {
  Engine& e = engines_[n];
  if (sgdma()) {
    switch (reg) {
      case kSgStatus:
        e.sgStatus &= ~(value & kSgChainCompleted);
        // The driver's stop writes 0: nothing else is kept.
        if (value == 0) e.sgStatus = 0;
        return;
      case kSgControl: {
        if (value & kSgReset) {
          e = Engine{};
          return;
        }
        if (value & kSgClearInterrupt) e.sgStatus &= ~kSgChainCompleted;
        const bool starts = (value & kSgRun) && !(e.sgControl & kSgRun);
        e.sgControl = value & ~(kSgReset | kSgClearInterrupt);
        if (starts) runSgdma(n);
        return;
      }
      case kSgNextDescriptor:
        e.sgNext = value;
        return;
      default:
        return;
    }
  }
  switch (reg) {
    case kDispatcherControl:
      if (value & kResetDispatcher) {
        e.dispatcherControl = 0;
        e.stopped = false;
        if (e.prefetcherControl & kRun) runMsgdma(n);
        return;
      }
      e.dispatcherControl = value;
      e.stopped = (value & kStopDispatcher) != 0;
      if (!e.stopped && (e.prefetcherControl & kRun)) runMsgdma(n);
      return;
    case kPrefetcherControl:
      if (value & kResetPrefetcher) {
        // The walk ends; the interrupt enable and a pending interrupt stay,
        // the reset bit reads 0 by the time it is read.
        e.prefetcherControl = value & kGlobalInterrupt;
        return;
      }
      e.prefetcherControl = value;
      if (value & kRun) runMsgdma(n);
      return;
    case kNextDescriptor:
      e.next = value;
      return;
    case kPrefetcherStatus:
      e.prefetcherStatus &= ~value;  // write 1 to clear
      return;
    default:
      return;
  }
}

bool AvalonMsgdma::move(std::uint32_t fifo, std::uint32_t from, std::uint32_t to, std::uint64_t length) {
  if (!iommu_) return false;
  const bool output = fifos_.isOutput(fifo);
  std::vector<std::uint8_t> chunk(output ? static_cast<std::size_t>(std::min(length, kMoveChunk)) : 0);
  for (std::uint64_t done = 0; done < length;) {
    const auto take = static_cast<std::size_t>(std::min(length - done, kMoveChunk));
    const auto source = static_cast<std::uint32_t>(from + done);
    const auto target = static_cast<std::uint32_t>(to + done);
    if (output) {
      if (!iommu_->read(source, chunk.data(), take)) return false;
      fifos_.writeBoard(fifo, target, chunk.data(), take);
    } else {
      // Board memory straight into the host's pages.
      std::uint32_t at = source;
      const bool copied = iommu_->copy(target, take, [&](void* host, std::size_t bytes) {
        fifos_.readBoard(fifo, at, static_cast<std::uint8_t*>(host), bytes);
        at += static_cast<std::uint32_t>(bytes);
      });
      if (!copied) return false;
    }
    done += take;
  }
  return true;
}

void AvalonMsgdma::runMsgdma(std::uint32_t n) {
  Engine& e = engines_[n];
  if (e.stopped) return;  // the dispatcher takes nothing until its reset
  std::uint32_t at = e.next;
  for (std::uint32_t count = 0; count < kMaxDescriptorsPerRun; ++count) {
    std::uint8_t d[32];
    if (!iommu_ || !iommu_->read(at, d, sizeof d)) {
      ++busFaults_;
      break;
    }
    const std::uint32_t control = word(d, 28);
    if (!(control & kGo) || !(control & kOwnedByHardware)) break;  // the terminator
    const std::uint32_t length = word(d, 8);
    const bool moved = move(n, word(d, 0), word(d, 4), length);
    if (!moved) ++busFaults_;
    setWord(d, 16, moved ? length : 0);
    setHalf(d, 22, moved ? 0 : kStatusBusError);
    setWord(d, 28, control & ~kOwnedByHardware);
    if (!iommu_->write(at + 16, d + 16, 16)) ++busFaults_;
    if ((control & kCompletionInterrupt) && (e.prefetcherControl & kGlobalInterrupt))
      e.prefetcherStatus |= kInterruptPending;
    at = word(d, 12);
  }
  // The prefetcher drops its run bit where the chain ends.
  e.prefetcherControl &= ~kRun;
}

void AvalonMsgdma::runSgdma(std::uint32_t n) {
  Engine& e = engines_[n];
  std::uint32_t at = e.sgNext;
  for (std::uint32_t count = 0; count < kMaxDescriptorsPerRun; ++count) {
    std::uint8_t d[32];
    if (!iommu_ || !iommu_->read(at, d, sizeof d)) {
      ++busFaults_;
      break;
    }
    if (!(d[31] & kSgOwnedByHardware)) break;
    const std::uint16_t length = half(d, 24);
    const bool moved = move(n, word(d, 0), word(d, 8), length);
    if (!moved) ++busFaults_;
    setHalf(d, 28, moved ? length : 0);
    d[30] = moved ? 0 : 1;
    d[31] &= static_cast<std::uint8_t>(~kSgOwnedByHardware);
    if (!iommu_->write(at + 28, d + 28, 4)) ++busFaults_;
    at = word(d, 16);
  }
  e.sgStatus |= kSgChainCompleted;
}

}  // namespace pcisim
