// The sample-clock paths of the boards whose FPGA divides a base clock
// itself (direct division) and of boards without a sample clock, and the
// factory that picks a board's path from "Updater/AcqClkPathType".
#pragma once
#include <cstdint>
#include <memory>

#include "BoardBackendInterfaces.h"

namespace acq_clk {

// The base clock of a board: the "BaseClock" attribute of its "SampleRate"
// acquisition property, a decimal integer; 200000000 (200 MHz) when the
// property, the attribute or a number is missing.
std::uint32_t getBaseClock(int board);

// The divider settings of one wanted rate. With R the wanted rate truncated
// to an integer and remainder = baseClock mod R, one cycle of
// m = R / gcd(R, remainder) sample periods holds clkDenom periods one base
// tick longer than `divider`: clkInterval * clkDenom + clkNum = m. A
// divider of 0 marks a rate the path cannot reach (below 1 Hz, above the
// base clock, or a failed oversampling choice).
struct ClockPathParameters {
  std::uint32_t baseClock = 0;
  std::uint32_t divider = 0;
  std::uint32_t clkInterval = 0;
  std::uint32_t clkDenom = 0;
  std::uint32_t clkNum = 0;
  std::uint32_t oversampling = 1;
};

// The rate the divider settings give: floor((B - d) / divider) with
// d = floor(B * clkDenom / (clkDenom + divider * m)); 0 for a divider of 0.
double reachedRate(const ClockPathParameters& parameters);

class AcqClkPathDirectDivision : public IfAcqClk {
 public:
  explicit AcqClkPathDirectDivision(int board) : board_(board) {}
  // 0 and the reached rate; 100010 for a rate the path cannot reach
  // (*actual untouched).
  int calculateSamplingRate(float wanted_sampling_rate, double* actual) override;
  // Divider registers 0x68..0x74 for the acquisition rate, then the
  // oversampling skipper; on the analog-output board also the output
  // skipper. 100010 for a rate the path cannot reach (nothing written) or a
  // failed write.
  int updateClockPath() override;
  std::uint32_t getAdcConMask() override { return 0; }

  ClockPathParameters calculatePathParameters(float wanted_sampling_rate, bool applyOversampling);
  // The output clock (sample-rate block 1): reached rate, factor and the
  // output skipper 0xF8; no divider registers.
  int updateOutClockPath(int block);

 private:
  int updateAcqClockPath();
  int board_;
};

class AcqClkPathNoClock : public IfAcqClk {
 public:
  explicit AcqClkPathNoClock(int board) : board_(board) {}
  // The wanted rate unchanged.
  int calculateSamplingRate(float wanted_sampling_rate, double* actual) override;
  int updateClockPath() override { return 0; }
  std::uint32_t getAdcConMask() override { return 0; }
  int boardIndex() const { return board_; }

 private:
  int board_;
};

// The path "Updater/AcqClkPathType" names (compared without regard to
// case); empty for a missing key or a name this unit does not build.
std::shared_ptr<IfAcqClk> createAcqClkPath(int board);
// Registers "AcqClkPath_Direct_Division" and "AcqClkPath_No_Clock" in the
// clock-path slot of the back-end factories.
void registerAcqClkBackends();

}  // namespace acq_clk
