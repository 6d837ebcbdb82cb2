// The socket-CAN back end of the network nodes over its in-memory
// implementation and the simulator's socket-CAN model (80 MHz, nominal
// TSeg1 2..256, TSeg2 2..128, prescaler 1..512; data TSeg1 1..32, TSeg2
// 1..16, prescaler 1..32): rates and candidates, the interface settings,
// the channel states and the frame calls, and the factory's choice.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ApiErrorCodes.h"
#include "CANBackendKorva.h"
#include "CANBackendSocket.h"
#include "DevAccess.h"
#include "board_fixture.h"
#include "board_sim/KorvaCANSim.h"
#include "system_fixture.h"

namespace {

// The archetype value that makes the board a network node, given to the fake directory for the
// simulator and to the board identity for the factory.
constexpr int kNetworkNode = 18;

// Brings up one simulated network node and a back end on top of it. The simulator is a
// process-wide singleton and the board properties are globals, so each test must leave both as it
// found them.
class CanSocketBackendTest : public korva_test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    previousMode_ = getDeviceAccessMode();
    setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
    g_simulatedMode = true;
    directory_ = std::make_shared<sim::testing::FakeDirectory>();
    directory_->board(0).host.archetypeValue = kNetworkNode;
    counter_ = std::make_shared<acq_sim::ManualPerformanceCounter>(1000000);
    system_ = &uni::Singleton<sim::KorvaSystemSim>::createInstance(directory_, counter_);
    // A failure here skips the test body, but TearDown still runs, with the back end not yet
    // created.
    ASSERT_TRUE(system_->installSimulatedBoards(1));
    g_boardProps[0].CanFDChnProp[1] = BOARD_CANFD_CHANNEL_PROP_EX{};
    backend = std::make_unique<can::CANBackendSocket>(0, std::make_shared<can::SocketCANImplMock>(0));
  }
  void TearDown() override {
    // The back end goes first, while the simulated system it works on still exists; system_ must
    // not be used after the release below.
    backend.reset();
    uni::Singleton<sim::KorvaSystemSim>::releaseInstance();
    setDeviceAccessMode(previousMode_);
    g_boardProps[0].CanFDChnProp[1] = BOARD_CANFD_CHANNEL_PROP_EX{};
    BoardFixture::TearDown();
  }
  // Gives the model's own view of an interface, so the tests check what arrived there and not what
  // the back end remembers. A name the model does not know makes at() throw.
  const sim::SocketCanSim::SocketCanInterface& simulated(const char* name) {
    const auto model = std::dynamic_pointer_cast<sim::SocketCanSim>(system_->getCANSim(0));
    EXPECT_TRUE(model);
    return model->interfaces().at(name);
  }

  std::shared_ptr<sim::testing::FakeDirectory> directory_;
  std::shared_ptr<acq_sim::ManualPerformanceCounter> counter_;
  sim::KorvaSystemSim* system_ = nullptr;
  std::int32_t previousMode_ = 0;
  std::unique_ptr<can::CANBackendSocket> backend;
};

TEST_F(CanSocketBackendTest, RatesAndCandidatesOfTheInterfaceLimits) {
  EXPECT_EQ(backend->getClockFrequency(0), 80000000.0);
  EXPECT_EQ(backend->limits(0).tseg1Max, 256u);
  const auto nominal = backend->calcAchievableBaudRate(500000, 0, 0);
  ASSERT_TRUE(nominal);
  EXPECT_EQ(*nominal, 500000u);
  const auto data = backend->calcAchievableBaudRate(2000000, 1, 0);
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, 2000000u);
  // Phase 0 is nominal and 1 is data; any rate asked for phase 2 has no limits to search and gives
  // no value.
  EXPECT_FALSE(backend->calcAchievableBaudRate(500000, 2, 0));

  // At 80 %: 16 quanta reach only 81.25 %, which is left out.
  const std::vector<can::CanBitTiming> got = backend->calcBitTimings(0, 500000, 80, 80, 1, 0);
  // 80 MHz / 500 kbit/s is 160 clock cycles, which prescaler times quanta must equal in each row.
  // With 10 quanta, TSeg1 is 10 * 0.8 - 1 = 7 and TSeg2 is 2. 32 * 5 would also be 160, but leaves
  // TSeg2 at 1, below the minimum of 2.
  const std::vector<std::vector<std::uint32_t>> expected = {
      {16, 10, 7, 2}, {8, 20, 15, 4}, {4, 40, 31, 8}, {2, 80, 63, 16}, {1, 160, 127, 32}};
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(got[i].samplePoint, 0.8f);
    EXPECT_EQ((std::vector<std::uint32_t>{got[i].prescaler, got[i].btl, got[i].tSeg1, got[i].tSeg2}), expected[i]);
  }
  std::vector<can::CanBitTiming> list;
  EXPECT_EQ(backend->getBitTimingCandidates(2, 0, list), ERR_INTERNAL_ERROR);
  EXPECT_EQ(backend->setBitTimingCandidates(2, 0, list), ERR_INTERNAL_ERROR);
  // The list is kept per phase and channel; all five entries come back.
  EXPECT_EQ(backend->setBitTimingCandidates(1, 3, got), 0);
  EXPECT_EQ(backend->getBitTimingCandidates(1, 3, list), 0);
  EXPECT_EQ(list.size(), 5u);
}

TEST_F(CanSocketBackendTest, SettingsReachTheInterfaceOfTheChannel) {
  BOARD_CAN_FD_PARAM p;
  p.Loopback = true;
  p.NominalTiming = {0.875f, 1, 13, 2, 4};
  p.DataTiming = {0.75f, 1, 5, 2, 1};
  ASSERT_EQ(backend->setChannelProperty(1, p), 0);
  const auto& can1 = simulated("can1");
  // TSeg1 is handed over in two parts, half of it rounded down as propagation segment and the rest
  // as phase segment 1: 13 becomes 6 + 7, and the 5 of the data phase 2 + 3.
  EXPECT_EQ(can1.bitTiming.propSeg, 6u);
  EXPECT_EQ(can1.bitTiming.phaseSeg1, 7u);
  EXPECT_EQ(can1.bitTiming.phaseSeg2, 2u);
  EXPECT_EQ(can1.bitTiming.brp, 4u);
  EXPECT_EQ(can1.dataBitTiming.propSeg, 2u);
  EXPECT_EQ(can1.dataBitTiming.phaseSeg1, 3u);
  EXPECT_EQ(can1.loopBack, 1);
  EXPECT_EQ(can1.oneShot, 1) << "no retransmission";
  EXPECT_EQ(can1.ifState, 2) << "stopped while the channel does not run";
  ASSERT_EQ(backend->open(), 0);
  ASSERT_EQ(backend->startChannel(1), 0);
  // The same settings again, now on a running channel: applying them must leave the interface up,
  // where before the start it ended stopped.
  ASSERT_EQ(backend->setChannelProperty(1, p), 0);
  EXPECT_EQ(simulated("can1").ifState, 1) << "running again";

  setDeviceAccessMode(DEVICE_ACCESS_NO_DEVICE);
  EXPECT_EQ(backend->setChannelProperty(1, p), ERR_INTERNAL_ERROR) << "no interface without devices";
}

TEST_F(CanSocketBackendTest, ChannelsStartStopAndTakeFramesWithoutDeliveringAny) {
  BOARD_CAN_FD_FRAME frames[3] = {};
  // Starts at -1 so that a count the call writes can be told from one it never touched.
  int written = -1;
  EXPECT_EQ(backend->writeFramesEx(frames, 3, &written), ERR_CAN_NOT_STARTED);
  EXPECT_EQ(backend->stopChannel(2), 0) << "never started";
  ASSERT_EQ(backend->open(), 0);
  ASSERT_EQ(backend->startChannel(2), 0);
  EXPECT_TRUE(backend->isChannelStarted(2));
  EXPECT_EQ(backend->writeFramesEx(frames, 3, &written), 0);
  EXPECT_EQ(written, 3);
  BOARD_CAN_FD_FRAME_NG ng[4];
  int count = -1;
  EXPECT_EQ(backend->readFramesNg(ng, 4, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(backend->stopChannel(2), 0);
  EXPECT_FALSE(backend->isChannelStarted(2));
  // The back end's started state is separate from that of its channels: stopping the last channel
  // keeps it, only close clears it.
  EXPECT_TRUE(backend->isStarted()) << "until the next close";

  // Closed and opened again, a channel starts again.
  ASSERT_EQ(backend->startChannel(2), 0);
  // Closes with channel 2 still running, which must clear the channel's state too; otherwise the
  // later start would meet a channel that still counts as started.
  ASSERT_EQ(backend->close(), 0);
  EXPECT_FALSE(backend->isStarted());
  EXPECT_FALSE(backend->isChannelStarted(2));
  ASSERT_EQ(backend->open(), 0);
  ASSERT_EQ(backend->startChannel(2), 0);
  EXPECT_EQ(backend->writeFramesEx(frames, 1, &written), 0);

  // Use and loopback are read from the global board properties, so a change there shows without
  // any call to the back end.
  g_boardProps[0].CanFDChnProp[1].Used = 1;
  g_boardProps[0].CanFDChnProp[1].TxSelfAcknowledge = 1;
  EXPECT_TRUE(backend->isChannelUsed(1));
  EXPECT_FALSE(backend->isLoopbackEnabled(1)) << "only Loopback loops back here";
  EXPECT_EQ(backend->setPollingTime(100), WARNING_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(backend->rawFrameSize(), 0u);
}

TEST_F(CanSocketBackendTest, TheFactoryGivesNetworkNodesTheSocketBackEndOnlyInSimulation) {
  g_boardCount = 1;
  getBoardMgr().part<BoardIdentity>(0)->setArchetype(kNetworkNode);
  const can::CanBackendViews simulatedNode = can::createCANBackend(0);
  EXPECT_NE(dynamic_cast<can::CANBackendSocket*>(simulatedNode.backend.get()), nullptr);
  // dynamic_cast to void* yields the address of the complete object, so the two interface pointers
  // compare equal only if both are views of one back end.
  EXPECT_EQ(dynamic_cast<void*>(simulatedNode.simulation.get()), dynamic_cast<void*>(simulatedNode.backend.get()));
  // The archetype stays the same, so the mode alone changes the choice.
  g_simulatedMode = false;
  // The temporary views live to the end of the full expression, long enough for the cast and the
  // comparison.
  EXPECT_NE(dynamic_cast<can::CANBackendKorva*>(can::createCANBackend(0).backend.get()), nullptr);
}

}  // namespace
