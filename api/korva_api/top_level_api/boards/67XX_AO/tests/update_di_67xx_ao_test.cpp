// The discrete bus enable of the 67xx analog-output boards: banks of
// channels 0..7, 8..15 and 16 and up; bank B sets no bus flag.
#include "di_bus_member_fixture.h"

namespace {

using update_test::DiBusMemberTest;

TEST_F(DiBusMemberTest, AnalogOutputBoardsThreeBanks) {
  run("DiUpdate_67xx_AO", {
                              {"none", 24, {}, 0, {0, 0}, {0, 0}},
                              {"10", 24, {{10, 1}}, 2, {0, 0}, {1, 1}},
                              {"7 and 20", 24, {{7, 1}, {20, 1}}, 5, {1, 1}, {2, 1}},
                              {"all three", 24, {{0, 1}, {8, 1}, {23, 1}}, 7, {1, 1}, {3, 1}},
                              {"Used byte 2", 24, {{3, 2}}, 0, {0, 0}, {0, 0}},
                          });
}

}  // namespace
