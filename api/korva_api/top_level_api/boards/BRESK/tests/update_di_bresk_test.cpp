// The discrete bus enable of the Bresk I/O modules: bank A channels 0..7,
// bank B 8 and up.
#include "di_bus_member_fixture.h"

namespace {

using update_test::DiBusMemberTest;

TEST_F(DiBusMemberTest, BreskTwoBanks) {
  run("DiUpdate_BRESK", {
                            {"none", 16, {}, 0, {0, 0}, {0, 0}},
                            {"9", 16, {{9, 1}}, 2, {0, 1}, {1, 1}},
                            {"7 and 15", 16, {{7, 1}, {15, 1}}, 3, {1, 1}, {2, 1}},
                            {"Used byte 2", 16, {{3, 2}}, 0, {0, 0}, {0, 0}},
                        });
}

}  // namespace
