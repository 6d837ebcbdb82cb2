// The IIR filters of the AI channels: the parameters derived from a
// channel's IIR setting, the design of the stages (analog prototype poles,
// pre-warped corner, bilinear transform, stages with normalising gains) and
// the group delays with which the families compensate a filtered channel.
#pragma once
#include <complex>
#include <cstdint>
#include <vector>

namespace korva_iir {

// One IIR setting of an AI channel as its record stores it.
struct IIRFilterSetting {
  float value = 0.0f;  // corner in Hz, or a property marker
  std::int32_t order = 0;
  std::int32_t type = 0;  // 0 Bessel, 1 Butterworth, 2 Chebyshev
};

struct IIRFrequency {
  double f_low = 0.0;
  double f_high = 0.0;  // carried along; nothing sets or reads it
};

struct IIRFilterParams {
  bool enabled = false;
  bool bypass = true;
  double samplingrate = 0.0;
  IIRFrequency freq;
  std::int32_t type = 0;
  std::int32_t order = 2;
  double gain = 1.0;
};

// 1 + a1 z^-1 + a2 z^-2 (a2 = 0 for a first-order stage).
struct IIRStage {
  double a0 = 1.0;
  double a1 = 0.0;
  double a2 = 0.0;
};

// The numerator every stage of one design shares.
struct IIRNumerator {
  double b0 = 1.0;
  double b1 = 0.0;
  double b2 = 0.0;
};

inline constexpr int kLowPass = 0;
inline constexpr int kHighPass = 1;

// Derives the parameters from the setting and the board's sample rate;
// always 0. Throws "Singleton not instantiated" without a board manager.
int makeIIRFilterParams(int board, const IIRFilterSetting& setting, IIRFilterParams& out);

// Halves the rate until it is at most 500 times the corner; 100010 when 31
// halvings do not suffice.
int reduceSamplingRate(const IIRFrequency& freq, double samplingrate, double& designRate, int& halvings);

// The poles of the analog prototype of `type` and `order`, -3 dB at 1 rad/s.
// 100010 for a Bessel order outside 1..10 and for a Chebyshev ripple that is
// not negative.
int prototypePoles(int type, int order, double ripple, std::vector<std::complex<double>>& poles);

// Designs the stages of a low-pass (characteristic 0) or high-pass (1).
int calculatefilterparams(int type, int characteristic, int order, const IIRFrequency& freq, double samplingrate,
                          std::vector<IIRStage>& stages, IIRNumerator& numerator, std::vector<double>& gains);

}  // namespace korva_iir

namespace paramupdateai {

// Low-frequency group delay of the low-passes in ns; 0 where the order has
// no known delay.
double getBesselGroupDelayNs(int order, double cornerHz);
double getButterworthGroupDelayNs(int order, double cornerHz);

}  // namespace paramupdateai
