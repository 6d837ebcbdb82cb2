// The 43XX_MULTI channel routes and locations, the PWM code of the
// excitation supply and the excitation limits.
#include <gtest/gtest.h>

#include <cmath>

#include "ApiErrorCodes.h"
#include "BoardInit43xxMulti.h"
#include "ChannelUpdateAI_HighSpeed_Multi.h"
#include "HsMultiRoutes.h"

namespace {

using hs_multi::ChannelRoute;

// With four channels the port and the location are both the channel number. With eight, even
// channels use bus 0x40000 and odd ones 0x80000, the port is channel / 2, and the odd half's
// locations start at 4. Channel 5 thus has port 2, half 1 and location 4 + 2 = 6.
TEST(HsMultiRoutes, RoutesAndLocationsOfBothVariants) {
  struct Case {
    bool eight;
    int channel;
    ChannelRoute route;
    int half;
    int location;
  };
  const Case cases[] = {
      {false, 0, {0xE0, 0x40000, 0}, 0, 0}, {false, 3, {0xE0, 0x40000, 3}, 0, 3}, {true, 0, {0xE0, 0x40000, 0}, 0, 0},
      {true, 1, {0xE0, 0x80000, 0}, 1, 4},  {true, 4, {0xE0, 0x40000, 2}, 0, 2},  {true, 5, {0xE0, 0x80000, 2}, 1, 6},
      {true, 7, {0xE0, 0x80000, 3}, 1, 7},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(hs_multi::getChannelRoute(c.eight, c.channel) == c.route) << c.eight << " " << c.channel;
    const hs_multi::location_info info = hs_multi::getLocationInfo(c.eight, c.channel);
    EXPECT_EQ(info.hw_channel_a_h, c.half) << c.channel;
    EXPECT_EQ(info.location, c.location) << c.channel;
  }
  EXPECT_FALSE(hs_multi::hasRoute(false, 4));
  EXPECT_TRUE(hs_multi::hasRoute(true, 7));
  EXPECT_FALSE(hs_multi::hasRoute(true, 8));
  EXPECT_FALSE(hs_multi::hasRoute(true, -1));
}

TEST(HsMultiRoutes, CalibrationIndexIsTheChannelsLocation) {
  // Indexed by channel: neighbouring channels lie four locations apart, as even ones fill 0 to 3
  // and odd ones 4 to 7.
  const int eight[] = {0, 4, 1, 5, 2, 6, 3, 7};
  for (int channel = 0; channel < 8; ++channel) {
    // Reset for each channel, so a call that leaves the index alone cannot pass on the previous
    // result.
    int index = -1;
    EXPECT_EQ(hs_multi::calibrationIndex(true, channel, index), 0);
    EXPECT_EQ(index, eight[channel]) << channel;
  }
  int index = -1;
  EXPECT_EQ(hs_multi::calibrationIndex(false, 3, index), 0);
  EXPECT_EQ(index, 3);
  index = -1;
  EXPECT_EQ(hs_multi::calibrationIndex(false, 4, index), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(hs_multi::calibrationIndex(true, 8, index), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(index, -1) << "untouched";
}

// The code independently: round(((v / 2 + 2.8) / 0.147) * 0.39), half
// away from zero, limited below at 0 and mapped to 40 above 37.
TEST(HsMultiRoutes, PwmCodeOfAVoltage) {
  struct Case {
    VALUEUNIT value;
    int code;
  };
  // 22.6 V gives 37.41, rounded to 37, while 22.7 V gives 37.54, rounded to 38 and so mapped to
  // 40. Zero volts is a case of its own: the formula would give 7, but the code is 0. A unit that
  // is no voltage also gives 0, where 3 V would give 11.
  const Case cases[] = {
      {{0.0f, 0x10000}, 0},     {{1.0f, 0x10000}, 9},   {{5.0f, 0x10000}, 14},  {{12.0f, 0x10000}, 23},
      {{22.6f, 0x10000}, 37},   {{22.7f, 0x10000}, 40}, {{24.0f, 0x10000}, 40}, {{-10.0f, 0x10000}, 0},
      {{3000.0f, 0x11003}, 11}, {{10.0f, 0x10000}, 21}, {{15.0f, 0x10000}, 27}, {{3.0f, 0x21003}, 0},
      {{5.0f, 0xFFFF0000u}, 0}, {{-5.6f, 0x10000}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hs_multi::voltageToPwmCode(c.value), c.code) << c.value.Val << " " << std::hex << c.value.Unit;
}

// The budget is in milliwatts: 1000 for a 24 V supply, 650 for the other settings tried. The unit
// counts as well as the number, so 24000 mV matches and 24 mA does not.
TEST(HsMultiExcitation, PowerBudgetAndLimits) {
  BOARD_AI_CHANNEL_PROP record;
  record.Excitation = 24.0f;
  record.ExcitationUnit = 0x10000;
  EXPECT_EQ(paramupdateai::excitationPowerBudget(record), 1000.0f);
  record.Excitation = 24000.0f;
  record.ExcitationUnit = 0x11003;  // mV
  EXPECT_EQ(paramupdateai::excitationPowerBudget(record), 1000.0f);
  record.Excitation = 10.0f;
  record.ExcitationUnit = 0x10000;
  EXPECT_EQ(paramupdateai::excitationPowerBudget(record), 650.0f);
  record.Excitation = 24.0f;
  record.ExcitationUnit = 0x21003;  // 24 mA is no 24 V supply
  EXPECT_EQ(paramupdateai::excitationPowerBudget(record), 650.0f);

  struct VoltageCase {
    float volts;
    float budget;
    float milliamperes;
  };
  // The current is budget / voltage, capped at 100 mA. 5 V would allow 130 mA and 5.01 V about
  // 129.7 mA, so both are capped; 10 V gives 650 / 10 = 65 mA.
  for (const VoltageCase& c : {VoltageCase{5.0f, 650.0f, 100.0f}, VoltageCase{5.01f, 650.0f, 100.0f},
                               VoltageCase{10.0f, 650.0f, 65.0f}, VoltageCase{24.0f, 1000.0f, 1000.0f / 24.0f}}) {
    VALUEUNIT current{};
    ASSERT_EQ(paramupdateai::maxCurrentForVoltage({c.volts, 0x10000}, current, c.budget), 0);
    EXPECT_EQ(current.Unit, 0x21003u);
    EXPECT_NEAR(current.Val, c.milliamperes, 1e-3) << c.volts;
  }
  VALUEUNIT out{};
  EXPECT_EQ(paramupdateai::maxCurrentForVoltage({5.0f, 0x21003}, out, 650.0f), ERR_INTERNAL_ERROR);

  struct CurrentCase {
    VALUEUNIT current;
    float limit;
    float volts;
  };
  // The limit is returned if the budget carries it: 20 mA at 24 V is 480 mW. 30 mA would need 720
  // mW, so the answer drops to 10 V, not to the 21.7 V the budget would just allow. 66 mA at 10 V
  // is 660 mW, still too much, which leaves 5 V. The last row is 20 mA given in amperes.
  for (const CurrentCase& c : {CurrentCase{{20.0f, 0x21003}, 24.0f, 24.0f}, CurrentCase{{30.0f, 0x21003}, 24.0f, 10.0f},
                               CurrentCase{{20.0f, 0x21003}, 15.0f, 15.0f}, CurrentCase{{66.0f, 0x21003}, 24.0f, 5.0f},
                               CurrentCase{{0.02f, 0x20000}, 24.0f, 24.0f}}) {
    VALUEUNIT voltage{};
    ASSERT_EQ(paramupdateai::voltageForCurrent(c.current, voltage, 650.0f, c.limit), 0);
    EXPECT_EQ(voltage.Val, c.volts) << c.current.Val;
  }
  EXPECT_EQ(paramupdateai::voltageForCurrent({1.0f, 0x10000}, out, 650.0f, 24.0f), ERR_INTERNAL_ERROR);
}

TEST(HsMultiFilters, RegisterLayouts) {
  // The default configuration has four low-pass sections, hence four stage registers 0x10 apart
  // with the decimation register following at 0x240. The high pass starts at the same 0x200, and
  // its own select register, 0x2F4, tells the two apart.
  const paramupdateai::Iir43xxConfiguration defaults;
  const korva_iir::IIRRegisterMap lowPass = paramupdateai::iir43xxRegisterLayout(defaults, 0, 0);
  EXPECT_EQ(lowPass.selectRegister, 0x2F0u);
  EXPECT_EQ(lowPass.stageRegisters, (std::vector<std::uint32_t>{0x200, 0x210, 0x220, 0x230}));
  EXPECT_EQ(lowPass.decimationRegister, 0x240u);
  const korva_iir::IIRRegisterMap highPass = paramupdateai::iir43xxRegisterLayout(defaults, 1, 0);
  EXPECT_EQ(highPass.selectRegister, 0x2F4u);
  EXPECT_EQ(highPass.stageRegisters, (std::vector<std::uint32_t>{0x200}));
  // Six sections give six registers, now 0x20 apart, and the last argument 1 moves the block up by
  // 0x1000.
  paramupdateai::Iir43xxConfiguration wide{6, 1, 1, 1};
  EXPECT_EQ(paramupdateai::iir43xxRegisterLayout(wide, 0, 1).stageRegisters,
            (std::vector<std::uint32_t>{0x1200, 0x1220, 0x1240, 0x1260, 0x1280, 0x12A0}));
  EXPECT_EQ(paramupdateai::iir43xxRegisterLayout(wide, 0, 0).selectRegister, 0u);
  // Nine sections yield an empty list rather than a shortened one, so a caller has to expect a
  // layout without stage registers.
  wide.stage0Sections = 9;
  EXPECT_TRUE(paramupdateai::iir43xxRegisterLayout(wide, 0, 1).stageRegisters.empty());
}

}  // namespace
