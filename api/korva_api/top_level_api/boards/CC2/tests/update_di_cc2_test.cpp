// The chassis controller's digital I/O on a board whose BAR1 registers are
// recorded: the bus enable, the routing byte of each of DIO8..DIO11 and the
// fractional frequency generators, whose settings are checked against the
// period they must give (exact rationals).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "UpdateBoardFixture.h"
#include "UpdateDI_CC2.h"
#include "korva_test/captured_dev_log.h"

namespace {

using paramupdatedi::UpdateDI_CC2;
using update_test::UpdateBoardTest;

// Drives the digital I/O updater against recorded registers, mostly through setMode, with the
// channel records as input and the register values as the result. The fixture's reset puts record
// and registers back to a known start, and cases that loop call it or clear the writes where
// leftovers would matter. The generator tests check both literal register values and, through
// expectExactPeriod, the period these values add up to.
constexpr std::uint32_t kHertz = 0x00040000;
enum : std::uint32_t { kDi = 1, kDio = 3, kFrequencyClock = 23, kIrig = 24, kPps = 25, kClk10 = 26, kCustom = 27 };

class UpdateDICC2Test : public UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    reset();
  }
  // Twelve channels, DIO8..DIO11 plain DIO, no register written yet.
  void reset() {
    record().FeatureInfo.Board.MaxChannelCountDiscret = 12;
    for (int c = 0; c < 12; ++c) record().DiChnProp[c] = BOARD_DI_CHANNEL_PROP{};
    // setMode visits all four channels and merges their results, so each needs a mode it can route
    // or an unrelated channel would spoil the expected result.
    for (int c = 8; c <= 11; ++c) record().DiChnProp[c].Mode = kDio;
    registers->values.clear();
    registers->writes.clear();
  }
  static BOARD_DI_CHANNEL_PROP& dio(int channel) { return record().DiChnProp[channel]; }
  std::vector<std::uint32_t> writesTo(std::uint32_t offset) const {
    std::vector<std::uint32_t> values;
    for (const auto& [where, value] : registers->writes)
      if (where == offset) values.push_back(value);
    return values;
  }
  void frequency(int channel, float hertz) {
    dio(channel).Mode = kFrequencyClock;
    dio(channel).Frequency = VALUEUNIT{hertz, kHertz};
  }
  // divider, interval, denom, num of channel 8's generator.
  std::vector<std::uint32_t> generator() {
    return {registers->values[0x4200], registers->values[0x4204], registers->values[0x4208], registers->values[0x420C]};
  }
};

TEST_F(UpdateDICC2Test, TheBusEnableFollowsTheUsedChannels) {
  UpdateDI_CC2 updater;
  // Channel 3 lies on bus 0 and gives enable value 1; channel 9, added below, lies on bus 1 and
  // makes it 3.
  dio(3).Used = 1;
  EXPECT_EQ(updater.updateHardware(0), ERR_NONE);
  EXPECT_EQ(registers->values[0x40A0], 1u);
  EXPECT_EQ(updater.countActiveDIChannels(0), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
  dio(9).Used = 1;
  EXPECT_EQ(updater.updateHardware(0), ERR_NONE);
  EXPECT_EQ(registers->values[0x40A0], 3u);
  EXPECT_EQ(updater.countActiveDIChannels(0), (std::pair<std::uint32_t, std::uint32_t>{2, 1}));

  registers->failWrites.insert(0x40A0);
  EXPECT_EQ(updater.updateReg_DIO_BUS_EN(0), ERR_INTERNAL_ERROR) << "a bus left off is reported";
  registers->failWrites.clear();

  // The writes of the earlier calls are dropped, so the empty list below speaks for the refused
  // count alone.
  registers->writes.clear();
  // 16 is not among the accepted channel counts, so the update must fail before it touches the
  // register.
  record().FeatureInfo.Board.MaxChannelCountDiscret = 16;
  korva_test::CapturedDevLog log(LogOnError);
  EXPECT_EQ(updater.updateReg_DIO_BUS_EN(0), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(writesTo(0x40A0).empty());
  // Channels 3 and 9 are still marked used; with the unsupported channel count they are not
  // counted.
  EXPECT_EQ(updater.countActiveDIChannels(0), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
}

TEST_F(UpdateDICC2Test, EachRoutedModeWritesItsChannelsByteAlone) {
  // The expected byte is the output select in bits 6 and 7 plus the signal number. PPS on DIO11 is
  // 0x80 | 23 = 0x97, and CLK10 inverted on DIO9 is 0xC0 | 18 = 0xD2.
  const struct {
    const char* name;
    int channel;
    std::uint32_t mode, invert, source;
    std::uint32_t byte;
  } cases[] = {
      {"IRIG inverted on DIO10", 10, kIrig, 1, 0, 0xD6}, {"PPS on DIO11", 11, kPps, 0, 0, 0x97},
      {"CLK10 inverted on DIO9", 9, kClk10, 1, 0, 0xD2}, {"FREQ_OUT_DO2 on DIO8", 8, kCustom, 0, 16, 0x90},
      {"PPS_REC on DIO8", 8, kCustom, 1, 24, 0x9D},  // custom signals are never inverted
      {"TRIG3 on DIO9", 9, kCustom, 0, 4, 0x84},         {"DIO on DIO10", 10, kDio, 0, 0, 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    // The register starts with bits set in every byte, so a byte that is only partly replaced
    // shows up in the comparison.
    registers->values[0x4100] = 0xA5A5A5A5;
    dio(c.channel).Mode = c.mode;
    dio(c.channel).InvertSignal = c.invert;
    dio(c.channel).Source = c.source;
    UpdateDI_CC2 updater;
    EXPECT_EQ(updater.setMode(0), ERR_NONE);
    const std::uint32_t shift = 8 * (c.channel & 3);
    // The other routable channels are plain DIO (0); the channel has its byte.
    std::uint32_t expected = 0;
    // For DIO10 the shift is 16, so its 0xD6 is expected as 0x00D60000 with the three other bytes
    // 0.
    expected |= c.byte << shift;
    EXPECT_EQ(registers->values[0x4100], expected);
  }
}

TEST_F(UpdateDICC2Test, AChannelThatCannotBeRoutedDoesNotStopTheOthers) {
  const struct {
    const char* name;
    std::uint32_t mode, source;
    const char* line;
  } cases[] = {
      {"DI on DIO9", kDi, 0, nullptr},
      {"custom source 25 on DIO9", kCustom, 25, "Condition in_sel failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    korva_test::CapturedDevLog log(LogOnError);
    dio(9).Mode = c.mode;
    dio(9).Source = c.source;
    dio(10).Mode = kIrig;
    dio(11).Mode = kPps;
    // Starting from all ones tells a byte that was skipped (0xFF) from one that was written.
    registers->values[0x4100] = 0xFFFFFFFF;
    EXPECT_EQ(UpdateDI_CC2().setMode(0), ERR_INTERNAL_ERROR);
    // DIO11 carries PPS, 0x97, and DIO10 carries IRIG without inversion, 0x80 | 22 = 0x96. Both
    // are handled after the failing DIO9.
    EXPECT_EQ(registers->values[0x4100] & 0xFFFF0000, 0x97960000u) << "DIO10 and DIO11 still configured";
    EXPECT_EQ(registers->values[0x4100] & 0xFF00, 0xFF00u) << "DIO9 untouched";
    // The plain DI case has no log line to look for, so it counts as found from the start.
    bool logged = c.line == nullptr;
    for (const std::string& line : log.texts()) logged |= line.find(c.line ? c.line : "") != std::string::npos;
    EXPECT_TRUE(logged);
  }
}

// (divider + 1) + 1 / (interval + num / denom) base periods must be
// 200 MHz / f exactly, or the exact divider with no fraction at all.
void expectExactPeriod(std::uint32_t f, const std::vector<std::uint32_t>& g) {
  // The products below outgrow 32 bits, so they are formed in 128.
  const unsigned __int128 base = 200'000'000;
  const std::uint32_t divider = g[0], interval = g[1], denom = g[2], num = g[3];
  if (base % f == 0) {
    EXPECT_EQ(divider + 1u, base / f);
    EXPECT_EQ(interval, 0u);
    EXPECT_EQ(denom, 0u);
    EXPECT_EQ(num, 0u);
    return;
  }
  ASSERT_GT(denom, 0u);
  // A num of denom or more would hold a whole step that belongs in interval.
  ASSERT_LT(num, denom);
  // period = (divider + 1) + denom / (interval * denom + num) = base / f
  const unsigned __int128 q = static_cast<unsigned __int128>(interval) * denom + num;
  // Both sides are multiplied by q x f, which avoids any rounding by division. For 3 Hz, q is 1 x
  // 2 + 1 = 3, and 66,666,666 x 3 x 3 + 2 x 3 = 600,000,000 equals 200,000,000 x 3.
  EXPECT_EQ((static_cast<unsigned __int128>(divider) + 1) * q * f + static_cast<unsigned __int128>(denom) * f, base * q)
      << f;
}

TEST_F(UpdateDICC2Test, TheGeneratorGivesTheFrequencyExactly) {
  const struct {
    float hertz;
    std::vector<std::uint32_t> registers;  // divider, interval, denom, num
  } cases[] = {
      {3.0f, {66'666'665, 1, 2, 1}},  {1'000'000.0f, {199, 0, 0, 0}},
      {7.0f, {28'571'427, 1, 4, 3}},  {200'000'000.0f, {0, 0, 0, 0}},
      {1.0f, {199'999'999, 0, 0, 0}}, {2.5f, {66'666'665, 1, 2, 1}},  // rounded up to 3 Hz
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hertz);
    frequency(8, c.hertz);
    EXPECT_EQ(UpdateDI_CC2().setMode(0), ERR_NONE);
    EXPECT_EQ(generator(), c.registers);
    // The ceiling repeats the rounding in setMode, so 2.5 is checked against the period of 3 Hz.
    expectExactPeriod(static_cast<std::uint32_t>(std::ceil(c.hertz)), generator());
    EXPECT_EQ(registers->values[0x4100] & 0xFF, 0x90u) << "routed to its own generator";
  }
  // Whole frequencies a float does not hold, and numbers the table does not
  // name, against the same exact period.
  EXPECT_EQ(UpdateDI_CC2().setFrequencyClockFrequency(0, 8, 30'000'001), ERR_NONE);
  // 200,000,000 / 30,000,001 is 6 with remainder 19,999,994. That gives divider 5 and interval 1,
  // and leaves 10,000,007 over the remainder as the fraction.
  EXPECT_EQ(generator(), (std::vector<std::uint32_t>{5, 1, 19'999'994, 10'000'007}));
  for (std::uint32_t f : {30'000'001u, 13u, 999'983u, 65'537u, 123'456'789u, 199'999'999u}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(UpdateDI_CC2().setFrequencyClockFrequency(0, 8, f), ERR_NONE);
    expectExactPeriod(f, generator());
  }
}

TEST_F(UpdateDICC2Test, AnExactDividerAfterAFractionalOneClearsTheFraction) {
  // 3 Hz leaves 1, 2 and 1 in the fraction registers; the exact 1 MHz divider must overwrite them
  // with zeros.
  frequency(8, 3.0f);
  ASSERT_EQ(UpdateDI_CC2().setMode(0), ERR_NONE);
  frequency(8, 1'000'000.0f);
  ASSERT_EQ(UpdateDI_CC2().setMode(0), ERR_NONE);
  EXPECT_EQ(generator(), (std::vector<std::uint32_t>{199, 0, 0, 0}));
}

TEST_F(UpdateDICC2Test, AFrequencyOutOfRangeWritesNoGenerator) {
  // NaN already fails the lower bound, while infinity passes it and is stopped by the upper one.
  const struct {
    float hertz;
    const char* line;
  } cases[] = {
      {200'000'016.0f, "Condition frequency <= 200'000'000 failed"},  // the next float above
      {0.5f, "Condition frequency >= 1 failed"},
      {-3.0f, "Condition frequency >= 1 failed"},
      {std::numeric_limits<float>::quiet_NaN(), "Condition frequency >= 1 failed"},
      {std::numeric_limits<float>::infinity(), "Condition frequency <= 200'000'000 failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    registers->writes.clear();
    korva_test::CapturedDevLog log(LogOnError);
    frequency(8, c.hertz);
    EXPECT_EQ(UpdateDI_CC2().setMode(0), ERR_INTERNAL_ERROR);
    // These are the four generator registers and the control register of channel 8. The routing
    // register is left out, as the other three channels still write it.
    for (std::uint32_t offset : {0x4200u, 0x4204u, 0x4208u, 0x420Cu, 0x421Cu})
      EXPECT_TRUE(writesTo(offset).empty()) << offset;
    bool logged = false;
    for (const std::string& line : log.texts()) logged |= line.find(c.line) != std::string::npos;
    EXPECT_TRUE(logged);
  }
  registers->writes.clear();
  // Direct calls show that the function keeps its own limits without setMode in front: one
  // frequency just above the base clock, one channel just below the routable ones.
  EXPECT_EQ(UpdateDI_CC2().setFrequencyClockFrequency(0, 8, 200'000'001), ERR_INTERNAL_ERROR);
  EXPECT_EQ(UpdateDI_CC2().setFrequencyClockFrequency(0, 7, 1000), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(registers->writes.empty());
}

TEST_F(UpdateDICC2Test, ContinuousOutputIsBitZeroAndBitTwoIsAlwaysSet) {
  // The preset upper bits must survive both updates, which shows that the control register is read
  // before it is written.
  registers->values[0x421C] = 0xF0;
  frequency(8, 1000.0f);
  dio(8).ContinuousOutput = 1;
  ASSERT_EQ(UpdateDI_CC2().setMode(0), ERR_NONE);
  EXPECT_EQ(registers->values[0x421C], 0xF5u);
  dio(8).ContinuousOutput = 0;
  ASSERT_EQ(UpdateDI_CC2().setMode(0), ERR_NONE);
  EXPECT_EQ(registers->values[0x421C], 0xF4u);
  // 0x4204 is the second generator register, so the divider is already written when the failure
  // occurs.
  registers->failWrites.insert(0x4204);
  frequency(8, 3.0f);
  EXPECT_EQ(UpdateDI_CC2().setMode(0), ERR_INTERNAL_ERROR) << "a failed generator write is answered";
}

}  // namespace
