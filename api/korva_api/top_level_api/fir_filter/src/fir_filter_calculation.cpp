// FIR filter parameters, the 24-bit taps and the page-wise coefficient
// writer.
#include <cmath>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "FirFilterCalculation.h"
#include "SharedHelpers.h"
#include "TraceResultLog.h"
#include "ValueText.h"
#include "signatures/CanFilterCalSignatures.h"

namespace korva_fir {
namespace {

constexpr int kBar1 = 1;
constexpr std::uint32_t kPagesPerFilter = 4;

bool isMarker(double v, std::uint32_t marker) { return v == static_cast<double>(marker); }
bool hasNoValue(double v) { return isMarker(v, PROP_MARKER_OTHER) || isMarker(v, PROP_MARKER_NOT_SUPPORTED); }

}  // namespace

std::vector<FIRFilterParams> makeFIRFilterParams(const std::vector<FIRFilterRequest>& requests) {
  std::vector<FIRFilterParams> out;
  out.reserve(requests.size());
  for (const FIRFilterRequest& request : requests) {
    FIRFilterParams p;
    const double f1 = request.lowPass;
    const double rate = request.samplingRate;
    p.enabled = true;
    if (hasNoValue(f1)) {
      p.bypass = true;
    } else if (isMarker(f1, PROP_MARKER_AUTO)) {
      p.lowPassCutoff = rate * 0.3;
    } else if (rate * static_cast<double>(0.3f) <= 0.0 || !(f1 < rate / 2.0)) {
      // A corner at or above half the rate has no filter to design.
      p.bypass = true;
    } else {
      p.lowPassCutoff = f1;
    }
    const double f2 = request.highPass;
    if (!hasNoValue(f2)) {
      p.highPassCutoff = isMarker(f2, PROP_MARKER_AUTO) ? 0.1 : f2;
      p.enabled = true;
      p.bypass = false;
    }
    out.push_back(std::move(p));
  }
  return out;
}

int toFilterCharacteristic(std::uint32_t stored) { return stored >= 1 && stored <= 3 ? static_cast<int>(stored) : 0; }

int toWindowType(std::uint32_t stored) { return stored <= 6 || stored == 8 ? static_cast<int>(stored) : 7; }

std::uint32_t limitTapCount(std::uint32_t stored) { return stored > 255 ? 255 : stored; }

std::vector<std::int32_t> quantizeCoefficients(const std::vector<double>& taps, std::size_t slots) {
  std::vector<std::int32_t> out(slots, 0);
  std::size_t slot = slots;
  for (auto tap = taps.rbegin(); tap != taps.rend() && slot > 0; ++tap) {
    const double t = *tap;
    out[--slot] = static_cast<std::int32_t>(t > 0 ? std::floor(t * 16777215.0) : std::ceil(t * 16777216.0));
  }
  return out;
}

KorvaFIRWriter::KorvaFIRWriter(WriteRegister writeRegister, ReadRegister readRegister, const FIRWriterConfig& config)
    : writeRegister_(std::move(writeRegister)), readRegister_(std::move(readRegister)), config_(config) {}

bool KorvaFIRWriter::write(int board, std::uint32_t offset, std::uint32_t value) const {
  return writeRegister_(board, kBar1, offset, value) != 0;
}

// The channel's bits c + u * stride (u < count) lie inside the register and
// meet no other channel's: c below the stride.
bool KorvaFIRWriter::enableBitsFit(int channelno, std::size_t count) const {
  if (channelno < 0 || static_cast<std::uint32_t>(channelno) >= config_.filterStride) return false;
  const auto last = static_cast<std::uint64_t>(channelno) +
                    (count > 0 ? count - 1 : 0) * static_cast<std::uint64_t>(config_.filterStride);
  return last < 32;
}

int KorvaFIRWriter::updateFIRFilter(int board_no, int channelno, const std::vector<FIRFilterParams>& filters) {
  korva_trace::FirWriterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "korva_fir::KorvaFIRWriter::updateFIRFilter",
                                    board_no, channelno);
  if (!enableBitsFit(channelno, filters.size())) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  bool ok = true;
  std::uint32_t enable = readRegister_(board_no, kBar1, config_.enableRegister);
  for (std::size_t u = 0; u < filters.size(); ++u) {
    const FIRFilterParams& filter = filters[u];
    const std::uint32_t mask = (1u << channelno) << (u * config_.filterStride);
    // A filter without coefficients would run the ones of an earlier
    // update: it stays switched off.
    if (filter.bypass || filter.coefficients.empty()) {
      enable &= ~mask;
    } else {
      enable |= mask;
    }
    ok = write(board_no, config_.selectRegister, mask) && ok;
    for (std::uint32_t page = 0; page < kPagesPerFilter; ++page) {
      ok = write(board_no, config_.pageRegister, page) && ok;
      for (std::uint32_t i = 0; i < config_.coeffsPerPage; ++i) {
        const std::size_t index = static_cast<std::size_t>(page) * config_.coeffsPerPage + i;
        if (index >= filter.coefficients.size()) break;
        ok = write(board_no, config_.coeffBase + 4 * i, static_cast<std::uint32_t>(filter.coefficients[index])) && ok;
      }
      ok = write(board_no, config_.strobeRegister, 1) && ok;
      apiSleepMs(1);
      ok = write(board_no, config_.strobeRegister, 0) && ok;
    }
  }
  ok = write(board_no, config_.enableRegister, enable) && ok;
  return korva_trace::logResult(trace, ok ? ERR_NONE : ERR_INTERNAL_ERROR);
}

int KorvaFIRWriter::disableFIRFilter(int board_no, int channelno, int count) {
  korva_trace::FirWriterTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "korva_fir::KorvaFIRWriter::disableFIRFilter", board_no, channelno);
  const std::size_t filters = count > 0 ? static_cast<std::size_t>(count) : 0;
  if (!enableBitsFit(channelno, filters)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  std::uint32_t value = readRegister_(board_no, kBar1, config_.enableRegister);
  for (std::size_t u = 0; u < filters; ++u) value &= ~((1u << channelno) << (u * config_.filterStride));
  return korva_trace::logResult(trace, write(board_no, config_.enableRegister, value) ? ERR_NONE : ERR_INTERNAL_ERROR);
}

}  // namespace korva_fir
