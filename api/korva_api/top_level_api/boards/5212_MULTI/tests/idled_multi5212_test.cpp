// The identification LED of the 5212 MULTI boards on a recording bus, as
// the LED update finds it by the board description.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "IdLed.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

// Drives UpdateIDLed with a board description that names IdLed_5212_MULTI, so the tests cover the
// lookup by name as well as the bytes sent to the expander.
class IdLedMulti5212Test : public BringUpFixture {
 protected:
  void SetUp() override {
    BringUpFixture::SetUp();
    documents(0).setPropertiesXML(korva_test::parseDocument(
        "<BoardProperties><BoardSetup><BaseBoard><IdLedType>IdLed_5212_MULTI</IdLedType></BaseBoard></BoardSetup>"
        "</BoardProperties>"));
  }
};

// The colour appears inverted in the top two bits: 0 writes 0xC0, 1 writes 0x80, 2 writes 0x40 and
// 3 writes 0x00. Colours outside 0 to 3 must fail before any bus traffic.
TEST_F(IdLedMulti5212Test, EachColourWritesTheWholeOutputByteOfTheLedExpander) {
  const struct Case {
    int colour;
    int result;
    std::string log;
  } cases[] = {
      {0, ERR_NONE, "S 74 01 C0 P"}, {1, ERR_NONE, "S 74 01 80 P"},           {2, ERR_NONE, "S 74 01 40 P"},
      {3, ERR_NONE, "S 74 01 00 P"}, {4, ERR_IDLEDBOARD_COLOR_SUPPORTED, ""}, {-1, ERR_IDLEDBOARD_COLOR_SUPPORTED, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    bus->clear();
    // Drops the previous case's requests, which busSelectWrites would otherwise still report.
    boards[0]->clearRequests();
    EXPECT_EQ(idled_board::UpdateIDLed(0, c.colour), c.result);
    EXPECT_EQ(bus->log(), c.log);
    EXPECT_EQ(busSelectWrites().empty(), c.log.empty()) << "the base-board bus selected only to write";
  }
}

TEST_F(IdLedMulti5212Test, ASilentExpanderIsAnError) {
  // Refuses the expander's address byte, as if no chip answered.
  bus->refuse = [](const i2c_test::BusByte& b) { return b.start && b.byte == 0x74; };
  EXPECT_EQ(idled_board::UpdateIDLed(0, 1), ERR_SET_VALUE);
}

}  // namespace
}  // namespace board_init_test
