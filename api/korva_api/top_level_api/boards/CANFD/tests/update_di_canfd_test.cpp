// The discrete bus enable of the CAN FD boards: a bit per bank of eight
// channels, the second bus flag from 32 used channels on.
#include <utility>
#include <vector>

#include "di_bus_member_fixture.h"

namespace {

using update_test::DiBusMemberTest;

std::vector<std::pair<int, std::uint8_t>> firstUsed(int n) {
  std::vector<std::pair<int, std::uint8_t>> used;
  for (int i = 0; i < n; ++i) used.emplace_back(i, 1);
  return used;
}

TEST_F(DiBusMemberTest, CanFdBanksOfEight) {
  run("DiUpdate_CANFD", {
                            {"none", 64, {}, 0, {0, 0}, {0, 0}},
                            {"0 and 40", 64, {{0, 1}, {40, 1}}, 0x21, {1, 0}, {1, 1}},
                            {"31 used", 64, firstUsed(31), 0x0F, {1, 0}, {1, 1}},
                            {"32 used", 64, firstUsed(32), 0x0F, {1, 1}, {2, 1}},
                            {"63 of 64", 64, {{63, 1}}, 0x80, {1, 0}, {1, 1}},
                            {"Used byte 2", 64, {{3, 2}}, 0, {0, 0}, {0, 0}},
                            {"beyond the board's channels", 8, {{9, 1}}, 0, {0, 0}, {0, 0}},
                        });
}

}  // namespace
