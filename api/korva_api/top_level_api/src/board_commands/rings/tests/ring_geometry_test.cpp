// Where the rings lie and how they are sized, through the numeric switch:
// the not-assigned answers before the rings are built, the geometry after
// the set-up, the block limits and the board's own memory.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "BoardRings.h"
#include "KorvaIoctl.h"
#include "NumericDispatch.h"
#include "RingCommands.h"
#include "ring_fixture.h"

namespace ring_commands_test {
namespace {

class RingGeometryTest : public RingFixture {};

struct NotAssignedCase {
  std::uint32_t syncDmaEnable;
  int answer;
};

TEST_F(RingGeometryTest, RingsNotBuiltAnswerNotAssignedByTheDmaSetting) {
  ASSERT_NO_FATAL_FAILURE(describeRings(12, 16, 4));
  // Disabled: the host did not ask for rings (a warning); enabled but not
  // built: the rings should be there (an error).
  for (const NotAssignedCase& c : {NotAssignedCase{0, WARNING_DMA_NOT_ASSIGNED}, {1, ERROR_DMA_NOT_ASSIGNED}}) {
    SCOPED_TRACE(c.syncDmaEnable);
    g_boardProps[0].AcqProp.syncDmaEnabled = c.syncDmaEnable;
    for (std::uint32_t code : {0x0102u, 0x0107u, 0x0028u, 0x002Au, 0x0620u, 0x0621u, 0x0624u, 0x0629u}) {
      const Answer answer = get32(code);
      EXPECT_EQ(answer.result, c.answer) << std::hex << code;
      EXPECT_EQ(answer.value, 0) << std::hex << code;
    }
    for (std::uint32_t code : {0x0020u, 0x0021u, 0x0026u, 0x0622u, 0x0623u}) {
      const Answer64 answer = get64(code);
      EXPECT_EQ(answer.result, c.answer) << std::hex << code;
      EXPECT_EQ(answer.value, 0) << std::hex << code;
    }
    // Polling a ring that is not there finds nothing to read.
    const Answer available = get32(0x0025);
    EXPECT_EQ(available.result, ERR_NONE);
    EXPECT_EQ(available.value, 0);
    EXPECT_TRUE(background.empty());
  }
}

TEST_F(RingGeometryTest, BuiltRingsSpanScanSizeTimesBlockSizeTimesBlockCount) {
  ASSERT_NO_FATAL_FAILURE(buildRings(12, 16, 4));
  const Answer64 start = get64(0x0020);
  const Answer64 end = get64(0x0021);
  const Answer total = get32(0x0028);
  ASSERT_EQ(start.result, ERR_NONE);
  ASSERT_EQ(end.result, ERR_NONE);
  ASSERT_EQ(total.result, ERR_NONE);
  EXPECT_NE(start.value, 0);
  EXPECT_EQ(total.value, 12 * 16 * 4);
  EXPECT_EQ(end.value - start.value, total.value);
  EXPECT_EQ(get32(0x002A).value, 12);
  EXPECT_EQ(get32(0x0102).value, 16);
  EXPECT_EQ(get32(0x0107).value, 4);
  // The ring-explicit codes name the same ring.
  EXPECT_EQ(get64(0x0602).value, start.value);
  EXPECT_EQ(get64(0x0603).value, end.value);
  EXPECT_EQ(get32(0x0604).value, total.value);

  // The deprecated block size answers the scan size.
  const Answer oneBlock = get32(0x0029);
  EXPECT_EQ(oneBlock.result, WARNING_FUNCTION_DEPRECATED);
  EXPECT_EQ(oneBlock.value, 12);
  // Addresses do not fit the 32-bit get; the 64-bit get hands out the
  // oldest unread scan, the ring's start while nothing was read.
  EXPECT_EQ(get32(0x0026).result, ERROR_I32_CALLED_INSTEAD_I64);
  const Answer64 position = get64(0x0026);
  EXPECT_EQ(position.result, ERR_NONE);
  EXPECT_EQ(position.value, start.value);
}

struct BlockLimitCase {
  const char* name;
  std::uint32_t code;
  std::int32_t value;
  int result;
  std::uint32_t stored;  // the block count of ring 0 afterwards
};

TEST_F(RingGeometryTest, BlockSettingsOutsideTheirLimitsAreRefusedAndNotStored) {
  ASSERT_NO_FATAL_FAILURE(describeRings(12, 16, 4));
  const BlockLimitCase cases[] = {
      {"the largest count", 0x0107, std::int32_t{kBlockCountMax}, ERR_NONE, kBlockCountMax},
      {"one above it", 0x0107, std::int32_t{kBlockCountMax} + 1, ERR_SET_VALUE, kBlockCountMax},
      {"below the smallest", 0x0601, 1, ERR_SET_VALUE, kBlockCountMax},
      {"negative, which is huge unsigned", 0x0107, -2, ERR_SET_VALUE, kBlockCountMax},
      {"the smallest", 0x0601, 2, ERR_NONE, 2},
      {"ring 1 keeps ring 0 alone", 0x0621, 8, ERR_NONE, 2},
  };
  for (const BlockLimitCase& c : cases) {
    EXPECT_EQ(set(0, c.code, c.value), c.result) << c.name;
    EXPECT_EQ(rings(0).getDmaBuffer(0)->blockCount(), c.stored) << c.name;
  }
  EXPECT_EQ(rings(0).getDmaBuffer(1)->blockCount(), 8u);
  // A board whose description names no limits takes nothing.
  documents(0).setPropBoard(nullptr);
  EXPECT_EQ(set(0, 0x0102, 16), ERR_SET_VALUE);
}

struct BoardMemoryCase {
  const char* name;
  std::uint32_t size, free;
  std::int32_t scanSize;
  std::int32_t scans;
};

TEST_F(RingGeometryTest, ScansInBoardMemoryCountTheUsedBytesInWholeScans) {
  const BoardMemoryCase cases[] = {
      {"a quarter free", 4096, 1024, 12, (4096 - 1024) / 12},
      {"a partial scan is not counted", 100, 0, 12, 8},
      {"without scan size", 4096, 1024, 0, 0},
      {"more free than there is", 1024, 4096, 12, 0},
  };
  for (const BoardMemoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    makeScanRings(c.scanSize, c.scanSize);
    model().setBoardMemory(c.size, c.free);
    EXPECT_EQ(get32(0x0612).value, c.scans);
    EXPECT_EQ(get32(0x0612).result, ERR_NONE);
    EXPECT_EQ(get32(0x0610).value, static_cast<std::int32_t>(c.size));
    EXPECT_EQ(get32(0x0611).value, static_cast<std::int32_t>(c.free));
  }
  // A query the driver fails answers 773 with nothing counted.
  model().failCall(KORVA_SYNC_BUFFER_GET_BOARD_MEM_FREE);
  for (std::uint32_t code : {0x0611u, 0x0612u}) {
    const Answer answer = get32(code);
    EXPECT_EQ(answer.result, ERR_INVALID_IOCTL) << std::hex << code;
    EXPECT_EQ(answer.value, 0) << std::hex << code;
  }
  // A board number beyond the records answers "not found", and 773 for the
  // scans, before anything is asked.
  std::int32_t value = -7;
  EXPECT_EQ(CmdGetBufferBoardMemSize(129, 0, &value), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(CmdGetBufferNumSamplesInBoardMem(129, 0, &value), ERR_INVALID_IOCTL);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(CmdGetBufferNumSamplesInBoardMem(0, 0, nullptr), ERR_PARAM_INVALID);
}

TEST_F(RingGeometryTest, TheNewSampleCallbackIsNotOfferedAndItsValueStaysZero) {
  for (std::uint32_t code : {0x0362u, 0x0363u}) {
    const Answer64 answer = get64(code);
    EXPECT_EQ(answer.result, ERR_FUNCTION_NOT_IMPLEMENTED) << std::hex << code;
    EXPECT_EQ(answer.value, 0) << std::hex << code;
    EXPECT_EQ(InternalSetParam_i64(0, code, 0x1234, true), ERR_FUNCTION_NOT_IMPLEMENTED) << std::hex << code;
  }
  uint64_t untouched = 99;
  EXPECT_EQ(CmdGetNewSampleCallbackPointer(0, &untouched), ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(untouched, 99u);
}

}  // namespace
}  // namespace ring_commands_test
