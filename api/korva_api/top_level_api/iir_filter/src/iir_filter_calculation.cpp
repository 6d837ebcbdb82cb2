// The IIR design: the prototype's poles moved to the pre-warped corner,
// mapped to the z-plane by the bilinear transform and grouped into first-
// and second-order stages whose gains normalise the cascade the hardware
// runs, with the numerator (1 +- z^-1)^2 in every stage.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "IirFilterDesign.h"
#include "TraceResultLog.h"
#include "signatures/CanFilterCalSignatures.h"

namespace korva_iir {
namespace {

using Pole = std::complex<double>;

// One pole of each conjugate pair of the Bessel low-pass (-3 dB at 1 rad/s),
// orders 1 to 10: order n starts at floor(n^2 / 4), its real pole first.
constexpr double kBesselPoles[30][2] = {
    {-1.0, 0.0},
    {-1.10160133059, 0.636009824757},
    {-1.32267579991, 0.0},
    {-1.04740916101, 0.999264436281},
    {-1.37006783055, 0.410249717494},
    {-0.99520876435, 1.25710573945},
    {-1.50231627145, 0.0},
    {-1.38087732586, 0.717909587627},
    {-0.957676548563, 1.47112432073},
    {-1.57149040362, 0.320896374221},
    {-1.3818580976, 0.971471890712},
    {-0.930656522947, 1.66186326894},
    {-1.68436817927, 0.0},
    {-1.61203876622, 0.589244506931},
    {-1.3789032168, 1.1915667778},
    {-0.909867780623, 1.83645135304},
    {-1.7574084004, 0.272867575103},
    {-1.63693941813, 0.822795625139},
    {-1.37384121764, 1.38835657588},
    {-0.892869718847, 1.99832584364},
    {-1.85660050123, 0.0},
    {-1.80717053496, 0.512383730575},
    {-1.65239648458, 1.03138956698},
    {-1.36758830979, 1.56773371224},
    {-0.878399276161, 2.14980052431},
    {-1.92761969145, 0.241623471082},
    {-1.84219624443, 0.727257597722},
    {-1.6618102414, 1.22110021857},
    {-1.36069227838, 1.73350574267},
    {-0.865756901707, 2.29260483098},
};
// Tied to the table's length: order 10 starts at row 25 and takes five rows, ending at row 29, the
// last one.
constexpr int kBesselMaxOrder = 10;

// Drops a pole on or right of the imaginary axis without a report, so the caller then gets fewer
// poles than the order.
void addStablePole(std::vector<Pole>& poles, Pole p) {
  if (p.real() < 0.0) poles.push_back(p);
}

// Moves the 1 rad/s corner to x: a low-pass scales each pole, a high-pass inverts it as well. Both
// keep the sign of the real part while x is positive.
void transformPoles(int characteristic, double x, std::vector<Pole>& poles) {
  for (Pole& p : poles) p = characteristic == kHighPass ? x / p : x * p;
}

// Works in units of the sample period. A pole in the left half plane lands inside the unit circle;
// s = -2 gives z = 0.
void bilinearTransform(std::vector<Pole>& poles) {
  for (Pole& s : poles) s = (2.0 + s) / (2.0 - s);
}

void polesToStages(int characteristic, const std::vector<Pole>& poles, std::vector<IIRStage>& stages,
                   IIRNumerator& numerator, std::vector<double>& gains) {
  const bool highPass = characteristic == kHighPass;
  std::vector<Pole> q;
  q.reserve(poles.size());
  for (const Pole& p : poles) q.emplace_back(-p.real(), p.imag());
  // Conjugates have equal magnitude and so become neighbours, which the pairing below relies on.
  // With an odd count the real pole of these prototypes has the smallest magnitude and comes
  // first.
  std::sort(q.begin(), q.end(), [](const Pole& a, const Pole& b) { return std::abs(a) < std::abs(b); });
  const std::size_t odd = q.size() % 2;
  if (odd) {
    const double a1 = q[0].real();
    stages.push_back({1.0, a1, 0.0});
    // The hardware runs this stage with the shared numerator (1 +- z^-1)^2,
    // whose magnitude at DC (or Nyquist) is 4, not 2.
    gains.push_back(std::abs(highPass ? 1.0 - a1 : 1.0 + a1) / 4.0);
  }
  // One pole of each pair is enough, as its conjugate differs only in the sign of the imaginary
  // part, which is squared. Butterworth order 2 at a quarter of the rate has z = +-0.4142i, so a1
  // = 0, a2 = 0.1716 and the gain is 1.1716 / 4 = 0.2929.
  for (std::size_t i = odd; i < q.size(); i += 2) {
    const double a1 = 2.0 * q[i].real();
    const double a2 = q[i].real() * q[i].real() + q[i].imag() * q[i].imag();
    stages.push_back({1.0, a1, a2});
    gains.push_back(std::abs(highPass ? 1.0 - a1 + a2 : 1.0 + a1 + a2) / 4.0);
  }
  numerator = {1.0, highPass ? -2.0 : 2.0, 1.0};
}

}  // namespace

int prototypePoles(int type, int order, double ripple, std::vector<Pole>& poles) {
  poles.clear();
  if (type == 0) {
    // The table ends at order 10: reading on would take another order's poles.
    if (order < 1 || order > kBesselMaxOrder) return ERR_INTERNAL_ERROR;
    // Order 5 gives 25 / 4 = 6: row 6 is the real pole, rows 7 and 8 are each expanded to a
    // conjugate pair, five poles in all.
    int base = order * order / 4;
    if (order % 2) addStablePole(poles, {kBesselPoles[base][0], kBesselPoles[base][1]}), ++base;
    for (int i = 0; i < order / 2; ++i) {
      const Pole p{kBesselPoles[base + i][0], kBesselPoles[base + i][1]};
      addStablePole(poles, p);
      addStablePole(poles, std::conj(p));
    }
    return ERR_NONE;
  }
  // An unknown type succeeds with an empty list; computedGroupDelayK tests for that separately.
  if (type != 1 && type != 2) return ERR_NONE;
  for (int i = 0; i < 2 * order; ++i) {
    // Spaces 2 * order points evenly on the unit circle and keeps the left half. Order 2 has 45,
    // 135, 225 and 315 degrees and keeps 135 and 225; order 3 keeps 120, 180 and 240.
    const double theta = (order % 2 ? i : i + 0.5) * std::numbers::pi / order;
    if (std::cos(theta) < 0.0) addStablePole(poles, {std::cos(theta), std::sin(theta)});
  }
  if (type == 2) {
    if (ripple >= 0.0) return ERR_INTERNAL_ERROR;
    const double epsilon = std::sqrt(std::pow(10.0, -ripple / 10.0) - 1.0);
    const double mu = std::asinh(1.0 / epsilon) / order;
    // Written as a negation so that a NaN, for instance from a NaN ripple, is refused too.
    if (!(mu > 0.0)) return ERR_INTERNAL_ERROR;
    // Squeezes the Butterworth circle into the Chebyshev ellipse.
    for (Pole& p : poles) p = {p.real() * std::sinh(mu), p.imag() * std::cosh(mu)};
  }
  return ERR_NONE;
}

int reduceSamplingRate(const IIRFrequency& freq, double samplingrate, double& designRate, int& halvings) {
  constexpr double kMaxRatio = 500.0;
  int n = 0;
  if (samplingrate / freq.f_low > kMaxRatio) {
    // Tested before the loop, which is thereby bounded to 31 halvings. A corner of 0 makes the
    // ratio infinite and ends here instead of looping for ever; the outputs stay untouched.
    if (samplingrate / std::ldexp(1.0, 31) / freq.f_low > kMaxRatio) return ERR_INTERNAL_ERROR;
    n = 1;
    while (samplingrate / std::ldexp(1.0, n) / freq.f_low > kMaxRatio) ++n;
  }
  // A rate of 2 MHz with a 100 Hz corner has the ratio 20000: five halvings leave 625, six leave
  // 312.5, so n = 6 and the design rate is 31250 Hz.
  designRate = samplingrate / std::ldexp(1.0, n);
  halvings = n;
  return ERR_NONE;
}

int calculatefilterparams(int type, int characteristic, int order, const IIRFrequency& freq, double samplingrate,
                          std::vector<IIRStage>& stages, IIRNumerator& numerator, std::vector<double>& gains) {
  korva_trace::IirFilterParamsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "korva_iir::calculatefilterparams",
                                          static_cast<std::uint32_t>(type), static_cast<std::uint32_t>(characteristic),
                                          order, freq.f_low, samplingrate);
  stages.clear();
  gains.clear();
  const double w = freq.f_low / samplingrate;
  std::vector<Pole> poles;
  const int rc = prototypePoles(type, order, 0.0, poles);
  if (rc != ERR_NONE) return korva_trace::logResult(trace, rc);
  // Cancels the frequency warping of the bilinear transform; the corner passed on is 2 tan(pi w),
  // which is 2 for w = 0.25. The corner must lie below half the rate: beyond it the tangent is
  // negative and the poles would leave the unit circle.
  const double prewarped = std::tan(std::numbers::pi * w) / std::numbers::pi;
  transformPoles(characteristic, 2.0 * std::numbers::pi * prewarped, poles);
  bilinearTransform(poles);
  polesToStages(characteristic, poles, stages, numerator, gains);
  return ERR_NONE;
}

}  // namespace korva_iir

namespace paramupdateai {
namespace {

struct GroupDelayRow {
  int order;
  int bessel;
  int butterworth;
};
// Same scale as computedGroupDelayK. Orders 12 and 14 lie beyond the Bessel prototype's range, so
// their Bessel delays exist only here.
constexpr GroupDelayRow kGroupDelayK[] = {
    {2, 2166, 2250},   {4, 3363, 4158},   {6, 4301, 6147},   {8, 5059, 8155},
    {10, 5706, 10170}, {12, 6289, 12190}, {14, 6823, 14210},
};

// K = 10^4 * sum Re(-1/p) / 2 pi of the prototype's poles (the low-frequency
// delay times the corner), truncated; 0 where the prototype has no poles.
int computedGroupDelayK(int type, int order) {
  // For order 1 the pole -1 contributes 1, so K = 10000 / 6.2832, truncated to 1591. Bessel order
  // 11 has no prototype and gives 0.
  std::vector<std::complex<double>> poles;
  if (order < 1 || korva_iir::prototypePoles(type, order, 0.0, poles) != ERR_NONE || poles.empty()) return 0;
  double sum = 0.0;
  for (const auto& p : poles) sum += (-1.0 / p).real();
  return static_cast<int>(1e4 * sum / (2.0 * std::numbers::pi));
}

double groupDelayNs(int type, int order, double cornerHz) {
  int k = 0;
  const auto* row = std::find_if(std::begin(kGroupDelayK), std::end(kGroupDelayK),
                                 [order](const GroupDelayRow& r) { return r.order == order; });
  // The table takes precedence, and the computed value can differ slightly: Bessel order 2
  // computes to 2167, the table holds 2166.
  if (row != std::end(kGroupDelayK)) {
    k = type == 0 ? row->bessel : row->butterworth;
  } else {
    k = computedGroupDelayK(type, order);
  }
  // K / 10^4 / corner is the delay in seconds, and 10^9 turns it into ns, hence 10^5. Butterworth
  // order 2 at 1000 Hz: 100 * 2250 = 225000 ns.
  return 1e5 / cornerHz * k;
}

}  // namespace

double getBesselGroupDelayNs(int order, double cornerHz) { return groupDelayNs(0, order, cornerHz); }
double getButterworthGroupDelayNs(int order, double cornerHz) { return groupDelayNs(1, order, cornerHz); }

}  // namespace paramupdateai
