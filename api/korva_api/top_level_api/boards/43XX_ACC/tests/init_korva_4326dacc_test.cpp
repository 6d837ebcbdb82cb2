// The init function of the 4326 dACC boards on a recording bus: the set-up
// steps, the common-mode trims through the shared potentiometer and the
// counter DACs.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "InitKorva4326dAcc.h"
#include "bring_up_fixture.h"
#include "bus_log_counts.h"

namespace board_init_test {
namespace {

using i2c_test::BusByte;

// The 16-bit output values written to the PCA9535 at the 8-bit address
// (register pair 2, 3, port 0 first), in order.
std::vector<unsigned> outputWrites(const std::string& log, const char* address8) {
  std::vector<unsigned> values;
  const std::string head = fmt::format("S {} 02 ", address8);
  for (std::size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
    unsigned low = 0, high = 0;
    if (std::sscanf(log.c_str() + at + head.size(), "%2x %2x P", &low, &high) == 2) values.push_back(high << 8 | low);
  }
  return values;
}

class InitKorva4326dAccTest : public BringUpFixture {
 protected:
  void SetUp() override {
    BringUpFixture::SetUp();
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 2;
  }
  // The common-mode trim texts of channels 0 and 1 in the base EEPROM
  // description.
  void describeTrims(const char* first, const char* second) {
    facets(0).setBaseE2PromXML(
        korva_test::parseDocument(fmt::format("<E2PromData><BaseCal><AI0><CMR><ID0>{}</ID0></CMR></AI0>"
                                              "<AI1><CMR><ID0>{}</ID0></CMR></AI1></BaseCal></E2PromData>",
                                              first, second)
                                      .c_str()),
        0);
  }
};

TEST_F(InitKorva4326dAccTest, EachChannelAloneIsConnectedToThePotentiometerWithItsTrim) {
  describeTrims("-5", "+17");
  // The two input ports as the expanders report them.
  bus->reads = {0x34, 0xF2, 0x0F, 0x00};
  EXPECT_EQ(initKorva_4326dACC(0), 0);
  const std::string log = bus->log();
  EXPECT_EQ(outputWrites(log, "40"), (std::vector<unsigned>{0xC234, 0xF234, 0xC234, 0xF234})) << log;
  EXPECT_EQ(outputWrites(log, "42"), (std::vector<unsigned>{0x000F, 0x300F, 0x000F, 0x000F})) << log;
  // -5 reaches the 8-bit wiper register as its two's complement.
  EXPECT_NE(log.find("S 5A 00 FB P"), std::string::npos) << log;
  EXPECT_NE(log.find("S 5A 00 11 P"), std::string::npos) << log;
  EXPECT_EQ(bar1Writes(0x7C), (std::vector<std::uint32_t>{0x20, 0x00})) << "the control-bit pulse";
}

TEST_F(InitKorva4326dAccTest, AChannelWhoseExpanderCannotBeReadIsLeftAlone) {
  describeTrims("3", "4");
  // Channel 1's expander does not answer reads.
  bus->refuse = [](const BusByte& b) { return b.start && b.byte == 0x43; };
  bus->reads = {0x00, 0x01};
  EXPECT_EQ(initKorva_4326dACC(0), ERR_SET_VALUE) << "the driver's code for a failed read";
  const std::string log = bus->log();
  EXPECT_EQ(outputWrites(log, "40"), (std::vector<unsigned>{0x0100, 0x3100, 0x0100, 0x0100})) << log;
  EXPECT_EQ(occurrences(log, "S 42 02 "), 2) << "the front-end writes only, nothing to channel 1's outputs\n" << log;
  EXPECT_EQ(occurrences(log, "S 5A 00 "), 1) << "only channel 0's trim\n" << log;
}

TEST_F(InitKorva4326dAccTest, ATrimThatIsNoNumberStopsTheBringUpWithTheChannelStillConnected) {
  for (const char* text : {"5x", "", "+-3", "4294967296"}) {
    SCOPED_TRACE(text);
    bus->clear();
    describeTrims("3", text);
    bus->reads = {0x00, 0x00, 0x00, 0x00};
    EXPECT_THROW(initKorva_4326dACC(0), std::runtime_error);
    EXPECT_EQ(outputWrites(bus->log(), "42").back(), 0x3000u);
    EXPECT_EQ(occurrences(bus->log(), "S 18 "), 0) << "the counter DACs are not reached";
  }
}

TEST_F(InitKorva4326dAccTest, TheFirstCounterDacIsSetUpOnceAndTheSecondForEveryFurtherCounter) {
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 0;
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountCNT = 3;
  EXPECT_EQ(initKorva_4326dACC(0), 0);
  const std::string log = bus->log();
  const std::size_t counters = log.find("S 18 ");
  ASSERT_NE(counters, std::string::npos) << log;
  EXPECT_EQ(log.substr(counters),
            "S 18 20 00 03 P S 1E 20 00 03 P S 1E 20 00 03 P "
            "S 18 38 00 01 P S 1E 38 00 01 P S 1E 38 00 01 P");
}

}  // namespace
}  // namespace board_init_test
