// The 4312 dLV updaters' register writes on a board of the driver model:
// a register that cannot be read is never written back (its other bits
// would be lost), a refused write is reported, and a reference beyond the
// PWM's 20 bits is limited rather than wrapped.
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <string>

#include "ARefUpdate4312Family.h"
#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "BoardRegisters.h"
#include "ChannelUpdateAI_4312_dV.h"
#include "KorvaIoctl.h"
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

}  // namespace
