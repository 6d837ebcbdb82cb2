// What the ring commands answer for each status of the board driver: the
// overrun that stays until the error is cleared, and one row per status for
// every command of the read loop and the free room.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"
#include "KorvaIoctl.h"
#include "NumericDispatch.h"
#include "RingCommands.h"
#include "ring_fixture.h"
#include "sim_entries_double.h"

namespace ring_commands_test {
namespace {

class RingStatusTest : public RingFixture {
 protected:
  void SetUp() override {
    RingFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(buildRings(12, 16, 4));
    ASSERT_NO_FATAL_FAILURE(startAcquisition());
  }
};

TEST_F(RingStatusTest, AnOverrunIsReportedUntilTheErrorIsCleared) {
  // 64 scans fit; the board writes one more than fit.
  ASSERT_EQ(model().produceScans(0, 60), ApiSuccess);
  ASSERT_EQ(model().produceScans(0, 10), ApiOverwrite);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const Answer available = get32(0x0025);
    EXPECT_EQ(available.result, ERR_BUFFER_OVERWRITE);
    EXPECT_EQ(available.value, 0);
    const Answer64 position = get64(0x0026);
    EXPECT_EQ(position.result, ERR_BUFFER_OVERWRITE);
    EXPECT_EQ(position.value, 0);
    // The output ring's view of the same state: the board drained it.
    EXPECT_EQ(get32(0x060B).result, ERR_BUFFER_UNDERFLOW);
  }
  // Each failing query ended the background measurement with the code.
  EXPECT_EQ(background, (std::vector<std::string>{"error(0,1794)", "error(0,1794)"}));

  EXPECT_EQ(set(0, 0x0022, 0), ERR_NONE);
  const Answer available = get32(0x0025);
  EXPECT_EQ(available.result, ERR_NONE);
  EXPECT_EQ(available.value, 60);
  EXPECT_EQ(get64(0x0026).result, ERR_NONE);
}

// What each command answers for one driver status (every output is 0).
struct StatusCase {
  std::int32_t status;
  int available;  // 0x0025
  int wait;       // 0x0031
  int position;   // 0x0026
  int free;       // 0x0027 of 5 scans
  int freeRoom;   // 0x060B
  int waitRoom;   // 0x060C
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << "status " << c.status; }

class RingStatusTable : public RingStatusTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(RingStatusTable, EveryCommandMapsTheStatusAndHandsOutNothing) {
  const StatusCase& c = GetParam();
  ASSERT_EQ(model().produceScans(0, 20), ApiSuccess);
  for (std::uint32_t request :
       {KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, KORVA_SYNC_BUFFER_WAIT_AVAIL_SAMPLES, KORVA_SYNC_BUFFER_GET_CUR_START_POS,
        KORVA_SYNC_BUFFER_SET_FREE_SAMPLES, KORVA_SYNC_BUFFER_GET_FREE_MEM, KORVA_SYNC_BUFFER_WAIT_FREE_MEM})
    model().answerWith(request, c.status);

  struct Query {
    std::uint32_t code;
    int expected;
  };
  for (const Query& q : {Query{0x0025, c.available}, {0x0031, c.wait}, {0x060B, c.freeRoom}, {0x060C, c.waitRoom}}) {
    const Answer answer = get32(q.code);
    EXPECT_EQ(answer.result, q.expected) << std::hex << q.code;
    EXPECT_EQ(answer.value, 0) << std::hex << q.code;
  }
  std::uint64_t position = 0xDEADBEEF;
  EXPECT_EQ(CmdGetBufferActSamplePos(0, 0, &position), c.position);
  EXPECT_EQ(position, 0u) << "the driver wrote no position";
  EXPECT_EQ(set(0, 0x0027, 5), c.free);

  // The waits and the available query end the background measurement on
  // an error; the free room does not.
  std::vector<std::string> reported;
  for (int code : {c.available, c.wait, c.waitRoom})
    if (code > 0) reported.push_back("error(0," + std::to_string(code) + ")");
  reported.push_back("hook(0,5,true)");
  EXPECT_EQ(background, reported);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, RingStatusTable,
    // The position answers 0 for every status but the overrun.
    ::testing::Values(StatusCase{ApiOverwrite, ERR_BUFFER_OVERWRITE, ERR_BUFFER_OVERWRITE, ERR_BUFFER_OVERWRITE,
                                 ERR_BUFFER_OVERWRITE, ERR_BUFFER_UNDERFLOW, ERR_BUFFER_OVERWRITE},
                      StatusCase{ApiInvalidStartPos, ERR_BUFFER_INVALID_START_POS, ERR_BUFFER_INVALID_START_POS,
                                 ERR_NONE, ERR_BUFFER_INVALID_START_POS, ERR_BUFFER_INVALID_START_POS,
                                 ERR_BUFFER_INVALID_START_POS},
                      StatusCase{ApiNoAvailData, ERR_NONE, ERR_NONE, ERR_NONE, ERR_BUFFER_NO_AVAIL_DATA,
                                 ERR_BUFFER_NO_AVAIL_DATA, ERR_NONE},
                      StatusCase{ApiExceedFreePos, ERR_INTERNAL_ERROR, ERR_INTERNAL_ERROR, ERR_NONE,
                                 ERR_BUFFER_EXCEED_FREE_POS, ERR_INTERNAL_ERROR, ERR_INTERNAL_ERROR},
                      StatusCase{ApiInvalidFreePos, ERR_INTERNAL_ERROR, ERR_INTERNAL_ERROR, ERR_NONE,
                                 ERR_BUFFER_INVALID_FREE_POS, ERR_INTERNAL_ERROR, ERR_INTERNAL_ERROR},
                      // An interrupted wait found nothing; the queries that do not wait
                      // were not interrupted and fail.
                      StatusCase{ApiInterruptedSystemCall, ERR_INTERNAL_ERROR, ERR_NONE, ERR_NONE, ERR_INTERNAL_ERROR,
                                 ERR_INTERNAL_ERROR, ERR_NONE},
                      // The driver of a board that is gone fails every request.
                      StatusCase{ApiFailed, ERR_BOARD_NOT_AVAILABLE, ERR_BOARD_NOT_AVAILABLE, ERR_BOARD_NOT_AVAILABLE,
                                 ERR_BOARD_NOT_AVAILABLE, ERR_BOARD_NOT_AVAILABLE, ERR_BOARD_NOT_AVAILABLE}),
    [](const auto& info) { return "status" + std::to_string(info.param.status); });

// A device layer that writes a position whatever it answers, as the
// simulator does.
class PositionWithStatus : public board_commands_test::AnsweringSimEntries {
 public:
  PositionWithStatus() : AnsweringSimEntries(ApiSuccess) {}
  std::int32_t SimDevGetCurrentStartPos(plat::HANDLE, int, std::uint64_t* position) override {
    *position = 0xBAD0BAD0u;
    return status;
  }
  std::int32_t status = ApiSuccess;
};

// A position the driver answers with any status but an overrun is handed
// out; a failure during the run (this one's) says the board is gone, and
// the query answers that the board is not available, with no position.
TEST_F(RingStatusTest, OnlyAnOverrunWithholdsThePosition) {
  auto entries = std::make_shared<PositionWithStatus>();
  sim::installSimulatorDeviceAccess(entries);
  setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
  const struct Case {
    std::int32_t status;
    int result;
    std::int64_t position;
  } cases[] = {{ApiSuccess, ERR_NONE, 0xBAD0BAD0},
               {ApiOverwrite, ERR_BUFFER_OVERWRITE, 0},
               {ApiInvalidStartPos, ERR_NONE, 0xBAD0BAD0},
               {ApiFailed, ERR_BOARD_NOT_AVAILABLE, 0}};
  for (const Case& c : cases) {
    entries->status = c.status;
    for (std::uint32_t code : {0x0026u, 0x0607u, 0x060Au}) {
      const Answer64 answer = get64(code);
      EXPECT_EQ(answer.result, c.result) << c.status << " " << std::hex << code;
      EXPECT_EQ(answer.value, c.position) << c.status << " " << std::hex << code;
    }
  }
  setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
}

// A position request that a stop and a start on another thread overlap
// meets the device between the two: its failure says nothing of the board.
class PositionBesideARestart : public PositionWithStatus {
 public:
  std::int32_t SimDevGetCurrentStartPos(plat::HANDLE device, int bs, std::uint64_t* position) override {
    if (restart) std::thread(restart).join();
    return PositionWithStatus::SimDevGetCurrentStartPos(device, bs, position);
  }
  std::function<void()> restart;
};

TEST_F(RingStatusTest, AFailedPositionThatARestartOverlapsIsNoGoneBoard) {
  auto entries = std::make_shared<PositionBesideARestart>();
  entries->status = ApiFailed;
  sim::installSimulatorDeviceAccess(entries);
  setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
  int restarted = -1;
  entries->restart = [&] {
    const int stopped = set(0, 0x0005, 0);
    restarted = std::max(stopped, set(0, 0x0004, 0));
  };
  const Answer64 overlapped = get64(0x0026);
  entries->restart = nullptr;
  EXPECT_EQ(restarted, ERR_NONE);
  EXPECT_TRUE(running());
  EXPECT_NE(overlapped.result, ERR_BOARD_NOT_AVAILABLE);
  EXPECT_EQ(overlapped.result, ERR_NONE);
  // The same failure with nothing beside it: the board is gone.
  EXPECT_EQ(get64(0x0026).result, ERR_BOARD_NOT_AVAILABLE);
  setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
}

TEST_F(RingStatusTest, NothingIsAskedOfTheDriverWhileTheAcquisitionIsStopped) {
  ASSERT_EQ(model().produceScans(0, 20), ApiSuccess);
  model().answerWith(KORVA_SYNC_BUFFER_GET_AVAIL_SAMPLES, ApiOverwrite);
  model().answerWith(KORVA_SYNC_BUFFER_WAIT_FREE_MEM, ApiOverwrite);
  g_boardProps[0].AcqRunning = false;
  for (std::uint32_t code : {0x0025u, 0x0031u, 0x060Cu}) {
    const Answer answer = get32(code);
    EXPECT_EQ(answer.result, ERR_NONE) << std::hex << code;
    EXPECT_EQ(answer.value, 0) << std::hex << code;
  }
  EXPECT_TRUE(background.empty());
}

TEST_F(RingStatusTest, RefusedBoardsAndOutputsAreReportedToTheBackgroundMeasurement) {
  EXPECT_EQ(CmdGetNumAvailableSamples(129, 0, nullptr), ERR_INVALID_BOARD_NO);
  EXPECT_EQ(CmdWaitNumAvailableSamples(0, 0, nullptr), ERR_PARAM_INVALID);
  EXPECT_EQ(CmdGetBufferAvailFreeMem(-1, 1, nullptr), ERR_INVALID_BOARD_NO);
  EXPECT_EQ(CmdSetFreeSamples(200, 0, 5, true), ERR_INVALID_BOARD_NO);
  EXPECT_EQ(CmdSetBufferCommitSamples(200, 1, 5), ERR_INVALID_BOARD_NO);
  EXPECT_EQ(background,
            (std::vector<std::string>{"error(129,768)", "error(0,100007)", "error(-1,768)", "error(200,768)"}));
}

}  // namespace
}  // namespace ring_commands_test
