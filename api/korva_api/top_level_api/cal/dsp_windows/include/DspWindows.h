// The window functions of the AI channels' FIR filters and the linear-phase
// FIR designs by the window method. Window types and filter kinds carry the
// numbers of the value names of "firfilter_window" and "firfilter_type";
// the caller passes the window parameter (the Kaiser beta) itself. No state,
// no hardware: every function returns a fresh coefficient vector.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dsp {

using WindowType = unsigned;

inline constexpr WindowType kWindowRectangular = 0;
inline constexpr WindowType kWindowHann = 1;
inline constexpr WindowType kWindowHamming = 2;
inline constexpr WindowType kWindowBlackman = 3;
inline constexpr WindowType kWindowBlackmanHarris = 4;
inline constexpr WindowType kWindowFlatTop = 5;
inline constexpr WindowType kWindowBartlett = 6;
inline constexpr WindowType kWindowKaiser = 7;
inline constexpr WindowType kWindowCosine = 8;

// The modified Bessel function of the first kind and order 0, by its power
// series.
double besselI0(double x);

// N coefficients of the window. Throws std::runtime_error "Unknown window
// type" for a type above 8, and "Window size must be a positive integer"
// for N = 0 with a type from 1 to 8 (the rectangular window of size 0 is
// empty).
std::vector<double> makeWindow(WindowType type, std::uint64_t size, double parameter);
// The symmetric window of an odd size: N odd gives makeWindow(N); N even
// gives the window of N - 1 points and a last coefficient 0.0; N = 0 gives
// an empty vector.
std::vector<double> makeOddWindow(std::uint64_t size, WindowType type, double parameter);

// N taps; frequencies in one unit, only f / fs matters. For an even N the
// last tap is 0 and the others form the symmetric design of N - 1 taps.
// Low-pass and high-pass give an empty vector for N = 0; the band designs
// throw "Window size must be a positive integer".
std::vector<double> designLowpassFir(double fs, double fc, std::uint64_t taps, WindowType window, double parameter);
std::vector<double> designHighpassFir(double fs, double fc, std::uint64_t taps, WindowType window, double parameter);
std::vector<double> designBandpassFir(double fs, double f1, double f2, std::uint64_t taps, WindowType window,
                                      double parameter);
std::vector<double> designBandstopFir(double fs, double f1, double f2, std::uint64_t taps, WindowType window,
                                      double parameter);

// Every text followed by a line feed, in order.
std::string joinLines(const std::vector<std::string>& lines);

}  // namespace dsp
