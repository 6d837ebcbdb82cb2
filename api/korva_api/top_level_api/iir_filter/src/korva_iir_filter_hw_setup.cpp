// The IIR register set-up of one AI channel: the design spread over the
// hardware stages, the register set of the board's layout, and the write
// pass (select the channel, write the set, deselect), skipped when the
// caller's cache already holds the set.
#include <cmath>
#include <limits>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardRegisters.h"
#include "ErrorMerge.h"
#include "IirFilterHwSetup.h"
#include "SharedHelpers.h"
#include "TraceResultLog.h"
#include "signatures/CanFilterCalSignatures.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace korva_iir {
namespace {

// Fields run gain, a1, a2, ratio, so this stage multiplies by 1 and has no feedback. The full-rate
// layout recognises an idle stage by comparing with exactly this value.
constexpr IIRStageFactors kPassThrough{1.0, 0.0, 0.0, 0.0};
constexpr int kBar1 = 1;
constexpr std::uint32_t kStageActive = 1u << 30;
constexpr std::uint32_t kNegativeNumerator = 1u << 31;

// Saturating form of toQ2_30: a value of 2.0 or more becomes 0x7FFFFFFF and one below the range
// the most negative word. NaN also ends at 0x7FFFFFFF, because NaN < 0 is false. UpdateIIRFilter
// rejects such stages beforehand through fitsRegisters, so a designed filter does not depend on
// the saturation.
std::int32_t q2_30(double value) {
  std::int32_t out = 0;
  if (!toQ2_30(value, out)) out = value < 0 ? std::numeric_limits<std::int32_t>::min() : 0x7FFFFFFF;
  return out;
}

// The ratio in Q.22, rounded half away from zero; 0 outside 32 bits.
std::int32_t ratioQ22(double value) {
  const double scaled = std::round(value * 4194304.0);
  // The negated test also catches NaN, which fails both comparisons; casting it or an oversized
  // value to int32 would be undefined.
  if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) return 0;
  return static_cast<std::int32_t>(scaled);
}

// Every coefficient of every stage fits the registers' Q2.30.
bool fitsRegisters(const std::vector<IIRStageFactors>& factors) {
  std::int32_t unused = 0;
  for (const IIRStageFactors& f : factors) {
    if (!toQ2_30(f.gain, unused) || !toQ2_30(f.a1, unused) || !toQ2_30(f.a2, unused)) return false;
  }
  return true;
}

// An injected writer reports success with any nonzero value. With an empty writer the value goes
// to the board itself through RtWriteRegister, on the same bar.
bool writeOne(const RegisterWriter& write, int board, std::uint32_t offset, std::uint32_t value) {
  if (write) return write(board, kBar1, offset, value) != 0;
  return RtWriteRegister(board, kBar1, static_cast<int>(offset), value);
}

}  // namespace

bool toQ2_30(double value, std::int32_t& out) {
  const double scaled = std::trunc(value * 1073741824.0);
  if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) return false;
  out = static_cast<std::int32_t>(scaled);
  return true;
}

// Spreads the designed stages over count hardware stages and fills the rest with pass-through
// ones. Too many stages is an error returned before out is touched, so nothing is cut off
// silently.
int poles2stagefactors(const std::vector<IIRStage>& stages, const IIRNumerator& numerator,
                       const std::vector<double>& gains, std::size_t count, std::vector<IIRStageFactors>& out) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "korva_iir::poles2stagefactors");
  if (stages.size() > count) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  out.assign(count, kPassThrough);
  for (std::size_t i = 0; i < stages.size(); ++i) {
    // A stage without a gain of its own runs at 1.0. The numerator is shared, so each designed
    // stage gets the same ratio: 2 for the low-pass numerator 1, 2, 1 and -2 for the high-pass 1,
    // -2, 1.
    out[i] = {i < gains.size() ? gains[i] : 1.0, stages[i].a1, stages[i].a2, numerator.b1 / numerator.b0};
  }
  return ERR_NONE;
}

// Eight entries per stage, in the order they will be written. This layout has no register for the
// ratio's size: only its sign survives, as a control bit. Factors beyond the map's stages are
// dropped, so callers pass one factor per stage register.
IIRRegisterSet makeRegisterSetFullRate(const std::vector<IIRStageFactors>& factors, const IIRRegisterMap& map) {
  IIRRegisterSet set;
  for (std::size_t i = 0; i < factors.size() && i < map.stageRegisters.size(); ++i) {
    const IIRStageFactors& f = factors[i];
    const std::uint32_t base = map.stageRegisters[i];
    std::uint32_t control = 0;
    // An idle stage keeps a control word of 0. A low-pass stage gets 0x40000000 and a high-pass
    // stage, with its negative ratio, 0xC0000000.
    if (!(f == kPassThrough)) control |= kStageActive;
    if (f.ratio < 0.0) control |= kNegativeNumerator;
    set.push_back({base + 0, q2_30(f.gain)});
    set.push_back({base + 16, q2_30(f.a1)});
    set.push_back({base + 20, q2_30(f.a2)});
    set.push_back({base + 24, static_cast<std::int32_t>(control)});
    // The stage's remaining four words are written as zero, so they hold nothing from an earlier
    // set-up.
    for (std::uint32_t offset : {4u, 8u, 12u, 28u}) set.push_back({base + offset, 0});
  }
  return set;
}

// Four entries per stage, with a2 first and the gain last, unlike the full-rate order. Here the
// ratio is stored as a number, so -2 becomes -8388608 in Q.22. The halving count closes the set,
// and being part of it, a change of halvings alone also defeats the cache comparison.
IIRRegisterSet makeRegisterSetDecimated(const std::vector<IIRStageFactors>& factors, int halvings,
                                        const IIRRegisterMap& map) {
  IIRRegisterSet set;
  for (std::size_t i = 0; i < factors.size() && i < map.stageRegisters.size(); ++i) {
    const IIRStageFactors& f = factors[i];
    const std::uint32_t base = map.stageRegisters[i];
    set.push_back({base + 0, q2_30(f.a2)});
    set.push_back({base + 4, q2_30(f.a1)});
    set.push_back({base + 8, ratioQ22(f.ratio)});
    set.push_back({base + 12, q2_30(f.gain)});
  }
  set.push_back({map.decimationRegister, halvings});
  return set;
}

// A failed write does not end the pass: the remaining registers are still written and the channel
// is still deselected, so one error cannot leave the select bit set by skipping the last write.
// Any failure makes the whole result ERR_INTERNAL_ERROR.
int WriteIIRRegisterSet(int brd_no, int chn_no, const IIRRegisterMap& map, const IIRRegisterSet& set,
                        IIRRegisterSet* cache, const RegisterWriter& write) {
  korva_trace::IirRegisterSetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "korva_iir::WriteIIRRegisterSet",
                                         brd_no, chn_no);
  int result = ERR_NONE;
  // A channel outside 0..31 has no select bit.
  const std::uint32_t select = chn_no >= 0 && chn_no < 32 ? 1u << chn_no : 0u;
  if (!writeOne(write, brd_no, map.selectRegister, select)) result = ERR_INTERNAL_ERROR;
  apiSleepMs(2);
  for (const IIRRegisterWrite& w : set) {
    if (!writeOne(write, brd_no, w.address, static_cast<std::uint32_t>(w.value))) result = ERR_INTERNAL_ERROR;
  }
  apiSleepMs(2);
  if (!writeOne(write, brd_no, map.selectRegister, 0)) result = ERR_INTERNAL_ERROR;
  // The cache takes the set only after every write succeeded. After a failure it keeps its former
  // content, so asking for the failed set again writes it again.
  if (result == ERR_NONE && cache) *cache = set;
  return korva_trace::logResult(trace, result);
}

// Common end of the filter and bypass paths. A null cache means the set is written on each call;
// halvings matters only in the decimated layout.
int setIIRRegister(int BrdNo, int ChNo, bool full_rate, const std::vector<IIRStageFactors>& factors, int halvings,
                   const IIRRegisterMap& map, IIRRegisterSet* cache, const RegisterWriter& write) {
  korva_trace::IirRegisterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "korva_iir::setIIRRegister", BrdNo, ChNo);
  const IIRRegisterSet set =
      full_rate ? makeRegisterSetFullRate(factors, map) : makeRegisterSetDecimated(factors, halvings, map);
  // The comparison covers addresses as well as values, so a set for other registers is not
  // mistaken for the cached one. On a match even the select register stays untouched.
  if (cache && *cache == set) return ERR_NONE;
  return korva_trace::logResult(trace, WriteIIRRegisterSet(BrdNo, ChNo, map, set, cache, write));
}

int UpdateIIRFilter_Bypass(int BrdNo, int ChNo, bool full_rate, const IIRRegisterMap& map, IIRRegisterSet* cache,
                           const RegisterWriter& write) {
  korva_trace::IirBypassTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "korva_iir::UpdateIIRFilter_Bypass", BrdNo,
                                    ChNo);
  // One pass-through factor per hardware stage, so stages used by an earlier filter are
  // overwritten too.
  const std::vector<IIRStageFactors> factors(map.stageRegisters.size(), kPassThrough);
  return korva_trace::logResult(trace, setIIRRegister(BrdNo, ChNo, full_rate, factors, 0, map, cache, write));
}

// Designs the filter, fits it to the hardware stages and hands it to setIIRRegister. Neither
// params.enabled nor params.bypass is read here; a caller that wants the channel bypassed calls
// UpdateIIRFilter_Bypass.
int UpdateIIRFilter(int BrdNo, int ChNo, bool full_rate, int filter_characteristic, const IIRFilterParams& params,
                    const IIRRegisterMap& map, IIRRegisterSet* cache, const RegisterWriter& write) {
  korva_trace::IirUpdateTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "korva_iir::UpdateIIRFilter", BrdNo, ChNo,
                                    static_cast<std::uint32_t>(filter_characteristic));
  // Each failure before the register write ends here: the channel is put into bypass and the
  // original failure is merged with the outcome of that write, so a successful bypass still
  // reports the error.
  const auto bypass = [&](int failure) {
    return korva_trace::logResult(
        trace, mergeErrorCode(failure, UpdateIIRFilter_Bypass(BrdNo, ChNo, full_rate, map, cache, write)));
  };
  double designRate = params.samplingrate;
  int halvings = 0;
  // The decimated layout filters at a halved rate, and the poles must be designed for that rate.
  // For 1 Hz at 100000 the rate is halved 8 times, to 390.625.
  if (!full_rate) {
    const int rc = reduceSamplingRate(params.freq, params.samplingrate, designRate, halvings);
    if (rc != ERR_NONE) return bypass(rc);
  }
  std::vector<IIRStage> stages;
  IIRNumerator numerator;
  std::vector<double> gains;
  int result = calculatefilterparams(params.type, filter_characteristic, params.order, params.freq, designRate, stages,
                                     numerator, gains);
  // Only positive results count as failures. Any other result is carried on and merged with that
  // of the register write.
  if (result > 0) return bypass(result);
  if (params.gain != 1.0 && !gains.empty()) {
    // The overall gain is split evenly as the n-th root, because the stage gains multiply: a gain
    // of 8 over three stages puts a factor of 2 on each.
    const double share = std::pow(params.gain, 1.0 / static_cast<double>(gains.size()));
    for (double& g : gains) g *= share;
  }
  std::vector<IIRStageFactors> factors;
  // More stages than the hardware has, or a coefficient beyond the
  // registers' range, would leave the channel running a filter other than
  // the one asked for: the channel is bypassed instead.
  const int fit = poles2stagefactors(stages, numerator, gains, map.stageRegisters.size(), factors);
  if (fit != ERR_NONE) return bypass(fit);
  if (!fitsRegisters(factors)) return bypass(ERR_INTERNAL_ERROR);
  result = mergeErrorCode(result, setIIRRegister(BrdNo, ChNo, full_rate, factors, halvings, map, cache, write));
  return korva_trace::logResult(trace, result);
}

// Both stages share the same stage registers and differ only in the select register. An unknown
// stage yields no stage registers and select register 0; more sections than the table holds yields
// an empty map, which also keeps the iterator below from running past the table's end.
IIRRegisterMap twoStageRegisterLayout(int stage, bool fullRate, std::uint64_t sections) {
  constexpr std::uint32_t kLowPassControl = 0x2F0;
  constexpr std::uint32_t kHighPassControl = 0x2F4;
  constexpr std::uint32_t kFinalRegister = 0x240;
  if (stage != 0 && stage != 1) return {0, {}, kFinalRegister};
  const auto begin = fullRate ? kIirFullRateRegisters.begin() : kIirDecimatingRegisters.begin();
  const std::size_t size = fullRate ? kIirFullRateRegisters.size() : kIirDecimatingRegisters.size();
  if (sections > size) return {0, {}, 0};
  return {stage == 0 ? kLowPassControl : kHighPassControl,
          std::vector<std::uint32_t>(begin, begin + static_cast<std::ptrdiff_t>(sections)), kFinalRegister};
}

// Neutral parameters for a stage that is not in use: unit gain and a valid order of 2, with the
// bypass flag set. The fields not set here keep the defaults of IIRFilterParams.
IIRFilterParams bypassedStageParams() {
  IIRFilterParams params;
  params.enabled = false;
  params.bypass = true;
  params.order = 2;
  params.gain = 1.0;
  return params;
}

}  // namespace korva_iir
