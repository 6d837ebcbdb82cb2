// The windows and window-method FIR designs against the table that
// reference/window_reference.py wrote with numpy, and the edge cases of
// sizes, types and tap counts.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "DspWindows.h"

namespace {

using namespace dsp;

constexpr double kPi = 3.141592653589793;

// One "window" line of the table: type, size and beta, then the expected samples up to the end of
// the line.
struct ReferenceWindow {
  WindowType type = 0;
  std::uint64_t size = 0;
  double beta = 0.0;
  std::vector<double> values;
};

// One "design" line. Kind 0 is lowpass, 1 highpass, 2 bandpass and any other value bandstop, as
// designOf chooses. f1 is the only cutoff of kinds 0 and 1, which leave f2 unused.
struct ReferenceDesign {
  int kind = 0;
  WindowType type = 0;
  double beta = 0.0;
  std::uint64_t taps = 0;
  double fs = 0.0, f1 = 0.0, f2 = 0.0;
  std::vector<double> values;
};

struct Reference {
  std::vector<ReferenceWindow> windows;
  std::vector<ReferenceDesign> designs;
};

// Parses the table once, on the first call, and hands the same object to every later caller. A
// file that cannot be opened fails only the test that called first and leaves both lists empty, so
// the tests that loop over them check the count beforehand.
const Reference& reference() {
  static const Reference table = [] {
    Reference r;
    std::ifstream in(KORVA_WINDOW_REFERENCE);
    EXPECT_TRUE(in) << KORVA_WINDOW_REFERENCE;
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string kind;
      fields >> kind;
      // Stays null for a line of another kind, whose numbers are then skipped. The pointer leads
      // into the element just appended, so it must not be kept past this line: the next
      // emplace_back may move the elements.
      std::vector<double>* values = nullptr;
      if (kind == "window") {
        ReferenceWindow& w = r.windows.emplace_back();
        fields >> w.type >> w.size >> w.beta;
        values = &w.values;
      } else if (kind == "design") {
        ReferenceDesign& d = r.designs.emplace_back();
        fields >> d.kind >> d.type >> d.beta >> d.taps >> d.fs >> d.f1 >> d.f2;
        values = &d.values;
      }
      if (values)
        for (double v; fields >> v;) values->push_back(v);
    }
    return r;
  }();
  return table;
}

// The size check comes first because the loop indexes both vectors by the size of actual. A fatal
// failure here returns only from this helper, so a caller's loop goes on to its next entry.
void expectClose(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], 1e-12) << what << " [" << i << "]";
}

std::vector<double> designOf(const ReferenceDesign& d) {
  switch (d.kind) {
    case 0:
      return designLowpassFir(d.fs, d.f1, d.taps, d.type, d.beta);
    case 1:
      return designHighpassFir(d.fs, d.f1, d.taps, d.type, d.beta);
    case 2:
      return designBandpassFir(d.fs, d.f1, d.f2, d.taps, d.type, d.beta);
    default:
      return designBandstopFir(d.fs, d.f1, d.f2, d.taps, d.type, d.beta);
  }
}

std::string nameOf(const ReferenceDesign& d) {
  return "kind " + std::to_string(d.kind) + " window " + std::to_string(d.type) + " N " + std::to_string(d.taps);
}

// The response of the taps at angular frequency w, |sum h[k] e^{-jwk}|.
double magnitudeAt(const std::vector<double>& h, double w) {
  double re = 0.0, im = 0.0;
  for (std::size_t k = 0; k < h.size(); ++k) {
    re += h[k] * std::cos(w * static_cast<double>(k));
    im -= h[k] * std::sin(w * static_cast<double>(k));
  }
  return std::hypot(re, im);
}

// Passes only when the call throws a std::runtime_error with exactly this text. An exception of an
// unrelated type is not caught here and fails the test through the framework.
void expectThrows(const std::function<void()>& call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

TEST(DspWindows, EqualTheNumpyWindows) {
  // At least 48 windows must have been read; with an empty table the loop below would pass without
  // comparing anything.
  ASSERT_GE(reference().windows.size(), 8u * 6u);
  for (const ReferenceWindow& w : reference().windows) {
    expectClose(makeWindow(w.type, w.size, w.beta), w.values,
                "type " + std::to_string(w.type) + " N " + std::to_string(w.size) + " beta " + std::to_string(w.beta));
  }
}

TEST(DspWindows, SizesAndTypesAtTheEdges) {
  // A single point is exactly 1 for each of the types 1 to 8, where a formula dividing by N - 1
  // would divide by zero.
  for (WindowType type = 1; type <= 8; ++type)
    EXPECT_EQ(makeWindow(type, 1, 5.0), std::vector<double>{1.0}) << "type " << type;
  // The rectangular window accepts size 0 and is empty, while Hann refuses the same size below.
  EXPECT_TRUE(makeWindow(kWindowRectangular, 0, 0.0).empty());
  EXPECT_EQ(makeWindow(kWindowRectangular, 3, 0.0), (std::vector<double>{1.0, 1.0, 1.0}));
  EXPECT_EQ(makeWindow(kWindowBartlett, 5, 0.0), (std::vector<double>{0.0, 0.5, 1.0, 0.5, 0.0}));
  expectThrows([] { makeWindow(9, 5, 0.0); }, "Unknown window type");
  // Both arguments are bad here: the type is reported, not the size.
  expectThrows([] { makeWindow(9, 0, 0.0); }, "Unknown window type");
  expectThrows([] { makeWindow(kWindowHann, 0, 0.0); }, "Window size must be a positive integer");
  EXPECT_EQ(besselI0(0.0), 1.0);
  // I0(1) = 1.2660658777520082 (the series to double precision).
  EXPECT_NEAR(besselI0(1.0), 1.2660658777520082, 1e-15);
  const std::vector<double> cosine = makeWindow(kWindowCosine, 32, 0.0);
  for (double c : cosine) EXPECT_GT(c, 0.0);
}

TEST(DspWindows, TheOddWindowOfAnEvenSizeEndsInZero) {
  // For 6 points this is the 5-point Hann window 0, 0.5, 1, 0.5, 0 followed by one more 0.
  const std::vector<double> w = makeOddWindow(6, kWindowHann, 0.0);
  std::vector<double> expected = makeWindow(kWindowHann, 5, 0.0);
  expected.push_back(0.0);
  EXPECT_EQ(w, expected);
  EXPECT_EQ(makeOddWindow(5, kWindowHamming, 0.0), makeWindow(kWindowHamming, 5, 0.0));
  // Size 0 gives an empty result here, although makeWindow throws for a Hann window of that size.
  EXPECT_TRUE(makeOddWindow(0, kWindowHann, 0.0).empty());
}

// The window kept from the last design is the one asked for: another size,
// type or parameter makes its own, and the first one comes back as made.
TEST(DspWindows, AnOddWindowIsTheOneAskedForWhateverCameBefore) {
  const std::vector<double> kaiser9 = makeWindow(kWindowKaiser, 9, 8.6);
  // The order of these calls matters. Each of the next three changes one argument of the call
  // before it: beta 8.6 to 5, size 9 to 7, then Kaiser to Hann. A kept window matched on too few
  // arguments would come back wrong in one of them.
  EXPECT_EQ(makeOddWindow(9, kWindowKaiser, 8.6), kaiser9);
  EXPECT_EQ(makeOddWindow(9, kWindowKaiser, 5.0), makeWindow(kWindowKaiser, 9, 5.0));
  EXPECT_EQ(makeOddWindow(7, kWindowKaiser, 5.0), makeWindow(kWindowKaiser, 7, 5.0));
  EXPECT_EQ(makeOddWindow(7, kWindowHann, 5.0), makeWindow(kWindowHann, 7, 5.0));
  EXPECT_EQ(makeOddWindow(9, kWindowKaiser, 8.6), kaiser9);
  // Size 10 rests on the same 9-point window as the call before, yet must still come back with its
  // added last point.
  EXPECT_EQ(makeOddWindow(10, kWindowKaiser, 8.6).size(), 10u);
  // Mirrored halves: a Kaiser window is symmetric to the last bit.
  for (std::size_t i = 0; i < kaiser9.size(); ++i) EXPECT_EQ(kaiser9[i], kaiser9[kaiser9.size() - 1 - i]) << i;
  // A window of a NaN or infinite parameter ends, whatever it holds.
  EXPECT_TRUE(std::isnan(besselI0(std::nan(""))));
  EXPECT_TRUE(std::isinf(besselI0(HUGE_VAL)));
  // Only the size is compared, since NaN samples never compare equal.
  EXPECT_EQ(makeOddWindow(5, kWindowKaiser, std::nan("")).size(), 5u);
}

TEST(FirDesigns, EqualTheNumpyDesigns) {
  // Without this check an unread table would let the loop pass with no design compared.
  ASSERT_FALSE(reference().designs.empty());
  for (const ReferenceDesign& d : reference().designs) expectClose(designOf(d), d.values, nameOf(d));
}

TEST(FirDesigns, GainsWhereTheyAreNormalised) {
  double sum = 0.0;
  // The sum of the taps is the gain at frequency 0, where a lowpass is normalised.
  for (double tap : designLowpassFir(1000.0, 120.0, 31, kWindowBlackman, 0.0)) sum += tap;
  EXPECT_NEAR(sum, 1.0, 1e-14);
  // The band centre 150 Hz at fs 1000: w = 0.3 pi.
  EXPECT_NEAR(magnitudeAt(designBandpassFir(1000.0, 100.0, 200.0, 31, kWindowHann, 0.0), 0.3 * kPi), 1.0, 1e-12);
  // A highpass has its unit gain at w = pi, which is 500 Hz at fs 1000; the bandstop below has it
  // at 0.
  EXPECT_NEAR(magnitudeAt(designHighpassFir(1000.0, 200.0, 31, kWindowHamming, 0.0), kPi), 1.0, 1e-12);
  EXPECT_NEAR(magnitudeAt(designBandstopFir(1000.0, 100.0, 200.0, 31, kWindowHann, 0.0), 0.0), 1.0, 1e-12);
}

TEST(FirDesigns, EvenTapCounts) {
  const std::vector<double> lowpass = designLowpassFir(1000.0, 100.0, 4, kWindowHann, 0.0);
  ASSERT_EQ(lowpass.size(), 4u);
  EXPECT_EQ(lowpass[3], 0.0);
  EXPECT_EQ(lowpass[0], 0.0);  // the 3-point Hann window begins with 0
  // The 3-point Hann window is 0, 1, 0, so the middle tap alone is left and normalising the sum
  // makes it 1.
  EXPECT_NEAR(lowpass[1], 1.0, 1e-15);
  // Both band designs of an even N are the symmetric design of N - 1 taps
  // and a last 0 (linear phase).
  for (const auto& h : {designBandpassFir(1000.0, 100.0, 200.0, 32, kWindowHann, 0.0),
                        designBandstopFir(1000.0, 100.0, 200.0, 32, kWindowKaiser, 5.0)}) {
    ASSERT_EQ(h.size(), 32u);
    EXPECT_EQ(h[31], 0.0);
    // The 31 taps mirror around k = 15: h[0] pairs with h[30], h[14] with h[16]. The appended
    // h[31] stays outside the comparison.
    for (std::size_t k = 0; k < 31; ++k) EXPECT_NEAR(h[k], h[30 - k], 1e-15) << k;
  }
  // Zero taps give an empty lowpass or highpass, but the band designs below throw, even with the
  // rectangular window that makeWindow accepts at size 0.
  EXPECT_TRUE(designLowpassFir(1000.0, 100.0, 0, kWindowHann, 0.0).empty());
  EXPECT_TRUE(designHighpassFir(1000.0, 100.0, 0, kWindowHann, 0.0).empty());
  expectThrows([] { designBandpassFir(1000.0, 100.0, 200.0, 0, kWindowRectangular, 0.0); },
               "Window size must be a positive integer");
  expectThrows([] { designBandstopFir(1000.0, 100.0, 200.0, 0, kWindowHann, 0.0); },
               "Window size must be a positive integer");
}

// The line feed ends each text instead of separating them: two texts give two line feeds, an empty
// list gives none.
TEST(JoinLines, EveryTextEndsInALineFeed) {
  EXPECT_EQ(joinLines({"a", "b"}), "a\nb\n");
  EXPECT_EQ(joinLines({}), "");
  EXPECT_EQ(joinLines({""}), "\n");
}

}  // namespace
