// FIR parameters, the quantiser against the reference taps of
// filter_reference.py, and the writes the coefficient writer makes.
#include <gtest/gtest.h>

#include <cmath>

#include "ApiErrorCodes.h"
#include "FirFilterCalculation.h"
#include "ValueText.h"
#include "iir_reference_table.h"

namespace {

using namespace korva_fir;

constexpr double kAuto = static_cast<double>(PROP_MARKER_AUTO);
constexpr double kOff = static_cast<double>(PROP_MARKER_OTHER);
constexpr double kNotSupported = static_cast<double>(PROP_MARKER_NOT_SUPPORTED);

TEST(FirParams, FromTheRequestedFilters) {
  const struct Case {
    const char* name;
    FIRFilterRequest request;
    bool bypass;
    double low, high;
  } cases[] = {
      {"automatic low-pass", {kAuto, kOff, 10000, 0}, false, 3000, 0},
      {"low-pass marker with a high-pass", {kNotSupported, 5, 10000, 0}, false, 0, 5},
      {"automatic high-pass", {100, kAuto, 10000, 0}, false, 100, 0.1},
      {"plain low-pass", {100, kNotSupported, 10000, 0}, false, 100, 0},
      {"low-pass off", {kOff, kOff, 10000, 0}, true, 0, 0},
      {"no rate", {100, kOff, 0, 0}, true, 0, 0},
      {"corner at half the rate", {5000, kOff, 10000, 0}, true, 0, 0},
      {"corner above half the rate", {6000, kOff, 10000, 0}, true, 0, 0},
      {"corner just below half the rate", {4999, kOff, 10000, 0}, false, 4999, 0},
  };
  std::vector<FIRFilterRequest> requests;
  for (const Case& c : cases) requests.push_back(c.request);
  const std::vector<FIRFilterParams> params = makeFIRFilterParams(requests);
  ASSERT_EQ(params.size(), requests.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_TRUE(params[i].enabled) << c.name;
    EXPECT_EQ(params[i].bypass, c.bypass) << c.name;
    EXPECT_EQ(params[i].lowPassCutoff, c.low) << c.name;
    EXPECT_EQ(params[i].highPassCutoff, c.high) << c.name;
    EXPECT_TRUE(params[i].coefficients.empty());
  }
}

TEST(FirParams, StoredSettingMappings) {
  const struct Case {
    std::uint32_t stored;
    int characteristic, window;
    std::uint32_t taps;
  } cases[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {3, 3, 3, 3},     {4, 0, 4, 4},     {6, 0, 6, 6},           {7, 0, 7, 7},
               {8, 0, 8, 8}, {9, 0, 7, 9}, {255, 0, 7, 255}, {256, 0, 7, 255}, {0xFFFFFFFF, 0, 7, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(toFilterCharacteristic(c.stored), c.characteristic) << c.stored;
    EXPECT_EQ(toWindowType(c.stored), c.window) << c.stored;
    EXPECT_EQ(limitTapCount(c.stored), c.taps) << c.stored;
  }
}

TEST(FirQuantiser, TwentyFourBitTaps) {
  EXPECT_EQ(quantizeCoefficients({0.5, -0.5}, 4), (std::vector<std::int32_t>{0, 0, 8388607, -8388608}));
  EXPECT_EQ(quantizeCoefficients({1.0, -1.0, 0.0}, 3), (std::vector<std::int32_t>{16777215, -16777216, 0}));
  // More taps than slots: the leading taps are dropped.
  EXPECT_EQ(quantizeCoefficients({0.25, 0.5, 1.0}, 2), (std::vector<std::int32_t>{8388607, 16777215}));
  EXPECT_EQ(quantizeCoefficients({}, 2), (std::vector<std::int32_t>{0, 0}));

  const auto table = iir_reference::readTable(KORVA_IIR_REFERENCE);
  ASSERT_FALSE(table.firs.empty());
  for (const auto& fir : table.firs) {
    ASSERT_EQ(fir.taps.size(), static_cast<std::size_t>((fir.n + 1) / 2));
    EXPECT_EQ(quantizeCoefficients(fir.taps, 128), fir.quantised) << fir.n << " taps at " << fir.fc;
  }
}

struct Write {
  std::uint32_t offset;
  std::uint32_t value;
  bool operator==(const Write&) const = default;
};

constexpr FIRWriterConfig kConfig{0x700, 32, 0x780, 0x784, 0x788, 0x78C, 6};

class FirWriterTest : public ::testing::Test {
 protected:
  KorvaFIRWriter writer(const FIRWriterConfig& config = kConfig) {
    return KorvaFIRWriter(
        [this](int board, int bar, std::uint32_t offset, std::uint32_t value) {
          EXPECT_EQ(board, 1);
          EXPECT_EQ(bar, 1);
          writes.push_back({offset, value});
          return offset == failAt ? 0 : 1;
        },
        [this](int board, int bar, std::uint32_t offset) {
          EXPECT_EQ(board, 1);
          EXPECT_EQ(bar, 1);
          EXPECT_EQ(offset, 0x78Cu);
          return enable;
        },
        config);
  }
  static FIRFilterParams loaded(std::vector<std::int32_t> coefficients) {
    FIRFilterParams p;
    p.enabled = true;
    p.coefficients = std::move(coefficients);
    return p;
  }
  std::vector<Write> writes;
  std::uint32_t enable = 0;
  std::uint32_t failAt = 0xFFFFFFFF;
};

TEST_F(FirWriterTest, LoadsThreeFiltersPageByPage) {
  const auto table = iir_reference::readTable(KORVA_IIR_REFERENCE);
  ASSERT_FALSE(table.firs.empty());
  const std::vector<std::int32_t> quantised = table.firs.front().quantised;
  ASSERT_EQ(quantised.size(), 128u);
  enable = 0x80000000u;
  EXPECT_EQ(writer().updateFIRFilter(1, 3, {loaded(quantised), loaded(quantised), loaded(quantised)}), ERR_NONE);
  ASSERT_EQ(writes.size(), 424u);
  EXPECT_EQ(writes.back(), (Write{0x78C, 0x80000000u | (1u << 3) | (1u << 9) | (1u << 15)}));
  // Filter 0: select, then per page the page number, 32 coefficients and
  // the strobe pulse.
  EXPECT_EQ(writes[0], (Write{0x784, 1u << 3}));
  for (std::uint32_t page = 0; page < 4; ++page) {
    const std::size_t at = 1 + page * 35;
    EXPECT_EQ(writes[at], (Write{0x780, page}));
    for (std::uint32_t i = 0; i < 32; ++i) {
      EXPECT_EQ(writes[at + 1 + i], (Write{0x700 + 4 * i, static_cast<std::uint32_t>(quantised[page * 32 + i])}));
    }
    EXPECT_EQ(writes[at + 33], (Write{0x788, 1}));
    EXPECT_EQ(writes[at + 34], (Write{0x788, 0}));
  }
  EXPECT_EQ(writes[141], (Write{0x784, 1u << 9}));
  EXPECT_EQ(writes[282], (Write{0x784, 1u << 15}));
}

TEST_F(FirWriterTest, BypassedAndEmptyFiltersAreSwitchedOff) {
  enable = 0xFFFFFFFFu;
  FIRFilterParams bypassed = loaded({1, 2});
  bypassed.bypass = true;
  // The low-pass marker with a high-pass corner on a low-pass type: enabled,
  // nothing designed.
  const FIRFilterParams empty = makeFIRFilterParams({{kNotSupported, 5, 10000, 0}}).front();
  ASSERT_FALSE(empty.bypass);
  EXPECT_EQ(writer().updateFIRFilter(1, 0, {loaded({7}), bypassed, empty}), ERR_NONE);
  EXPECT_EQ(writes.back(), (Write{0x78C, 0xFFFFFFFFu & ~(1u << 6) & ~(1u << 12)}));
  // Page writes stop at the end of the list: one coefficient of filter 0.
  EXPECT_EQ(writes[2], (Write{0x700, 7}));
  EXPECT_EQ(writes[3], (Write{0x788, 1}));
  // 3 filters: select + 4 x (page, strobe 1, strobe 0), plus the coefficients
  // (1 + 2 + 0) and the enable register.
  EXPECT_EQ(writes.size(), 3u * 13 + 3 + 1);
}

TEST_F(FirWriterTest, AFailedWriteGoesOn) {
  failAt = 0x788;
  EXPECT_EQ(writer().updateFIRFilter(1, 2, {loaded({1})}), ERR_INTERNAL_ERROR);
  EXPECT_EQ(writes.size(), 1u + 4 * 3 + 1 + 1);
  EXPECT_EQ(writes.back(), (Write{0x78C, 1u << 2}));
}

TEST_F(FirWriterTest, Disable) {
  enable = 0xFFFFFFFFu;
  EXPECT_EQ(writer().disableFIRFilter(1, 2, 3), ERR_NONE);
  EXPECT_EQ(writes, (std::vector<Write>{{0x78C, ~((1u << 2) | (1u << 8) | (1u << 14))}}));
  writes.clear();
  failAt = 0x78C;
  EXPECT_EQ(writer().disableFIRFilter(1, 5, 1), ERR_INTERNAL_ERROR);
  EXPECT_EQ(writes, (std::vector<Write>{{0x78C, ~(1u << 5)}}));
}

TEST_F(FirWriterTest, ChannelsWhoseEnableBitsAliasAreRefused) {
  FIRWriterConfig wide = kConfig;
  wide.filterStride = 16;
  const struct Case {
    FIRWriterConfig config;
    int channel;
    std::size_t filters;
  } cases[] = {
      {kConfig, 6, 1},   // meets channel 0's second filter
      {kConfig, -1, 1},  //
      {wide, 15, 3},     // the third filter would lie past bit 31
      {kConfig, 40, 0},
  };
  for (const Case& c : cases) {
    writes.clear();
    const std::vector<FIRFilterParams> filters(c.filters, loaded({1}));
    EXPECT_EQ(writer(c.config).updateFIRFilter(1, c.channel, filters), ERR_INTERNAL_ERROR) << c.channel;
    EXPECT_EQ(writer(c.config).disableFIRFilter(1, c.channel, static_cast<int>(c.filters)), ERR_INTERNAL_ERROR);
    EXPECT_TRUE(writes.empty()) << c.channel;
  }
  EXPECT_EQ(writer(wide).updateFIRFilter(1, 15, {loaded({1}), loaded({1})}), ERR_NONE);
  EXPECT_EQ(writes.back(), (Write{0x78C, (1u << 15) | (1u << 31)}));
}

}  // namespace
