// The legacy board's serial port: the port register (BAR 1 0xC0) whose bit
// 27 enables reception, the transmit register (0xC4), and behind the port
// the board's serial device as the library's simulation plays it: the
// strings of the board's UART data file (NMEA sentences or timed records),
// due by the machine clock since the port was enabled, arrive as the
// DMA-UART's raw 8-byte frames (board_sim/UartReplay.h, one player with the
// simulation). The transmitter takes each byte at once: it always reads
// empty and never busy. The board's receiver answers none of the host's
// bytes, as in the simulation.
//
// No lock of its own: the board function's lock serialises the clock and
// the register writes that call it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "BoardSimulationInfo.h"

namespace pcisim {

class UartPort {
 public:
  static constexpr std::uint32_t kPortRegister = 0xC0;
  static constexpr std::uint32_t kEnable = 1u << 27;
  static constexpr std::uint32_t kTransmitterEmpty = 1u << 18;
  static constexpr std::uint32_t kTransmitterBusy = 1u << 19;
  static constexpr std::size_t kFrameBytes = 8;

  // The data the port plays (the UART fields of a simulated board's entry).
  void setData(const BoardSimulationInfo& data) { data_ = data; }
  bool receiving() const { return receiving_; }
  // The port register as written: the enable bit starts reception with the
  // data's time 0 at the machine time `nowNs` (from its first string), its
  // clearing stops it.
  void portWritten(std::uint32_t value, std::uint64_t nowNs);
  // The port register as read: the status bits of a transmitter that is
  // always ready.
  static std::uint32_t portRead(std::uint32_t stored) { return (stored | kTransmitterEmpty) & ~kTransmitterBusy; }
  // Hands the frames of every string due before `nowNs` to `out`, in order.
  using FrameOut = std::function<void(const std::uint8_t* frame, std::size_t bytes)>;
  void runUntil(std::uint64_t nowNs, const FrameOut& out);

 private:
  BoardSimulationInfo data_;
  bool receiving_ = false;
  std::uint64_t originNs_ = 0;
};

}  // namespace pcisim
