// The raw I2C items of "BoardID<n>/i2c" and the trim update commands
// through the exports, on simulated boards. On a closed board the byte
// primitives refuse (261): a set item of one bus action passes that on, an
// item of several and every read answer their own failure codes; the bus
// selection and the
// register behind "i2cchannel" work on a closed board; an opened board
// takes the transfers.
#include "sim_support.h"

namespace korva_host {
namespace {

class SimulatedBoardI2C : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(twoSimulatedBoards());
    ASSERT_TRUE(started(start()));
  }
};

inline const std::string kBoardI2C = "BoardID0/i2c";

// A set of one item and the answer it gets.
struct RawI2CSet {
  const char* item;
  const char* value;
  int result;
};
void expectRawI2CSets(std::initializer_list<RawI2CSet> sets) {
  for (const RawI2CSet& c : sets) EXPECT_EQ(setText(kBoardI2C, c.item, c.value), c.result) << c.item << " " << c.value;
}

TEST_F(SimulatedBoardI2C, TheItemsParseTheirValuesAndAnswerTheirCodes) {
  expectRawI2CSets({
      {"i2cchannel", "zz", 12121212},  // no hexadecimal number: the bus selection's failure code
      {"bytestop", "zz", ERR_PARAM_INVALID},
      {"ctrlbytestop", "90", ERR_PARAM_INVALID},
      {"wordnostop", "zz", 12121212},
      {"nosuchitem", "1", ERR_TARGET_UNKNOWN},
  });
}

// The primitives refuse every transfer of a closed board.
TEST_F(SimulatedBoardI2C, OnAClosedBoardItemsOfSeveralActionsAnswerTheirFailureCode) {
  expectRawI2CSets({
      // one bus action: the primitive's own answer
      {"ctrlnostop", "90", ERR_BOARD_NOT_OPEN},
      {"BYTESTOP", "1F", ERR_BOARD_NOT_OPEN},  // item names without regard to case
      {"bytenostop", "1F", ERR_BOARD_NOT_OPEN},
      // several: a failed write
      {"ctrlbytenostop", "90 1F", ERR_SET_VALUE},
      {"ctrlbytestop", "90 1F", ERR_SET_VALUE},
      {"CtrlByteStop", "90 1F", ERR_SET_VALUE},
      {"ctrlwordnostop", "90 1234", ERR_SET_VALUE},
      {"ctrlwordstop", "90 1234", ERR_SET_VALUE},
      {"wordstop", "1A2B", ERR_SET_VALUE},
      {"wordnostop", "1A2B", ERR_GET_VALUE},
      // the retried sequences, bus selection included, fail every attempt
      {"i2cchannel_ctrlbytestop", "20000 90 1F", ERR_SET_VALUE},
      {"i2cchannel_ctrlwordstop", "4000000 90 1234", ERR_SET_VALUE},
  });
}

TEST_F(SimulatedBoardI2C, TheBusSelectionReadsBackAndReadsOfAClosedBoardAreRefused) {
  // The retried item selects the bus before the primitives refuse the board.
  EXPECT_EQ(setText(kBoardI2C, "i2cchannel_ctrlwordstop", "4000000 90 1234"), ERR_SET_VALUE);
  TextAnswer selected = getText(kBoardI2C, "i2cchannel");
  EXPECT_EQ(selected.result, 0);
  EXPECT_EQ(selected.text, "04000000");
  EXPECT_EQ(setText(kBoardI2C, "i2cchannel", "10000"), 0);
  EXPECT_EQ(getText(kBoardI2C, "i2cchannel").text, "00010000");
  EXPECT_EQ(setText(kBoardI2C, "i2cchannel", "3"), 12121212) << "not a bus";
  EXPECT_EQ(getText(kBoardI2C, "i2cchannel").text, "00010000");

  for (const char* item : {"bytestop", "ByteNoStop", "wordstop", "wordnostop"})
    EXPECT_EQ(getText(kBoardI2C, item).result, ERR_GET_VALUE) << item;
  EXPECT_EQ(getText(kBoardI2C, "ctrlnostop").result, ERR_INTERNAL_ERROR) << "an item without a getter";
}

TEST_F(SimulatedBoardI2C, AnOpenedBoardTakesTheTransfers) {
  // The boards' models are not in the listings: the open says so, and the
  // board is open.
  EXPECT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERROR_BOARD_NAME_UNKNOWN);
  EXPECT_EQ(setText(kBoardI2C, "ctrlbytestop", "90 1F"), 0);
  EXPECT_EQ(setText(kBoardI2C, "i2cchannel_ctrlbytestop", "4000000 90 1F"), 0);
  EXPECT_EQ(getText(kBoardI2C, "i2cchannel").text, "04000000");
}

TEST_F(SimulatedBoardI2C, TrimCommandsNeedAnOpenBoard) {
  EXPECT_EQ(api().SetParam_i32(0, 0x0430, 100000), ERR_BOARD_NOT_OPEN);
  EXPECT_EQ(api().SetParam_i32(1, 0x0431, 2), ERR_BOARD_NOT_OPEN);
  EXPECT_EQ(api().SetParam_i32(2, 0x0431, 2), ERR_INVALID_BOARD_NO);
}

}  // namespace
}  // namespace korva_host
