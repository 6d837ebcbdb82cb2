// The time registers of a simulated board's timing block (BAR 1): the busy
// bit of a time-setting command, the time of day and day of year in BCD,
// the milliseconds of the second, the two-digit year, and seconds and
// nanoseconds since 1970. Times come from the system simulator's clock.
#pragma once
#include <chrono>
#include <cstdint>

#include "board_sim/KorvaBoardSim.h"

namespace sim {

class KorvaSystemSim;

class KorvaTimingSim : public IfBoardSimBlock {
 public:
  static constexpr std::uint32_t kCommand = 188;
  static constexpr std::uint32_t kTimeOfDay = 160;
  static constexpr std::uint32_t kMilliseconds = 184;
  static constexpr std::uint32_t kYear = 164;
  static constexpr std::uint32_t kSeconds = 3072;
  static constexpr std::uint32_t kNanoseconds = 3080;
  static constexpr std::uint32_t kAlwaysSet = 0x50000;  // bits 16 and 18
  static constexpr std::chrono::microseconds kBusyPeriod{2500000};

  const char* name() const override { return "timing"; }
  void bind(SimBoardContext& board) override;

  // True unless the board is a third-generation timing board whose
  // synchronisation input is not GPS, PTP or IRIG.
  bool hasTimeSource() const;
  bool isTimingV3() const;

  // The BCD time word of register 160 and the day number it carries.
  static std::uint32_t bcdTimeWord(std::chrono::system_clock::time_point utc);

 private:
  std::chrono::system_clock::time_point now() const;
  void onCommandWritten(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value);

  SimBoardContext* board_ = nullptr;
  KorvaSystemSim* system_ = nullptr;
  std::uint32_t millisecondOfSecond_ = 0;  // saved by the last read of 160
  std::uint32_t nanoseconds_ = 0;          // saved by the last read of 3072
  std::chrono::system_clock::time_point busyUntil_ = std::chrono::system_clock::now();
};

}  // namespace sim
