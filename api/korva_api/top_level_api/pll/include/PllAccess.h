// The clock synthesiser of a board: the interface the legacy clock paths
// use, its factory, the empty synthesiser and the CY22150 driver.
#pragma once
#include <cstdint>
#include <memory>

namespace pll {

// The converter settings of a sample-rate range: result 0, or 100010 when
// the board description has no matching "ADCFeatures" entry.
struct SampleRateSettings {
  std::int32_t result = 0;
  std::int32_t adcMode = 0;
  std::int32_t acqOverClock = 0;
  std::int32_t pllOverClock = 0;
};

// One synthesiser setting: PllClk = 12.8 MHz x P / Q / PDiv.
struct PllValues {
  std::uint32_t P = 0;     // total feedback multiplier 8..1023
  std::uint32_t Q = 0;     // reference divider 2..129
  std::uint32_t PDiv = 0;  // post divider 4..127
  double PllClk = 0.0;     // Hz
};

class IfPLLAccess {
 public:
  virtual ~IfPLLAccess() = default;
  // Computes the FPGA divider and the reached rate for a wanted rate at an
  // over-clock factor; writes nothing to the board.
  virtual int calcPLL(float WantedSR, double* pRealSamplerate, int overClock, std::uint32_t* plldivider) = 0;
  // Computes and programs the synthesiser for a rate; gives the FPGA divider.
  virtual int setSampleRate(float rate, std::uint32_t* plldivider) = 0;
  virtual SampleRateSettings getSampleRateSettings(float rate) = 0;
};

// A board whose clock needs no synthesiser programming; it keeps nothing of
// its board, since it never touches it.
class PLL_NONE_Device final : public IfPLLAccess {
 public:
  explicit PLL_NONE_Device(int /*board*/) {}
  int calcPLL(float, double*, int, std::uint32_t*) override { return 0; }
  int setSampleRate(float, std::uint32_t*) override { return 0; }
  SampleRateSettings getSampleRateSettings(float) override { return {}; }
};

// The Cypress CY22150 on the board's I2C bus, fed by 12.8 MHz.
class PLL_CY22150_Device final : public IfPLLAccess {
 public:
  explicit PLL_CY22150_Device(int board) : m_board_no(board) {}
  int calcPLL(float WantedSR, double* pRealSamplerate, int overClock, std::uint32_t* plldivider) override;
  int setSampleRate(float rate, std::uint32_t* plldivider) override;
  SampleRateSettings getSampleRateSettings(float rate) override;

  int m_board_no;  // read by the traces
};

// From "Devices/PLL" of the board description: "PLL_CY22150", "PLL_FPGA" or
// "PLL_NONE"; empty for anything else.
std::shared_ptr<IfPLLAccess> createPLLAccess(int board);
// Registers the three names in the board back ends' synthesiser slot.
void registerPllBackends();

}  // namespace pll
