// The legacy board's serial port and the strings of its UART data file.
#include "pcisim/UartPort.h"

#include <cstring>

#include "board_sim/UartReplay.h"

namespace pcisim {

void UartPort::portWritten(std::uint32_t value, std::uint64_t nowNs) {
  const bool enable = (value & kEnable) != 0;
  if (enable && !receiving_) {
    sim::rewindUartData(data_);
    originNs_ = nowNs;
  }
  receiving_ = enable;
}

void UartPort::runUntil(std::uint64_t nowNs, const FrameOut& out) {
  if (!receiving_ || !sim::hasUartData(data_) || nowNs <= originNs_) return;
  const std::uint64_t elapsedUs = (nowNs - originNs_) / 1000;
  // The frame FIFO takes what it has room for and drops the rest with its
  // overflow bit, as the board's FIFO does: no string waits here.
  sim::playUartData(data_, elapsedUs, [&](const std::string& bytes, std::uint64_t dueUs, std::uint64_t stampUs) {
    std::uint64_t time = dueUs;
    for (const char c : bytes) {
      const sim::UartRawFrame frame = sim::uartRawFrame(static_cast<std::uint8_t>(c), time, stampUs);
      std::uint8_t record[kFrameBytes];
      std::memcpy(record, &frame.word0, 4);
      std::memcpy(record + 4, &frame.word1, 4);
      out(record, sizeof record);
      time += sim::kUartByteStepUs;
    }
    return true;
  });
}

}  // namespace pcisim
