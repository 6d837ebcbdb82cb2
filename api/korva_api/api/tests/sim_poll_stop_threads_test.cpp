// Under ThreadSanitizer: the read loop's polls of a simulated 4130 LV board
// while another thread starts and stops its acquisition
// (poll_stop_race.h): a free of what a poll found answers as on a stopped
// ring when a stop or the next start came between the poll and the free.
#include <gtest/gtest.h>

#include "api_configuration.h"
#include "korva_test/plat_root.h"
#include "korva_test/poll_stop_race.h"
#include "poll_stop_board.h"
#include "simulated_4130_lv.h"
#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

namespace sim_poll_stop_threads {

constexpr int kCycles = 40;

class PollsBesideStopsOfASimulatedBoard : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    korva_test::PlatRootFixture::SetUp();
    ASSERT_TRUE(korva_test::writeApiConfiguration(
        korva_test::simulated4130LvConfiguration(1, "<Logger><LogLevel>LogOnError</LogLevel></Logger>")));
    ASSERT_NO_FATAL_FAILURE(poll_stop_board::startWithRing(-1));
  }
  void TearDown() override {
    VeMaSetParam_i32(0, CMD_CLOSE_BOARD, 0);
    VeMaDriverDeInit();
    korva_test::PlatRootFixture::TearDown();
  }
};

TEST_F(PollsBesideStopsOfASimulatedBoard, APollBesideAStopAnswersAsOnTheSimulatedBoard) {
  poll_stop_race::expectPollsAnswerAsOnTheSimulatedBoard(poll_stop_board::InProcessExports{}, kCycles);
}

}  // namespace sim_poll_stop_threads
