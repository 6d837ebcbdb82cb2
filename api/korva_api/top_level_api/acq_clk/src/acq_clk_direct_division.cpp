// The direct-division clock path: the FPGA divides the base clock by a
// fractional divider, an integer part with a cycle of longer periods.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>

#include "AcqClkPaths.h"
#include "AcqProperties.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "BoardIdentity.h"
#include "BoardRings.h"
#include "KorvaBoardMgr.h"
#include "LegacyScan.h"
#include "PropBoard.h"
#include "TraceResultLog.h"
#include "WaitClock.h"
#include "signatures/ClockingSignatures.h"
#include "signatures/SharedSignatures.h"

namespace acq_clk {
namespace {

// Turns a wanted sample rate into an integer divider plus a repeating pattern of longer periods
// and programs both into BAR1. updateClockPath takes the rate from the board record, computes one
// set of settings, stores the reached rate with the rings, then writes the four divider registers
// and last the skipper. On archetype 16 the output clock follows, with a skipper register of its
// own. calculateSamplingRate runs the same arithmetic without oversampling and without register
// access. A divider of 0 is the shared sign of an unreachable rate, so it is tested before the
// other fields are used.
constexpr std::uint32_t kBar1 = 1;
constexpr std::uint32_t kRegDivider = 0x68;
constexpr std::uint32_t kRegInterval = 0x6C;
constexpr std::uint32_t kRegDenominator = 0x70;
constexpr std::uint32_t kRegNumerator = 0x74;
constexpr std::uint32_t kRegOutputSkipper = 0xF8;
// Written first: holds the skipper while the clock settles.
constexpr std::uint32_t kSkipperHold = 0x100000;
constexpr std::uint32_t kSkipperSettleMs = 2;
constexpr int kArchetypeAnalogOutput = 16;

// Factor 4 is written as 3. Factors 0 and 1 both give 0, which also keeps 0 - 1 from wrapping to
// 0xFFFFFFFF.
std::uint32_t skipperValue(std::uint32_t factor) { return factor <= 1 ? 0 : factor - 1; }

// 0x100000, the settle wait, then factor - 1.
int writeSkipper(const BoardIdentity& board, std::uint32_t offset, std::uint32_t factor,
                 korva_trace::NoArgumentsTrace& trace) {
  // A failed hold write ends here, so neither the pause nor the factor follows.
  if (board.writeRegister(kBar1, offset, kSkipperHold) != 0) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  korva::waitClock().sleepMs(kSkipperSettleMs);
  if (board.writeRegister(kBar1, offset, skipperValue(factor)) != 0) return ERR_INTERNAL_ERROR;
  return ERR_NONE;
}

}  // namespace

std::uint32_t getBaseClock(int board) {
  // A missing model, property or attribute carries a null down this chain, so one test after it
  // covers all three.
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  const Prop::Property* property = model ? model->findAcqProperty("SampleRate") : nullptr;
  const Prop::ValueVariant* attribute = property ? property->findAttribute("BaseClock") : nullptr;
  if (!attribute) return legacy_scan::kDefaultBaseClock;
  const std::string text = attribute->toString();
  if (text.empty()) return legacy_scan::kDefaultBaseClock;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  // Base 10 makes "0x10" stop at the x, and the test for trailing text then falls back to the
  // default.
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // Whole text a number, no leading blank.
  if (errno != 0 || end == text.c_str() || *end != '\0' || text.front() == ' ' || text.front() == '\t')
    return legacy_scan::kDefaultBaseClock;
  return static_cast<std::uint32_t>(value);
}

// The oversampling factor is left out, so this is the rate before the skipper thins it. The fields
// go over by position, so their order matters.
double reachedRate(const ClockPathParameters& p) {
  return legacy_scan::reachedRate({p.baseClock, p.divider, p.clkInterval, p.clkDenom, p.clkNum});
}

// With a base clock of 200000000 and a rate of 30000 the divider is 6666 and the remainder 20000.
// Their common divisor g is 10000, so clkDenom is 2, clkInterval 1 and clkNum 3 % 2 = 1. Two of
// three periods then last 6667 ticks: 6666 + 2 * 6667 = 20000 ticks for three samples, which is
// exactly 30000 Hz.
ClockPathParameters AcqClkPathDirectDivision::calculatePathParameters(float wanted_sampling_rate,
                                                                      bool applyOversampling) {
  korva_trace::WantedSamplingRateTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                             "acq_clk::AcqClkPathDirectDivision::calculatePathParameters",
                                             wanted_sampling_rate);
  double rate = wanted_sampling_rate;
  ClockPathParameters result;
  if (applyOversampling) {
    double oversampled = rate;
    int factor = 1;
    const int chosen = calcOversampling(board_, rate, &oversampled, &factor);
    // A positive code is an error and returns the all-zero set, whose divider 0 the callers
    // refuse. A negative code is logged and the calculation goes on.
    if (chosen > 0) {
      korva_trace::logResult(trace, chosen);
      return ClockPathParameters{0, 0, 0, 0, 0, 0};
    }
    if (chosen < 0) korva_trace::logResult(trace, chosen);
    // From here on the divider serves the oversampled rate, so the factor has to reach the skipper
    // as well.
    rate = oversampled;
    result.oversampling = static_cast<std::uint32_t>(factor);
  }
  result.baseClock = getBaseClock(board_);
  // Only rates from 1 Hz up to the base clock have a divider; anything
  // else keeps divider 0, which the callers refuse.
  if (!(rate >= 1.0) || !(rate <= static_cast<double>(result.baseClock))) return result;
  // The fraction is cut off, so 1000.9 becomes 1000. The range test above keeps this at 1 or more,
  // so the divisions below cannot divide by zero.
  const std::uint32_t wanted = static_cast<std::uint32_t>(rate);
  result.divider = result.baseClock / wanted;
  const std::uint32_t remainder = result.baseClock % wanted;
  // A whole divider, such as 200 MHz / 1 MHz = 200, needs no longer periods and leaves the three
  // cycle fields at 0.
  if (remainder != 0) {
    const std::uint32_t g = std::gcd(wanted, remainder);
    result.clkInterval = wanted / remainder;
    result.clkDenom = remainder / g;
    // g divides the remainder, so clkDenom is at least 1 and the modulo is defined.
    result.clkNum = (wanted / g) % result.clkDenom;
  }
  return result;
}

int AcqClkPathDirectDivision::calculateSamplingRate(float wanted_sampling_rate, double* actual) {
  const ClockPathParameters parameters = calculatePathParameters(wanted_sampling_rate, false);
  if (parameters.divider == 0) return ERR_INTERNAL_ERROR;
  const double rate = reachedRate(parameters) / (parameters.oversampling ? parameters.oversampling : 1);
  if (actual) *actual = rate;
  return ERR_NONE;
}

int AcqClkPathDirectDivision::updateAcqClockPath() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "acq_clk::AcqClkPathDirectDivision::updateClockPath");
  const auto board = getBoardMgr().part<BoardIdentity>(board_);
  BOARD_PROP* record = board->getRawBoard();
  if (!record) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  const ClockPathParameters p = calculatePathParameters(record->SampleRateInfo[0].SampleRate, true);
  if (p.divider == 0) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const auto rings = getBoardMgr().part<BoardRings>(board_);
  rings->setRealSampleRate(0, reachedRate(p));
  // The converters run at the divided clock (with oversampling the
  // oversampled rate).
  rings->setAdcClockRate(reachedRate(p));
  // The register takes the divider minus one, so 6666 is written as 6665. The test for divider 0
  // above keeps this from wrapping.
  const std::pair<std::uint32_t, std::uint32_t> writes[] = {{kRegDivider, p.divider - 1},
                                                            {kRegInterval, p.clkInterval},
                                                            {kRegDenominator, p.clkDenom},
                                                            {kRegNumerator, p.clkNum}};
  // The first failed write ends the update, and the skipper is then left alone.
  for (const auto& [offset, value] : writes)
    if (board->writeRegister(kBar1, offset, value) != 0) return ERR_INTERNAL_ERROR;
  // ClockDivisor holds the oversampling factor, not the divider written to 0x68.
  record->SampleRateInfo[0].ClockDivisor = p.oversampling;
  return writeSkipper(*board, legacy_scan::skipperRegister(board->getArchetype()),
                      record->SampleRateInfo[0].ClockDivisor, trace);
}

int AcqClkPathDirectDivision::updateClockPath() {
  const int acquisition = updateAcqClockPath();
  // Zero and negative codes let the output clock follow; an acquisition error stops here and is
  // returned.
  if (acquisition <= 0 && getBoardMgr().part<BoardIdentity>(board_)->getArchetype() == kArchetypeAnalogOutput)
    return updateOutClockPath(1);
  return acquisition;
}

int AcqClkPathDirectDivision::updateOutClockPath(int block) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "acq_clk::AcqClkPathDirectDivision::updateOutClockPath");
  const auto board = getBoardMgr().part<BoardIdentity>(board_);
  BOARD_PROP* record = board->getRawBoard();
  // Blocks 0 and 1 are accepted; the test comes before block is used as an index.
  if (!record || block < 0 || block > 1) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const ClockPathParameters p = calculatePathParameters(record->SampleRateInfo[block].SampleRate, true);
  if (p.divider == 0) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  // The ADC clock rate is not set here, so it stays as the acquisition update left it.
  getBoardMgr().part<BoardRings>(board_)->setRealSampleRate(block, reachedRate(p));
  record->SampleRateInfo[block].ClockDivisor = p.oversampling;
  return writeSkipper(*board, kRegOutputSkipper, p.oversampling, trace);
}

}  // namespace acq_clk
