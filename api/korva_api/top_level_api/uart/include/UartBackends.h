// The DMA-UART back ends of the three generations of board logic: the
// shared driver side (`korva::UartBackendCommon`: open, start, stop, close,
// the frame ring and its time-stamp tracking) and the register layouts of
// the 4312 dLV port, the second-generation chassis controller (CC2) and the
// legacy port, with the factory by "Updater/UartUpdateType".
//
// Raw ring frame, 8 bytes, frame i at byte 8 i of the frame memory:
//   word 0  bits 0..7 the byte, bits 8..31 the low 24 bits of the
//           time-stamp counter at the latest sync event (4312 dLV: bit 31
//           set marks a frame without a byte in sync-counter codes 1 and 4)
//   word 1  the 32-bit time-stamp counter at the byte's reception
#pragma once
#include <cstdint>
#include <memory>

#include "AcqBuffer.h"
#include "BoardBackendInterfaces.h"

namespace korva {

// The frames of the ring a back end sets up: 2 MiB.
inline constexpr std::uint32_t kUartRingFrames = 0x40000;
inline constexpr std::uint32_t kUartRawFrameWords = 2;

class UartBackendCommon : public virtual IfUartBackend {
 public:
  explicit UartBackendCommon(std::int32_t board) : board_(board) {}
  ~UartBackendCommon() override;
  UartBackendCommon(const UartBackendCommon&) = delete;
  UartBackendCommon& operator=(const UartBackendCommon&) = delete;

  void setDriverChannel(std::int32_t channel) override { driverChannel_ = channel; }
  std::int32_t getNumberOfChannels() const override { return 1; }
  std::int32_t selectDriverBackend() override;
  // Marks the port started only when the driver started it.
  std::int32_t start() override;
  std::int32_t stop() override;
  bool isStarted() const override { return started_; }
  std::int32_t initFrameMemory() override;
  std::int32_t open() override;
  std::int32_t close() override;
  bool isOpen() const override { return open_; }
  bool isChannelStarted(std::int32_t channel) const override { return channel == 0 && channelStarted_; }
  // 513 for a negative maximum, without asking the driver.
  std::int32_t readFramePositions(std::uint32_t& first, std::uint32_t& count, std::int32_t maxCount) override;
  // 513 for a negative count, without asking the driver.
  std::int32_t freeFrames(std::int32_t count) override;
  DmaFrameMemory& getFrameMemory() override { return frames_; }
  std::uint32_t getLastTimestamp() const override { return lastTimestamp_; }
  void setLastTimestamp(std::uint32_t timestamp) override { lastTimestamp_ = timestamp; }
  std::uint32_t getTimestampWraps() const override { return wraps_; }
  std::uint32_t addTimestampWraps(std::int32_t wraps) override {
    wraps_ += static_cast<std::uint32_t>(wraps);
    return wraps_;
  }
  std::int32_t getBoardIndex() const override { return board_; }

 protected:
  // The 64-bit time stamp of a raw one: the wrap count grows when the raw
  // stamp went backwards.
  std::uint64_t trackTimestamp(std::uint32_t raw);
  // The two words of ring frame `index`; null outside the frame memory.
  const std::uint32_t* rawFrame(std::uint32_t index) const;
  // True when `count` frames from `first` on lie in the frame memory.
  bool holdsFrames(std::uint32_t first, std::uint32_t count) const;
  // The sync-counter code of the board's UART channel 0.
  std::uint32_t syncCounterCode() const;

 private:
  std::int32_t board_;
  bool open_ = false;
  bool started_ = false;
  bool channelStarted_ = false;
  DmaFrameMemory frames_;
  std::uint32_t lastTimestamp_ = 0;
  std::uint32_t wraps_ = 0;
  std::int32_t driverChannel_ = 0;
};

// Where a port generation keeps its registers.
struct UartPortLayout {
  std::uint32_t bar;           // of every register below
  std::uint32_t baudOffset;    // divisor in bits 0..15
  std::uint32_t divisors[8];   // 9600 .. 921600 by doubling; 0 none
  std::uint32_t syncOffset;    // time-stamp source bits
  std::uint32_t syncMask;      // the bits the codes write
  std::uint32_t syncBits[4];   // codes 1 .. 4
  std::uint32_t statusOffset;  // transmitter state
  std::uint32_t readyMask;     // the bit that tells "takes a byte"
  bool readyWhenSet;           // ready when that bit is set (else clear)
  std::uint32_t dataOffset;    // transmit data
  std::uint32_t emptyMask;     // set when the transmitter is empty; 0 no final wait
};

// The register operations every generation shares, over its layout.
class UartPortBackend : public UartBackendCommon {
 public:
  UartPortBackend(std::int32_t board, const UartPortLayout& layout, bool simulated)
      : UartBackendCommon(board), layout_(layout), simulated_(simulated) {}
  std::int32_t setBaudRate(std::uint32_t baudRate) override;
  std::uint32_t getBaudRate() override;
  std::int32_t setSyncCounter(std::int32_t code) override;
  std::int32_t writeBytes(std::int32_t channel, const std::uint8_t* bytes, std::uint64_t length) override;
  std::int32_t writeByte(std::int32_t channel, std::uint8_t byte) override;
  bool isSimulated() const { return simulated_; }

 protected:
  // Records with the reconstructed sync time (CC2 and legacy ports).
  std::uint32_t readFramesWithSyncTime(std::uint32_t first, std::uint32_t count, BOARD_UART_FRAME* records);

 private:
  const UartPortLayout& layout_;
  bool simulated_;
};

class UartBackend4312dlv final : public UartPortBackend {
 public:
  explicit UartBackend4312dlv(std::int32_t board);
  bool supportsAutoBaud() const override { return false; }
  // The channel's BaudRate record field; 0 for a channel without record.
  std::uint32_t getConfiguredBaudRate(std::int32_t channel) const override;
  std::uint32_t readFrames(std::uint32_t first, std::uint32_t count, BOARD_UART_FRAME* records) override;
};

class UartBackendCC2 final : public UartPortBackend {
 public:
  UartBackendCC2(std::int32_t board, bool simulated);
  bool supportsAutoBaud() const override { return false; }
  // The board's "OptionGPSUart", truncated.
  std::uint32_t getConfiguredBaudRate(std::int32_t channel) const override;
  std::uint32_t readFrames(std::uint32_t first, std::uint32_t count, BOARD_UART_FRAME* records) override {
    return readFramesWithSyncTime(first, count, records);
  }
};

class UartBackendLegacy final : public UartPortBackend {
 public:
  UartBackendLegacy(std::int32_t board, bool simulated);
  bool supportsAutoBaud() const override { return true; }
  std::uint32_t getConfiguredBaudRate(std::int32_t channel) const override;
  std::uint32_t readFrames(std::uint32_t first, std::uint32_t count, BOARD_UART_FRAME* records) override {
    return readFramesWithSyncTime(first, count, records);
  }
};

// The back end the board description names under "Updater/UartUpdateType"
// (compared without regard to case); empty for "UartUpdate_None", another
// name, no name, no description or a board index outside 0..128.
std::shared_ptr<IfUartBackend> createUartBackend(std::int32_t board, bool simulated);
// Registers the four names in the board's UART back-end slot.
void registerUartBackends();

}  // namespace korva
