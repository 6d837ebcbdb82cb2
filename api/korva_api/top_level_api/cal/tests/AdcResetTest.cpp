// The ADC reset sequences of the 5212 MULTI boards on a board of the driver
// model: the expander images each channel's TCA6424 gets (as its I2C bus
// carries them), the pulse of bits 5 and 31 of the control register, the
// pauses, and what a failing expander or register access leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AdcReset.h"
#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "KorvaIoctl.h"
#include "i2c_bus_fixture.h"

namespace adc_reset_test {
namespace {

constexpr std::uint32_t kControlValue = 0x00000301u;  // bits the reset must keep

class AdcResetTest : public i2c_test::I2CBusFixture {
 protected:
  void SetUp() override {
    I2CBusFixture::SetUp();
    boards[0]->setReg(1, 0x7C, kControlValue);
  }
  void TearDown() override {
    g_boardProps[0] = BOARD_PROP{};
    I2CBusFixture::TearDown();
  }
  void channels(const std::vector<std::uint32_t>& images) {
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size() && i < 32; ++i)
      g_boardProps[0].UpdateState.AiChannel[i].FamilyState = images[i];
  }
  std::uint32_t image(int channel) const { return g_boardProps[0].UpdateState.AiChannel[channel].FamilyState; }
  int run(IfADCReset& reset) {
    bus->clear();
    boards[0]->clearRequests();
    const auto start = std::chrono::steady_clock::now();
    const int result = reset.ADCReset(0);
    tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return result;
  }
  long long tookMs = 0;
  // The outputs written to the TCA6424s (address byte 0x44, command 0x84,
  // ports 0, 1, 2), in order.
  std::vector<std::uint32_t> expanderWrites() const {
    std::istringstream tokens(bus->log());
    std::vector<std::string> t{std::istream_iterator<std::string>(tokens), std::istream_iterator<std::string>()};
    std::vector<std::uint32_t> values;
    for (std::size_t i = 0; i + 6 < t.size(); ++i) {
      if (t[i] != "S" || t[i + 1] != "44" || t[i + 2] != "84" || t[i + 6] != "P") continue;
      const auto byte = [&](std::size_t k) {
        return static_cast<std::uint32_t>(std::strtoul(t[k].c_str(), nullptr, 16));
      };
      values.push_back(byte(i + 3) | byte(i + 4) << 8 | byte(i + 5) << 16);
    }
    return values;
  }
  // The values written to the control register, in order.
  std::vector<std::uint32_t> controlWrites() const {
    std::vector<std::uint32_t> values;
    for (const korva_test::RecordedRequest& r : boards[0]->requests())
      if (r.code == KORVA_BAR_SET && r.input.u32(8) == 1 && r.input.u32(12) == 0x7C) values.push_back(r.input.u32(16));
    return values;
  }
  std::vector<std::uint32_t> pulse() const {
    return {kControlValue | 0x20, kControlValue | 0x80000020u, kControlValue | 0x80000000u, kControlValue};
  }
};

TEST_F(AdcResetTest, TheStandardVariantTogglesBits10And15) {
  channels({0x000000, 0x123456});
  ADCReset_5212_MULTI_STD reset;
  EXPECT_EQ(run(reset), 0);
  EXPECT_EQ(expanderWrites(), (std::vector<std::uint32_t>{0x008400, 0x02B056, 0x100000, 0x123456}));
  EXPECT_EQ(busSelectWrites(), (std::vector<std::uint32_t>{0x10000, 0x20000, 0x10000, 0x20000}));
  EXPECT_EQ(controlWrites(), pulse());
  EXPECT_EQ(image(0), 0x100000u);
  EXPECT_EQ(image(1), 0x123456u);
  EXPECT_GE(tookMs, 40) << "10 ms in each half of the pulse, 20 ms at the end";
}

TEST_F(AdcResetTest, TheS1VariantTogglesFiveBitsAndEndsWithoutPause) {
  channels({0xFFFFFF, 0x123456});
  ADCReset_5212_MULTI_S1 reset;
  EXPECT_EQ(run(reset), 0);
  EXPECT_EQ(expanderWrites(), (std::vector<std::uint32_t>{0x2F7BFB, 0xC2B052, 0xFFFFFF, 0x123456}));
  EXPECT_EQ(controlWrites(), pulse());
  EXPECT_GE(tookMs, 20);
}

TEST_F(AdcResetTest, AFailingExpanderDoesNotStopTheSequence) {
  channels({0x1, 0x2, 0x3, 0x4});
  // Channel 2's expander answers no byte on its bus.
  bus->refuse = [this](const i2c_test::BusByte&) { return boards[0]->i2cClockSource() == 3; };
  ADCReset_5212_MULTI_STD reset;
  EXPECT_EQ(run(reset), ERR_SET_VALUE);
  EXPECT_EQ(expanderWrites(), (std::vector<std::uint32_t>{0x008401, 0x008402, 0x008404, 0x100001, 0x100002, 0x100004}));
  EXPECT_EQ(controlWrites(), pulse());
  EXPECT_EQ(image(2), 0x100003u) << "the image holds what was meant to be written";
}

// A failed register access ends the pulse, and still no channel stays in
// its reset position and no reset bit stays set.
TEST_F(AdcResetTest, AFailedRegisterAccessRestoresTheChannelsAndClearsTheBits) {
  channels({0x000000, 0x123456});
  boards[0]->refuseRegisterWrite(1, 0x7C, kControlValue | 0x80000020u);
  ADCReset_5212_MULTI_STD reset;
  EXPECT_EQ(run(reset), ERR_INTERNAL_ERROR);
  EXPECT_EQ(expanderWrites(), (std::vector<std::uint32_t>{0x008400, 0x02B056, 0x100000, 0x123456}));
  EXPECT_EQ(image(0), 0x100000u);
  EXPECT_EQ(image(1), 0x123456u);
  EXPECT_EQ(controlWrites(), (std::vector<std::uint32_t>{kControlValue | 0x20, kControlValue | 0x80000020u,
                                                         kControlValue, kControlValue}))
      << "bit 31 never set, bit 5 cleared";
  EXPECT_EQ(boards[0]->reg(1, 0x7C), kControlValue);

  // The read fails: the channels come back, the register is not written.
  boards[0]->failCall(KORVA_BAR_GET);
  channels({0x000000});
  EXPECT_EQ(run(reset), ERR_INTERNAL_ERROR);
  EXPECT_EQ(expanderWrites(), (std::vector<std::uint32_t>{0x008400, 0x100000}));
  EXPECT_TRUE(controlWrites().empty());
}

// Channels from 8 on have no bus of their own: nothing is written to them.
TEST_F(AdcResetTest, ChannelsWithoutBusAreSkipped) {
  std::vector<std::uint32_t> images(10, 0x100000);
  channels(images);
  ADCReset_5212_MULTI_STD reset;
  EXPECT_EQ(run(reset), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(expanderWrites().size(), 16u);
  for (const std::uint32_t selection : busSelectWrites()) EXPECT_NE(selection, 0u);
  EXPECT_EQ(image(8), 0x100000u);
  EXPECT_EQ(controlWrites(), pulse());

  channels({});
  EXPECT_EQ(run(reset), 0);
  EXPECT_TRUE(expanderWrites().empty());
  EXPECT_EQ(controlWrites(), pulse());
}

}  // namespace
}  // namespace adc_reset_test
