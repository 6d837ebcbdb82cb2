#include <gtest/gtest.h>

#include "AcqBoardFixture.h"

namespace acq_sim {
namespace {

using test::BoardFixture;

TEST(AcqSystemPolicies, KeysIgnoreCaseValuesDoNot) {
  AcqSystemSim system;
  EXPECT_TRUE(AcqSystemSim::isPolicyKey("set_overflow_error_policy"));
  EXPECT_FALSE(AcqSystemSim::isPolicyKey("SET_POLICY"));

  system.setPolicy("SET_SAMPLE_FREE_POLICY", "free_samples_manually");
  EXPECT_EQ(system.freePolicy(), FreePolicy::Auto);
  system.setPolicy("set_sample_free_policy", "FREE_SAMPLES_MANUALLY");
  EXPECT_EQ(system.freePolicy(), FreePolicy::Manually);
  system.setPolicy("SET_SAMPLE_FREE_POLICY", "FREE_SAMPLES_MANUALLY ");
  EXPECT_EQ(system.freePolicy(), FreePolicy::Manually);

  struct Case {
    const char* key;
    const char* value;
  };
  const Case cases[] = {{"SET_OVERFLOW_ERROR_POLICY", "OVERFLOW_ERROR_IGNORE"},
                        {"SET_SAMPLE_GENERATION_BUFFER_POLICY", "GENERATE_WITH_TURN_AROUND"},
                        {"SET_SAMPLE_GENERATION_METHOD", "SAMPLE_GEN_DURING_ACQ"},
                        {"SET_SAMPLE_GENERATION_METHOD", "OVERFLOW_ERROR_IGNORE"}};  // another key's value
  for (const Case& c : cases) system.setPolicy(c.key, c.value);
  EXPECT_EQ(system.overflowPolicy(), OverflowPolicy::Ignore);
  EXPECT_EQ(system.bufferPolicy(), BufferPolicy::WithTurnAround);
  EXPECT_EQ(system.generationMethod(), GenerationMethod::DuringAcquisition);
}

TEST(AcqSystemBoards, IndexesBeyondTheBoardsGetFixedAnswers) {
  AcqSystemSim system;
  system.setBoardCount(4);
  acq_common::ScanDescriptor layout;
  layout.addEntry(test::entry(0, 0, 0, 16));
  ASSERT_TRUE(system.setScanDescriptor(1, &layout));
  ASSERT_TRUE(system.makeChannelGenerator(1, 0, 0, "DefaultAnalogSampleGenerator"));
  EXPECT_FALSE(system.makeChannelGenerator(2, 0, 0, "DefaultAnalogSampleGenerator"));  // no scan layout
  EXPECT_FALSE(system.hasChannelGenerator(2, 0, 0));

  system.setBoardCount(2);
  ASSERT_EQ(system.boardCount(), 2u);
  EXPECT_FALSE(system.hasChannelGenerator(1, 0, 0));  // a fresh board
  EXPECT_FALSE(system.getBoard(1)->hasScanDescriptor());

  std::uint32_t scans = 5;
  std::uint8_t* position = nullptr;
  EXPECT_EQ(system.overflowState(2), kNoSuchBoard);
  EXPECT_EQ(system.overflowState(1), 0);
  EXPECT_FALSE(system.getBoard(2));
  EXPECT_FALSE(system.availableScans(2, scans));
  EXPECT_FALSE(system.freeScans(2, 1));
  EXPECT_FALSE(system.elapsedScans(2, scans));
  EXPECT_FALSE(system.readPointer(2, position));
  EXPECT_FALSE(system.setScanDescriptor(2, &layout));
  EXPECT_FALSE(system.removeChannelGenerators(2, 0, 0));
  EXPECT_TRUE(system.prepare(2));
  EXPECT_TRUE(system.start(2));
  EXPECT_TRUE(system.stop(2));
  EXPECT_EQ(system.scansSinceStart(2), 0u);
  EXPECT_EQ(scans, 5u);

  system.clear();
  EXPECT_EQ(system.boardCount(), 0u);
  EXPECT_TRUE(system.startSynchronized({0}));  // no master: nothing happens
}

// Board 0 of the fixture and two more boards with rings of their own.
class SyncFixture : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    system.setBoardCount(4);
    for (std::uint32_t b = 0; b < 4; ++b) {
      ASSERT_TRUE(rings[b].setup(8, 10, 4, memories[b].data()));
      system.setScanDescriptor(b, &layout);
      system.attachBuffer(b, false, &rings[b]);
      system.setSampleRate(b, 1000);
    }
  }
  std::uint32_t waiting(std::uint32_t b) {
    std::uint32_t scans = 0;
    EXPECT_TRUE(system.availableScans(b, scans)) << "board " << b;
    return scans;
  }
  std::vector<std::uint8_t> memories[4] = {std::vector<std::uint8_t>(320), std::vector<std::uint8_t>(320),
                                           std::vector<std::uint8_t>(320), std::vector<std::uint8_t>(320)};
  MeasurementBuffer rings[4];
};

TEST_F(SyncFixture, FollowersRunOnTheMastersTime) {
  system.setSyncRole(3, kSyncMaster);
  for (std::uint32_t b = 0; b < 3; ++b) system.setSyncRole(b, kSyncFollower);
  EXPECT_EQ(system.masterIndex(), 3u);
  ASSERT_TRUE(system.startSynchronized({0, 1, 2}));
  for (std::uint32_t b = 0; b < 4; ++b) EXPECT_TRUE(system.getBoard(b)->isRunning()) << b;

  elapse(2);
  EXPECT_EQ(waiting(0), 0u);  // a follower never reads the counter itself
  EXPECT_EQ(waiting(3), 20u);
  EXPECT_EQ(waiting(0), 20u);  // it sees as far as the master's last reading
  EXPECT_EQ(waiting(1), 20u);

  std::uint32_t scans = 0;
  system.stop(3);
  EXPECT_FALSE(system.elapsedScans(1, scans));  // the master is stopped
  EXPECT_TRUE(system.stopAll(3));
  EXPECT_FALSE(system.getBoard(1)->isRunning());
}

// The followers read the master's polls: each poll of the master, also one
// between its blocks, moves the time base they share.
TEST_F(SyncFixture, EveryPollOfTheMasterMovesTheSharedTime) {
  system.setSyncRole(3, kSyncMaster);
  system.setSyncRole(0, kSyncFollower);
  ASSERT_TRUE(system.startSynchronized({0}));
  elapse(1);
  ASSERT_EQ(waiting(3), 10u);
  for (int poll = 0; poll < 3; ++poll) {
    elapse(0.25);
    EXPECT_EQ(waiting(3), 10u);
    EXPECT_EQ(system.getBoard(0)->timeBaseTicks()->lastUpdate, clock->counter()) << poll;
  }
  EXPECT_EQ(waiting(0), 10u);
}

// Boards 0 and 1 follow master 3; board 2 runs on its own throughout and
// keeps its time, its waiting scans and its run.
TEST_F(SyncFixture, TheGroupLeavesOtherBoardsAlone) {
  system.start(2);
  elapse(1);
  ASSERT_EQ(waiting(2), 10u);
  system.setSyncRole(3, kSyncMaster);
  ASSERT_TRUE(system.startSynchronized({0, 1}));
  EXPECT_EQ(waiting(2), 10u);
  EXPECT_FALSE(system.getBoard(2)->follows(*system.getBoard(3)));
  EXPECT_TRUE(system.getBoard(1)->follows(*system.getBoard(3)));

  elapse(1);
  ASSERT_EQ(waiting(3), 10u);
  ASSERT_TRUE(system.stopAll(3));
  for (std::uint32_t b : {0u, 1u, 3u}) EXPECT_FALSE(system.getBoard(b)->isRunning()) << b;
  EXPECT_TRUE(system.getBoard(2)->isRunning());
  EXPECT_EQ(waiting(2), 20u);

  // Not a group of its own: stopping board 2 as a master stops only it.
  system.start(3);
  ASSERT_TRUE(system.stopAll(2));
  EXPECT_FALSE(system.getBoard(2)->isRunning());
  EXPECT_TRUE(system.getBoard(3)->isRunning());
}

TEST_F(SyncFixture, PreparingAFollowerStopsItsMaster) {
  system.setSyncRole(0, kSyncMaster);
  ASSERT_TRUE(system.startSynchronized({1, 2, 3}));
  system.prepare(2);
  EXPECT_FALSE(system.getBoard(2)->isRunning());
  EXPECT_FALSE(system.getBoard(0)->isRunning());
  EXPECT_TRUE(system.getBoard(1)->isRunning());

  // A board started on its own follows nobody any more.
  system.start(2);
  std::uint32_t scans = 0;
  EXPECT_TRUE(system.elapsedScans(2, scans));
}

}  // namespace
}  // namespace acq_sim
