// Concurrent first reads of whole board property documents: each thread
// reads its own board while the document, channel and shared section
// tables are built, and every board ends with its own model and counts.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "BoardProp.h"
#include "BoardPropertyReader.h"
#include "PropBoard.h"

namespace {

// The children AI0, AI1, CNT0, Discret0, CAN0 and UART0 become channel elements, while
// CounterSignalSources fills the signal sources instead. That gives the six channels, AI=2 and the
// four counts of 1 expected after the join.
constexpr const char* kDocumentRaceText =
    "<BoardProperties>"
    "<AcquisitionProperties><AcqProp><SampleRate><ID0>1000</ID0></SampleRate></AcqProp></AcquisitionProperties>"
    "<ChannelProperties><AI0><Mode Mode='Voltage'/></AI0><AI1/><CNT0/><Discret0/><CAN0/><UART0/>"
    "<CounterSignalSources><Signal Name='Input_A'><Threshold><ID0>1.5</ID0></Threshold></Signal>"
    "</CounterSignalSources></ChannelProperties>"
    "<SharedChannelProperties><SourceChannel_A_CONST><Const0><ID0>2.5</ID0></Const0></SourceChannel_A_CONST>"
    "<FGenProperties><LookupCsv0/></FGenProperties></SharedChannelProperties>"
    "</BoardProperties>";

TEST(BoardPropertyReaderFirstCall, SixBoardsAreReadAtOnce) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(kDocumentRaceText));
  const pugi::xml_node root = doc.document_element();
  constexpr int kRaceBoards = 6;
  // Boards 20 to 25 each have a g_boardProps slot of their own, so no thread writes the counts
  // that another board is checked against.
  constexpr int kFirstRaceBoard = 20;
  std::vector<std::unique_ptr<Prop::Board>> boards;
  for (int i = 0; i < kRaceBoards; ++i) boards.push_back(std::make_unique<Prop::Board>(kFirstRaceBoard + i));
  // The results start at 1, so a slot that no read has filled fails the comparison with 0.
  std::vector<uint32_t> results(kRaceBoards, 1);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kRaceBoards; ++i) {
    // The index is captured by value because the loop goes on changing i while the thread runs.
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      // The threads share the parsed tree through root, but each writes its own results element
      // and its own board, so the test needs no lock.
      results[i] = ProcessBoardPropertyXML(root, boards[i].get());
    });
  }
  // The flag is set once all threads exist, so the reads start close together instead of one after
  // another.
  go.store(true);
  // Joining first makes the results, boards and counts of all threads visible to the checks below.
  for (auto& t : threads) t.join();
  for (int i = 0; i < kRaceBoards; ++i) {
    const Prop::Board& board = *boards[i];
    EXPECT_EQ(results[i], 0u) << i;
    EXPECT_NE(board.findAcqProperty("SampleRate"), nullptr) << i;
    EXPECT_NE(board.findMode(0, Prop::kChannelAI, "Voltage"), nullptr) << i;
    EXPECT_EQ(board.channels.size(), 6u) << i;
    EXPECT_TRUE(board.signalSources.hasMode("Input_A")) << i;
    EXPECT_EQ(board.sharedSections.modes.size(), 2u) << i;
    const BOARD_DECLARED_COUNTS& counts = g_boardProps[kFirstRaceBoard + i].FeatureInfo.Declared;
    EXPECT_EQ(counts.AI, 2u) << i;
    EXPECT_EQ(counts.CNT, 1u) << i;
    EXPECT_EQ(counts.Discret, 1u) << i;
    EXPECT_EQ(counts.CAN, 1u) << i;
    EXPECT_EQ(counts.UART, 1u) << i;
  }
}

}  // namespace
