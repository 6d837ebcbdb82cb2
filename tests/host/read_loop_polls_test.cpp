// The read loop's polls (0x0025 scans waiting, 0x0026 read position, 0x0027
// free) at a level that writes nothing of a successful call answer from
// what they found of the board before, until the next configuration call.
// Each test changes the board between two polls, by an export as a host
// does, and expects the answers of the board as it is then: a closed board,
// rings turned off, a ring laid out again, and the driver stopped and
// started again (whose boards are new objects).
#include <chrono>
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int32_t kBlockScans = 100;

class ReadLoopPolls : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(oneSimulated4130Lv(loggerSection("LogOnError")));
    ASSERT_EQ(start().result, 0);
    ASSERT_NO_FATAL_FAILURE(openAndConfigure(8));
  }

  // Open, 10000 scans/s on AI0 and AI1, rings of `blocks` blocks of 100
  // scans.
  static void openAndConfigure(int32_t blocks) {
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), ERR_NONE);
    const TextAnswer count = getText("BoardId0/ai", "channels");
    ASSERT_EQ(count.result, ERR_NONE);
    for (int c = 0; c < std::stoi(count.text); ++c)
      ASSERT_EQ(setText("BoardId0/AI" + std::to_string(c), "Used", c < 2 ? "True" : "False"), ERR_NONE) << c;
    ASSERT_NO_FATAL_FAILURE(layOutRings(blocks));
  }

  static void layOutRings(int32_t blocks) {
    ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, kBlockScans), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, blocks), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
    ASSERT_LE(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), ERR_NONE);
  }

  // Polls scans waiting until a block is there; its answer.
  static int32_t waitForABlock() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int32_t waiting = 0;
    while (waiting < kBlockScans && std::chrono::steady_clock::now() < deadline) {
      if (api().GetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &waiting) != ERR_NONE) return -1;
    }
    return waiting;
  }

  // One block read as a host reads it: the read position lies in the ring
  // the start and end pointers give now.
  static void readABlock() {
    ASSERT_GE(waitForABlock(), kBlockScans);
    int64_t start = 0, end = 0, position = 0;
    ASSERT_EQ(api().GetParam_i64(0, CMD_BUFFER_START_POINTER, &start), ERR_NONE);
    ASSERT_EQ(api().GetParam_i64(0, CMD_BUFFER_END_POINTER, &end), ERR_NONE);
    ASSERT_EQ(api().GetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position), ERR_NONE);
    EXPECT_GE(position, start);
    EXPECT_LT(position, end);
    ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, kBlockScans), ERR_NONE);
  }

  static void acquire() {
    ASSERT_LE(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    ASSERT_NO_FATAL_FAILURE(readABlock());
    ASSERT_NO_FATAL_FAILURE(readABlock());
  }

  // The three polls' results, with the values where they have one.
  struct Polls {
    int waiting;
    int32_t scans;
    int position;
    int free;
  };
  static Polls poll() {
    Polls polls{};
    polls.scans = -7;
    int64_t position = 0;
    polls.waiting = api().GetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &polls.scans);
    polls.position = api().GetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position);
    polls.free = api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, kBlockScans);
    return polls;
  }
};

// Two calls of a host's loop that find nothing to do: the read position of
// a board that is open but not started, and the free of 0 scans. At the
// quiet levels they are answered past the dispatch; at every level they
// answer as the full frame does (0, position 0, nothing freed), and the
// command log holds a line of theirs exactly at the levels that write the
// line of a 0.
TEST_F(ReadLoopPolls, CallsThatFindNothingToDoAnswerAsTheFullFrameAtEveryLevel) {
  struct Case {
    const char* level;
    bool line;
  };
  const Case cases[] = {{"LogOnError", false}, {"LogOnWarning", false}, {"LogCommand", true}, {"LogFuncCalls", true}};
  std::size_t lines = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(setText("driver/api", "LogLevel", c.level), 0) << c.level;
    for (int round = 0; round < 2; ++round) {
      int64_t position = -7;
      EXPECT_EQ(api().GetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position), ERR_NONE) << c.level;
      EXPECT_EQ(position, 0) << c.level << ": a board not started reads at 0";
      EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, 0), ERR_NONE) << c.level;
    }
    lines += c.line ? 2 : 0;
  }
  ASSERT_EQ(setText("driver/api", "LogLevel", "LogOnError"), 0);
  ASSERT_NO_FATAL_FAILURE(acquire());
  ASSERT_GE(waitForABlock(), kBlockScans);
  int64_t before = 0, after = 0;
  ASSERT_EQ(api().GetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &before), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, 0), ERR_NONE);
  ASSERT_EQ(api().GetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &after), ERR_NONE);
  EXPECT_EQ(after, before) << "a free of nothing moves nothing";
  ASSERT_LE(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  stop();
  const std::string log = commandLog();
  EXPECT_EQ(linesWith(log, "Get_i64, BoardId00, CMD_BUFFER_ACT_SAMPLE_POS, 0 (0x00000000), ERR_NONE (0)").size(), lines)
      << log;
  EXPECT_EQ(linesWith(log, "Set_i32, BoardId00, CMD_BUFFER_FREE_NO_SAMPLE, 0 (0x00000000), ERR_NONE (0)").size(), lines)
      << log;
}

TEST_F(ReadLoopPolls, AClosedBoardIsRefusedByThePollsThatReadItBefore) {
  ASSERT_NO_FATAL_FAILURE(acquire());
  ASSERT_LE(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  ASSERT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
  const Polls polls = poll();
  EXPECT_EQ(polls.waiting, ERR_BOARD_NOT_OPEN);
  EXPECT_EQ(polls.position, ERR_BOARD_NOT_OPEN);
  EXPECT_EQ(polls.free, ERR_BOARD_NOT_OPEN);
  // Opened again, the polls read the board again.
  ASSERT_NO_FATAL_FAILURE(openAndConfigure(8));
  ASSERT_NO_FATAL_FAILURE(acquire());
}

TEST_F(ReadLoopPolls, RingsTurnedOffAreMissedByThePollsThatReadThemBefore) {
  ASSERT_NO_FATAL_FAILURE(acquire());
  ASSERT_LE(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AcqProp", "DMABuffer0Enabled", "False"), ERR_NONE);
  ASSERT_LE(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), ERR_NONE);
  const Polls polls = poll();
  EXPECT_EQ(polls.waiting, ERR_NONE);
  EXPECT_EQ(polls.scans, 0) << "no ring, no scans";
  EXPECT_EQ(polls.position, WARNING_DMA_NOT_ASSIGNED);
  EXPECT_EQ(polls.free, ERR_NONE) << "nothing to free";
}

TEST_F(ReadLoopPolls, ARingLaidOutAgainIsReadWhereItLiesNow) {
  ASSERT_NO_FATAL_FAILURE(acquire());
  ASSERT_LE(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  ASSERT_NO_FATAL_FAILURE(layOutRings(32));
  ASSERT_NO_FATAL_FAILURE(acquire());
}

TEST_F(ReadLoopPolls, AfterTheDriverStopsThePollsAreRefusedAndANewStartIsReadAnew) {
  ASSERT_NO_FATAL_FAILURE(acquire());
  ASSERT_EQ(api().DriverDeInit(), ERR_NONE);
  const Polls stopped = poll();
  EXPECT_GT(stopped.waiting, ERR_NONE);
  EXPECT_GT(stopped.position, ERR_NONE);
  EXPECT_GT(stopped.free, ERR_NONE);
  ASSERT_EQ(start().result, 0);
  ASSERT_NO_FATAL_FAILURE(openAndConfigure(8));
  ASSERT_NO_FATAL_FAILURE(acquire());
}

}  // namespace
}  // namespace korva_host
