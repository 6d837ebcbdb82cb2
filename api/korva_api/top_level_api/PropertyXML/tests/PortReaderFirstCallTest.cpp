// Concurrent first reads of the port and source-list readers: each thread
// fills its own board model while the readers build their tables.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "BoardProp.h"
#include "ChannelPropCANReaders.h"
#include "ChannelPropUARTReaders.h"
#include "PropBoard.h"
#include "SignalSourceReaders.h"

namespace {

// One section for each of the three readers, each with enough content to go down to a nested
// property, so that tables below the top level are needed too.
constexpr const char* kPortRaceDocument =
    "<ChannelProperties>"
    "<CANFD0><Mode Mode='HighSpeed'><Loopback><ID0>True</ID0></Loopback><BitTiming>"
    "<CANBitTimingParameters SamplePoint='87.5'/></BitTiming></Mode></CANFD0>"
    "<UART0><Mode Mode='NMEA'><SBAS><ID0>Auto</ID0></SBAS></Mode></UART0>"
    "<CounterSignalSources><Signal Name='Input_A'><Threshold><ID0>Auto</ID0></Threshold></Signal>"
    "</CounterSignalSources></ChannelProperties>";

TEST(PortReaderFirstCall, EightBoardsAreReadAtOnce) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(kPortRaceDocument));
  const pugi::xml_node root = doc.document_element();
  constexpr int kRaceBoards = 8;
  std::vector<std::unique_ptr<Prop::Board>> boards;
  // Boards 10 to 17 give each thread its own model and its own g_boardProps entry, which leaves
  // the readers' tables as what the threads contend for.
  for (int i = 0; i < kRaceBoards; ++i) boards.push_back(std::make_unique<Prop::Board>(10 + i));
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kRaceBoards; ++i) {
    // i is captured by value because the loop changes it while the threads are running; the vector
    // of boards is complete by now and may be shared by reference.
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      Prop::Board* board = boards[i].get();
      ProcessChannelPropCANFD(root.child("CANFD0"), board, 0, 0);
      ProcessChannelPropUART(root.child("UART0"), board, 0, 0);
      xml_signalsources::process_signalsources(root.child("CounterSignalSources"), board);
    });
  }
  go.store(true);
  for (auto& t : threads) t.join();
  // The checks start after the joins, so the models are read when no thread writes them any more.
  for (int i = 0; i < kRaceBoards; ++i) {
    const Prop::Board& board = *boards[i];
    EXPECT_NE(board.findModeProperty(0, Prop::kChannelCANFD, "HighSpeed", "Loopback"), nullptr) << i;
    ASSERT_NE(board.findModeProperty(0, Prop::kChannelCANFD, "HighSpeed", "BitTiming"), nullptr) << i;
    EXPECT_EQ(board.findModeProperty(0, Prop::kChannelCANFD, "HighSpeed", "BitTiming")->values.size(), 1u) << i;
    EXPECT_NE(board.findModeProperty(0, Prop::kChannelUART, "NMEA", "SBAS"), nullptr) << i;
    EXPECT_TRUE(board.signalSources.hasMode("Input_A")) << i;
    // A count of 1 means that one CANFD element was read into this board. The counts are not set
    // to 0 here, so no other test in this process may read into boards 10 to 17.
    EXPECT_EQ(g_boardProps[10 + i].FeatureInfo.Declared.CANFD, 1u) << i;
    EXPECT_EQ(g_boardProps[10 + i].FeatureInfo.Declared.UART, 1u) << i;
  }
}

}  // namespace
