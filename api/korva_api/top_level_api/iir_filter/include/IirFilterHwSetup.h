// A designed IIR filter, or a bypass, in the coefficient registers of one AI
// channel: the full-rate layout (eight registers a stage) and the
// decimating layout (four a stage and the number of rate halvings), with
// the caller's cache of the last set written completely.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "IirFilterDesign.h"

namespace korva_iir {

// The coefficient register lists (BAR1 byte offsets) the families' AI
// channel updaters pick from: the decimating layout's four stage bases and
// its decimation register, and the full-rate layout's eight stage bases.
inline constexpr std::array<std::uint32_t, 5> kIirDecimatingRegisters{0x200, 0x210, 0x220, 0x230, 0x280};
inline constexpr std::array<std::uint32_t, 8> kIirFullRateRegisters{0x1200, 0x1220, 0x1240, 0x1260,
                                                                    0x1280, 0x12A0, 0x12C0, 0x12E0};

// One hardware stage: gain, a1, a2 and the numerator ratio b1 / b0.
struct IIRStageFactors {
  double gain = 1.0;
  double a1 = 0.0;
  double a2 = 0.0;
  double ratio = 0.0;
  bool operator==(const IIRStageFactors&) const = default;
};

struct IIRRegisterMap {
  std::uint32_t selectRegister = 0;
  std::vector<std::uint32_t> stageRegisters;
  std::uint32_t decimationRegister = 0;
};

struct IIRRegisterWrite {
  std::uint32_t address = 0;
  std::int32_t value = 0;
  bool operator==(const IIRRegisterWrite&) const = default;
};
using IIRRegisterSet = std::vector<IIRRegisterWrite>;

// Writes one BAR register of a board; non-zero on success. Empty: the
// board's own register access.
// The registers of one of the two IIR stages (0: low-pass, 1: high-pass)
// of the 43xx families' channels: the stage's control register, its first
// `sections` coefficient registers of the decimating or the full-rate list,
// and the final register. A stage other than 0 or 1 has neither control nor
// sections; more sections than the list holds give an empty map, which
// writes nothing.
IIRRegisterMap twoStageRegisterLayout(int stage, bool fullRate, std::uint64_t sections);

// The parameters a stage starts from before its channel's settings are
// read: a second-order bypass of gain 1.
IIRFilterParams bypassedStageParams();

using RegisterWriter = std::function<int(int board, int bar, std::uint32_t offset, std::uint32_t value)>;

// Q2.30 (truncated toward zero); false when the value lies outside -2..2.
bool toQ2_30(double value, std::int32_t& out);

int UpdateIIRFilter(int BrdNo, int ChNo, bool full_rate, int filter_characteristic, const IIRFilterParams& params,
                    const IIRRegisterMap& map, IIRRegisterSet* cache, const RegisterWriter& write = {});
int UpdateIIRFilter_Bypass(int BrdNo, int ChNo, bool full_rate, const IIRRegisterMap& map, IIRRegisterSet* cache,
                           const RegisterWriter& write = {});
int poles2stagefactors(const std::vector<IIRStage>& stages, const IIRNumerator& numerator,
                       const std::vector<double>& gains, std::size_t count, std::vector<IIRStageFactors>& out);
int setIIRRegister(int BrdNo, int ChNo, bool full_rate, const std::vector<IIRStageFactors>& factors, int halvings,
                   const IIRRegisterMap& map, IIRRegisterSet* cache, const RegisterWriter& write = {});
IIRRegisterSet makeRegisterSetFullRate(const std::vector<IIRStageFactors>& factors, const IIRRegisterMap& map);
IIRRegisterSet makeRegisterSetDecimated(const std::vector<IIRStageFactors>& factors, int halvings,
                                        const IIRRegisterMap& map);
int WriteIIRRegisterSet(int brd_no, int chn_no, const IIRRegisterMap& map, const IIRRegisterSet& set,
                        IIRRegisterSet* cache, const RegisterWriter& write = {});

}  // namespace korva_iir
