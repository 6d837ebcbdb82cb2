// The DMA ring commands of an open simulated 4130 LV board through the
// exports, before its rings are built: the open applies the board's
// default configuration, which asks for DMA rings, so every geometry query
// answers the not-assigned error with 0 (the warning once the host turns
// the rings off), the read loop's queries find nothing to
// read, addresses need the 64-bit get, block settings keep to the board's
// limits, and the new-sample callback is not offered.
#include "sim_support.h"

namespace korva_host {
namespace {

class OpenBoardWithoutRings : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(oneSimulated4130Lv());
    const Start s = start();
    ASSERT_EQ(s.result, 0) << "the board is named";
    ASSERT_EQ(s.boards, -1) << "one simulated board";
    api().SetParam_i32(0, CMD_OPEN_BOARD, 0);
    ASSERT_EQ(getNumber(0, CMD_OPEN_BOARD).value, 1);
  }
};

struct RingQuery {
  const char* name;
  int32_t command;
  bool wide;  // through the 64-bit get
  int result;
};

void PrintTo(const RingQuery& q, std::ostream* os) { printCase(os, {q.name}); }

class RingQueries : public OpenBoardWithoutRings, public ::testing::WithParamInterface<RingQuery> {};

TEST_P(RingQueries, AnswerZeroWithTheirCode) {
  const RingQuery& q = GetParam();
  if (q.wide) {
    int64_t value = -7;
    EXPECT_EQ(api().GetParam_i64(0, q.command, &value), q.result);
    EXPECT_EQ(value, 0);
  } else {
    NumberAnswer answer = getNumber(0, q.command);
    EXPECT_EQ(answer.result, q.result);
    EXPECT_EQ(answer.value, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RingQueries,
    ::testing::Values(
        RingQuery{"block size", CMD_BUFFER_BLOCK_SIZE, false, ERROR_DMA_NOT_ASSIGNED},
        RingQuery{"block count", CMD_BUFFER_BLOCK_COUNT, false, ERROR_DMA_NOT_ASSIGNED},
        RingQuery{"total size", CMD_BUFFER_TOTAL_MEM_SIZE, false, ERROR_DMA_NOT_ASSIGNED},
        RingQuery{"scan size", CMD_BUFFER_ONE_SCAN_SIZE, false, ERROR_DMA_NOT_ASSIGNED},
        RingQuery{"one block size", CMD_BUFFER_ONE_BLOCK_SIZE, false, ERROR_DMA_NOT_ASSIGNED},
        RingQuery{"start pointer", CMD_BUFFER_START_POINTER, true, ERROR_DMA_NOT_ASSIGNED},
        RingQuery{"end pointer", CMD_BUFFER_END_POINTER, true, ERROR_DMA_NOT_ASSIGNED},
        RingQuery{"read position", CMD_BUFFER_ACT_SAMPLE_POS, true, ERROR_DMA_NOT_ASSIGNED},
        RingQuery{"read position in 32 bits", CMD_BUFFER_ACT_SAMPLE_POS, false, ERROR_I32_CALLED_INSTEAD_I64},
        RingQuery{"scans waiting", CMD_BUFFER_AVAIL_NO_SAMPLE, false, ERR_NONE},
        RingQuery{"wait for scans", CMD_BUFFER_WAIT_AVAIL_NO_SAMPLE, false, ERR_NONE},
        RingQuery{"free room", 0x060B, false, ERR_NONE},
        RingQuery{"sample count", CMD_ACT_SAMPLE_COUNT, false, ERR_NONE},
        RingQuery{"board sample count", CMD_BOARD_ACT_SAMPLE_COUNT, true, ERR_NONE},
        RingQuery{"new-sample callback", CMD_BOARD_NEW_SAMPLE_CALLBACK, true, ERR_FUNCTION_NOT_IMPLEMENTED},
        RingQuery{"its context", CMD_BOARD_NEW_SAMPLE_CALLBACK_CONTEXT, true, ERR_FUNCTION_NOT_IMPLEMENTED}),
    PrintedCaseName());

// With the rings turned off, a geometry query only warns that none is there.
TEST_F(OpenBoardWithoutRings, TheGeometryQueriesWarnWhenTheHostTurnedTheRingsOff) {
  ASSERT_EQ(setText("BoardId0/AcqProp", "DMABuffer0Enabled", "False"), ERR_NONE);
  for (const int32_t command : {CMD_BUFFER_BLOCK_SIZE, CMD_BUFFER_BLOCK_COUNT, CMD_BUFFER_ONE_SCAN_SIZE}) {
    const NumberAnswer answer = getNumber(0, command);
    EXPECT_EQ(answer.result, WARNING_DMA_NOT_ASSIGNED) << command;
    EXPECT_EQ(answer.value, 0) << command;
  }
  int64_t start = -7;
  EXPECT_EQ(api().GetParam_i64(0, CMD_BUFFER_START_POINTER, &start), WARNING_DMA_NOT_ASSIGNED);
  EXPECT_EQ(start, 0);
}

// The 4130 LV allows block sizes 1..65536 and block counts 2..1024.
TEST_F(OpenBoardWithoutRings, BlockSettingsAreTakenWithinTheBoardsLimitsOnly) {
  const struct Case {
    int32_t command;
    int32_t value;
    int result;
  } cases[] = {{CMD_BUFFER_BLOCK_COUNT, 1024, ERR_NONE},      {CMD_BUFFER_BLOCK_COUNT, 1025, ERR_SET_VALUE},
               {CMD_BUFFER_BLOCK_COUNT, 1, ERR_SET_VALUE},    {CMD_BUFFER_BLOCK_SIZE, 65536, ERR_NONE},
               {CMD_BUFFER_BLOCK_SIZE, 65537, ERR_SET_VALUE}, {CMD_BUFFER_BLOCK_SIZE, -1, ERR_SET_VALUE}};
  for (const Case& c : cases)
    EXPECT_EQ(api().SetParam_i32(0, c.command, c.value), c.result) << c.command << " " << c.value;
}

// The ring of the tests that acquire: blocks of kBlock scans.
constexpr int32_t kBlock = 500, kBlocks = 16;

// Board 0 acquiring its first channel at 10000 scans/s into a ring of
// kBlocks blocks.
void startTenThousandScansASecond() {
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AI0", "Used", "True"), ERR_NONE);
  ASSERT_LE(buildRingOfBoard0(kBlock, kBlocks), ERR_NONE);
  ASSERT_LE(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
}

// The wait for scans on an acquiring board (10000 scans/s, blocks of 500
// scans, 50 ms): it answers once a block waits, with the scans waiting;
// with a block still waiting at once; and 0 once the acquisition stopped.
TEST_F(OpenBoardWithoutRings, TheWaitForScansAnswersOnceABlockWaits) {
  ASSERT_NO_FATAL_FAILURE(startTenThousandScansASecond());
  for (const char* when : {"first block", "block still waiting"}) {
    const NumberAnswer waited = getNumber(0, CMD_BUFFER_WAIT_AVAIL_NO_SAMPLE);
    EXPECT_EQ(waited.result, ERR_NONE) << when;
    EXPECT_GE(waited.value, kBlock) << when;
    EXPECT_LE(waited.value, kBlock * kBlocks) << when;
  }
  ASSERT_LE(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  const NumberAnswer stopped = getNumber(0, CMD_BUFFER_WAIT_AVAIL_NO_SAMPLE);
  EXPECT_EQ(stopped.result, ERR_NONE);
  EXPECT_EQ(stopped.value, 0);
}

// Freeing more scans than wait on a healthy, acquiring board is the free's
// own fault: it answers ERR_INTERNAL_ERROR, not that the board is gone, and
// the ring goes on: the scans waiting free with 0 and more arrive.
TEST_F(OpenBoardWithoutRings, AnOverFreeOfAHealthyBoardIsNoGoneBoard) {
  ASSERT_NO_FATAL_FAILURE(startTenThousandScansASecond());
  const NumberAnswer waiting = getNumber(0, CMD_BUFFER_WAIT_AVAIL_NO_SAMPLE);
  ASSERT_EQ(waiting.result, ERR_NONE);
  ASSERT_GT(waiting.value, 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, kBlock * kBlocks + 1), ERR_INTERNAL_ERROR);
  EXPECT_EQ(api().SetParam_i32(0, 0x0608, kBlock * kBlocks + 1), ERR_INTERNAL_ERROR);
  const NumberAnswer still = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
  ASSERT_EQ(still.result, ERR_NONE);
  EXPECT_GE(still.value, waiting.value);
  EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, still.value), ERR_NONE);
  EXPECT_GT(takeScans(0, kBlock, std::chrono::seconds(10)), 0);
  ASSERT_LE(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
}

TEST_F(OpenBoardWithoutRings, TheNewSampleCallbackCannotBeSet) {
  EXPECT_EQ(api().SetParam_i64(0, CMD_BOARD_NEW_SAMPLE_CALLBACK, 0x1234), ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(api().SetParam_i64(0, CMD_BOARD_NEW_SAMPLE_CALLBACK_CONTEXT, 0x1234), ERR_FUNCTION_NOT_IMPLEMENTED);
}

}  // namespace
}  // namespace korva_host
