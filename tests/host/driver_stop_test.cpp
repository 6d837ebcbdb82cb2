// What VeMaDriverDeInit leaves behind, as a host sees it: no boards and no
// enclosure manager until the next start, and the process-wide settings
// back at their defaults.
#include "sim_support.h"

namespace korva_host {
namespace {

class DriverStop : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(twoSimulatedBoards(simulatedEnclosures({"<KEY EncName='1A2B3C40'/>"})));
    ASSERT_TRUE(started(start()));
  }
};

TEST_F(DriverStop, NoBoardsAndNoEnclosuresRemain) {
  ASSERT_EQ(getText("system", "BoardCount").text, "2");
  ASSERT_EQ(api().DriverDeInit(), 0);

  TextAnswer boards = getText("system", "BoardCount");
  EXPECT_EQ(boards.result, 0);
  EXPECT_EQ(boards.text, "0");
  TextAnswer enclosures = getText("system", "EnclosureCount");
  EXPECT_EQ(enclosures.result, ERR_INTERNAL_ERROR);
  EXPECT_EQ(enclosures.text, "");
  EXPECT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_BOARD_NOT_FOUND);
}

TEST_F(DriverStop, SettingsChangedWhileRunningAreBackAtTheirDefaultsAfterARestart) {
  const std::string before = getText("Driver/API/config/sleeps", "skip").text;
  const std::string changed = before == "true" ? "false" : "true";
  ASSERT_EQ(setText("Driver/API/config/sleeps", "skip", changed), 0);
  ASSERT_EQ(getText("Driver/API/config/sleeps", "skip").text, changed);

  stop();
  ASSERT_TRUE(started(start()));
  EXPECT_EQ(getText("Driver/API/config/sleeps", "skip").text, before);
}

}  // namespace
}  // namespace korva_host
