// The l1b updater's excitation voltage on a recording bus: which
// calibration table serves a request, the DAC code it gives (checked
// against codes computed by hand), and what reaches the DAC7678 and the two
// PCA9554 switch registers.
#include <gtest/gtest.h>

#include <string>

#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "ChannelUpdateAI_41xx_xxx_l1b.h"
#include "i2c_bus_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace {

using paramupdateai::ChannelUpdateAI_41xx_xxx_l1b;
using Table = ChannelUpdateAI_41xx_xxx_l1b::ExcitationCalTable;

constexpr std::uint32_t kVolt = 0x10000;
constexpr std::uint32_t kMilliVolt = 0x11003;
constexpr std::uint32_t kMilliAmpere = 0x21003;

// The updater's steps beside the channel expander, reachable by the test.
class ExposedL1b : public ChannelUpdateAI_41xx_xxx_l1b {
 public:
  using ChannelUpdateAI_41xx_xxx_l1b::ChannelUpdateAI_41xx_xxx_l1b;
  int excitation(int channel, std::uint32_t& word) {
    korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "test", channel);
    return updateExcitation(trace, channel, word);
  }
  int shunt(int channel) {
    korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "test", channel);
    std::uint32_t word = 0;
    return updateChannelSwitches(trace, channel, word);
  }
};

class L1bExcitation : public i2c_test::I2CBusFixture {
 protected:
  void SetUp() override {
    I2CBusFixture::SetUp();
    g_boardProps[0].UpdateState.BoardPresent = 1;
  }
  // A base EEPROM document of the calibration part below its root.
  void calibration(const std::string& content) {
    getBoardMgr().partAt<BoardFacetAccess>(0)->setBaseE2PromXML(
        korva_test::parseDocument(("<BaseEEPROM>" + content + "</BaseEEPROM>").c_str()), 0);
  }
  // The {0 V: 100, 10 V: 4000} table of a channel under tag 1.
  void twoPointTable(int channel) {
    calibration(
        "<CalMethod><AI_ExcVoltage Unit='V' Tag='1'><ID0>0</ID0><ID1>10</ID1></AI_ExcVoltage></CalMethod>"
        "<BaseCal><AI" +
        std::to_string(channel) + "><ExcVoltage Tag='1'><ID0>100</ID0><ID1>4000</ID1></ExcVoltage></AI" +
        std::to_string(channel) + "></BaseCal>");
  }
  void requestExcitation(int channel, float value, std::uint32_t unit, bool used = true, bool excitationUsed = true) {
    BOARD_AI_CHANNEL_PROP& prop = g_boardProps[0].AiChnProp[channel];
    prop.Used = used ? 1 : 0;
    prop.InputType = 3;  // SE
    prop.Excitation = value;
    prop.ExcitationUnit = unit;
    prop.ExcitationNotUsed = !excitationUsed;
  }
  ExposedL1b updater{0};
};

TEST_F(L1bExcitation, TheFirstApplicableMethodNodeNamesTheTable) {
  calibration(
      "<CalMethod>"
      "<AI_ExcVoltage Unit='mV' Tag='9'><ID0>0</ID0></AI_ExcVoltage>"
      "<AI_ExcVoltage Unit='V' Min='0' Max='5'><ID0>0</ID0></AI_ExcVoltage>"  // no Tag: passed over
      "<AI_ExcVoltage Unit='V' Tag='1' Min='0' Max='5'><ID0>0</ID0><ID1>5</ID1></AI_ExcVoltage>"
      "<AI_ExcVoltage Unit='V' Tag='2' Min='5' Max='10'>"
      "<ID0>5</ID0><ID1> 7.5 </ID1><ID2>x</ID2><ID3>10</ID3><ID4>10</ID4><ID5>9</ID5><Other>8</Other>"
      "</AI_ExcVoltage>"
      "<AI_ExcVoltage Unit='V' Tag='-1' Min='10' Max='20'><ID0>0</ID0></AI_ExcVoltage>"
      "<AI_ExcVoltage Unit='V' Tag='3' Min='20' Max='30'><ID0>0</ID0></AI_ExcVoltage>"
      "</CalMethod><BaseCal><AI1>"
      "<ExcVoltage Tag='1'><ID0>10</ID0><ID1>20</ID1></ExcVoltage>"
      // ID3 and ID4 share a voltage (the first code stays); ID5's code is
      // no 16-bit number; ID1's code has a sign; ID2's voltage is no number.
      "<ExcVoltage Tag='2'><ID0>-1</ID0><ID1>+7</ID1><ID2>5</ID2><ID3>30</ID3><ID4>40</ID4><ID5>70000</ID5>"
      "<Other>1</Other></ExcVoltage>"
      "</AI1></BaseCal>");
  const struct {
    const char* name;
    VALUEUNIT request;
    int result;
    std::uint32_t tag;
    Table table;
  } cases[] = {
      {"5 V lies in the first range (Min < v <= Max)", {5.0f, kVolt}, 0, 1, {{0.0f, 10}, {5.0f, 20}}},
      {"5000.5 mV in the second", {5000.5f, kMilliVolt}, 0, 2, {{5.0f, 65535}, {7.5f, 7}, {10.0f, 30}}},
      {"a tag of -1", {15.0f, kVolt}, ERR_INTERNAL_ERROR, 0, {}},
      {"no codes of the channel for tag 3", {25.0f, kVolt}, ERR_INTERNAL_ERROR, 3, {}},
      {"no node for 40 V", {40.0f, kVolt}, ERR_INTERNAL_ERROR, 0, {}},
      {"a current", {4.0f, kMilliAmpere}, ERR_INTERNAL_ERROR, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Table table;
    std::uint32_t tag = 0;
    EXPECT_EQ(updater.GetExcitationCalData(1, c.request, table, tag), c.result);
    EXPECT_EQ(tag, c.tag);
    EXPECT_EQ(table, c.table);
  }
}

TEST_F(L1bExcitation, CodesLieOnTheLineThroughTheSurroundingPoints) {
  calibration(
      "<CalMethod><AI_ExcVoltage Unit='V' Tag='1' Min='-20' Max='20'><ID0>0</ID0><ID1>10</ID1></AI_ExcVoltage>"
      "<AI_ExcVoltage Unit='V' Tag='2' Min='20' Max='40'><ID0>30</ID0><ID1>20</ID1><ID2>25</ID2></AI_ExcVoltage>"
      "<AI_ExcVoltage Unit='V' Tag='3' Min='40' Max='60'><ID0>50</ID0></AI_ExcVoltage></CalMethod>"
      "<BaseCal><AI2><ExcVoltage Tag='1'><ID0>100</ID0><ID1>4000</ID1></ExcVoltage>"
      "<ExcVoltage Tag='2'><ID0>2001</ID0><ID1>0</ID1><ID2>1</ID2></ExcVoltage>"
      "<ExcVoltage Tag='3'><ID0>7</ID0></ExcVoltage></AI2></BaseCal>");
  // Table 1: code = 100 + 390 * v (slope 3900 / 10). Table 2, ordered by
  // voltage: {20: 0, 25: 1, 30: 2001}.
  const struct {
    float volts;
    int result;
    int code;
  } cases[] = {
      {5.0f, 0, 2050},                                // 100 + 1950
      {2.5f, 0, 1075},                                // 100 + 975
      {10.0f, 0, 4000},                               // the point itself
      {0.001f, 0, 100},                               // 100.39 rounds down
      {12.0f, WARNING_AI_EXCITATION_ADJUSTED, 4095},  // 100 + 4680 = 4780, limited
      {-1.0f, WARNING_AI_EXCITATION_ADJUSTED, 0},     // 100 - 390 = -290, limited
      {22.5f, 0, 1},                                  // 0 + 2.5 * 1 / 5 = 0.5: away from zero
      {27.5f, 0, 1001},                               // 1 + 2.5 * 2000 / 5
      {40.0f, WARNING_AI_EXCITATION_ADJUSTED, 4095},  // 1 + 15 * 400 = 6001, limited
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volts);
    ChannelUpdateAI_41xx_xxx_l1b::ExcitationDacValue out;
    EXPECT_EQ(updater.GetExcitationDACValues_Volt(2, {c.volts, kVolt}, out), c.result);
    EXPECT_EQ(out.code, c.code);
    EXPECT_EQ(out.excitation.Val, c.volts);
  }

  // A single point interpolates nothing; the output stays as it was.
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  ChannelUpdateAI_41xx_xxx_l1b::ExcitationDacValue out;
  out.code = 77;
  EXPECT_EQ(updater.GetExcitationDACValues_Volt(2, {50.0f, kVolt}, out), ERR_INTERNAL_ERROR);
  EXPECT_EQ(out.code, 77);
  EXPECT_NE(log.all().find("Unable to interpolate CalPWM"), std::string::npos);
}

// Expander 1 (PCA9554 at 0x39) takes bytes 72/73, the DAC7678 at 0x4A 94.
TEST_F(L1bExcitation, TheDacCodeAndTheVoltageSwitchReachTheBus) {
  twoPointTable(2);
  const struct {
    const char* name;
    float value;
    std::uint32_t unit;
    bool used;
    bool excitationUsed;
    std::uint8_t switchBefore;
    int result;
    std::string log;
    std::uint32_t bits;
  } cases[] = {
      // 2050 = 0x802: command 0x32 (write and update channel 2), 80 20.
      {"5 V", 5.0f, kVolt, true, true, 0x00, 0, "S 94 32 80 20 P S 72 01 P S 73 r00 P S 72 01 04 P", 0},
      {"12 V, limited", 12.0f, kVolt, true, true, 0x00, WARNING_AI_EXCITATION_ADJUSTED,
       "S 94 32 FF F0 P S 72 01 P S 73 r00 P S 72 01 04 P", 0},
      // 0 V: the code for 0 V, the source off.
      {"unused", 5.0f, kVolt, false, true, 0xFF, 0, "S 94 32 06 40 P S 72 01 P S 73 rFF P S 72 01 FB P", 0},
      {"not supported", 2147482624.0f, kVolt, true, false, 0xFF, 0, "S 72 01 P S 73 rFF P S 72 01 FB P", 0},
      // A current: its word bits, the switch left alone.
      {"8 mA", 8.0f, kMilliAmpere, true, true, 0xFF, 0, "", 0x4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bus->clear();
    bus->reads = {c.switchBefore};
    requestExcitation(2, c.value, c.unit, c.used, c.excitationUsed);
    std::uint32_t word = 0xC;
    EXPECT_EQ(updater.excitation(2, word), c.result);
    EXPECT_EQ(bus->log(), c.log);
    EXPECT_EQ(word, c.bits);
  }
}

TEST_F(L1bExcitation, WithoutACodeTheSourceStaysOff) {
  // A table of one point: no DAC frame, and the switch goes off, not on.
  calibration(
      "<CalMethod><AI_ExcVoltage Unit='V' Tag='1'><ID0>0</ID0></AI_ExcVoltage></CalMethod>"
      "<BaseCal><AI2><ExcVoltage Tag='1'><ID0>100</ID0></ExcVoltage></AI2></BaseCal>");
  requestExcitation(2, 5.0f, kVolt);
  bus->reads = {0x04};
  std::uint32_t word = 0;
  EXPECT_EQ(updater.excitation(2, word), ERR_INTERNAL_ERROR);
  EXPECT_EQ(bus->log(), "S 72 01 P S 73 r04 P S 72 01 00 P");

  // The DAC refuses its frame: the switch goes off as well.
  twoPointTable(2);
  bus->clear();
  bus->reads = {0x04};
  bus->refuse = [](const i2c_test::BusByte& b) { return b.start && b.byte == 0x94; };
  EXPECT_EQ(updater.excitation(2, word), ERR_SET_VALUE);
  EXPECT_EQ(bus->log(), "S 72 01 P S 73 r04 P S 72 01 00 P");

  // The switch register cannot be read: it is not written.
  bus->clear();
  bus->refuse = [](const i2c_test::BusByte& b) { return b.start && b.byte == 0x73; };
  EXPECT_EQ(updater.excitation(2, word), ERR_GET_VALUE);
  EXPECT_EQ(bus->log().find("S 72 01 0"), std::string::npos) << bus->log();
}

TEST_F(L1bExcitation, ChannelsWithoutSourceLeaveTheTedsLinesAlone) {
  twoPointTable(6);
  // Unused (0 V) or at 0 V: nothing to do on channels 6 and 7.
  requestExcitation(6, 5.0f, kVolt, false);
  requestExcitation(7, 0.0f, kVolt, true);
  std::uint32_t word = 0;
  EXPECT_EQ(updater.excitation(6, word), 0);
  EXPECT_EQ(updater.excitation(7, word), 0);
  EXPECT_EQ(updater.shunt(6), 0);
  EXPECT_EQ(bus->log(), "");
  // A voltage asked for where there is no source.
  requestExcitation(6, 5.0f, kVolt, true);
  EXPECT_EQ(updater.excitation(6, word), ERR_INTERNAL_ERROR);
  EXPECT_EQ(bus->log(), "");
}

// Expander 3 (PCA9554 at 0x3B) takes bytes 76/77.
TEST_F(L1bExcitation, TheShuntSwitchFollowsTheShuntType) {
  const struct {
    std::uint32_t shunt;
    int result;
    std::string log;
  } cases[] = {
      {0, 0, "S 76 01 P S 77 rE0 P S 76 01 F0 P"},           // Internal: on
      {1, 0, "S 76 01 P S 77 rF0 P S 76 01 E0 P"},           // External: off
      {0x7FFFFC00, 0, "S 76 01 P S 77 rF0 P S 76 01 E0 P"},  // not supported: off
      {0x7FFFF200, 0, "S 76 01 P S 77 rF0 P S 76 01 E0 P"},
      {2, ERR_INTERNAL_ERROR, "S 76 01 P S 77 rF0 P"},  // unknown: kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shunt);
    bus->clear();
    bus->reads = {static_cast<std::uint8_t>(c.shunt == 0 ? 0xE0 : 0xF0)};
    g_boardProps[0].AiChnProp[4].ShuntType = c.shunt;
    EXPECT_EQ(updater.shunt(4), c.result);
    EXPECT_EQ(bus->log(), c.log);
  }
  bus->clear();
  bus->refuse = [](const i2c_test::BusByte& b) { return b.start && b.byte == 0x77; };
  g_boardProps[0].AiChnProp[4].ShuntType = 1;
  EXPECT_EQ(updater.shunt(4), ERR_GET_VALUE);
  EXPECT_EQ(bus->log().find("S 76 01 E"), std::string::npos) << bus->log();
}

TEST_F(L1bExcitation, TheCurrentModeTakesTheShuntCorrection) {
  calibration(
      "<CalMethod><ShuntRes><ID0>50</ID0><ID1>100</ID1></ShuntRes></CalMethod>"
      "<BaseCal><AI1><ShuntRes><ID0><CorrFactor>1.0025</CorrFactor></ID0>"
      "<ID1><CorrFactor>0.998</CorrFactor></ID1></ShuntRes></AI1></BaseCal>");
  BOARD_AI_CHANNEL_PROP& prop = g_boardProps[0].AiChnProp[1];
  prop.ShuntType = 0;
  prop.ShuntResistance = {100.0f, 0x30000};
  prop.Mode = 6;
  EXPECT_EQ(updater.updateSpecialGain(1), 0);
  EXPECT_FLOAT_EQ(prop.SpecialGain, 0.998f);
  prop.Mode = 0;
  EXPECT_EQ(updater.updateSpecialGain(1), 0);
  EXPECT_EQ(prop.SpecialGain, 1.0f);
  EXPECT_TRUE(updater.needsUnusedChannelUpdate(3));
}

}  // namespace
