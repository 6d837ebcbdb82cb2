// The 4312 dLV updaters' register writes on a board of the driver model:
// a register that cannot be read is never written back (its other bits
// would be lost), a refused write is reported, and a reference beyond the
// PWM's 20 bits is limited rather than wrapped; and the selectors the
// counter strategy gives the counter programming.
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "ARefUpdate4312Family.h"
#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "BoardRegisters.h"
#include "ChannelUpdateAI_4312_dV.h"
#include "KorvaBackends.h"
#include "KorvaIoctl.h"
#include "ParamUpdateChannelCnt.h"
#include "ParamUpdateCntItf.h"
#include "UpdateDI4312dV.h"
#include "board_fixture.h"

namespace {

constexpr std::uint32_t kVolt = 0x10000;

class Registers4312dLV : public korva_test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    makeBoards(1);
    g_boardCount = 1;
    g_boardProps[0].DeviceIndex = 0;
    ASSERT_TRUE(RtOpen(0));
  }
  void TearDown() override {
    RtClose(0);
    BoardFixture::TearDown();
  }
  // Calibration points {0 V: 1000, 5 V: 9000}.
  void calibrate() {
    auto document = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(
        document->load_string("<BaseEEProm><CalMethod><IntRef><ID0>0.0</ID0><ID1>5.0</ID1></IntRef></CalMethod>"
                              "<BaseCal><IntRef><ID0>1000</ID0><ID1>9000</ID1></IntRef></BaseCal></BaseEEProm>"));
    getBoardMgr().partAt<BoardFacetAccess>(0)->setBaseE2PromXML(document, 0);
  }
  static void setReference(float volts) {
    g_boardProps[0].ARefChnProp.Value.value = volts;
    g_boardProps[0].ARefChnProp.Value.unit = kVolt;
  }
  std::uint32_t pwm() const { return boards[0]->reg(1, 0xF0); }
};

TEST_F(Registers4312dLV, ThePwmKeepsTheUpperBitsAndAFailedReadWritesNothing) {
  param_update_a_ref::Korva4312Family updater;
  boards[0]->setReg(1, 0xF0, 0xFFF00000);
  EXPECT_EQ(updater.setCalPwm(0, 0x1388), 0);
  EXPECT_EQ(pwm(), 0xFFF01388u);
  boards[0]->failNextCalls(KORVA_BAR_GET, 1);
  EXPECT_EQ(updater.setCalPwm(0, 0x500), ERROR_REGISTER_READ_FAILED);
  EXPECT_EQ(pwm(), 0xFFF01388u);
  boards[0]->failCall(KORVA_BAR_SET);
  EXPECT_EQ(updater.setCalPwm(0, 0x500), ERROR_REGISTER_WRITE_FAILED);
  boards[0]->clearInjections();
}

TEST_F(Registers4312dLV, AReferenceBeyondThePwmIsLimited) {
  calibrate();
  param_update_a_ref::Korva4312Family updater;
  boards[0]->setReg(1, 0xF0, 0xABC00000);
  // Without a 4312 AI updater the routing cannot follow: 100004 once the
  // code is written.
  const struct Case {
    float volts;
    std::uint32_t code;  // 1000 + 1600 x volts, limited to 0..0xFFFFF
  } cases[] = {{2.5f, 5000}, {-5.0f, 0}, {700.0f, 0xFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volts);
    setReference(c.volts);
    EXPECT_EQ(updater.updateHardware(0, 0), ERR_BOARD_TYPE_NOT_VALID);
    EXPECT_EQ(pwm(), 0xABC00000u | c.code);
  }
}

TEST_F(Registers4312dLV, TheGainRegisterIsNotWrittenAfterAFailedRead) {
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 16;
  boards[0]->setReg(1, 0xF4, 0xA5A5);
  paramupdateai::ChannelUpdateAI_4312_dV_16chn updater(0);
  boards[0]->failNextCalls(KORVA_BAR_GET, 1);
  EXPECT_EQ(updater.updateRange(3), ERROR_REGISTER_READ_FAILED);
  EXPECT_EQ(boards[0]->reg(1, 0xF4), 0xA5A5u);
  boards[0]->clearInjections();
}

TEST_F(Registers4312dLV, TheUsedDiscreteChannelsEnableTheirBuses) {
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountDiscret = 16;
  boards[0]->setBarSize(1, 0x8000);
  paramupdatedi::UpdateDI_4312_dV updater;
  using Count = std::pair<std::uint32_t, std::uint32_t>;
  const struct Case {
    std::vector<int> used;
    std::uint32_t enables;
    Count count;
  } cases[] = {{{3, 10}, 3, {2, 1}}, {{9}, 2, {1, 1}}, {{}, 0, {0, 0}}, {{0, 7}, 1, {1, 1}}};
  for (const Case& c : cases) {
    for (int channel = 0; channel < 16; ++channel) g_boardProps[0].DiChnProp[channel].Used = 0;
    for (int channel : c.used) g_boardProps[0].DiChnProp[channel].Used = 1;
    EXPECT_EQ(updater.updateHardware(0), 0);
    EXPECT_EQ(boards[0]->reg(1, 0x40A0), c.enables);
    EXPECT_EQ(updater.countActiveDIChannels(0), c.count);
  }
}

TEST_F(Registers4312dLV, ARefusedBusEnableWriteIsReported) {
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountDiscret = 16;
  g_boardProps[0].DiChnProp[3].Used = 1;
  paramupdatedi::UpdateDI_4312_dV updater;
  boards[0]->setBarSize(1, 0x8000);
  boards[0]->refuseRegisterWrite(1, 0x40A0, 1);
  EXPECT_EQ(updater.updateReg_DIO_BUS_EN(0), ERROR_REGISTER_WRITE_FAILED);
  EXPECT_EQ(updater.updateHardware(0), ERROR_REGISTER_WRITE_FAILED);
  EXPECT_EQ(boards[0]->reg(1, 0x40A0), 0u);
}

// The selector of an input as the counter programming composes it from
// the board's strategy ("CntUpdate_4312_DLV").
TEST_F(Registers4312dLV, TheCounterInputsSelectTheFamilysSources) {
  auto document = std::make_shared<pugi::xml_document>();
  ASSERT_TRUE(document->load_string(
      "<BoardProperties><BoardSetup><BaseBoard><Updater><CntUpdateType>CntUpdate_4312_DLV</CntUpdateType>"
      "</Updater></BaseBoard></BoardSetup></BoardProperties>"));
  documents(0).setPropertiesXML(document);
  backends(0).getBackends()->createAll(0);
  constexpr std::uint32_t kMarker = 0x7FFFFC00;
  const struct Case {
    int channel;
    std::uint32_t source, inverted;
    std::uint8_t selector;
  } cases[] = {
      {0, 21, 1, 0xC1},        // "Input_B" inverted
      {0, 21, 0, 0x81},        // "Input_B"
      {3, 20, kMarker, 0xC0},  // "Input_A", inversion not supported
      {1, 12, 1, 0x40},        // "AcqStart" stands alone, whatever the inversion
      {2, kMarker, 0, 0x40},   // not supported: fixed high
      {0, 240, 1, 0x00},       // a number without a keyword
      {0, 31, 0, 0x93},        // "50MHz"
      {0, 40, 1, 0xD7},        // "PPS"
      {0, 41, 0, 0x9D},        // "PPS_REC"
      {0, 42, 0, 0x8F},        // "CONV_CLK"
      {0, 10, 0, 0x8A},        // "AUX"
      {0, 14, 1, 0xCE},        // "ACQ_CLK"
      {0, 1, 0, 0x00},         // "Trig0": not on the board
      {0, 22, 5, 0x00},        // an inversion outside the table
      {4, 21, 1, 0x00},        // a fifth counter has no sources
      {4, 12, 0, 0x00},
  };
  for (const Case& c : cases)
    EXPECT_EQ(selectCntInput(0, c.channel, c.source, c.inverted), c.selector)
        << c.channel << " " << c.source << " " << c.inverted;
  const auto strategy = backends(0).getBackends()->getParamUpdateCnt();
  ASSERT_TRUE(strategy);
  EXPECT_EQ(strategy->familyResult(), 0);
  EXPECT_TRUE(strategy->getSourceSelectMap(4).empty());
}

}  // namespace
