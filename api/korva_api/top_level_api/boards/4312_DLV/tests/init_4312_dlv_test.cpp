// The bring-up step of the 4312 dLV boards on a recording bus: the order of
// its expander, temperature-sensor and LED writes, the holds between them,
// what a refused direction write leaves out; and the family's splitter of
// the feature-set word.
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>

#include "ApiErrorCodes.h"
#include "BoardInit4312dLV.h"
#include "FeatureBitHandler.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

using i2c_test::BusByte;
using i2c_test::BusCase;

constexpr std::uint32_t kExpanderBus = 0x10000;
constexpr std::uint32_t kSensorBus = 0x20000;
// The central TCA6424 (8-bit address 0x44): configuration, then outputs,
// port 0 first.
const std::string kDirection = "S 44 8C 00 00 00 P";
const std::string kPulse = "S 44 84 FF FF 10 P";
const std::string kOutputsLow = "S 44 84 00 00 00 P";
// The TMP112 at 0x90: configuration register 1 := 0x60A0.
const std::string kSensor = "S 90 01 60 A0 P";
// LED colour 2 (bit 22) and the termination off (bit 20): the board has no
// CAN channel here.
const std::string kLed = "S 44 84 00 00 50 P";

class Init4312dLVTest : public BringUpFixture {
 protected:
  void SetUp() override {
    BringUpFixture::SetUp();
    auto document = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(document->load_string(
        "<BoardProperties><BoardSetup><BaseBoard><IdLedType>IdLed_4312_DLV</IdLedType></BaseBoard></BoardSetup>"
        "</BoardProperties>"));
    documents(0).setPropertiesXML(document);
  }
};

TEST_F(Init4312dLVTest, TheExpanderIsPulsedThenTheSensorAndTheLedAreSet) {
  expectBusCase({"every chip answers",
                 [] { return initKorva_4312_Family(0); },
                 nullptr,
                 {},
                 ERR_NONE,
                 kDirection + " " + kPulse + " " + kOutputsLow + " " + kSensor + " " + kLed,
                 {kExpanderBus, kExpanderBus, kExpanderBus, kSensorBus, kExpanderBus},
                 [this] {
                   EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{10, 10}));
                 }});
}

TEST_F(Init4312dLVTest, ARefusedDirectionLeavesOutOnlyThePulse) {
  bus->refuse = [](const BusByte& b) { return !b.start && b.byte == 0x8C; };
  EXPECT_EQ(initKorva_4312_Family(0), ERR_SET_VALUE);
  const std::string log = bus->log();
  EXPECT_EQ(log.find(kPulse), std::string::npos) << log;
  EXPECT_EQ(log.find(kOutputsLow), std::string::npos) << log;
  const std::size_t sensor = log.find(kSensor);
  ASSERT_NE(sensor, std::string::npos) << log;
  EXPECT_NE(log.find(kLed, sensor), std::string::npos) << log;
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST(FeatureBitHandler4312dLV, TheVariantIsBitsEightToEleven) {
  for (std::uint32_t model : {0x2000005u, 0x200000Eu}) {
    const std::unique_ptr<quirks::IfFeatureBitHandler> handler = quirks::createFeatureBitHandler(model);
    EXPECT_EQ(handler->extractVariant(0xA37), 0xAu);
    const quirks::FeatureBitSplit split = handler->splitVariant(0xA37);
    EXPECT_EQ(split.rest, 0x37u);
    EXPECT_EQ(split.field, 0xAu);
    EXPECT_EQ(handler->mergeVariant(0xA37, 0x5), 0x537u);
    EXPECT_EQ(handler->mergeVariant(0xA37, 0x1F), 0xF37u);
  }
}

}  // namespace
}  // namespace board_init_test
