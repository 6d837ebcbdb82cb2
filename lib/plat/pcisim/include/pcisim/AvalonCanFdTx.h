// The CAN FD board's four transmit buffers in BAR 1 (0x7000 + 0x1000 n,
// beside the registers of the same channel's controller core): the frame
// words, the send and stop commands, TX_Status and the interrupt status.
// A frame a buffer sends is on the bus for one frame time of the machine
// clock (TX_Status busy meanwhile); then it is sent: when the core
// acknowledges its own frames (self-acknowledge mode) or the front end
// loops the bus back, it comes back as a received frame record, stamped
// with the board time, and the buffer's interrupt status is set and its
// bit of the second PIO pulsed. Not thread-safe: the function calls it
// under its lock.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "pcisim/AvalonFifos.h"

namespace pcisim {

class AvalonCanFdTx {
 public:
  static constexpr std::uint32_t kBuffers = 4;
  static constexpr std::uint32_t kBase = 0x7000;
  static constexpr std::uint32_t kStride = 0x1000;
  static constexpr std::uint32_t kAttempt = 0x00C;
  static constexpr std::uint32_t kInterruptStatus = 0x010;
  static constexpr std::uint32_t kTxStatus = 0x070;
  static constexpr std::uint32_t kCommand = 0x074;
  static constexpr std::uint32_t kFrame = 0x100;
  static constexpr std::uint32_t kFrameWords = 20;
  static constexpr std::uint32_t kSend = 0x102;
  static constexpr std::uint32_t kStop = 0x104;
  // TX_Status codes: the buffer is empty, its frame is on the bus, it sent
  // its frame.
  static constexpr std::uint32_t kEmpty = 4;
  static constexpr std::uint32_t kBusy = 2;
  static constexpr std::uint32_t kSent = 6;
  // How long a frame is on the bus, in the machine clock's nanoseconds.
  static constexpr std::uint64_t kFrameNs = 100000;
  static constexpr std::uint32_t kSentInterrupt = 1u << 0;
  // The controller registers that decide the loop-back: the core's mode
  // (self-acknowledge bit 2) and the channel's front-end control (bits 8
  // and 9); the board time registers the records are stamped with.
  static constexpr std::uint32_t kCoreMode = 0x004;
  static constexpr std::uint32_t kSelfAcknowledge = 1u << 2;
  static constexpr std::uint32_t kFrontEndBase = 0x6300;
  static constexpr std::uint32_t kFrontEndStride = 0x20;
  static constexpr std::uint32_t kFrontEndLoopback = (1u << 8) | (1u << 9);
  static constexpr std::uint32_t kTimeSeconds = 0x0C00;
  static constexpr std::uint32_t kTimeNanoseconds = 0x0C08;

  using ReadRegister = std::function<std::uint32_t(std::uint32_t offset)>;
  using Received = std::function<void(const std::uint8_t* record, std::size_t bytes)>;

  // `pio`: the second PIO; `read`: BAR 1 as the register model answers it;
  // `received`: where looped-back frame records go.
  AvalonCanFdTx(AvalonPio& pio, ReadRegister read, Received received)
      : pio_(pio), read_(std::move(read)), received_(std::move(received)) {}

  // Whether BAR 1 `offset` is one of the buffers' own registers (the
  // command register is also the core's: the caller passes it on too).
  static bool covers(std::uint32_t offset);
  std::uint32_t read32(std::uint32_t offset) const;
  void write32(std::uint32_t offset, std::uint32_t value);
  // Moves the buffers to the machine clock's `ticks`: the frames whose
  // time on the bus is over are sent.
  void advance(std::uint64_t ticks);
  std::uint64_t framesSent(std::uint32_t buffer) const { return buffers_[buffer].sent; }
  // When the earliest frame on the bus ends (none while no frame is).
  std::optional<std::uint64_t> nextDueNs() const;
  // Called at every send command, by the thread that gives it: a clock in
  // real time steps to the frame's end instead of its next period.
  void setOnSend(std::function<void()> onSend) { onSend_ = std::move(onSend); }

 private:
  struct Buffer {
    std::array<std::uint32_t, kFrameWords> frame{};
    std::uint32_t attempt = 0;
    std::uint32_t status = kEmpty;
    std::uint32_t interrupts = 0;
    std::uint64_t sent = 0;
    bool onBus = false;
    std::uint64_t dueNs = 0;
    std::array<std::uint32_t, kFrameWords> onAir{};  // the frame as the send took it
  };
  void complete(std::uint32_t n);

  AvalonPio& pio_;
  ReadRegister read_;
  Received received_;
  std::array<Buffer, kBuffers> buffers_;
  std::uint64_t nowNs_ = 0;
  std::function<void()> onSend_;
};

}  // namespace pcisim
