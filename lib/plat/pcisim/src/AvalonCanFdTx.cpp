// The CAN FD board's transmit buffers.
#include "pcisim/AvalonCanFdTx.h"

#include <algorithm>
#include <cstring>

#include "CanFdRecord.h"

namespace pcisim {
namespace {

bool buffer(std::uint32_t offset, std::uint32_t& n, std::uint32_t& reg) {
  if (offset < AvalonCanFdTx::kBase ||
      offset >= AvalonCanFdTx::kBase + AvalonCanFdTx::kBuffers * AvalonCanFdTx::kStride)
    return false;
  n = (offset - AvalonCanFdTx::kBase) / AvalonCanFdTx::kStride;
  reg = (offset - AvalonCanFdTx::kBase) % AvalonCanFdTx::kStride;
  return true;
}

}  // namespace

bool AvalonCanFdTx::covers(std::uint32_t offset) {
  std::uint32_t n = 0, reg = 0;
  if (!buffer(offset, n, reg)) return false;
  return reg == kAttempt || reg == kInterruptStatus || reg == kTxStatus || reg == kCommand ||
         (reg >= kFrame && reg < kFrame + 4 * kFrameWords);
}

std::uint32_t AvalonCanFdTx::read32(std::uint32_t offset) const {
  std::uint32_t n = 0, reg = 0;
  if (!buffer(offset, n, reg)) return 0;
  const Buffer& b = buffers_[n];
  if (reg >= kFrame && reg < kFrame + 4 * kFrameWords) return b.frame[(reg - kFrame) / 4];
  switch (reg) {
    case kAttempt:
      return b.attempt;
    case kInterruptStatus:
      return b.interrupts;
    case kTxStatus:
      return b.status;
    default:
      return 0;
  }
}

void AvalonCanFdTx::write32(std::uint32_t offset, std::uint32_t value) {
  std::uint32_t n = 0, reg = 0;
  if (!buffer(offset, n, reg)) return;
  Buffer& b = buffers_[n];
  if (reg >= kFrame && reg < kFrame + 4 * kFrameWords) {
    b.frame[(reg - kFrame) / 4] = value;
    return;
  }
  switch (reg) {
    case kAttempt:
      b.attempt = value;
      return;
    case kInterruptStatus:
      b.interrupts &= ~value;  // the read value written back acknowledges
      return;
    case kCommand:
      if (value == kSend && !b.onBus) {
        b.onBus = true;
        b.onAir = b.frame;
        b.dueNs = nowNs_ + kFrameNs;
        b.status = kBusy;
        if (onSend_) onSend_();
      }
      if (value == kStop) {
        // The frame on the bus is not finished: no completion.
        b.onBus = false;
        b.status = kEmpty;
      }
      return;
    default:
      return;
  }
}

std::optional<std::uint64_t> AvalonCanFdTx::nextDueNs() const {
  std::optional<std::uint64_t> due;
  for (const Buffer& b : buffers_)
    if (b.onBus && (!due || b.dueNs < *due)) due = b.dueNs;
  return due;
}

void AvalonCanFdTx::advance(std::uint64_t ticks) {
  nowNs_ = std::max(nowNs_, ticks);
  for (std::uint32_t n = 0; n < kBuffers; ++n)
    if (buffers_[n].onBus && buffers_[n].dueNs <= nowNs_) complete(n);
}

void AvalonCanFdTx::complete(std::uint32_t n) {
  Buffer& b = buffers_[n];
  b.onBus = false;
  const bool loops = (read_(kBase + kStride * n + kCoreMode) & kSelfAcknowledge) ||
                     (read_(kFrontEndBase + kFrontEndStride * n) & kFrontEndLoopback);
  if (loops && received_) {
    std::uint8_t record[can::kCanFdRecordBytes];
    std::memcpy(record, b.onAir.data(), sizeof record);
    can::setCanFdRecordPort(record, n);
    can::setCanFdRecordTime(record, read_(kTimeSeconds), read_(kTimeNanoseconds));
    received_(record, sizeof record);
  }
  ++b.sent;
  b.status = kSent;
  b.interrupts |= kSentInterrupt;
  pio_.pulse(n);
}

}  // namespace pcisim
