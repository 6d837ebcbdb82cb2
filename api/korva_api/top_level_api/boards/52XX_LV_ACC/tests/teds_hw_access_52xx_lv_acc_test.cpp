// The 52xx LV ACC TEDS access on a recording transport and a recording AI
// updater: the multiplexer port of a channel, the IEPE scan input around
// the access with its settling time, and what is put back when a step
// fails.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "KorvaBackends.h"
#include "RecordingAiUpdate.h"
#include "TEDSHWAccess_52xx_LV_ACC.h"
#include "i2c_bus_fixture.h"

namespace {

constexpr std::uint32_t kIepe = 4;
constexpr std::uint32_t kVoltage = 1;
constexpr std::uint32_t kIepeBias = 38;
constexpr std::uint32_t kIepeTedsScan = 40;

// Every update and transport call in one list, with the input type the
// update saw and the time of the manual clock.
class SequencedUpdate : public update_test::RecordingAiUpdate {
 public:
  SequencedUpdate(std::vector<std::string>& events, korva_test::ManualWaitClock& clock)
      : RecordingAiUpdate(0), events_(events), clock_(clock) {}
  int updateChannel(int channel) override {
    events_.push_back(std::to_string(clock_.elapsedMs()) + " update " + std::to_string(channel) + " type " +
                      std::to_string(g_boardProps[0].AiChnProp[channel].InputType));
    return RecordingAiUpdate::updateChannel(channel);
  }

 private:
  std::vector<std::string>& events_;
  korva_test::ManualWaitClock& clock_;
};

class TedsAccess52xxLvAcc : public i2c_test::I2CBusFixture {
 protected:
  void SetUp() override {
    I2CBusFixture::SetUp();
    backendFactories().i2cAccess.registerType("I2CAccess_Test", [this](int) { return transport; });
    backendFactories().channelUpdateAI.registerType("AiUpdate_TedsTest", [this](int) { return updater; });
    auto document = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(document->load_string(
        "<BoardProperties><BoardSetup><BaseBoard><Devices><I2CAccess>I2CAccess_Test</I2CAccess></Devices>"
        "<Updater><AiUpdateType>AiUpdate_TedsTest</AiUpdateType></Updater></BaseBoard></BoardSetup>"
        "</BoardProperties>"));
    documents(0).setPropertiesXML(document);
    backends(0).getBackends()->createAll(0);
    transport->afterCall = [this] {
      events.push_back(std::to_string(clock.elapsedMs()) + " " + transport->calls.back());
    };
  }
  void TearDown() override {
    for (BOARD_AI_CHANNEL_PROP& record : g_boardProps[0].AiChnProp) record = BOARD_AI_CHANNEL_PROP{};
    I2CBusFixture::TearDown();
  }
  static void channelIn(std::uint32_t channel, std::uint32_t mode, std::uint32_t inputType) {
    g_boardProps[0].AiChnProp[channel].Mode = mode;
    g_boardProps[0].AiChnProp[channel].InputType = inputType;
  }
  static std::uint32_t inputType(std::uint32_t channel) { return g_boardProps[0].AiChnProp[channel].InputType; }

  std::vector<std::string> events;
  std::shared_ptr<SequencedUpdate> updater = std::make_shared<SequencedUpdate>(events, clock);
  teds::TEDSHWAccess_52xx_LV_ACC access;
};

TEST_F(TedsAccess52xxLvAcc, TheNameChoosesTheAccessAndEveryChannelIsOnOneBus) {
  const auto made = backendFactories().tedsHWAccess.create(0, true, "Teds_52XX_LV_ACC");
  ASSERT_NE(std::dynamic_pointer_cast<teds::TEDSHWAccess_52xx_LV_ACC>(made), nullptr);
  for (std::uint32_t channel = 0; channel < 6; ++channel) {
    EXPECT_EQ(access.getBusMask(0, channel), 0x40000) << channel;
    EXPECT_EQ(made->getDS2482Address(0, channel), std::make_pair(0x30, 0x40000));
  }
  EXPECT_EQ(access.getBusMask(0, 6), 0);
  EXPECT_EQ(access.prepareHardware(0, 6), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(access.restoreHardware(0, 6), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_TRUE(events.empty());
}

// The multiplexers at 0xE0 (AI0..AI3) and 0xE2 (AI4, AI5): 7-bit 112 and
// 113, one bit per port.
TEST_F(TedsAccess52xxLvAcc, AVoltageChannelOnlySelectsAndReleasesItsPort) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "writeByte(112,0x40000,0x01)"}, {3, "writeByte(112,0x40000,0x08)"}, {5, "writeByte(113,0x40000,0x02)"}};
  for (const auto& [channel, select] : cases) {
    SCOPED_TRACE(channel);
    events.clear();
    channelIn(channel, kVoltage, 2);
    EXPECT_EQ(access.prepareHardware(0, channel), 0);
    EXPECT_EQ(access.restoreHardware(0, channel), 0);
    const std::string release = channel < 4 ? "writeByte(112,0x40000,0x00)" : "writeByte(113,0x40000,0x00)";
    EXPECT_EQ(events, (std::vector<std::string>{std::string("0 ") + select, "0 " + release}));
  }
}

TEST_F(TedsAccess52xxLvAcc, AnIepeChannelIsReadOnItsScanInput) {
  channelIn(4, kIepe, kIepeBias);
  EXPECT_EQ(access.prepareHardware(0, 4), 0);
  EXPECT_EQ(inputType(4), kIepeTedsScan);
  EXPECT_EQ(access.restoreHardware(0, 4), 0);
  EXPECT_EQ(inputType(4), kIepeBias);
  // The update releases the port itself: no release of the access's own.
  EXPECT_EQ(events,
            (std::vector<std::string>{"0 update 4 type 40", "20 writeByte(113,0x40000,0x01)", "20 update 4 type 38"}));
}

TEST_F(TedsAccess52xxLvAcc, AFailedStepPutsTheInputTypeBack) {
  // The port does not answer: the channel leaves its scan state before
  // the code is answered, and the restore afterwards only releases.
  channelIn(1, kIepe, kIepeBias);
  transport->results = {ERR_SET_VALUE};
  EXPECT_EQ(access.prepareHardware(0, 1), ERR_SET_VALUE);
  EXPECT_EQ(inputType(1), kIepeBias);
  EXPECT_EQ(access.restoreHardware(0, 1), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"0 update 1 type 40", "20 writeByte(112,0x40000,0x02)",
                                              "20 update 1 type 38", "20 writeByte(112,0x40000,0x00)"}));

  // The scan update fails: no port, and the restore brings the input back.
  events.clear();
  updater->answers[{"updateChannel", 2}] = ERR_SET_VALUE;
  channelIn(2, kIepe, kIepeBias);
  EXPECT_EQ(access.prepareHardware(0, 2), ERR_SET_VALUE);
  updater->answers.clear();
  EXPECT_EQ(access.restoreHardware(0, 2), 0);
  EXPECT_EQ(inputType(2), kIepeBias);
  EXPECT_EQ(events, (std::vector<std::string>{"20 update 2 type 40", "20 update 2 type 38"}));
}

TEST_F(TedsAccess52xxLvAcc, WithoutAnAiUpdaterTheIepeChannelIsLeftAsItWas) {
  auto document = std::make_shared<pugi::xml_document>();
  ASSERT_TRUE(document->load_string(
      "<BoardProperties><BoardSetup><BaseBoard><Devices><I2CAccess>I2CAccess_Test</I2CAccess></Devices>"
      "</BaseBoard></BoardSetup></BoardProperties>"));
  documents(0).setPropertiesXML(document);
  backends(0).getBackends()->createAll(0);
  channelIn(0, kIepe, kIepeBias);
  EXPECT_EQ(access.prepareHardware(0, 0), ERR_INTERNAL_ERROR);
  EXPECT_EQ(inputType(0), kIepeBias);
  EXPECT_EQ(access.restoreHardware(0, 0), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"0 writeByte(112,0x40000,0x00)"}));
}

}  // namespace
