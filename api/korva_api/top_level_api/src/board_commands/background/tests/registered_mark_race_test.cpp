// The front door decides without the API lock whether a ring-0 free takes
// that lock, by asking whether a background measurement is registered on
// the board, while the self tests register and end measurements under the
// lock. The question must read only the record's atomic mark.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "BackgroundMeasurement.h"
#include "BackgroundMeasurementState.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "korva_core/ApiLocks.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"

namespace {

constexpr std::int32_t kFreeScans = 0x0027;

std::int32_t consumer(std::uint64_t, void*) { return 0; }

class RegisteredMarkRace : public testing::Test {
 protected:
  void SetUp() override {
    createBoardMgr();
    g_boardCount = 2;
    korva_core::setDriverStarted(true);
    korva_seams::backgroundMeasurementRegistered.refill(&background::isBackgroundMeasurementRegistered);
  }
  void TearDown() override {
    korva_seams::backgroundMeasurementRegistered.clear();
    korva_core::setDriverStarted(false);
    g_boardCount = 0;
    releaseBoardMgr();
  }
};

TEST_F(RegisteredMarkRace, TheLockDecisionFollowsRegistrations) {
  BackgroundMeasurementState& state = getBoardMgr().boardAt(1)->getBackgroundMeasurementState();
  std::atomic<bool> done{false};
  std::thread prober([&] {
    while (!done.load()) {
      korva_api::needsApiLock(1, kFreeScans);
      EXPECT_FALSE(korva_api::needsApiLock(0, kFreeScans)) << "nothing is registered on board 0";
    }
  });
  // The callback and the board list change under the prober, the vector
  // growing and shrinking.
  for (int i = 0; i < 5000; ++i) {
    state.setFreeSamplesCallback(&consumer);
    state.setOtherBoards({0, i});
    state.setFreeSamplesCallback(nullptr);
    state.clearOtherBoards();
  }
  done.store(true);
  prober.join();

  EXPECT_FALSE(korva_api::needsApiLock(1, kFreeScans));
  state.setOtherBoards({0});
  EXPECT_TRUE(korva_api::needsApiLock(1, kFreeScans)) << "a board list alone registers";
  state.clearOtherBoards();
  state.setFreeSamplesCallback(&consumer);
  EXPECT_TRUE(korva_api::needsApiLock(1, kFreeScans)) << "a free-samples callback alone registers";
  state.setFreeSamplesCallback(nullptr);
  EXPECT_FALSE(korva_api::needsApiLock(7, kFreeScans)) << "no board, nothing registered";
}

}  // namespace
