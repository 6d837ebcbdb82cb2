// A reader thread runs the read loop of ring 0 without the API lock while
// the main thread sends configuration commands under it and the board
// fills the ring: the positions, the pending-sample counter and the ring
// state are shared without a data race, also by the quiet answers the
// export frame tries first, and no scan is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"
#include "NumericDispatch.h"
#include "RingCommands.h"
#include "korva_core/ApiLocks.h"
#include "ring_fixture.h"

namespace ring_commands_test {
namespace {

class RingPollingRaceTest : public RingFixture {};

TEST_F(RingPollingRaceTest, PollingAndFreeingBesideConfigurationCommands) {
  g_boardProps[0].SampleRateInfo[0].SampleRate = 10.0f;  // a refresh every 100 scans
  ASSERT_NO_FATAL_FAILURE(buildRings(8, 32, 4));         // 128 scans
  ASSERT_NO_FATAL_FAILURE(startAcquisition());
  constexpr std::uint64_t kScans = 4000;
  std::atomic<std::uint64_t> produced{0};
  std::atomic<bool> failed{false};
  std::uint64_t taken = 0;

  std::thread reader([&] {
    bool quiet = false;
    while (taken < kScans && !failed) {
      // Every other round tries the quiet answers first, as the export
      // frame does at a level that writes nothing of a successful call.
      quiet = !quiet;
      std::int32_t waiting = 0;
      std::int64_t position = 0, count = 0;
      std::uint64_t quietPosition = 0;
      if (!((quiet && quietScansWaiting(0, waiting)) || InternalGetParam_i32(0, 0x0025, &waiting) == ERR_NONE) ||
          !((quiet && quietReadPosition(0, quietPosition)) ||
            InternalGetParam_i64(0, 0x0026, &position, false) == ERR_NONE) ||
          InternalGetParam_i64(0, 0x0301, &count, false) != ERR_NONE ||
          !((quiet && quietFreeSamples(0, waiting)) || InternalSetParam_i32(0, 0x0027, waiting, false) == ERR_NONE)) {
        failed = true;
        break;
      }
      taken += static_cast<std::uint64_t>(waiting);
    }
  });
  // The board writes in small batches whenever the ring has room; the
  // configuration thread keeps changing block settings under the API lock.
  std::int32_t blockSize = 1;
  constexpr std::uint32_t kBatch = 16;
  while (produced < kScans && !failed) {
    std::int32_t room = 0;
    {
      std::lock_guard lock(korva_api::apiMutex());
      if (InternalSetParam_i32(0, 0x0620, blockSize, true) != ERR_NONE ||
          InternalSetParam_i32(0, 0x0102, 32, true) != ERR_NONE || InternalGetParam_i32(0, 0x060B, &room) != ERR_NONE)
        failed = true;
      blockSize = blockSize % 64 + 1;
    }
    if (room < static_cast<std::int32_t>(kBatch)) {
      std::this_thread::yield();
      continue;
    }
    if (model().produceScans(0, kBatch) != ApiSuccess) failed = true;
    produced += kBatch;
  }
  reader.join();
  EXPECT_FALSE(failed);
  EXPECT_EQ(taken, kScans);
}

}  // namespace
}  // namespace ring_commands_test
