// One board property document holding every section the readers know,
// walked section by section as the document reader will: each section and
// each channel element goes to its reader, and the model holds all of them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "AcqReaderTestSupport.h"
#include "AcquisitionPropReaders.h"
#include "BoardProp.h"
#include "ChannelPropAIReaders.h"
#include "ChannelPropCANReaders.h"
#include "ChannelPropUARTReaders.h"
#include "KorvaBoardMgr.h"
#include "ProcessNode.h"
#include "PropBoard.h"
#include "SignalSourceReaders.h"
#include "korva_test/captured_dev_log.h"

namespace {

using acq_reader_test::acqValueTexts;
using acq_reader_test::ParsedAcqDocument;

// The same mode name "HighSpeed" stands under CAN0 and CANFD0, and "Auto" stands in both SBAS and
// Threshold, so values that land under the wrong channel kind or go through the wrong table show
// up in the checks.
constexpr const char* kWholeBoardDocument =
    "<BoardProperties>"
    "<AcquisitionProperties><AcqProp><SampleRate><ID0>1000</ID0><ID1>2000</ID1></SampleRate></AcqProp>"
    "</AcquisitionProperties>"
    "<BoardFeatures><AI><Channels>2</Channels></AI></BoardFeatures>"
    "<ChannelProperties>"
    "<AI0 Default='Voltage'><Mode Mode='Voltage'><lpfilter_val><ID0>100</ID0></lpfilter_val></Mode></AI0>"
    "<CAN0 Default='HighSpeed'><Used><ID0>True</ID0></Used><Mode Mode='HighSpeed'>"
    "<BaudRate><ID0>500000</ID0></BaudRate><SyncCounter><ID0>10 MHzCount</ID0></SyncCounter></Mode></CAN0>"
    "<CANFD0><Mode Mode='HighSpeed'><BitTiming><CANBitTimingParameters SamplePoint='87.50' BTL='16' TSeg1='13' "
    "TSeg2='2'/></BitTiming><BaudRateHigh><ID0>2000000</ID0></BaudRateHigh></Mode></CANFD0>"
    "<UART0 Default='NMEA'><ReceiverType><ID0>tc20</ID0></ReceiverType><Mode Mode='NMEA'>"
    "<SBAS><ID0>Auto</ID0></SBAS><gga_updaterate><ID0>NoConfig</ID0></gga_updaterate></Mode></UART0>"
    "<CounterSignalSources><Signal Name='Input_A'><Threshold><ID0>Auto</ID0></Threshold></Signal>"
    "</CounterSignalSources>"
    "</ChannelProperties>"
    "<SharedChannelProperties><SourceChannel_A_CONST><Const0 Default='1'><ID0>2.5</ID0></Const0>"
    "</SourceChannel_A_CONST><FGenProperties><LookupCsv0/></FGenProperties></SharedChannelProperties>"
    "</BoardProperties>";

// The channel elements of "ChannelProperties", by their readers.
const HandlerTable& wholeDocumentChannelTable() {
  // The table is static and built on the first call, so its readers must not depend on a
  // particular board; the board comes in with each call.
  static HandlerTable table;
  return table.buildOnce([] {
    std::vector<NodeHandler> rows(4);
    const char* names[] = {"AI", "CAN", "CANFD", "UART"};
    // The readers have different signatures, so lambdas without captures bring them to the one
    // function pointer type that onNumbered takes. names and readers are matched by index and must
    // stay in the same order.
    uint32_t (*readers[])(pugi::xml_node, Prop::Board*, int, uint32_t) = {
        [](pugi::xml_node n, Prop::Board* b, int i, uint32_t) { return ProcessChannelPropAI(n, b, i); },
        [](pugi::xml_node n, Prop::Board* b, int i, uint32_t c) {
          return ProcessChannelPropCAN(n, b, i, static_cast<int>(c));
        },
        [](pugi::xml_node n, Prop::Board* b, int i, uint32_t c) {
          return ProcessChannelPropCANFD(n, b, i, static_cast<int>(c));
        },
        [](pugi::xml_node n, Prop::Board* b, int i, uint32_t c) {
          return ProcessChannelPropUART(n, b, i, static_cast<int>(c));
        },
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
      rows[i].name = names[i];
      rows[i].numbered = true;
      rows[i].onNumbered = readers[i];
    }
    // This section has no number in its name, so it needs a plain row. It is appended after the
    // loop because the loop marks its rows as numbered.
    rows.push_back(NodeHandler::plain("CounterSignalSources", [](pugi::xml_node n, Prop::Board* b, uint32_t) {
      return xml_signalsources::process_signalsources(n, b);
    }));
    return rows;
  });
}

// Every section of the document to its reader; the channel counts of the
// channel elements start at 0, as the section reader sets them.
void walkWholeBoardDocument(pugi::xml_node root, Prop::Board& board) {
  for (pugi::xml_node section : root.children()) {
    const std::string_view name = section.name();
    if (name == "AcquisitionProperties") {
      EXPECT_EQ(ProcessAcquisitionProp(section, &board), 0u);
    } else if (name == "BoardFeatures") {
      EXPECT_EQ(ProcessBoardFeatures(section, &board), 0u);
    } else if (name == "ChannelProperties") {
      BOARD_DECLARED_COUNTS& declared = g_boardProps[board.boardIndex()].FeatureInfo.Declared;
      // The channel readers add to these counts, so values left from an earlier read would make
      // the final checks wrong. The reset must come before ProcessNode.
      declared.AI = declared.CAN = declared.CANFD = declared.UART = 0;
      // ProcessNode returns 0 even when a handler fails, so this alone does not prove that the
      // channels were read; the checks on the model do that. The null data gives the readers the
      // context 0.
      EXPECT_EQ(ProcessNode(section, wholeDocumentChannelTable(), &board, 0, nullptr), 0u);
    } else if (name == "SharedChannelProperties") {
      // child() returns the first element of that name, so each shared section is read once here,
      // without a walk over repeats.
      EXPECT_EQ(xml_const_signalsources::process_const_signalsources(section.child("SourceChannel_A_CONST"), &board),
                0u);
      EXPECT_EQ(xml_const_signalsources::process_fgen_properties(section.child("FGenProperties"), &board), 0u);
    } else {
      // A section that is added to the document without a branch here fails the test instead of
      // being passed over.
      ADD_FAILURE() << "no reader for " << name;
    }
  }
}

// The board features land in the board manager's simulation information.
class WholeBoardDocumentRead : public ::testing::Test {
 protected:
  // The manager has to exist before getBoardMgr() is used, and the boards before
  // ProcessBoardFeatures writes to them.
  void SetUp() override {
    createBoardMgr();
    getBoardMgr().createBoards();
  }
  void TearDown() override {
    // g_boardProps is global and outlives the test, so board 0 is cleared for the tests that
    // follow. This comes before the manager is released.
    g_boardProps[0].FeatureInfo = {};
    releaseBoardMgr();
  }
};

TEST_F(WholeBoardDocumentRead, EverySectionReachesTheModel) {
  korva_test::CapturedDevLog log(LogOnError);
  ParsedAcqDocument doc(kWholeBoardDocument);
  ASSERT_TRUE(doc.loaded());
  // The index 0 ties this model to g_boardProps[0], the entry that the counts below and TearDown
  // use.
  Prop::Board board(0);
  walkWholeBoardDocument(doc.root(), board);
  EXPECT_EQ(log.all().find("Unmapable"), std::string::npos) << log.all();

  EXPECT_EQ(acqValueTexts(board.findAcqProperty("SampleRate")), "1000,2000");
  EXPECT_EQ(acqValueTexts(board.findModeProperty(0, Prop::kChannelAI, "Voltage", "lpfilter_val")), "100");
  // Keywords are stored as numbers, each from the table of its own property: "True" is 1 here, "10
  // MHzCount" is 2 and "tc20" is 2 further down.
  EXPECT_EQ(acqValueTexts(board.findChannelProperty(0, Prop::kChannelCAN, "Used")), "1");
  EXPECT_EQ(acqValueTexts(board.findModeProperty(0, Prop::kChannelCAN, "HighSpeed", "BaudRate")), "500000");
  EXPECT_EQ(acqValueTexts(board.findModeProperty(0, Prop::kChannelCAN, "HighSpeed", "SyncCounter")), "2");
  // The value of BitTiming is the child element itself as XML text, with its attributes in
  // document order and "87.50" kept as written, not turned into the number 87.5.
  EXPECT_EQ(acqValueTexts(board.findModeProperty(0, Prop::kChannelCANFD, "HighSpeed", "BitTiming")),
            "<CANBitTimingParameters SamplePoint=\"87.50\" BTL=\"16\" TSeg1=\"13\" TSeg2=\"2\"/>");
  EXPECT_EQ(acqValueTexts(board.findModeProperty(0, Prop::kChannelCANFD, "HighSpeed", "BaudRateHigh")), "2000000");
  EXPECT_EQ(acqValueTexts(board.findChannelProperty(0, Prop::kChannelUART, "ReceiverType")), "2");
  // "Auto" is 2 in the table for SBAS, while for Threshold below it is the marker 0x7FFFF400.
  EXPECT_EQ(acqValueTexts(board.findModeProperty(0, Prop::kChannelUART, "NMEA", "SBAS")), "2");
  // The document spells this name in lower case and the model keeps that spelling, so the lookup
  // uses it too. "NoConfig" is stored as 65535.
  EXPECT_EQ(acqValueTexts(board.findModeProperty(0, Prop::kChannelUART, "NMEA", "gga_updaterate")), "65535");
  EXPECT_EQ(board.findChannelElement(0, Prop::kChannelUART)->attributes.find("Default")->toString(), "NMEA");
  ASSERT_TRUE(board.signalSources.hasMode("Input_A"));
  // The marker 2147480576 as a float, written with nine significant digits.
  EXPECT_EQ(acqValueTexts(board.signalSources.modes.at("Input_A").properties.find("Threshold")), "2.14748058e+09");
  ASSERT_TRUE(board.sharedSections.hasMode("SourceChannel_A_CONST"));
  EXPECT_EQ(acqValueTexts(board.sharedSections.modes.at("SourceChannel_A_CONST").properties.find("Const0")), "2.5");
  ASSERT_TRUE(board.sharedSections.hasMode("FGenProperties"));

  const BOARD_DECLARED_COUNTS& declared = g_boardProps[0].FeatureInfo.Declared;
  // Counts the channel elements read, here AI0 alone. The number 2 under BoardFeatures does not
  // show up in it.
  EXPECT_EQ(declared.AI, 1u);
  EXPECT_EQ(declared.CAN, 1u);
  EXPECT_EQ(declared.CANFD, 1u);
  EXPECT_EQ(declared.UART, 1u);
}

}  // namespace
