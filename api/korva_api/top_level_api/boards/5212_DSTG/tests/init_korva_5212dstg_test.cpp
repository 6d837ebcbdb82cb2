// The init function of the 5212 dSTG boards on a recording bus.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "InitKorva5212dStg.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

using i2c_test::BusByte;
using i2c_test::BusCase;

// The LM73, then the expander at hardware address 1 on the base-board bus.
const std::string kBaseSteps = "S 92 01 50 P S 72 03 00 P S 72 02 00 P";
// A PCA9554 at the 8-bit address on bus 0x8000000 made all outputs.
std::string bridgeExpander(const char* address8) {
  return std::string(" S ") + address8 + " 03 00 P S " + address8 + " 02 00 P";
}

using InitKorva5212dStgTest = BringUpFixture;

TEST_F(InitKorva5212dStgTest, OneBridgeExpanderPerTwoDescribedChannels) {
  const std::vector<std::uint32_t> baseSelections{0x4000000, 0x4000000, 0x4000000, 0x8000000};
  const auto withBridgeSelections = [&](int expanders) {
    std::vector<std::uint32_t> buses = baseSelections;
    buses.insert(buses.end(), expanders, 0x8000000);
    return buses;
  };
  const auto described = [](std::uint32_t count) {
    return [count] {
      g_boardProps[0].FeatureInfo.Declared.AI = count;
      return initKorva_5212dSTG(0);
    };
  };
  const BusCase cases[] = {
      {"7 described channels: three expanders",
       described(7),
       nullptr,
       {},
       ERR_NONE,
       kBaseSteps + bridgeExpander("70") + bridgeExpander("72") + bridgeExpander("74"),
       withBridgeSelections(3),
       [this] {
         EXPECT_EQ(bar1Writes(0x7C), (std::vector<std::uint32_t>{0x20, 0x00})) << "the control-bit pulse";
       }},
      {"1 described channel: none", described(1), nullptr, {}, ERR_NONE, kBaseSteps, baseSelections, nullptr},
      {"8 described channels: four",
       described(8),
       nullptr,
       {},
       ERR_NONE,
       kBaseSteps + bridgeExpander("70") + bridgeExpander("72") + bridgeExpander("74") + bridgeExpander("76"),
       withBridgeSelections(4),
       nullptr},
  };
  for (const BusCase& c : cases) expectBusCase(c);
}

TEST_F(InitKorva5212dStgTest, EveryChannelExpanderIsSetUpAndTheLastFailureIsTheResult) {
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 2;
  g_boardProps[0].FeatureInfo.Declared.AI = 2;
  // Channel 1's PCA9535 (0x42) is silent; the bridge expander after it
  // answers.
  bus->refuse = [](const BusByte& b) { return b.start && b.byte == 0x42; };
  EXPECT_EQ(initKorva_5212dSTG(0), ERR_SET_VALUE);
  const std::string log = bus->log();
  EXPECT_NE(log.find("S 40 06 00 00 P S 40 04 00 00 P"), std::string::npos) << log;
  EXPECT_NE(log.find(bridgeExpander("70")), std::string::npos) << "the later steps still run\n" << log;
}

}  // namespace
}  // namespace board_init_test
