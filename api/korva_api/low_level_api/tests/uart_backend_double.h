// A DMA-UART back end for tests of the back end's users: every operation
// answers success or an empty state, and a test overrides what it watches.
#pragma once
#include <cstdint>

#include "AcqBuffer.h"
#include "ApiReturnCode.h"
#include "BoardBackendInterfaces.h"

namespace korva_test {

// Lets code that uses a UART back end run without a board or driver. The calls do not affect one
// another: start and open report success, yet isStarted and isOpen stay false until a test
// overrides them. What a test can set or observe without overriding is the channel count, the last
// driver channel and the frame memory.
class UartBackendDouble : public korva::IfUartBackend {
 public:
  void setDriverChannel(std::int32_t channel) override { driverChannel = channel; }
  std::int32_t getNumberOfChannels() const override { return channels; }
  std::int32_t selectDriverBackend() override { return ApiSuccess; }
  std::int32_t start() override { return ApiSuccess; }
  std::int32_t stop() override { return ApiSuccess; }
  bool isStarted() const override { return false; }
  std::int32_t initFrameMemory() override { return ApiSuccess; }
  std::int32_t open() override { return ApiSuccess; }
  std::int32_t close() override { return ApiSuccess; }
  bool isOpen() const override { return false; }
  // This asks the virtual isStarted, so overriding that one method also makes channel 0 count as
  // started.
  bool isChannelStarted(std::int32_t channel) const override { return isStarted() && channel == 0; }
  bool supportsAutoBaud() const override { return false; }
  std::int32_t setBaudRate(std::uint32_t) override { return ApiSuccess; }
  std::uint32_t getConfiguredBaudRate(std::int32_t) const override { return 0; }
  std::uint32_t getBaudRate() override { return 0; }
  std::int32_t setSyncCounter(std::int32_t) override { return ApiSuccess; }
  std::int32_t readFramePositions(std::uint32_t& first, std::uint32_t& count, std::int32_t) override {
    // Both outputs are written, so a caller that trusts the success code reads an empty range and
    // not leftover values.
    first = count = 0;
    return ApiSuccess;
  }
  std::int32_t writeBytes(std::int32_t, const std::uint8_t*, std::uint64_t) override { return ApiSuccess; }
  std::int32_t writeByte(std::int32_t, std::uint8_t) override { return ApiSuccess; }
  // Reports no frames and leaves the caller's array untouched.
  std::uint32_t readFrames(std::uint32_t, std::uint32_t, BOARD_UART_FRAME*) override { return 0; }
  std::int32_t freeFrames(std::int32_t) override { return ApiSuccess; }
  // The reference points into this object and is valid for as long as the double lives.
  DmaFrameMemory& getFrameMemory() override { return frames; }
  std::uint32_t getLastTimestamp() const override { return 0; }
  void setLastTimestamp(std::uint32_t) override {}
  std::uint32_t getTimestampWraps() const override { return 0; }
  std::uint32_t addTimestampWraps(std::int32_t) override { return 0; }
  std::int32_t getBoardIndex() const override { return 0; }

  std::int32_t channels = 1;
  // Stays at -1 until setDriverChannel stores another value, so a test can tell whether a channel
  // was chosen.
  std::int32_t driverChannel = -1;
  DmaFrameMemory frames;
};

}  // namespace korva_test
