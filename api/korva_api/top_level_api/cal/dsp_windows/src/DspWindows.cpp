// The window functions and the window-method FIR designs. All arithmetic is
// in double precision with the constants below, so that a design is the same
// number for number wherever it runs.
#include "DspWindows.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace dsp {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

[[noreturn]] void throwEmptyWindow() { throw std::runtime_error("Window size must be a positive integer"); }

// The cosine sum a0 - a1 cos(c i) + a2 cos(2c i) - a3 cos(3c i) + a4 cos(4c i).
std::vector<double> cosineSum(std::uint64_t size, std::initializer_list<double> a) {
  std::vector<double> w(size);
  const double c = kTwoPi / static_cast<double>(size - 1);
  for (std::uint64_t i = 0; i < size; ++i) {
    double sum = 0.0;
    double sign = 1.0;
    int k = 0;
    for (double ak : a) {
      sum += sign * ak * (k == 0 ? 1.0 : std::cos(k * c * static_cast<double>(i)));
      sign = -sign;
      ++k;
    }
    w[i] = sum;
  }
  return w;
}

std::vector<double> bartlett(std::uint64_t size) {
  std::vector<double> w(size);
  const double m = static_cast<double>(size - 1) / 2.0;
  for (std::uint64_t i = 0; i < size; ++i) w[i] = 1.0 - std::fabs((static_cast<double>(i) - m) / m);
  return w;
}

// 1 / k^2 for the terms of the Bessel series: a product where a quotient
// would hold up every next term.
constexpr std::array<double, 128> kInverseSquares = [] {
  std::array<double, 128> table{};
  for (std::size_t k = 1; k < table.size(); ++k) table[k] = 1.0 / (static_cast<double>(k) * static_cast<double>(k));
  return table;
}();

double inverseSquare(std::size_t k) {
  return k < kInverseSquares.size() ? kInverseSquares[k] : 1.0 / (static_cast<double>(k) * static_cast<double>(k));
}

// A series term below 1e-21 of the sum no longer changes it: it is far
// below half a unit of the sum's last place.
bool termCounts(double term, double sum) { return term >= 1e-21 * sum; }

// Symmetric as it stands: the second half is the first one mirrored.
std::vector<double> kaiser(std::uint64_t size, double beta) {
  std::vector<double> w(size);
  const double denominator = besselI0(beta);
  for (std::uint64_t i = 0; i <= (size - 1) / 2; ++i) {
    const double r = 2.0 * static_cast<double>(i) / static_cast<double>(size - 1) - 1.0;
    w[i] = besselI0(beta * std::sqrt(1.0 - r * r)) / denominator;
    w[size - 1 - i] = w[i];
  }
  return w;
}

std::vector<double> cosine(std::uint64_t size) {
  std::vector<double> w(size);
  for (std::uint64_t i = 0; i < size; ++i) w[i] = std::sin((static_cast<double>(i) + 0.5) * kPi / size);
  return w;
}

double omega(double f, double fs) { return kTwoPi * f / fs; }

// The taps h[M + n] = h[M - n] = kernel(n, w[M + n]) for n = 0..M,
// M = (N - 1) / 2: the kernels are even in n and the windows symmetric, so
// each pair is computed once. An even N leaves its last tap 0.
template <class Kernel>
std::vector<double> windowedTaps(std::uint64_t taps, const std::vector<double>& window, const Kernel& kernel) {
  std::vector<double> h(taps, 0.0);
  const long long m = (static_cast<long long>(taps) - 1) / 2;
  for (long long n = 0; n <= m; ++n) {
    const double tap = kernel(n, window[m + n]);
    h[m + n] = tap;
    h[m - n] = tap;
  }
  return h;
}

// g = h[M] + 2 sum_{m=1..M} h[M+m] cos(m x): the response at angular
// frequency x of the symmetric taps.
double responseAt(const std::vector<double>& h, double x) {
  const long long m = (static_cast<long long>(h.size()) - 1) / 2;
  double g = h[m];
  for (long long k = 1; k <= m; ++k) g += 2.0 * h[m + k] * std::cos(k * x);
  return g;
}

std::vector<double> normalised(std::vector<double> h, double g) {
  for (double& tap : h) tap /= g;
  return h;
}

}  // namespace

double besselI0(double x) {
  // The series of an infinity or a NaN would never end.
  if (std::isnan(x)) return x;
  if (std::isinf(x)) return HUGE_VAL;
  double sum = 0.0;
  double term = 1.0;
  const double half = x / 2.0;
  const double halfSquared = half * half;
  for (std::size_t k = 1;; ++k) {
    sum += term;
    if (!termCounts(term, sum)) break;
    term *= halfSquared * inverseSquare(k);
  }
  return sum;
}

std::vector<double> makeWindow(WindowType type, std::uint64_t size, double parameter) {
  if (type == kWindowRectangular) return std::vector<double>(size, 1.0);
  if (type > kWindowCosine) throw std::runtime_error("Unknown window type");
  if (size == 0) throwEmptyWindow();
  if (size == 1) return {1.0};
  switch (type) {
    case kWindowHann:
      return cosineSum(size, {0.5, 0.5});
    case kWindowHamming:
      return cosineSum(size, {0.54, 0.46});
    case kWindowBlackman:
      return cosineSum(size, {0.42, 0.5, 0.08});
    case kWindowBlackmanHarris:
      return cosineSum(size, {0.35875, 0.48829, 0.14128, 0.01168});
    case kWindowFlatTop:
      return cosineSum(size, {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368});
    case kWindowBartlett:
      return bartlett(size);
    case kWindowKaiser:
      return kaiser(size, parameter);
    default:
      return cosine(size);
  }
}

std::vector<double> makeOddWindow(std::uint64_t size, WindowType type, double parameter) {
  if (size == 0) return {};
  // The stages of a filter, and the channels of a board, take one window
  // over and over: the last one made on this thread is kept (a parameter
  // compares by its bits, so a NaN is made afresh every time).
  thread_local struct {
    bool made = false;
    std::uint64_t size = 0;
    WindowType type{};
    double parameter = 0.0;
    std::vector<double> window;
  } last;
  if (last.made && last.size == size && last.type == type &&
      std::memcmp(&last.parameter, &parameter, sizeof parameter) == 0 && parameter == parameter)
    return last.window;
  std::vector<double> w = makeWindow(type, size % 2 == 1 ? size : size - 1, parameter);
  if (size % 2 == 0) w.push_back(0.0);
  last.made = false;
  last.window = w;
  last.size = size;
  last.type = type;
  last.parameter = parameter;
  last.made = true;
  return w;
}

std::vector<double> designLowpassFir(double fs, double fc, std::uint64_t taps, WindowType window, double parameter) {
  if (taps == 0) return {};
  const double wc = omega(fc, fs);
  std::vector<double> h = windowedTaps(taps, makeOddWindow(taps, window, parameter), [wc](long long n, double w) {
    return n == 0 ? w * wc / kPi : w * std::sin(n * wc) / (n * kPi);
  });
  double g = 0.0;
  for (double tap : h) g += tap;
  return normalised(std::move(h), g);
}

std::vector<double> designHighpassFir(double fs, double fc, std::uint64_t taps, WindowType window, double parameter) {
  if (taps == 0) return {};
  const double wc = omega(fc, fs);
  std::vector<double> h = windowedTaps(taps, makeOddWindow(taps, window, parameter), [wc](long long n, double w) {
    return n == 0 ? w * (1.0 - wc / kPi) : w * (-std::sin(n * wc)) / (n * kPi);
  });
  const double g = responseAt(h, kPi);
  return normalised(std::move(h), g);
}

namespace {

// The band designs take the symmetric window as the low-pass and the
// high-pass do: the first N - 1 coefficients of an even N-point window
// would make the taps asymmetric. The band-pass passes w1..w2 with unit
// gain at the band centre; the band-stop is its complement with unit gain
// at DC.
std::vector<double> designBandFir(double fs, double f1, double f2, std::uint64_t taps, WindowType window,
                                  double parameter, bool stop) {
  if (taps == 0) throwEmptyWindow();
  const double w1 = omega(f1, fs);
  const double w2 = omega(f2, fs);
  const double sign = stop ? -1.0 : 1.0;
  std::vector<double> h =
      windowedTaps(taps, makeOddWindow(taps, window, parameter), [w1, w2, sign, stop](long long n, double w) {
        if (n == 0) return (stop ? 1.0 : 0.0) + w * sign * (w2 - w1) / kPi;
        return w * sign * (std::sin(n * w2) - std::sin(n * w1)) / (n * kPi);
      });
  const double g = responseAt(h, stop ? 0.0 : (w1 + w2) / 2.0);
  return normalised(std::move(h), g);
}

}  // namespace

std::vector<double> designBandpassFir(double fs, double f1, double f2, std::uint64_t taps, WindowType window,
                                      double parameter) {
  return designBandFir(fs, f1, f2, taps, window, parameter, false);
}

std::vector<double> designBandstopFir(double fs, double f1, double f2, std::uint64_t taps, WindowType window,
                                      double parameter) {
  return designBandFir(fs, f1, f2, taps, window, parameter, true);
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace dsp
