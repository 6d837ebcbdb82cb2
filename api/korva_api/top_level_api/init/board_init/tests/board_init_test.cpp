// The bring-up of an opened board: the index checks, the generic low-level
// initialisation by archetype, the once-per-board step, the message-channel
// back ends, the buffers and the RAM partition at every open.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "ApiErrorCodes.h"
#include "BoardInit.h"
#include "BoardRegisters.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

using i2c_test::BusCase;

// The low-level step's traffic: configuration 0 and polarity 0, then
// output 0xFF, of the PCA9554 at write address 0x78 (hardware address 4).
const char* const kBaseExpanderSetUp = "S 78 03 00 P S 78 02 00 P S 78 01 FF P";
// One selection comes from initGenericKorvaLowLevel itself, the others from the two expander calls
// it makes.
const std::vector<std::uint32_t> kBaseBusThreeTimes{0x4000000, 0x4000000, 0x4000000};

// Every test starts with a board 0 whose document holds one valid RAM partition entry. The
// partition is the last step of the bring-up, so its request shows that the bring-up got to the
// end.
class BoardInitTest : public BringUpFixture {
 protected:
  void SetUp() override {
    BringUpFixture::SetUp();
    // Both addresses are read as hexadecimal, so this entry reaches the driver as FPGA 0, start 0,
    // end 0xFFFF.
    describeAcquisition(
        "<BoardRamPartition><BoardRamFifo0 FPGAIndex='0'><BufferAddress Start='0' End='FFFF'/>"
        "</BoardRamFifo0></BoardRamPartition>");
  }
  // An init function of the sequence that records its call.
  void appendInitFunction(const std::string& name, int result) {
    // The entry holds a ready callable, so the init-function table plays no part in these tests.
    // The name is captured by value because the callable outlives this call.
    identity(0).initSequence().push_back({name, 0, [this, name, result](int) {
                                            calls.push_back(name);
                                            return result;
                                          }});
  }
  std::vector<std::string> calls;
};

TEST_F(BoardInitTest, TheIndexIsCheckedFirstAndNothingElseRuns) {
  // This function would leave its name in calls if a rejected index still reached the sequence.
  appendInitFunction("init", 0);
  const struct Case {
    const char* name;
    int boardCount;
    int board;
    bool present;
    int result;
  } cases[] = {
      {"no boards", 0, 0, true, ERR_BOARD_NOT_FOUND},
      {"index equal to the count", 1, 1, true, ERR_BOARD_NO_NOT_VALID},
      {"negative index", 1, -1, true, ERR_BOARD_NO_NOT_VALID},
      {"slot not available", 1, 0, false, ERR_CHANNEL_NOT_AVAILABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With a count of 0 even index 0 answers "not found", although the slot is marked present: the
    // count is looked at before the slot. With a count of 1 only index 0 is in range.
    g_boardCount = c.boardCount;
    g_boardProps[0].UpdateState.BoardPresent = c.present ? 1 : 0;
    boards[0]->clearRequests();
    EXPECT_EQ(BoardInit::initBoardHighLevel(c.board), c.result);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(boards[0]->requests().empty());
    EXPECT_EQ(bus->log(), "");
    // A rejected open must not use up the once-per-board step, or a later valid open would skip
    // the initialisation.
    EXPECT_FALSE(identity(0).isInitDone());
  }
}

TEST_F(BoardInitTest, TheLowLevelStepSetsUpTheBaseExpanderUnlessTheArchetypeHasNone) {
  // These are all the entries of kArchetypesWithoutBaseExpander; a change there has to be repeated
  // here.
  for (int archetype : {13, 14, 15, 18, 21}) {
    identity(0).setArchetype(archetype);
    expectBusCase({"no base-board expander",
                   [] { return BoardInit::initGenericKorvaLowLevel(0); },
                   nullptr,
                   {},
                   ERR_NONE,
                   "",
                   {},
                   nullptr});
  }
  // 16 lies between the excluded 15 and 18, so replacing the list by a range check would fail
  // here.
  for (int archetype : {1, 16}) {
    identity(0).setArchetype(archetype);
    expectBusCase({"base-board expander",
                   [] { return BoardInit::initGenericKorvaLowLevel(0); },
                   nullptr,
                   {},
                   ERR_NONE,
                   kBaseExpanderSetUp,
                   kBaseBusThreeTimes,
                   nullptr});
  }
}

TEST_F(BoardInitTest, AFailedBusSelectionDoesNotStopTheExpanderCalls) {
  identity(0).setArchetype(16);
  // The failures are used up by the first selection, so the expander calls after it succeed and
  // the bus log is complete. The later zeros do not clear the error already merged.
  boards[0]->failNextCalls(KORVA_BAR_SET, 5);  // every write of the first selection
  EXPECT_EQ(BoardInit::initGenericKorvaLowLevel(0), ERR_SET_VALUE);
  EXPECT_EQ(bus->log(), kBaseExpanderSetUp);
}

TEST_F(BoardInitTest, TheSequenceRunsOnceButTheRamPartitionAtEveryOpen) {
  identity(0).setArchetype(1);
  appendInitFunction("first", 0);
  appendInitFunction("second", 0);
  EXPECT_EQ(BoardInit::initBoardHighLevel(0), ERR_NONE);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(bus->log(), kBaseExpanderSetUp);
  EXPECT_EQ(rings(0).dmaBufferCount(), 2u);
  EXPECT_EQ(ramPartitionRequests(), (std::vector<RamPartitionRequest>{{0, 0, 0xFFFF}}));

  // A real close and reopen comes between the two bring-ups, and both logs are emptied so that the
  // checks below see the second one only.
  ASSERT_TRUE(RtClose(0));
  ASSERT_TRUE(RtOpen(0));
  bus->clear();
  boards[0]->clearRequests();
  EXPECT_EQ(BoardInit::initBoardHighLevel(0), ERR_NONE);
  EXPECT_EQ(calls.size(), 2u) << "the sequence does not run again";
  EXPECT_EQ(bus->log(), "") << "nor does the low-level step";
  // Still two: a second bring-up does not add to the buffers of the first.
  EXPECT_EQ(rings(0).dmaBufferCount(), 2u);
  EXPECT_EQ(ramPartitionRequests(), (std::vector<RamPartitionRequest>{{0, 0, 0xFFFF}}));
}

TEST_F(BoardInitTest, StepResultsAreMergedAndEveryStepRuns) {
  identity(0).setArchetype(13);  // no low-level traffic
  // The results arrive as -3, then ERR_SET_VALUE, then ERR_INVALID_IOCTL from the refused
  // partition. Each error takes the place of what came before, so the last one is returned.
  appendInitFunction("warns", -3);
  appendInitFunction("fails", ERR_SET_VALUE);
  boards[0]->failNextCalls(KORVA_AVALON_SET_RAM_PARTITION, 1);
  EXPECT_EQ(BoardInit::initBoardHighLevel(0), ERR_INVALID_IOCTL) << "a later error replaces an earlier one";
  EXPECT_EQ(calls.size(), 2u);
  // The refused request is recorded too, which shows that the earlier failures did not keep the
  // partition from being sent.
  EXPECT_EQ(ramPartitionRequests().size(), 1u);
}

TEST_F(BoardInitTest, AnUnknownInitFunctionEndsTheBringUpWithAnException) {
  identity(0).setArchetype(13);
  appendInitFunction("first", 0);
  // An empty callable is also what getInitFunc returns for a name outside the table. It throws
  // only when the sequence reaches it, so "first" has run by then.
  identity(0).initSequence().push_back({"NoSuchInit", 0, {}});
  EXPECT_THROW(BoardInit::initBoardHighLevel(0), std::bad_function_call);
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST_F(BoardInitTest, OnlyBoardsWithMessageChannelsReachTheirBackEnds) {
  identity(0).setArchetype(13);
  std::vector<std::string> backEnds;
  const struct Case {
    const char* name;
    std::uint32_t can, uart;
    std::vector<std::string> calls;
    int result;
  } cases[] = {
      {"neither", 0, 0, {}, ERR_NONE},
      {"CAN", 4, 0, {"can 0 4"}, ERR_INVALID_IOCTL},
      {"UART", 0, 2, {"uart 0"}, -5},
      {"both", 2, 1, {"can 0 2", "uart 0"}, ERR_INVALID_IOCTL},
  };
  korva_seams::setBoardCanChannelCount.refill([&backEnds](int board, int count) {
    backEnds.push_back("can " + std::to_string(board) + " " + std::to_string(count));
    return ERR_INVALID_IOCTL;
  });
  korva_seams::applyBoardUartBackend.refill([&backEnds](int board) {
    backEnds.push_back("uart " + std::to_string(board));
    return -5;
  });
  // Only the first row runs the once-per-board step; the later rows repeat just the steps of every
  // open. With archetype 13 and an empty sequence that step adds 0, so the rows stay comparable.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backEnds.clear();
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountCAN = c.can;
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountUART = c.uart;
    // In the row "both" the UART warning -5 comes after the CAN error and does not replace it.
    EXPECT_EQ(BoardInit::initBoardHighLevel(0), c.result);
    EXPECT_EQ(backEnds, c.calls);
  }
}

// Nothing fills the CAN back end here, so the call itself answers 100011, and the partition's
// success afterwards leaves that result standing.
TEST_F(BoardInitTest, BackEndsNotInTheLibraryYetAnswer100011) {
  identity(0).setArchetype(13);
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountCAN = 1;
  EXPECT_EQ(BoardInit::initBoardHighLevel(0), ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(ramPartitionRequests().size(), 1u) << "the RAM partition is sent all the same";
}

}  // namespace
}  // namespace board_init_test
