// The legacy clock paths over a recording synthesiser on a board with
// simulated registers: the source divider, the ADC mode bits, the skipper
// and the refusals.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AcqClkLegacy.h"
#include "ApiErrorCodes.h"
#include "BoardAccess.h"
#include "PllAccess.h"
#include "RecordingI2CMaster.h"
#include "UpdateBoardFixture.h"

namespace {

using Writes = decltype(update_test::RegisterEntries::writes);

// Gives divider 7 and the ADC mode the test sets; the board's reached rate
// is what the test left there.
class FakeSynthesiser final : public pll::IfPLLAccess {
 public:
  // Answers 5000.0 whatever rate is asked, and keeps the over-clock value so that a test can see
  // what the path passed on.
  int calcPLL(float, double* actual, int overClock, std::uint32_t* divider) override {
    lastOverClock = overClock;
    *divider = 7;
    if (actual) *actual = 5000.0;
    return 0;
  }
  int setSampleRate(float, std::uint32_t* divider) override {
    *divider = 7;
    // The divider is set to 7 even when a test asks for a failure code.
    return setResult;
  }
  // The 256 is the over-clock value that calcPLL should receive later.
  pll::SampleRateSettings getSampleRateSettings(float) override { return {settingsResult, adcMode, 256, 1}; }
  int adcMode = 0;
  int settingsResult = 0;
  int setResult = 0;
  // -1 means calcPLL has not been called yet.
  int lastOverClock = -1;
};

// Pauses are recorded and move the time on, so bounded waits end.
class AdvancingClock final : public korva::IfWaitClock {
 public:
  std::int64_t nowNs() override { return now; }
  void sleepMs(std::uint32_t milliseconds) override {
    sleeps.push_back(milliseconds);
    // Milliseconds to nanoseconds: the skipper's pause of 2 adds 2000000.
    now += std::int64_t{milliseconds} * 1000000;
  }
  // One millisecond per yield, so a loop that polls without sleeping also reaches its deadline.
  void yield() override { now += 1000000; }
  std::int64_t now = 0;
  std::vector<std::uint32_t> sleeps;
};

// Puts board 0 on PLL_CLK with a rate divider of 1, so the synthesiser's divider reaches the
// register unchanged unless a test sets otherwise.
class LegacyClockTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    // The settle pause takes no real time and ends up in clock.sleeps, where tests can count it.
    korva::setWaitClock(&clock);
    acq_clk::registerLegacyAcqClkBackends();
    // Hands out the test's own synthesiser object, so changes to synth act on the path already
    // built.
    backendFactories().pllAccess.registerType("PLL_TEST", [this](int) { return synth; });
    record().SigRouting.AcqClk.Source = 13;
    record().AcqProp.SampleRateDivider = 1;
  }
  // The board's clock path and, unless `pll` is false, the test synthesiser.
  void describePath(const std::string& path, bool pll = true) {
    // The smallest description that names a path. Without the Devices element the board gets no
    // synthesiser.
    auto document = std::make_shared<pugi::xml_document>();
    const std::string text = "<Properties><BoardSetup><BaseBoard><Updater><AcqClkPathType>" + path +
                             "</AcqClkPathType></Updater>" + (pll ? "<Devices><PLL>PLL_TEST</PLL></Devices>" : "") +
                             "</BaseBoard></BoardSetup></Properties>";
    // An ASSERT in a helper leaves the helper alone; the calling test goes on after a failure
    // here.
    ASSERT_TRUE(document->load_string(text.c_str()));
    documents().setPropertiesXML(document);
    // The back ends are built from the description, so it has to be in place first. Calling this
    // again swaps the path within one test.
    backendAccess().getBackends()->createAll(0);
    ASSERT_NE(path_(), nullptr);
  }
  static std::shared_ptr<acq_clk::IfAcqClk> path_() { return backendAccess().getBackends()->getAcqClkPath(); }
  // Keeps the order of the writes, which matters for the strobe before the value.
  Writes writesTo(std::uint32_t offset) const {
    Writes out;
    for (const auto& w : registers->writes)
      if (w.first == offset) out.push_back(w);
    return out;
  }
  std::shared_ptr<FakeSynthesiser> synth = std::make_shared<FakeSynthesiser>();
  AdvancingClock clock;
};

// 7 * 2 gives 14 = 0x000E in the low half, and 40 * 2048 = 81920 does not fit. The refused cases
// must leave both the register and the record as they were.
TEST_F(LegacyClockTest, SourceDividerFollowsTheClockSource) {
  const struct {
    const char* name;
    std::uint32_t source, extClk, rateDivider;
    int divider;
    bool failRead;
    int result;
    std::uint32_t expected;  // BAR1 0x84
  } cases[] = {
      {"PLL_CLK times SampleRateDivider", 13, 0, 2, 7, false, 0, 0xABCD000E},
      {"another source: 1 x SampleRateDivider", 3, 0, 3, 7, false, 0, 0xABCD0003},
      {"ExtClk on", 13, 1, 2, 7, false, 0, 0xABCD0002},
      {"EXT_CLK", 48, 0, 2, 7, false, 0, 0xABCD0000},
      {"EXT_TRG", 49, 0, 2, 7, false, 0, 0xABCD0000},
      {"a divider beyond the low half", 13, 0, 40, 2048, false, 100010, 0xABCD1234},
      {"a failed read", 13, 0, 2, 7, true, 100010, 0xABCD1234},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The upper half 0xABCD stands for the bits the divider must not touch; it is set anew for
    // each case.
    registers->values[0x84] = 0xABCD1234;
    registers->writes.clear();
    registers->failReads.clear();
    if (c.failRead) registers->failReads.insert(0x84);
    record().SigRouting.AcqClk.Source = c.source;
    record().AcqProp.ExtClk = c.extClk;
    record().AcqProp.SampleRateDivider = c.rateDivider;
    // 99 matches no expected divider, so an update that did not happen shows up.
    record().ClockChain.ACQ_SRC_DIV = 99;
    EXPECT_EQ(acq_clk::setAcqSrcDiv(0, c.divider), c.result);
    EXPECT_EQ(registers->values[0x84], c.expected);
    EXPECT_EQ(record().ClockChain.ACQ_SRC_DIV, c.result == 0 ? (c.expected & 0xFFFF) : 99u);
  }
}

// Runs the whole chain, so the mode travels from the synthesiser's settings through the virtual
// bit tables into the register.
TEST_F(LegacyClockTest, AdcModeBitsOfTheGenerations) {
  const struct {
    const char* path;
    int mode;
    std::uint32_t expected;  // BAR1 0x7C from 0xFFFFFFE3 | field 0b000
  } cases[] = {
      {"AcqClkPath_Legacy_Gen2", 3, 0xFFFFFFEF},          // bits 4..2 = 0b011
      {"AcqClkPath_Legacy_Gen2", 6, 0xFFFFFFE3},          // not a Gen2 mode: field cleared
      {"AcqClkPath_Legacy_Gen1", 2, 0xFFFFFFEB},          // bits 3..2 = 0b10, bit 4 kept
      {"AcqClkPath_Legacy_Gen1", 3, 0xFFFFFFE3},          // not a Gen1 mode
      {"AcqClkPath_Legacy_Gen2_Skipper", 6, 0xFFFFFFFB},  // 0b110
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " mode " + std::to_string(c.mode));
    describePath(c.path);
    synth->adcMode = c.mode;
    // Bits 4..2 start clear and the others set, so both a wrong field and a damaged neighbour
    // would show.
    registers->values[0x7C] = 0xFFFFFFE3u;
    record().SampleRateInfo[0].ClockDivisor = 1;
    path_()->updateClockPath();
    EXPECT_EQ(registers->values[0x7C], c.expected);
    // 7 times the rate divider 1: the source divider step ran before the mode step.
    EXPECT_EQ(registers->values[0x84] & 0xFFFF, 7u);
  }
}

// Mode 2 has LR divider 64, so 64 / 2 - 1 = 0x1F on top and factor 4 gives 3 below. Mode 0 gives
// 256 and 0x7F with factor 1 giving 0. Gen1 HV has no LR part, so factor 3 leaves plain 2.
TEST_F(LegacyClockTest, SkipperStrobeThenFactorAndLrDivider) {
  const struct {
    const char* path;
    std::int32_t archetype;
    int mode;
    std::uint32_t factor;
    std::uint32_t reg;
    Writes expected;
    int result;
  } cases[] = {
      {"AcqClkPath_Legacy_Gen2_Skipper", 0, 2, 4, 0x144, {{0x144, 0x100000}, {0x144, 0x1F000003}}, 0},
      {"AcqClkPath_Legacy_Gen2_Multi", 19, 0, 1, 0xFC, {{0xFC, 0x100000}, {0xFC, 0x7F000000}}, 0},
      {"AcqClkPath_Legacy_Gen1_HV", 2, 1, 3, 0xFC, {{0xFC, 0x100000}, {0xFC, 2}}, 0},
      // A mode without LR divider: refused before the strobe.
      {"AcqClkPath_Legacy_Gen2_Multi", 0, 3, 4, 0x144, {}, 100010},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    describePath(c.path);
    identity().setArchetype(c.archetype);
    synth->adcMode = c.mode;
    record().SampleRateInfo[0].ClockDivisor = c.factor;
    clock.sleeps.clear();
    // setLRClockSkipper is declared on the legacy base, so the interface pointer has to be cast.
    auto& path = dynamic_cast<acq_clk::AcqClkPathLegacyBase&>(*path_());
    // Cleared after the path is built, so the list holds the writes of this call.
    registers->writes.clear();
    EXPECT_EQ(path.setLRClockSkipper(), c.result);
    EXPECT_EQ(writesTo(c.reg), c.expected);
    // One pause of 2 ms goes with the strobe; a refused mode must not pause either.
    EXPECT_EQ(clock.sleeps, c.expected.empty() ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{2});
  }
  // Off PLL_CLK the skipper holds 0 and no LR divider.
  record().SigRouting.AcqClk.Source = 3;
  describePath("AcqClkPath_Legacy_Gen2_Skipper");
  identity().setArchetype(0);
  registers->writes.clear();
  // A nonzero start value proves that the record is set to 0. The factor is still 4 from the last
  // case, so the 0 comes from the clock source.
  record().ClockChain.Skipper = 9;
  auto& path = dynamic_cast<acq_clk::AcqClkPathLegacyBase&>(*path_());
  EXPECT_EQ(path.setLRClockSkipper(), 0);
  EXPECT_EQ(writesTo(0x144), (Writes{{0x144, 0x100000}, {0x144, 0}}));
  EXPECT_EQ(record().ClockChain.Skipper, 0u);
}

TEST_F(LegacyClockTest, SkipperFailuresReachTheResultOfEveryGeneration) {
  // Gen1 HV merges its skipper like the generation-2 paths do.
  for (const char* p :
       {"AcqClkPath_Legacy_Gen1_HV", "AcqClkPath_Legacy_Gen2_Multi", "AcqClkPath_Legacy_Gen2_Skipper"}) {
    SCOPED_TRACE(p);
    describePath(p);
    // Failing this one register lets the source divider and the mode go through, so the error can
    // come from the skipper alone.
    registers->failWrites = {0x144};
    EXPECT_EQ(path_()->updateClockPath(), 100010);
    EXPECT_EQ(registers->values[0x84] & 0xFFFF, 7u) << "the steps before stay in effect";
  }
}

TEST_F(LegacyClockTest, ChannelModeBitsOfShiftRegistersAndExpanders) {
  channels(4, {});
  // The low bits carry the channel number and the high bits a fixed pattern, so a mixed-up channel
  // or a lost bit shows.
  for (std::uint32_t ch = 0; ch < 4; ++ch) record().UpdateState.AiChannel[ch].FamilyState = 0x1234FF00u | ch;
  describePath("AcqClkPath_Legacy_Gen1_HV");
  auto& hv = dynamic_cast<acq_clk::AcqClkPathLegacyGen1HV&>(*path_());
  // Mode 2 becomes 0x80, so each shadow word should read 0x1234FF80 plus the channel number.
  hv.setAdcModeSpi(2);
  for (std::uint32_t ch = 0; ch < 4; ++ch)
    EXPECT_EQ(record().UpdateState.AiChannel[ch].FamilyState, (0x1234FF00u & ~0xC0u) | 0x80u | ch) << ch;
  // 3 would fit the two-bit field but is not a mode, so it is refused.
  EXPECT_EQ(hv.setAdcModeSpi(3), 100010);

  // Ten channels are more than the eight that have an I2C mask, so the loop has to stop at channel
  // 8.
  channels(10, {});
  for (std::uint32_t ch = 0; ch < 10; ++ch) record().UpdateState.AiChannel[ch].FamilyState = 0;
  describePath("AcqClkPath_Legacy_Gen2_Multi");
  auto& multi = dynamic_cast<acq_clk::AcqClkPathLegacyGen2Multi&>(*path_());
  auto bus = std::make_shared<update_test::RecordingI2CMaster>();
  // Puts a recording I2C master in place of the board access; the lambda's copy of the pointer
  // keeps it alive.
  korva_seams::boardAccess.refill([bus]() -> korva_dispatch::IfBoardAccess& { return *bus; });
  EXPECT_EQ(multi.setAcdModeMux(1), ERR_INVALID_CHANNEL_NO);
  EXPECT_EQ(bus->addresses, std::vector<std::uint8_t>(8, 0x44)) << "one expander write per channel 0..7";
  for (std::uint32_t ch = 0; ch < 8; ++ch) EXPECT_EQ(record().UpdateState.AiChannel[ch].FamilyState, 0x40000u) << ch;
  // The loop returns before it stores the word of channel 8.
  EXPECT_EQ(record().UpdateState.AiChannel[8].FamilyState, 0u);
  // Refused before the channel loop starts.
  EXPECT_EQ(multi.setAcdModeMux(5), 100010);
}

TEST_F(LegacyClockTest, WithoutSynthesiser) {
  describePath("AcqClkPath_Legacy_Gen2", false);
  registers->writes.clear();
  EXPECT_EQ(path_()->updateClockPath(), 100010);
  double actual = 123.0;
  // A rate query without a synthesiser succeeds and leaves the 123.0 alone, while the update above
  // is an error.
  EXPECT_EQ(path_()->calculateSamplingRate(1000.0f, &actual), 0);
  EXPECT_EQ(actual, 123.0);
  EXPECT_TRUE(registers->writes.empty());
  describePath("AcqClkPath_Legacy_Gen2");
  EXPECT_EQ(path_()->calculateSamplingRate(1000.0f, &actual), 0);
  EXPECT_EQ(actual, 5000.0);
  // The value from the settings reached calcPLL.
  EXPECT_EQ(synth->lastOverClock, 256);
  // An error in the settings must come back as it is, without a rate calculation.
  synth->settingsResult = 100010;
  EXPECT_EQ(path_()->calculateSamplingRate(1000.0f, &actual), 100010);
}

TEST_F(LegacyClockTest, FactoryKeysAndMasks) {
  // One key is in lower case to show that names match without regard to case. Three-mode paths own
  // bits 3..2 and the others bits 4..2.
  const std::pair<const char*, std::uint32_t> keys[] = {
      {"AcqClkPath_Legacy_Gen1", 0x0C},         {"acqclkpath_legacy_gen1_hv", 0x0C},
      {"AcqClkPath_Legacy_Gen2", 0x1C},         {"AcqClkPath_Legacy_Gen2_Multi", 0x0C},
      {"AcqClkPath_Legacy_Gen2_Skipper", 0x1C},
  };
  for (const auto& [key, mask] : keys) {
    describePath(key);
    EXPECT_EQ(path_()->getAdcConMask(), mask) << key;
  }
}

}  // namespace
