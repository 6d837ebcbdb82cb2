// The IIR design against the reference table of filter_reference.py (which
// designs from the prototypes' polynomials), the parameters of a channel's
// setting, the rate halving and the group delays.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "IirFilterDesign.h"
#include "KorvaBoardMgr.h"
#include "ValueText.h"
#include "iir_reference_table.h"

namespace {

using korva_iir::IIRFrequency;
using korva_iir::IIRNumerator;
using korva_iir::IIRStage;

// The table is read on the first call and shared by the tests through one static object, so the
// file is parsed once per run.
const iir_reference::Table& referenceTable() {
  static const iir_reference::Table table = iir_reference::readTable(KORVA_IIR_REFERENCE);
  return table;
}

struct Designed {
  int result = 0;
  std::vector<IIRStage> stages;
  IIRNumerator numerator;
  std::vector<double> gains;
};

// Runs the design with a single corner frequency, the second one being 0, and bundles the outputs
// with the result code so that a test can check refusals as well as stages.
Designed design(int type, int characteristic, int order, double f, double rate) {
  Designed d;
  d.result = korva_iir::calculatefilterparams(type, characteristic, order, IIRFrequency{f, 0.0}, rate, d.stages,
                                              d.numerator, d.gains);
  return d;
}

// H(u) at u = e^{-jw} of the stages with their own numerators (1 +- u)^k,
// k the stage's order: the filter the poles describe.
std::complex<double> poleResponse(const Designed& d, int characteristic, double w) {
  const std::complex<double> u = std::exp(std::complex<double>(0.0, -w));
  // The low-pass zero lies at Nyquist, where u is -1, and the high-pass zero at DC, where u is 1.
  const std::complex<double> zero = characteristic == 0 ? 1.0 + u : 1.0 - u;
  std::complex<double> h = 1.0;
  for (std::size_t i = 0; i < d.stages.size(); ++i) {
    const IIRStage& s = d.stages[i];
    // Only the leading stage can be of first order, recognised by a2 being exactly 0. It gets a
    // single zero here, unlike in hardwareResponse, where the shared quadratic numerator gives it
    // two.
    const bool firstOrder = i == 0 && s.a2 == 0.0;
    h *= (firstOrder ? zero : zero * zero) / (1.0 + s.a1 * u + s.a2 * u * u);
  }
  return h;
}

// The cascade the hardware runs: every stage with the shared numerator and
// its gain.
std::complex<double> hardwareResponse(const Designed& d, double w) {
  const std::complex<double> u = std::exp(std::complex<double>(0.0, -w));
  std::complex<double> h = 1.0;
  for (std::size_t i = 0; i < d.stages.size(); ++i) {
    const IIRStage& s = d.stages[i];
    // A first-order stage also runs through the full quadratic numerator, so its gain has to make
    // up for the extra factor. Comparing this response with poleResponse shows whether the gains
    // account for it.
    h *= d.gains[i] * (d.numerator.b0 + d.numerator.b1 * u + d.numerator.b2 * u * u) / (1.0 + s.a1 * u + s.a2 * u * u);
  }
  return h;
}

// Puts stages into an order that does not depend on the design: first-order ones first, then the
// others by rising a2. Without it, two equal cascades listed in different orders would fail the
// stage-by-stage comparison.
std::vector<std::pair<double, double>> canonical(const std::vector<IIRStage>& stages) {
  std::vector<std::pair<double, double>> first, second;
  for (const IIRStage& s : stages) (s.a2 == 0.0 ? first : second).emplace_back(s.a1, s.a2);
  std::sort(second.begin(), second.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(IirDesign, MatchesTheReferenceDesigns) {
  const auto& designs = referenceTable().designs;
  // An empty table would let the loop below pass without checking a single design.
  ASSERT_FALSE(designs.empty()) << KORVA_IIR_REFERENCE;
  for (const auto& [key, reference] : designs) {
    SCOPED_TRACE(testing::Message() << "type " << key.type << " char " << key.characteristic << " order " << key.order
                                    << " f " << key.f << " rate " << key.rate);
    double designRate = 0.0;
    // Starting at -1, which is no valid count, shows whether the call really stored a value, even
    // when the expected count is 0.
    int halvings = -1;
    ASSERT_EQ(korva_iir::reduceSamplingRate(IIRFrequency{key.f, 0.0}, key.rate, designRate, halvings), ERR_NONE);
    EXPECT_EQ(halvings, key.halvings);
    // The design uses the reduced rate, and the corner angle below is taken against the same rate.
    // Using key.rate in one of the two places would shift the corner by a factor of two per
    // halving.
    const Designed d = design(key.type, key.characteristic, key.order, key.f, designRate);
    ASSERT_EQ(d.result, ERR_NONE);
    const auto stages = canonical(d.stages);
    ASSERT_EQ(stages.size(), reference.stages.size());
    for (std::size_t i = 0; i < stages.size(); ++i) {
      EXPECT_NEAR(stages[i].first, reference.stages[i].first, 1e-6) << "stage " << i;
      EXPECT_NEAR(stages[i].second, reference.stages[i].second, 1e-6) << "stage " << i;
    }
    // Reference point in the pass band: DC for a low-pass, Nyquist for a high-pass. The corner is
    // measured relative to it, so the gains do not enter.
    const double at = key.characteristic == 0 ? 0.0 : std::numbers::pi;
    const double corner = 2.0 * std::numbers::pi * key.f / designRate;
    const double cornerDb = 20.0 * std::log10(std::abs(poleResponse(d, key.characteristic, corner)) /
                                              std::abs(poleResponse(d, key.characteristic, at)));
    // -3.0103 dB is 20 log10(1/sqrt 2), the half-power point. It is checked on its own as well as
    // against the table, so a table with a wrong corner would not go unnoticed.
    EXPECT_NEAR(cornerDb, -3.0103, 1e-4);
    EXPECT_NEAR(cornerDb, reference.cornerDb, 1e-4);
    // The gains normalise the cascade the registers run (odd orders once
    // gave 2 here).
    EXPECT_NEAR(std::abs(hardwareResponse(d, at)), 1.0, 1e-6);
  }
}

TEST(IirDesign, KnownStages) {
  // In the first case the corner is a quarter of the rate, where tan(pi/4) is 1. That makes a1
  // vanish, a2 = (2 - sqrt 2)/(2 + sqrt 2) = 0.171573 and the gain 1/(2 + sqrt 2) = 0.292893. At
  // DC the stage then gives 0.292893 * 4 / 1.171573 = 1.
  const struct Case {
    int type, characteristic, order;
    double f, rate;
    std::vector<std::array<double, 3>> stages;  // a1, a2, gain
    double b1;
  } cases[] = {
      {1, 0, 2, 250, 1000, {{0.0, 0.171573, 0.292893}}, 2.0},
      {1, 1, 2, 10, 1000, {{-1.911197, 0.914976, 0.956543}}, -2.0},
      // The first-order stage's gain is normalised for the shared
      // numerator (1 + z^-1)^2.
      {0, 0, 3, 100, 1000, {{-0.398833, 0.0, 0.150292}, {-0.818937, 0.284239, 0.116326}}, 2.0},
  };
  for (const Case& c : cases) {
    const Designed d = design(c.type, c.characteristic, c.order, c.f, c.rate);
    ASSERT_EQ(d.result, ERR_NONE);
    ASSERT_EQ(d.stages.size(), c.stages.size());
    for (std::size_t i = 0; i < c.stages.size(); ++i) {
      EXPECT_NEAR(d.stages[i].a1, c.stages[i][0], 1e-6);
      EXPECT_NEAR(d.stages[i].a2, c.stages[i][1], 1e-6);
      EXPECT_NEAR(d.gains[i], c.stages[i][2], 1e-6);
    }
    // The numerators are small whole numbers, so they are compared exactly, while the stages need
    // a tolerance.
    EXPECT_EQ(d.numerator.b0, 1.0);
    EXPECT_EQ(d.numerator.b1, c.b1);
    EXPECT_EQ(d.numerator.b2, 1.0);
  }
}

TEST(IirDesign, PrototypesTheTableOrCannotBuildAreRefused) {
  // Order 10 is the last Bessel order that works and makes five second-order stages. The unknown
  // type 7 is not an error: it returns ERR_NONE with no stages, so a caller cannot take the result
  // code alone as proof of a filter.
  const struct Case {
    int type, order, result;
    std::size_t stages;
  } cases[] = {
      {0, 10, ERR_NONE, 5},          {0, 11, ERR_INTERNAL_ERROR, 0},  // past the Bessel table
      {0, 0, ERR_INTERNAL_ERROR, 0}, {2, 4, ERR_INTERNAL_ERROR, 0},   // Chebyshev with the ripple 0 of the design
      {7, 4, ERR_NONE, 0},
  };
  for (const Case& c : cases) {
    const Designed d = design(c.type, 0, c.order, 100, 1000);
    EXPECT_EQ(d.result, c.result) << c.type << "/" << c.order;
    EXPECT_EQ(d.stages.size(), c.stages);
  }
  std::vector<std::complex<double>> poles;
  // Called directly with a nonzero third argument, the same type 2 does build its poles, one per
  // order. Negative real parts mean that the analog prototype is stable.
  ASSERT_EQ(korva_iir::prototypePoles(2, 3, -1.0, poles), ERR_NONE);
  ASSERT_EQ(poles.size(), 3u);
  for (const auto& p : poles) EXPECT_LT(p.real(), 0.0);
}

TEST(IirDesign, RateHalving) {
  // Eight halvings of 100000 give 100000/256 = 390.625, which a double holds exactly, so equality
  // is a fair check. In the last case the corner is too low to reach, and both outputs must keep
  // the -1 they started with.
  const struct Case {
    double f, rate;
    int result, halvings;
    double designRate;
  } cases[] = {
      {1, 100000, ERR_NONE, 8, 390.625},
      {200, 100000, ERR_NONE, 0, 100000},
      {1e-9, 100000, ERR_INTERNAL_ERROR, -1, -1},
  };
  for (const Case& c : cases) {
    double designRate = -1;
    int halvings = -1;
    EXPECT_EQ(korva_iir::reduceSamplingRate(IIRFrequency{c.f, 0}, c.rate, designRate, halvings), c.result);
    EXPECT_EQ(halvings, c.halvings);
    EXPECT_EQ(designRate, c.designRate);
  }
}

// Delays are in nanoseconds for a corner of 1000. The second-order Bessel value 216600 and the
// Butterworth value 225000 come from stored constants, while order 3 goes through the poles.
TEST(IirDesign, GroupDelays) {
  EXPECT_EQ(paramupdateai::getBesselGroupDelayNs(2, 1000), 216600);
  EXPECT_EQ(paramupdateai::getButterworthGroupDelayNs(2, 1000), 225000);
  EXPECT_EQ(paramupdateai::getBesselGroupDelayNs(14, 1000), 682300);
  // Orders without a constant take it from the prototype's poles.
  EXPECT_EQ(paramupdateai::getBesselGroupDelayNs(3, 1000), 279400);
  for (const auto& [key, k] : referenceTable().delayK) {
    const auto [type, order] = key;
    // Even orders up to 14 are answered from constants, so the comparison with the computed table
    // covers the remaining orders only.
    if (order % 2 == 0 && order <= 14) continue;  // the stored constants
    const double ns = type == 0 ? paramupdateai::getBesselGroupDelayNs(order, 1000)
                                : paramupdateai::getButterworthGroupDelayNs(order, 1000);
    // The table's factor k scales to nanoseconds by 100 at this corner: the 279400 of the
    // third-order Bessel above corresponds to k = 2794.
    EXPECT_EQ(ns, 100.0 * k) << type << "/" << order;
  }
  // Order 11 lies past the Bessel table and order 0 has no poles; both return a delay of 0 rather
  // than an error.
  EXPECT_EQ(paramupdateai::getBesselGroupDelayNs(11, 1000), 0.0);
  EXPECT_EQ(paramupdateai::getButterworthGroupDelayNs(0, 1000), 0.0);
}

// Sets up a board manager with one board and an empty property record. Manager, board count and
// record are process-wide, so TearDown resets all three; otherwise a later test would start with
// this one's board.
class IirParamsBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    createBoardMgr();
    getBoardMgr().createBoards();
    g_boardCount = 1;
    g_boardProps[0] = BOARD_PROP{};
  }
  void TearDown() override {
    g_boardProps[0] = BOARD_PROP{};
    g_boardCount = 0;
    releaseBoardMgr();
  }
};

// 30000 at a rate of 100000 sits on the limit and is still filtered, and 30001 is bypassed. The
// automatic corner takes the smaller of both rates: 100000 reached against 50000 in the record
// gives 15000. With no reached rate the record's 100000 gives 30000, and with neither rate the
// filter is bypassed. Type 5 falls back to 0.
TEST_F(IirParamsBoard, DerivesTheParametersOfTheSetting) {
  const float autoMarker = static_cast<float>(PROP_MARKER_AUTO);
  const float off = static_cast<float>(PROP_MARKER_OTHER);
  const struct Case {
    double realRate;
    float recordRate;
    korva_iir::IIRFilterSetting setting;
    bool bypass;
    double fLow;
    int type;
  } cases[] = {
      {100000, 100000, {30000.0f, 4, 1}, false, 30000, 1},
      {100000, 100000, {30001.0f, 4, 2}, true, -1, 2},
      {0, 100000, {autoMarker, 2, 5}, false, 30000, 0},
      {100000, 50000, {autoMarker, 2, 0}, false, 15000, 0},
      {100000, 100000, {off, 2, 0}, true, -1, 0},
      {100000, 100000, {0.0f, 2, 0}, true, -1, 0},
      {0, 0, {100.0f, 2, 0}, true, -1, 0},
  };
  for (const Case& c : cases) {
    getBoardMgr().partAt<BoardRings>(0)->setRealSampleRate(0, c.realRate);
    g_boardProps[0].SampleRateInfo[0].SampleRate = c.recordRate;
    korva_iir::IIRFilterParams params;
    // Marker values that the function would not produce: f_low must stay -1 whenever the filter is
    // bypassed, and the gain must stay 3.0 in every case, as it belongs to the caller.
    params.freq.f_low = -1;
    params.gain = 3.0;
    EXPECT_EQ(korva_iir::makeIIRFilterParams(0, c.setting, params), 0);
    EXPECT_TRUE(params.enabled);
    EXPECT_EQ(params.bypass, c.bypass) << c.setting.value;
    EXPECT_EQ(params.freq.f_low, c.fLow) << c.setting.value;
    EXPECT_EQ(params.type, c.type);
    EXPECT_EQ(params.order, c.setting.order);
    EXPECT_EQ(params.gain, 3.0);
  }
}

// Deliberately not a fixture test: no manager exists here, so the lookup of the board throws
// instead of returning an error code.
TEST(IirParams, WithoutBoardManagerThrows) {
  korva_iir::IIRFilterParams params;
  EXPECT_THROW(korva_iir::makeIIRFilterParams(0, {}, params), std::runtime_error);
}

}  // namespace
