// The numeric reference helpers set the reference's items through the
// string router, whose tables a process builds once: their own program.
#include "ARefTestBoard.h"

namespace aref_router_test {

using aref_test::kRefPos;
using aref_test::record;
using aref_test::valueText;
using ARefItems = aref_test::ARefBoard;

TEST_F(ARefItems, TheNumericHelpersSetTheItemsThroughTheRouter) {
  EXPECT_EQ(SetARef0Mode(0, static_cast<int32_t>(kRefPos)), ERR_NONE);
  EXPECT_EQ(record().Mode, kRefPos);
  // Entry nVal - 1, in volts.
  EXPECT_EQ(SetARef0Val(0, 4), ERR_NONE);
  EXPECT_EQ(valueText(), "2.5 V");
  EXPECT_EQ(SetARef0Val(0, 2), ERR_NONE);
  EXPECT_EQ(valueText(), "1.25 V");
  const struct {
    int board;
    int32_t value;
    int result;
  } refused[] = {{0, 9, ERROR_INTCAL_REF_VAL_NOT_VALID},
                 {0, 0, ERROR_INTCAL_REF_VAL_NOT_VALID},
                 {0, 8, ERR_INTERNAL_ERROR},
                 {0, 3, ERROR_AREF_VALUE_NOT_VALID},
                 {129, 1, ERR_INTERNAL_ERROR}};
  for (const auto& c : refused) EXPECT_EQ(SetARef0Val(c.board, c.value), c.result) << c.value;
  EXPECT_EQ(valueText(), "1.25 V");
  EXPECT_EQ(SetARef0Mode(0, 9), ERR_INTERNAL_ERROR);
  EXPECT_EQ(SetARef0Mode(0, 7), ERROR_AREF_MODE_NOT_VALID);
  EXPECT_EQ(SetARef0Mode(129, 4), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(record().Mode, kRefPos);
}

}  // namespace aref_router_test
