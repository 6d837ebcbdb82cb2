// The FIR filters of the AI channels that run them in the FPGA (up to three
// a channel): the parameters of each requested filter, the mapping of the
// stored FIR settings, the 24-bit quantisation of the designed taps and the
// writer that loads a filter's coefficients page by page and sets its
// enable bit.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace korva_fir {

// One requested filter as the family hands it in.
struct FIRFilterRequest {
  double lowPass = 0.0;   // corner in Hz, or a property marker
  double highPass = 0.0;  // corner in Hz, or a property marker
  double samplingRate = 0.0;
  std::int32_t count = 0;  // carried along
};

struct FIRFilterParams {
  bool enabled = false;
  bool bypass = false;
  double lowPassCutoff = 0.0;
  double highPassCutoff = 0.0;
  std::vector<std::int32_t> coefficients;
};

// BAR1 register offsets and counts of the board's FIR block.
struct FIRWriterConfig {
  std::uint32_t coeffBase = 0;
  std::uint32_t coeffsPerPage = 0;
  std::uint32_t pageRegister = 0;
  std::uint32_t selectRegister = 0;
  std::uint32_t strobeRegister = 0;
  std::uint32_t enableRegister = 0;
  std::uint32_t filterStride = 0;
};

std::vector<FIRFilterParams> makeFIRFilterParams(const std::vector<FIRFilterRequest>& requests);

int toFilterCharacteristic(std::uint32_t stored);
int toWindowType(std::uint32_t stored);
std::uint32_t limitTapCount(std::uint32_t stored);

// The taps, last tap in the last slot, as 24-bit values. With more taps than
// slots the leading taps are dropped (the family passes the first half of a
// symmetric filter, the centre tap last).
std::vector<std::int32_t> quantizeCoefficients(const std::vector<double>& taps, std::size_t slots);

class KorvaFIRWriter {
 public:
  // Non-zero on success.
  using WriteRegister = std::function<int(int board, int bar, std::uint32_t offset, std::uint32_t value)>;
  using ReadRegister = std::function<std::uint32_t(int board, int bar, std::uint32_t offset)>;

  KorvaFIRWriter(WriteRegister writeRegister, ReadRegister readRegister, const FIRWriterConfig& config);

  // Loads filter u of the list as filter u of the channel and sets or
  // clears its enable bit; 100010 when a write failed (the others are still
  // made) or when the channel's enable bits would leave the register or
  // meet another channel's (nothing is written then).
  int updateFIRFilter(int board_no, int channelno, const std::vector<FIRFilterParams>& filters);
  // Clears the enable bits of the channel's first `count` filters.
  int disableFIRFilter(int board_no, int channelno, int count);

 private:
  bool enableBitsFit(int channelno, std::size_t count) const;
  bool write(int board, std::uint32_t offset, std::uint32_t value) const;

  WriteRegister writeRegister_;
  ReadRegister readRegister_;
  FIRWriterConfig config_;
};

}  // namespace korva_fir
