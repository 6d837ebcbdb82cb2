// Board index rules, ring operations and the device entries of the system
// simulator.
#include <gtest/gtest.h>

#include <vector>

#include "ApiReturnCode.h"
#include "system_fixture.h"
#include "system_sim/SimDevEntries.h"

namespace sim::testing {
namespace {

// Drives the simulator first through its own methods, with board indexes, and then through the
// device entries, which take handles. Many tests preset an output variable to an odd value, so
// that "left alone" and "set to zero" can be told apart; the two layers differ in just this when a
// call is refused. The handle tests also fill the global board records, which their fixture puts
// back afterwards. Ring tests pass a geometry of bytes per scan, scans per block and number of
// blocks.
TEST_F(SystemSimTest, RegisterAccessFollowsTheIndexRules) {
  install(3);
  system->initVirtualBoard();
  system->openDevice(kVirtualBoardIndex);
  ASSERT_EQ(system->writeRegister(kVirtualBoardIndex, 1, 0x40, 0xBEEF), ApiSuccess);

  struct Case {
    std::int32_t board;
    std::int32_t result;
  } cases[] = {{0, ApiSuccess}, {2, ApiSuccess}, {3, ApiFailed}, {-1, ApiFailed}, {kVirtualBoardIndex, ApiSuccess}};
  for (const Case& c : cases) {
    std::uint32_t value = 7;
    EXPECT_EQ(system->readRegister(c.board, 1, 0x00, &value), c.result) << c.board;
    if (c.result != ApiSuccess) {
      EXPECT_EQ(value, 7u) << c.board;
    }
  }
  std::uint32_t value = 0;
  system->readRegister(kVirtualBoardIndex, 1, 0x40, &value);
  EXPECT_EQ(value, 0xBEEFu);
  // Board 1 has its own register file: the write to the virtual board is not there.
  system->readRegister(1, 1, 0x40, &value);
  EXPECT_EQ(value, 0u);
  EXPECT_THROW(system->openDevice(3), std::out_of_range);
}

// The CAN FD board's time stamp registers on a counter of 10 MHz. The
// board acquires one scan a second in blocks of 4, so the polls below
// generate nothing: the time stamp follows the counter reading of each poll
// to the counter's tick, not the generated scans.
class CanFdTimeStampTest : public SystemSimTest {
 protected:
  // Replaces the base SetUp without calling it, since the simulator needs a counter of another
  // frequency. The inherited TearDown still releases the instance.
  void SetUp() override {
    directory = std::make_shared<FakeDirectory>();
    counter = std::make_shared<acq_sim::ManualPerformanceCounter>(10000000, 4242);
    system = &uni::Singleton<KorvaSystemSim>::createInstance(directory, counter);
    directory->board(0).host.archetypeValue = 20;
    directory->board(0).host.rate = {1.0, 0};
    install(1);
    // 8 bytes a scan, 4 scans a block and 4 blocks make 128 bytes. The simulator gets the raw
    // address, so the vector must not be resized afterwards; as a fixture member it also outlives
    // the simulator, which TearDown releases.
    ring.assign(8 * 4 * 4, 0);
    ASSERT_EQ(system->initDmaBuffer(0, 0, reinterpret_cast<std::uint64_t>(ring.data()), 8, 4, 4), ApiSuccess);
  }
  // Polls the board, then latches and reads the time stamp.
  std::pair<std::uint32_t, std::uint32_t> pollAndReadTimeStamp() {
    std::uint32_t available = 7;
    // The poll has to come before the register reads, because the time stamp moves only with a
    // poll.
    EXPECT_EQ(system->availableSamples(0, 0, &available), ApiSuccess);
    EXPECT_EQ(available, 0u);
    std::uint32_t seconds = 0, nanoseconds = 0;
    EXPECT_EQ(system->readRegister(0, 1, 0x0C00, &seconds), ApiSuccess);
    EXPECT_EQ(system->readRegister(0, 1, 0x0C08, &nanoseconds), ApiSuccess);
    return {seconds, nanoseconds};
  }
  std::vector<std::uint8_t> ring;
};

TEST_F(CanFdTimeStampTest, FollowsTheCounterTicksOfEachPoll) {
  ASSERT_EQ(system->prepareAcquisition(0), ApiSuccess);
  ASSERT_EQ(system->startAcquisition(0), ApiSuccess);
  EXPECT_EQ(pollAndReadTimeStamp(), std::make_pair(0u, 0u));
  // At 10 MHz a tick is 100 ns, so 12345678 ticks are 1 s and 234567800 ns.
  counter->advance(12345678);  // 1.2345678 s
  EXPECT_EQ(pollAndReadTimeStamp(), std::make_pair(1u, 234567800u));
  // The total is 37345679 ticks. At one scan a second only three scans have passed, fewer than the
  // block of 4, so the poll still reports nothing available.
  counter->advance(25000001);  // 3.7345679 s in all
  EXPECT_EQ(pollAndReadTimeStamp(), std::make_pair(3u, 734567900u));
  // Between polls the time stamp stands still.
  counter->advance(5000000);
  std::uint32_t seconds = 0;
  ASSERT_EQ(system->readRegister(0, 1, 0x0C00, &seconds), ApiSuccess);
  EXPECT_EQ(seconds, 3u);
}

TEST_F(SystemSimTest, BoardsKeepTheirPlaceAcrossInstallation) {
  install(2);
  KorvaBoardSim* first = system->findBoardSim(0);
  system->writeRegister(0, 1, 0x40, 5);
  // The blocks of each board are bound to that board: its timing block answers.
  std::uint32_t busy = 0;
  system->readRegister(0, 1, 188, &busy);
  // Both bits of the mask, 16 and 18, have to be set; the other bits are not looked at.
  EXPECT_EQ(busy & 0x50000u, 0x50000u);
  EXPECT_EQ(&first->bar(), &system->getBoardSim(0).bar());
  // A new installation starts from fresh boards.
  install(3);
  std::uint32_t value = 9;
  // The same offset held 5 before the second installation, and the preset 9 shows that the read
  // did write its result.
  system->readRegister(0, 1, 0x40, &value);
  EXPECT_EQ(value, 0u);
}

TEST_F(SystemSimTest, VirtualBoardReportsAnEmptyRing) {
  install(1);
  std::uint64_t address = 1;
  std::uint32_t scan = 1, block = 1, count = 1;
  EXPECT_EQ(system->getDmaBuffer(kVirtualBoardIndex, 0, &address, &scan, &block, &count), ApiSuccess);
  // The four variables started at 1, so a sum of 0 means that the call has overwritten them with
  // zeros.
  EXPECT_EQ(address + scan + block + count, 0u);
  EXPECT_EQ(system->getDmaBuffer(kVirtualBoardIndex, 0, nullptr, &scan, &block, &count), ApiNullParam);
  // The virtual board accepts a ring at address 0.
  EXPECT_EQ(system->initDmaBuffer(kVirtualBoardIndex, 0, 0, 4, 4, 4), ApiSuccess);
  EXPECT_EQ(system->getDmaBuffer(5, 0, &address, &scan, &block, &count), ApiFailed);
}

TEST_F(SystemSimTest, WaitBeyondTheBoardsLeavesTheCount) {
  install(1);
  std::uint32_t count = 77;
  // Unlike a register read with a bad index, the wait reports success here, so a caller cannot
  // tell from the result that the count was not written.
  EXPECT_EQ(system->waitAvailableSamples(4, 0, &count), ApiSuccess);
  EXPECT_EQ(count, 77u);
}

TEST_F(SystemSimTest, OutputCommitMovesScansIntoBoardMemory) {
  directory->board(0).host.archetypeValue = 16;  // analog output: on-board memory
  install(1);
  std::vector<std::uint8_t> host(4 * 2 * 4);
  // Scans of 4 bytes, 2 to a block and 4 blocks: the ring holds 8 scans in 32 bytes.
  ASSERT_EQ(system->initDmaBuffer(0, 1, reinterpret_cast<std::uint64_t>(host.data()), 4, 2, 4), ApiSuccess);

  // 9 scans are more than the 8 of the ring. The commit is refused as a whole, and the write
  // position stays at the start of the ring.
  EXPECT_EQ(system->commitOutputSamples(0, 1, 9), ApiOverwrite);
  std::uint64_t position = 0;
  system->outputWritePosition(0, 1, &position);
  EXPECT_EQ(position, reinterpret_cast<std::uint64_t>(host.data()));

  std::uint32_t freeBefore = 0, freeAfter = 0;
  system->boardMemoryFree(0, &freeBefore);
  EXPECT_EQ(system->commitOutputSamples(0, 1, 6), ApiSuccess);
  system->boardMemoryFree(0, &freeAfter);
  // Board memory is counted in bytes: 6 scans of 4 bytes take 24.
  EXPECT_EQ(freeBefore - freeAfter, 6u * 4u);
  // The host ring gave its scans away: all of it is free again.
  std::uint32_t hostFree = 0;
  system->bufferFreeSpace(0, 1, &hostFree);
  EXPECT_EQ(hostFree, 8u);
}

TEST_F(SystemSimTest, AcquisitionPolicies) {
  struct Case {
    const char* key;
    const char* value;
    std::int32_t result;
  } cases[] = {
      {"set_sample_free_policy", "FREE_SAMPLES_AUTO", 0},
      {"SET_OVERFLOW_ERROR_POLICY", "OVERFLOW_ERROR_IGNORE", 0},
      {"SET_SAMPLE_GENERATION_METHOD", "SAMPLE_GEN_PREINIT", 0},
      {"SET_SAMPLE_FREE_POLICY", "free_samples_auto", kUnknownPolicy},
      {"SET_SAMPLE_FREE_POLICY", "OVERFLOW_ERROR_IGNORE", kUnknownPolicy},
      {"SET_NOTHING", "FREE_SAMPLES_AUTO", kUnknownPolicy},
  };
  // Keys are accepted in either case, while values have to match exactly and belong to their key.
  // The refused rows come last, so the checks after the loop also show that they changed no
  // policy.
  for (const Case& c : cases) EXPECT_EQ(system->setAcqPolicy(c.key, c.value), c.result) << c.key << " " << c.value;
  EXPECT_EQ(system->acq().freePolicy(), acq_sim::FreePolicy::Auto);
  EXPECT_EQ(system->acq().overflowPolicy(), acq_sim::OverflowPolicy::Ignore);
  EXPECT_EQ(system->acq().generationMethod(), acq_sim::GenerationMethod::Preinit);
}

TEST_F(SystemSimTest, InstallationSetsPoliciesFromTheSimulationTypes) {
  // One board of this type is enough to switch the whole system to Preinit, as board 0 keeps type
  // 0. The next installation works the method out again and returns to Auto.
  directory->board(1).simType = 2;
  install(2);
  EXPECT_EQ(system->acq().freePolicy(), acq_sim::FreePolicy::Manually);
  EXPECT_EQ(system->acq().bufferPolicy(), acq_sim::BufferPolicy::WithTurnAround);
  EXPECT_EQ(system->acq().generationMethod(), acq_sim::GenerationMethod::Preinit);
  directory->board(1).simType = 0;
  install(2);
  EXPECT_EQ(system->acq().generationMethod(), acq_sim::GenerationMethod::Auto);
}

TEST_F(SystemSimTest, BehaviourEntriesFollowTheAttributes) {
  install(1);
  pugi::xml_document document;
  document.load_string("<b spi_timeout='5' foo='x'/>");
  // An attribute the simulator does not know, like foo, does not make the call fail.
  EXPECT_EQ(system->setSimBehaviour(0, 0, document.first_child()), 0);
  // The virtual board's index is reported by an exception here and not by a result code.
  EXPECT_THROW(system->setSimBehaviour(kVirtualBoardIndex, 0, document.first_child()), std::out_of_range);
}

// --- device entries ---------------------------------------------------------

class SimDevEntriesTest : public SystemSimTest {
 protected:
  void SetUp() override {
    SystemSimTest::SetUp();
    install(2);
    // The count and the records are globals that other tests share, so the count is saved here and
    // put back in TearDown.
    saved = g_boardCount;
    g_boardCount = 2;
    for (int b = 0; b < 2; ++b) g_boardProps[b].hDevice = handle(b);
  }
  void TearDown() override {
    for (int b = 0; b < 2; ++b) g_boardProps[b].hDevice = nullptr;
    g_boardCount = saved;
    SystemSimTest::TearDown();
  }
  static plat::HANDLE handle(int board) {
    // The index plus one keeps board 0 from having the null handle: board 0 gets 1 and board 1
    // gets 2.
    return reinterpret_cast<plat::HANDLE>(static_cast<std::intptr_t>(board + 1));
  }
  static plat::HANDLE unknown() { return reinterpret_cast<plat::HANDLE>(static_cast<std::intptr_t>(99)); }

  SimDevEntries entries;
  std::int32_t saved = 0;
};

// Handles that are not their board's index plus one, and records that do
// not hold the handle of their index, are found in board order.
TEST_F(SimDevEntriesTest, AnyOtherHandleIsFoundInBoardOrder) {
  const auto raw = [](std::intptr_t value) { return reinterpret_cast<plat::HANDLE>(value); };
  struct Case {
    const char* what;
    plat::HANDLE held[2];
    plat::HANDLE asked;
    std::int32_t found;
  };
  const Case cases[] = {
      {"a handle of another form", {raw(0x1000), nullptr}, raw(0x1000), 0},
      {"no handle, held by the second board", {raw(0x1000), nullptr}, nullptr, 1},
      {"no handle, held by both", {nullptr, nullptr}, nullptr, 0},
      {"board 1's form held by board 0 alone", {handle(1), nullptr}, handle(1), 0},
      {"board 1's form held by nobody", {handle(0), nullptr}, handle(1), -1},
      {"beyond the boards", {handle(0), handle(1)}, handle(2), -1},
  };
  // In the fourth row the asked handle is 2, which is board 1's form, but record 1 does not hold
  // it; the search in order then finds it at board 0. When both records hold the handle, the lower
  // index wins.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_boardProps[0].hDevice = c.held[0];
    g_boardProps[1].hDevice = c.held[1];
    EXPECT_EQ(findBoardIndexByHandle(c.asked), c.found);
  }
}

TEST_F(SimDevEntriesTest, HandlesSelectTheirBoards) {
  EXPECT_EQ(findBoardIndexByHandle(handle(1)), 1);
  EXPECT_EQ(findBoardIndexByHandle(unknown()), -1);
  ASSERT_EQ(entries.SimDevRegisterWrite(handle(1), 1, 0x40, 11), ApiSuccess);
  std::uint32_t value = 0;
  EXPECT_EQ(entries.SimDevRegisterRead(handle(1), 1, 0x40, &value), ApiSuccess);
  EXPECT_EQ(value, 11u);
  // Board 0 still reads 0 at the offset where board 1 holds 11, so the handle did select the
  // register file.
  EXPECT_EQ(entries.SimDevRegisterRead(handle(0), 1, 0x40, &value), ApiSuccess);
  EXPECT_EQ(value, 0u);
}

TEST_F(SimDevEntriesTest, ClosedOrUnknownDevicesAreRefused) {
  entries.SimDevRegisterWrite(handle(0), 1, 0x40, 3);
  ASSERT_EQ(entries.SimDevDeviceClose(handle(0)), ApiSuccess);
  std::uint32_t value = 99;
  EXPECT_EQ(entries.SimDevRegisterRead(handle(0), 1, 0x40, &value), ApiFailed);
  // A refused entry sets the output to 0, whereas readRegister of the simulator leaves it as it
  // was.
  EXPECT_EQ(value, 0u);
  // Opening takes the board index, not the handle. Closing did not clear the registers: the 3
  // written before is still there.
  EXPECT_EQ(entries.SimDevDeviceOpen(0), ApiSuccess);
  EXPECT_EQ(entries.SimDevRegisterRead(handle(0), 1, 0x40, &value), ApiSuccess);
  EXPECT_EQ(value, 3u);

  std::uint32_t count = 5;
  EXPECT_EQ(entries.SimDevAcqStart(unknown()), ApiFailed);
  EXPECT_EQ(entries.SimDevFinishAcqStop(unknown()), ApiFailed);
  EXPECT_EQ(entries.SimDevWaitAvailSampleCount(unknown(), 0, &count), ApiFailed);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(entries.SimDevAsyncOk(unknown()), ApiFailed);
  EXPECT_EQ(entries.SimDevAsyncOk(handle(1)), ApiSuccess);
}

TEST_F(SimDevEntriesTest, StartPositionOfOtherBuffersIsLeftAlone) {
  std::uint64_t position = 1234;
  // Buffer 2 is answered with success although nothing is written, so the caller's position has to
  // be initialised beforehand.
  EXPECT_EQ(entries.SimDevGetCurrentStartPos(handle(0), 2, &position), ApiSuccess);
  EXPECT_EQ(position, 1234u);
}

TEST_F(SimDevEntriesTest, UartChannelRecordsAreBounded) {
  // Channel 9 is the last one accepted, which makes ten records, 0 to 9.
  EXPECT_EQ(entries.SimDevConfigureCanChannel(handle(0), 9, 1, 2, 3, 7, 2), ApiSuccess);
  EXPECT_EQ(entries.SimDevConfigureCanChannel(handle(0), 10, 1, 2, 3, 7, 2), ApiFailed);
}

// Uses no fixture, so no simulator has been created, and the earlier tests must have released
// theirs. The missing instance shows as an exception and not as ApiFailed.
TEST(SimDevEntriesWithoutSimulator, ThrowTheSingletonError) {
  SimDevEntries entries;
  std::uint32_t value = 0;
  EXPECT_THROW(entries.SimDevRegisterRead(nullptr, 1, 0, &value), std::runtime_error);
}

}  // namespace
}  // namespace sim::testing
