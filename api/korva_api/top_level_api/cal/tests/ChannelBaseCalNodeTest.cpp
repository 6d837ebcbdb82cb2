// The channel's node of the board's base calibration: found below the
// selected "BaseCal", absent without document, node or found board.
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <stdexcept>

#include "ChannelBaseCalNode.h"
#include "board_fixture.h"

namespace {

// Board 0 found, with no documents yet.
class ChannelBaseCalNode : public korva_test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    g_boardCount = 1;
  }
};

TEST_F(ChannelBaseCalNode, TheChannelsNodeBelowTheBaseCalibration) {
  EXPECT_FALSE(findChannelAINodeBase(0, 5));  // no base EEPROM document
  auto document = std::make_shared<pugi::xml_document>();
  ASSERT_TRUE(document->load_string("<E2PromData><BaseCal><AI4/><AI5><X>1</X></AI5></BaseCal></E2PromData>"));
  facets(0).setBaseE2PromXML(document, 0);
  facets(0).refreshCalNodes();
  const pugi::xml_node node = findChannelAINodeBase(0, 5);
  ASSERT_TRUE(node);
  EXPECT_STREQ(node.name(), "AI5");
  EXPECT_FALSE(findChannelAINodeBase(0, 6));
  EXPECT_FALSE(findChannelAINodeBase(1, 5));  // not a found board
}

TEST(ChannelBaseCalNodeNoManager, Throws) { EXPECT_THROW(findChannelAINodeBase(0, 0), std::runtime_error); }

}  // namespace
