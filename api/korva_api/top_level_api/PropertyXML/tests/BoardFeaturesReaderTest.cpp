// The board features reader: channel counts into the board record and the
// simulation information, the digital count from "DIO" and "DO", and
// counts that do not read.
#include <gtest/gtest.h>

#include <string>

#include "AcqReaderTestSupport.h"
#include "AcquisitionPropReaders.h"
#include "BoardProp.h"
#include "BoardSimulationInfo.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "korva_test/captured_dev_log.h"

namespace {

using acq_reader_test::ParsedAcqDocument;

// Runs ProcessBoardFeatures on small fragments and compares the two places a channel count goes:
// the global board record and the board manager's simulation information. SetUp creates the
// manager and then its boards, which simulation() relies on, and TearDown releases them. The
// record is global, so tests set the fields whose starting value matters before reading.
class BoardFeaturesReader : public ::testing::Test {
 protected:
  void SetUp() override {
    createBoardMgr();
    getBoardMgr().createBoards();
  }
  void TearDown() override { releaseBoardMgr(); }
  uint32_t read(const std::string& inner) {
    const std::string text = "<BoardFeatures>" + inner + "</BoardFeatures>";
    ParsedAcqDocument doc(text.c_str());
    EXPECT_TRUE(doc.loaded());
    return ProcessBoardFeatures(doc.root(), &board_);
  }
  BOARD_DECLARED_COUNTS& declared() { return g_boardProps[kFeatureBoard].FeatureInfo.Declared; }
  BoardSimulationInfo& simulation() { return *getBoardMgr().getSimulationInfo(kFeatureBoard); }

  // One number ties together the model, the index into g_boardProps and the simulation lookup;
  // they must name the same board.
  static constexpr int kFeatureBoard = 1;
  Prop::Board board_{kFeatureBoard};
};

TEST_F(BoardFeaturesReader, ChannelCountsGoToTheRecordAndTheSimulation) {
  EXPECT_EQ(read("<AI><Channels> 8 </Channels></AI><CNT><Channels>-1</Channels></CNT>"
                 "<BoardCNT><Channels>+2</Channels></BoardCNT><CAN><Channels>4</Channels></CAN>"
                 "<AI><Channels>16</Channels></AI>"),
            0u);
  EXPECT_EQ(declared().AI, 16u) << "the later value wins";
  EXPECT_EQ(simulation().aiCount, 16);
  // The record is unsigned and the simulation count signed, so -1 appears as 0xFFFFFFFF in one and
  // as -1 in the other.
  EXPECT_EQ(declared().CNT, 0xFFFFFFFFu);
  EXPECT_EQ(simulation().counterCount, -1);
  EXPECT_EQ(declared().BoardCNT, 2u);
  EXPECT_EQ(simulation().boardCounterCount, 2);
  EXPECT_EQ(declared().CAN, 4u);
  EXPECT_EQ(simulation().canCount, 4);
  EXPECT_TRUE(board_.sections.empty() && board_.channels.empty()) << "the model itself stays empty";

  // A later read overwrites: AI falls from 16 to 8 and is not added up.
  read("<AI><Channels> 8 </Channels></AI>");
  EXPECT_EQ(declared().AI, 8u);
  EXPECT_EQ(simulation().aiCount, 8);
}

TEST_F(BoardFeaturesReader, DigitalChannelsAreTheSumOfDioAndDo) {
  // The non-zero start shows that the digital count accumulates: 3 + 8 + 4 = 15, without the 16
  // from Channels. The next read adds 1 and gives 16.
  declared().DigitalIO = 3;
  read("<Discrete><Channels>16</Channels><DIO>8</DIO><DO>4</DO></Discrete>");
  EXPECT_EQ(declared().DigitalIO, 15u);
  EXPECT_EQ(declared().Discret, 0u) << "Discret counts only the digital channel elements";
  EXPECT_EQ(simulation().discreteCount, 0);
  read("<Discret><DIO>1</DIO></Discret>");
  EXPECT_EQ(declared().DigitalIO, 16u);
}

TEST_F(BoardFeaturesReader, ACountThatDoesNotReadIsLoggedAndSkipped) {
  korva_test::CapturedDevLog log(LogOnError);
  // Hexadecimal, a fraction, two numbers, empty text, a double sign, and one more than the largest
  // signed 32-bit value, 2147483647.
  for (const char* bad : {"0x2", "1.5", "1 2", "", "+-3", "2147483648"}) {
    // 7 must survive the bad count, and AI goes back to 0 so that a 5 can only come from this
    // round.
    declared().CAN = 7;
    declared().AI = 0;
    const std::string inner = std::string("<CAN><Channels>") + bad + "</Channels></CAN><AI><Channels>5</Channels></AI>";
    EXPECT_EQ(read(inner), 0u) << bad;
    EXPECT_EQ(declared().CAN, 7u) << bad;
    EXPECT_EQ(declared().AI, 5u) << "later elements are read after '" << bad << "'";
  }
  EXPECT_NE(log.all().find("Channel count not readable:  std::string text = '0x2',"), std::string::npos) << log.all();
  declared().DigitalIO = 0;
  // The unreadable DIO adds nothing and DO still counts: 0 + 4 = 4.
  read("<Discrete><DIO>x</DIO><DO>4</DO></Discrete>");
  EXPECT_EQ(declared().DigitalIO, 4u);
}

TEST_F(BoardFeaturesReader, ANullBoardStoresNothing) {
  ParsedAcqDocument doc("<BoardFeatures><AI><Channels>3</Channels></AI></BoardFeatures>");
  declared().AI = 0;
  // Unlike the acquisition reader, which answers a null board with 0xFFFFFFFF, this one returns 0.
  EXPECT_EQ(ProcessBoardFeatures(doc.root(), nullptr), 0u);
  EXPECT_EQ(declared().AI, 0u);
}

}  // namespace
