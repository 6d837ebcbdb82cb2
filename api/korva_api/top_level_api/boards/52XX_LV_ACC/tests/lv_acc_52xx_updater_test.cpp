// The 52xx LV ACC AI and discrete updaters on a board whose BAR1 registers
// are recorded: the route table, the input-mode register all channels
// share, the IIR register layouts, the control word modifiers, the delay
// and the anti-aliasing presets, the discrete bus.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "AntiAliasingPresets52xxLvAcc.h"
#include "ApiErrorCodes.h"
#include "ChannelUpdateAI_52XX_LV_ACC.h"
#include "DeviceUpdater52xxLvAcc.h"
#include "IirFilterHwSetup.h"
#include "UpdateBoardFixture.h"
#include "di_bus_member_fixture.h"

namespace {

using update_test::DiBusMemberTest;

using device_update::FrontEndControlWord;
using paramupdateai::LvAccIIRCapabilities;

// The shift is on an unsigned 1, so n may run from 0 to 31; a larger n would be undefined
// behaviour.
constexpr std::uint32_t bit(int n) { return 1u << n; }
// Codes stored in float fields. Floats of this size are 128 apart and both codes are multiples of
// 128, so they are held exactly and can be compared with EXPECT_EQ.
constexpr float kAuto = 2147480576.0f;  // 0x7FFFF400
constexpr float kOff = 2147480064.0f;   // 0x7FFFF200
// The integer form of the code that float fields carry as 2147482624.0f.
constexpr std::uint32_t kNoDelay = 0x7FFFFC00;

// The port number restarts at the second multiplexer: channel 4 is port 0 of 0xE2 and channel 5 is
// port 1. The layout is checked as well as the channel, since channel 1 has a route with six
// channels but none when the layout is 8.
TEST(LvAcc52xxRoutes, SixChannelsOnTwoMultiplexers) {
  const struct Case {
    int layout, channel;
    std::optional<device_update::MuxSelection> route;
  } cases[] = {
      {6, 0, device_update::MuxSelection{0xE0, 0x40000, 0}},
      {6, 3, device_update::MuxSelection{0xE0, 0x40000, 3}},
      {6, 4, device_update::MuxSelection{0xE2, 0x40000, 0}},
      {6, 5, device_update::MuxSelection{0xE2, 0x40000, 1}},
      {6, 6, std::nullopt},
      {6, -1, std::nullopt},
      {8, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    const auto route = lv_acc_52xx::getChannelMuxSelection(c.layout, c.channel);
    // ASSERT rather than EXPECT: a mismatch must end the test here, because the lines below
    // dereference both optionals.
    ASSERT_EQ(route.has_value(), c.route.has_value());
    if (!route) continue;
    EXPECT_EQ(route->muxAddress, c.route->muxAddress);
    EXPECT_EQ(route->busWord, c.route->busWord);
    EXPECT_EQ(route->muxChannel, c.route->muxChannel);
  }
}

// Stage addresses in the order the stages are filled. The old core steps by 0x10 but jumps from
// 0x230 to 0x280; 0x240 is the common register expected in the cases below.
const std::vector<std::uint32_t> kNewCore{0x1200, 0x1220, 0x1240, 0x1260, 0x1280, 0x12A0, 0x12C0, 0x12E0};
const std::vector<std::uint32_t> kOldCore{0x200, 0x210, 0x220, 0x230, 0x280};

// Copies the leading n entries. n must not exceed the table's size, or the end iterator would lie
// outside the vector.
std::vector<std::uint32_t> first(const std::vector<std::uint32_t>& table, std::size_t n) {
  return {table.begin(), table.begin() + static_cast<std::ptrdiff_t>(n)};
}

// Kind 0 is the low-pass with control register 0x2F0, kind 1 the high-pass with 0x2F4. Flag 0
// picks the five-entry table, flags 1 and 2 the eight-entry one. A request for more stages than
// the table holds, such as 6 of 5 or 9 of 8, gives an entirely empty layout rather than a
// shortened one.
TEST(LvAcc52xxIirLayout, EachKindTakesItsStagesFromTheTableItsCoreFlagNames) {
  const LvAccIIRCapabilities board = paramupdateai::decodeLvAccIIRCapabilities(0x01010103);
  EXPECT_EQ(board.lowPassStages, 3u);
  EXPECT_EQ(board.lowPassCore, 1u);
  EXPECT_EQ(board.highPassStages, 1u);
  EXPECT_EQ(board.highPassCore, 1u);
  const struct Case {
    const char* name;
    LvAccIIRCapabilities caps;
    int kind;
    std::uint8_t flag;
    std::uint32_t control;
    std::vector<std::uint32_t> stages;
    std::uint32_t common;
  } cases[] = {
      {"the board's low-pass", board, 0, 1, 0x2F0, first(kNewCore, 3), 0x240},
      {"the board's high-pass", board, 1, 1, 0x2F4, first(kNewCore, 1), 0x240},
      {"flag 2 is the new core too", {2, 0, 2, 0}, 0, 2, 0x2F0, first(kNewCore, 2), 0x240},
      {"five stages of the old core", {5, 0, 0, 0}, 0, 0, 0x2F0, kOldCore, 0x240},
      {"six stages of the old core", {6, 0, 0, 0}, 0, 0, 0, {}, 0},
      {"nine stages of the new core", {0, 9, 0, 1}, 1, 1, 0, {}, 0},
      {"no third kind", board, 2, 1, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const korva_iir::IIRRegisterMap layout = paramupdateai::makeIIRRegisterLayout(c.caps, c.kind, c.flag);
    EXPECT_EQ(layout.selectRegister, c.control);
    // Comparing whole vectors also fixes the number of stages and their order.
    EXPECT_EQ(layout.stageRegisters, c.stages);
    EXPECT_EQ(layout.decimationRegister, c.common);
  }
}

// A disabled or bypassed IIR gives the widest analog filter whatever its corner, hence the
// bypassed case with corner 1000. The upper switch lies just above 100000, which still gets 333000
// while 100001 gets 1000000; the lower one falls somewhere between 30000 and 40000.
TEST(LvAcc52xxLowPass, AutoFollowsTheIirLowPassCorner) {
  const struct Case {
    bool enabled, bypass;
    double corner;
    float analog;
  } cases[] = {
      {false, true, 0, 1000000},     {true, true, 1000, 1000000},  {true, false, 100001, 1000000},
      {true, false, 100000, 333000}, {true, false, 40000, 333000}, {true, false, 30000, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.corner);
    korva_iir::IIRFilterParams params;
    params.enabled = c.enabled;
    params.bypass = c.bypass;
    params.freq.f_low = c.corner;
    EXPECT_EQ(paramupdateai::lowPassForIIR(params), c.analog);
  }
}

// Rates without a row of their own still get a preset: 150000 takes the 200000 row, and requests
// beyond the table end at its last rates, 3e6 at 2000000 and 0 at 100.
TEST(LvAcc52xxPresets, TheNearestRateEarlierRowFirst) {
  EXPECT_EQ(paramupdateai::findAntiAliasingPreset(150000).sampleRate, 200000);
  EXPECT_EQ(paramupdateai::findAntiAliasingPreset(3e6).sampleRate, 2000000);
  EXPECT_EQ(paramupdateai::findAntiAliasingPreset(0).sampleRate, 100);

  BOARD_AI_CHANNEL_PROP record;
  // Asks for the delay to be filled in; the second record below leaves this field at its default
  // and ends with a FIRDelay of 0.
  record.FIRDelayCompensation = 1;
  paramupdateai::applyAntiAliasingPreset(paramupdateai::findAntiAliasingPreset(20000), record);
  const float cutOffs[] = {70000, 15000, 8900};
  const std::uint32_t decimations[] = {4, 4, 3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(record.FIRLowCutOffFreq[i], cutOffs[i]);
    EXPECT_EQ(record.FIRSkipper[i], decimations[i]);
    EXPECT_EQ(record.FIRHighCutOffFreq[i], kOff);
  }
  // The f suffix matters: 1976.3 has no exact binary form, so a double literal would not equal the
  // stored float.
  EXPECT_EQ(record.FIRDelay, 1976.3f);
  EXPECT_EQ(record.FIRPassFreq, 8000.0f);

  BOARD_AI_CHANNEL_PROP uncompensated;
  paramupdateai::applyAntiAliasingPreset(paramupdateai::findAntiAliasingPreset(500000), uncompensated);
  EXPECT_EQ(uncompensated.FIRLowCutOffFreq[1], kOff) << "a stage the preset leaves off";
  EXPECT_EQ(uncompensated.FIRSkipper[1], 0u);
  EXPECT_EQ(uncompensated.FIRDelay, 0.0f);
}

// GoogleTest builds a fresh fixture and runs SetUp before each test, so the tests below may change
// the shared channel records and need not restore them. The base SetUp has to come first, because
// the settings here are made on the board it prepares.
class LvAcc52xxUpdaterTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    channels(6, {0, 1, 2, 3, 4});
    // The delay test depends on this rate: 0.3 of it is 3000, so a corner of 1000 lies below the
    // limit and 5000 above.
    record().SampleRateInfo[0].SampleRate = 10000.0f;
    for (int c = 0; c < 6; ++c) {
      BOARD_AI_CHANNEL_PROP& ai = record().AiChnProp[c];
      ai.Mode = 1;                     // Voltage
      ai.InputType = 2;                // Input
      ai.HPFilterVal = 2147482624.0f;  // not supported: DC
      ai.LPFilterVal = 2147482624.0f;
    }
  }
  // Returns a reference into the board record, so a test's assignment is also seen by calls that
  // take just a channel number, such as isHighPassActive.
  static BOARD_AI_CHANNEL_PROP& ai(int channel) { return record().AiChnProp[channel]; }
};

// All channels' nibbles share 0x40C0: without the register's value nothing
// is written, so no other channel's mode is lost.
TEST_F(LvAcc52xxUpdaterTest, TheInputModeNibbleKeepsTheOtherChannels) {
  // Channel c owns bits 4c to 4c+3. IEPE is nibble 8, so channel 2 turns 0 into 0x800; voltage is
  // nibble 4, so channel 5 turns 0x123456 into 0x423456. The unknown kind 7 is written as voltage.
  const struct Case {
    int channel, kind;
    std::uint32_t before, after;
  } cases[] = {
      {2, lv_acc_52xx::kInputModeIepe, 0, 0x800},
      {2, lv_acc_52xx::kInputModeOff, 0xF00, 0},
      {5, lv_acc_52xx::kInputModeVoltage, 0x123456, 0x423456},
      {0, 7, 0xFFFFFF, 0xFFFFF4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    registers->values[0x40C0] = c.before;
    EXPECT_EQ(lv_acc_52xx::setChannelInputModeRegister(0, c.channel, c.kind), 0);
    EXPECT_EQ(registers->values[0x40C0], c.after);
  }
  // Drops the writes recorded by the loop, so the written() checks below concern the refused calls
  // alone.
  registers->writes.clear();
  registers->failReads.insert(0x40C0);
  EXPECT_EQ(lv_acc_52xx::setChannelInputModeRegister(0, 1, lv_acc_52xx::kInputModeIepe), ERR_INTERNAL_ERROR);
  EXPECT_FALSE(registers->written(0x40C0));
  // Reads must work again here, so that the next refusal comes from the channel number and not
  // from the register.
  registers->failReads.clear();
  EXPECT_EQ(lv_acc_52xx::setChannelInputModeRegister(0, 6, lv_acc_52xx::kInputModeIepe), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_FALSE(registers->written(0x40C0));
  // A failed write gives the same code as a failed read.
  registers->failWrites.insert(0x40C0);
  EXPECT_EQ(lv_acc_52xx::setChannelInputModeRegister(0, 1, lv_acc_52xx::kInputModeIepe), ERR_INTERNAL_ERROR);
}

// Channels the route table does not hold reach no chip and no register.
TEST_F(LvAcc52xxUpdaterTest, AChannelWithoutRouteWritesNothing) {
  channels(8, {0, 6, 7});
  paramupdateai::ChannelUpdateAI_52XX_LV_ACC updater(0);
  // One updater takes the three refusals in turn, and the check after the loop covers the writes
  // of them together.
  for (int channel : {-1, 6, 7}) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(updater.updateChannel(channel), ERR_AI_CHANNEL_NOT_VALID);
  }
  EXPECT_TRUE(registers->writes.empty());
}

TEST_F(LvAcc52xxUpdaterTest, TheIirCapabilityComesFromTheBoard) {
  paramupdateai::ChannelUpdateAI_52XX_LV_ACC updater(0);
  // Constructing the updater does not load the capability; it shows no stages until initFromBoard
  // has read 0x248.
  EXPECT_EQ(updater.iirCapabilities().lowPassStages, 0u);
  registers->values[0x248] = 0x01010103;
  EXPECT_EQ(updater.initFromBoard(), 0);
  EXPECT_EQ(updater.iirCapabilities().lowPassStages, 3u);
  EXPECT_EQ(updater.iirCapabilities().highPassCore, 1u);
  // Without the word the board shows no stages.
  registers->failReads.insert(0x248);
  // The failed read is not reported: the answer is still 0, and the three stages decoded earlier
  // are replaced by none instead of being kept.
  EXPECT_EQ(updater.initFromBoard(), 0);
  EXPECT_EQ(updater.iirCapabilities().lowPassStages, 0u);
}

// Each word starts with all bits set, so a relay missing from the expected set must have been
// actively cleared. Range 8, for example, keeps bits 1, 13 and 16, which is 0x12002 of the mask
// 0x13002. A refused id answers its error and still leaves the four relays cleared.
TEST_F(LvAcc52xxUpdaterTest, TheRangeRelaysFollowTheRangeId) {
  paramupdateai::ChannelUpdateAI_52XX_LV_ACC updater(0);
  const std::uint32_t relays = bit(1) | bit(12) | bit(13) | bit(16);
  const struct Case {
    std::int32_t id;
    std::uint32_t set;
    int result;
  } cases[] = {
      {0, 0, 0},
      {1, bit(12), 0},
      {2, bit(16), 0},
      {3, bit(1), 0},
      {4, bit(1) | bit(12), 0},
      {5, bit(1) | bit(16), 0},
      {6, bit(1) | bit(13), 0},
      {7, bit(1) | bit(13), 0},
      {8, bit(1) | bit(13) | bit(16), 0},
      {9, bit(1) | bit(13) | bit(16), 0},
      {10, 0, ERROR_AI_RANGE_NOT_VALID},
      {-1, 0, ERROR_AI_RANGE_NOT_VALID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ai(0).RangeDefNode = {c.id, 1.0f};
    FrontEndControlWord word(0xFFFFFF);
    EXPECT_EQ(updater.fillTCA6424(0, ai(0), word), c.result);
    EXPECT_EQ(word.to_ulong() & relays, c.set);
  }
}

// The input switches (bits 0, 2, 3, 14, 15, 21) by mode and input type,
// from a word with all of them set and from one with none; combinations
// the board has no switches for leave them.
TEST_F(LvAcc52xxUpdaterTest, TheInputSwitchesFollowModeAndInputType) {
  // As the TEDS tests use these codes, mode 4 is IEPE, type 38 its bias input and type 40 its TEDS
  // scan input. The scan differs from the bias input in bit 0 alone.
  paramupdateai::ChannelUpdateAI_52XX_LV_ACC updater(0);
  const std::uint32_t switches = bit(0) | bit(2) | bit(3) | bit(14) | bit(15) | bit(21);
  const struct Case {
    std::uint32_t mode, type;
    std::uint32_t set;  // among the switches; the rest cleared
    bool kept;          // the combination changes nothing
  } cases[] = {
      {0, 0, bit(0) | bit(2) | bit(3) | bit(21), false},
      {0, 2, bit(0) | bit(2) | bit(3) | bit(21), false},
      {0, 1, bit(0) | bit(2) | bit(3) | bit(15) | bit(21), false},
      {0, 33, bit(0) | bit(3) | bit(14) | bit(21), false},
      {1, 0, bit(0) | bit(2) | bit(3) | bit(14) | bit(21), false},
      {1, 33, bit(0) | bit(2) | bit(3) | bit(14) | bit(21), false},
      {1, 2, bit(0) | bit(2) | bit(21), false},
      {4, 2, bit(0) | bit(21), false},
      {4, 38, bit(0) | bit(21), false},
      {4, 40, bit(21), false},
      {4, 4, 0, true},
      {1, 4, 0, true},
  };
  // A valid range id is needed for the expected answer of 0; its relays lie outside the switch
  // mask and do not disturb the comparison.
  ai(0).RangeDefNode = {3, 0.1f};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << "/" << c.type);
    ai(0).Mode = c.mode;
    ai(0).InputType = c.type;
    // Starting from 0 shows which switches get set, starting from the full mask which get cleared.
    // For mode 4 with type 40 both must end at bit 21 alone, while a kept combination must return
    // each start unchanged.
    for (std::uint32_t start : {0u, switches}) {
      FrontEndControlWord word(start);
      EXPECT_EQ(updater.fillTCA6424(0, ai(0), word), 0);
      EXPECT_EQ(word.to_ulong() & switches, c.kept ? start : c.set);
    }
  }
  // The modifier clears 5..7 and 18..20 and keeps the trim, bit 17 and the
  // analog low-pass.
  const std::uint32_t kept = 0xF00u | bit(17) | bit(22) | bit(23);
  FrontEndControlWord word(0xFFFFFF);
  ai(0).Mode = 1;
  ai(0).InputType = 2;
  updater.fillTCA6424(0, ai(0), word);
  // The mask joins the bits to keep with those to clear, so one comparison tests both: the result
  // must be exactly 0xC20F00.
  EXPECT_EQ(word.to_ulong() & (kept | 0x1C00E0u), kept);
}

// Bits 0, 2 and 3 are set (0 becomes 0xD), and bits 1, 12 to 16 and 21 are cleared (0xFFFFFF loses
// 0x21F002). Other bits stay, as 0x020708 shows: it gains only bits 0 and 2.
TEST_F(LvAcc52xxUpdaterTest, ThePowerSaveWordOpensRelaysAndSwitches) {
  const struct Case { std::uint32_t before, after; } cases[] = {{0, 0xD}, {0xFFFFFF, 0xDE0FFD}, {0x020708, 0x02070D}};
  for (const Case& c : cases) {
    FrontEndControlWord word(c.before);
    EXPECT_EQ(paramupdateai::fill_power_save(word), 0);
    EXPECT_EQ(word.to_ulong(), c.after);
  }
}

TEST_F(LvAcc52xxUpdaterTest, AutomaticCouplingFollowsTheHighPassIir) {
  paramupdateai::ChannelUpdateAI_52XX_LV_ACC updater(0);
  // The fixture's value means DC, so automatic coupling has to be chosen here before the IIR
  // corner can decide.
  ai(0).HPFilterVal = kAuto;
  const struct Case {
    float hpiir;
    bool ac;
  } cases[] = {{0.5f, true}, {kOff, false}, {2147482624.0f, false}, {0.0f, false}};
  // Only the real corner of 0.5 gives AC; the off code, the not-supported code and 0 count as no
  // high-pass, although both codes are large positive floats.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hpiir);
    ai(0).HPIIRFilterVal = c.hpiir;
    EXPECT_EQ(updater.isHighPassActive(0), c.ac);
  }
}

// "iirfilter_delay": the low-pass IIR's group delay in ns plus 1000; a
// second-order Butterworth at 1 kHz delays sqrt(2) / (2 pi 1000 Hz), of
// which the table keeps four digits of the constant (2250 ns).
TEST_F(LvAcc52xxUpdaterTest, TheDelayOfTheLowPassIir) {
  paramupdateai::ChannelUpdateAI_52XX_LV_ACC updater(0);
  // The constant is 0.22507..., cut to 2250 after scaling by 1e4. At 1000 Hz the expected delay is
  // 1e5 / 1000 * 2250 + 1000 = 226000 ns.
  const double k = std::floor(1e4 * std::sqrt(2.0) / (2.0 * 3.14159265358979323846));
  const struct Case {
    const char* name;
    float corner;
    std::uint32_t type, order;
    std::uint32_t delay;
  } cases[] = {
      {"Butterworth 2", 1000, 1, 2, static_cast<std::uint32_t>(1e5 / 1000 * k + 1000)},
      {"bypassed", kOff, 1, 2, kNoDelay},
      {"above 0.3 of the rate", 5000, 1, 2, kNoDelay},
      {"Chebyshev", 1000, 2, 2, 1000},
      {"odd order", 1000, 1, 3, 0},
      {"order 16", 1000, 0, 16, 0},
  };
  // Three outcomes must stay apart: a bypassed filter or too high a corner gives the no-delay
  // code, Chebyshev gives the bare 1000, and an order that is odd or 16 gives 0 without the 1000.
  // The call answers 0 in each case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ai(0).IIRFilterVal = c.corner;
    ai(0).IIRFilterType = c.type;
    ai(0).IIRFilterOrder = c.order;
    // A non-zero start value, so the check for 0 proves that the field is cleared and not merely
    // left alone.
    ai(0).FIRDelay = 5.0f;
    EXPECT_EQ(updater.updateEffectiveDelayCompensation(0, ai(0)), 0);
    EXPECT_EQ(ai(0).IIRFilterDelay, c.delay);
    EXPECT_EQ(ai(0).FIRDelay, 0.0f);
  }
  // With the anti-aliasing presets on, the FIR fields follow the rate.
  ai(0).FIRAdvAntiAliasing = 0x7FFFF100;
  ai(0).FIRDelayCompensation = 1;
  // 20000 selects the same preset row as the preset test above, hence the same skipper 3 and delay
  // 1976.3.
  record().SampleRateInfo[0].SampleRate = 20000.0f;
  EXPECT_EQ(updater.updateEffectiveDelayCompensation(0, ai(0)), 0);
  EXPECT_EQ(ai(0).FIRSkipper[2], 3u);
  EXPECT_EQ(ai(0).FIRDelay, 1976.3f);
}

// The first number of the last pair matches the groups of six that hold a channel with Used 1:
// channel 7 gives 1, channels 0, 6 and 11 give 2, and channels 5 and 14 give 2. With Used 2 that
// pair stays zero, while the expected 7 and {1, 0} are the same as for Used 1.
TEST_F(DiBusMemberTest, LvAcc52xxOneBusCountedBySixes) {
  run("DiUpdate_52xx_LV_ACC", {
                                  {"none", 12, {}, 0, {0, 0}, {0, 0}},
                                  {"7", 12, {{7, 1}}, 7, {1, 0}, {1, 1}},
                                  {"0, 6 and 11", 12, {{0, 1}, {6, 1}, {11, 1}}, 7, {1, 0}, {2, 1}},
                                  {"12 and up", 16, {{5, 1}, {14, 1}}, 7, {1, 0}, {2, 1}},
                                  {"Used byte 2 enables, counts not", 12, {{3, 2}}, 7, {1, 0}, {0, 0}},
                              });
}

}  // namespace
