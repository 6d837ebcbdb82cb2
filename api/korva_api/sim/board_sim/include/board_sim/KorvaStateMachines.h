// The acquisition control and the acquisition DMA channel of a simulated
// board, with the result codes of a real board.
#pragma once
#include <atomic>
#include <cstdint>

#include "board_sim/SimBlock.h"

namespace sim {

// Acquisition control of the board FPGA: driven by the device calls
// (prepare, start, stop) and by the library's writes of the ADC control
// register (0x7C bit 9 starts, a cleared bit 8 stops) and the board control
// register (0x08 bit 8 resets). The state is published in 0x7C bits 24..26; 0x18 answers the
// sample counter.
class KorvaAcqSM : public IfKorvaSim {
 public:
  static constexpr std::int32_t kIdle = 0;
  static constexpr std::int32_t kArmed = 1;
  static constexpr std::int32_t kRunning = 3;
  static constexpr std::int32_t kError = -1;

  static constexpr std::uint32_t kBoardControl = 0x08;
  static constexpr std::uint32_t kSampleCounter = 0x18;
  static constexpr std::uint32_t kAdcControl = 0x7C;
  static constexpr std::uint32_t kAuxCommand = 0x204;
  static constexpr std::uint32_t kStateMask = 0x07000000;
  static constexpr std::uint32_t kAcqEnable = 0x100;  // 0x7C bit 8

  void init(SimBoardContext& board);
  // Archetype 8 boards: 0x204 bit 28 clears itself.
  void resetRegisters();

  std::int32_t prepare();
  std::int32_t start();
  std::int32_t stop();
  std::int32_t state() const { return state_; }
  bool isIdle() const { return state_ == kIdle; }

  void publishState();

 private:
  void onAdcControlWritten(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t);
  void onControlWritten(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value);
  void onAuxControlWritten(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value);
  std::uint32_t readSampleCounter();
  void enter(std::int32_t state);

  SimBoardContext* board_ = nullptr;
  // Read by the buffer-flow calls, which run outside the API lock.
  std::atomic<std::int32_t> state_{kIdle};
};

// Life cycle of the acquisition DMA channel (buffer 0).
class KorvaDmaSM : public IfKorvaSim {
 public:
  static constexpr std::int32_t kNoBuffer = 0;
  static constexpr std::int32_t kSetUp = 1;
  static constexpr std::int32_t kOpened = 2;
  static constexpr std::int32_t kStarted = 3;

  std::int32_t init();
  std::int32_t open();
  std::int32_t start();
  std::int32_t close();
  std::int32_t state() const { return state_; }

 private:
  std::int32_t state_ = kNoBuffer;
};

}  // namespace sim
