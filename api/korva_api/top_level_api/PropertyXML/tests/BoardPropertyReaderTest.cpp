// The top-level reader of the board property document: which sections and
// children reach which reader, what a document without any known section
// answers, and the board record's described channel counts over repeated
// reads.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "BoardPropertyReader.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "korva_test/captured_dev_log.h"

namespace {

// This is both the number each model is built with and the g_boardProps slot that the checks look
// at. The two must agree, or the counts would land in another record.
constexpr int kReaderBoard = 0;
// The answer to a null board. It differs from ERR_INTERNAL_ERROR, which a document without a known
// section gives.
constexpr uint32_t kNullBoardAnswer = 0xFFFFFFFFu;

// The counts as one comparable line, in record order.
std::string declaredCountsText(const BOARD_DECLARED_COUNTS& c) {
  // Comparing one string instead of nine fields makes a failed check print the whole record, so a
  // count that went to the wrong field shows at once.
  std::ostringstream out;
  out << "AI=" << c.AI << " CNT=" << c.CNT << " Discret=" << c.Discret << " DigitalIO=" << c.DigitalIO
      << " CAN=" << c.CAN << " CANFD=" << c.CANFD << " BoardCNT=" << c.BoardCNT << " ARef=" << c.ARef
      << " UART=" << c.UART;
  return out.str();
}

// The channel keys of the model as "<kind>:<index>" in key order.
std::string channelKeysText(const Prop::Board& board) {
  std::string text;
  for (const auto& [key, element] : board.channels) {
    if (!text.empty()) text += ' ';
    // The upper 16 bits of a key hold the kind and the lower 16 the index. The key 0x00040000 of
    // CAN0 gives "4:0" and the key 0x00000001 of AI1 gives "0:1", so key order sorts by kind first
    // and then by index.
    text += std::to_string(key >> 16) + ":" + std::to_string(key & 0xFFFFu);
  }
  return text;
}

// A property's values in document order, through its dump.
std::string dumpOf(const Prop::Property* property) {
  // A missing property becomes a text that no expected dump equals, so the comparison fails
  // readably instead of following a null pointer.
  if (property == nullptr) return "<none>";
  std::ostringstream out;
  property->dump(out, 0);
  return out.str();
}

// The board record and the board manager's simulation information of the
// reader's board exist; the record is cleared again at the end.
class BoardPropertyDocumentRead : public ::testing::Test {
 protected:
  void SetUp() override {
    createBoardMgr();
    getBoardMgr().createBoards();
    // Clearing comes after the boards are created, so a test starts from zero counts whatever the
    // creation put into the record.
    g_boardProps[kReaderBoard].FeatureInfo = {};
  }
  void TearDown() override {
    // g_boardProps is global and outlives the fixture. Without this, the counts of one test would
    // still be there for the next.
    g_boardProps[kReaderBoard].FeatureInfo = {};
    releaseBoardMgr();
  }

  // Parses text into the fixture's document and reads it into board. The caller supplies the
  // board, so it decides whether a read meets a fresh model.
  uint32_t read(const std::string& text, Prop::Board& board) {
    document_.reset();
    // A parse failure is reported with EXPECT because ASSERT returns without a value and can't be
    // used in a function that returns one.
    EXPECT_TRUE(document_.load_string(text.c_str())) << text;
    return ProcessBoardPropertyXML(document_.document_element(), &board);
  }
  const BOARD_DECLARED_COUNTS& declared() const { return g_boardProps[kReaderBoard].FeatureInfo.Declared; }

 private:
  // Held as a member so the tree outlives the call that parses it. The next read resets it, and
  // nodes taken from the earlier document are invalid from then on.
  pugi::xml_document document_;
};

// One row of the dispatch table: a document and what the model and the record must hold after a
// single read of it.
struct DispatchCase {
  const char* name;
  std::string document;
  std::string channelKeys;  // kind:index of the model's channels
  std::string counts;       // the record's described counts afterwards
  // May be empty when the keys and counts already say enough. The loop tests it before the call,
  // because calling an empty std::function throws.
  std::function<void(const Prop::Board&)> checkModel;
};

// Per-kind channel elements, one each, read without error.
const std::string kEveryKindChannels =
    "<ChannelProperties><UART0/><ARef0/><CANFD0/><CAN0/><BoardCNT0/><Discret0/><CNT0/><AI0/></ChannelProperties>";

// A channel count is the number of elements read, not the highest index plus one: a lone AI2 gives
// AI=1. An AI element without an index is skipped. DigitalIO is the sum of DIO and DO, so 8 and 4
// give 12. The "P" rows show that the name of the document element doesn't matter.
TEST_F(BoardPropertyDocumentRead, SectionsAndChildrenReachTheirReaders) {
  const std::vector<DispatchCase> cases = {
      {"channel elements carry their index to the reader of their kind",
       "<BoardProperties><ChannelProperties><AI0/><AI1><Mode Mode='Voltage'/></AI1><CAN0/></ChannelProperties>"
       "</BoardProperties>",
       "0:0 0:1 4:0", "AI=2 CNT=0 Discret=0 DigitalIO=0 CAN=1 CANFD=0 BoardCNT=0 ARef=0 UART=0",
       [](const Prop::Board& b) { EXPECT_NE(b.findMode(1, Prop::kChannelAI, "Voltage"), nullptr); }},
      {"every channel kind under its own kind code", "<P>" + kEveryKindChannels + "</P>",
       "0:0 1:0 2:0 3:0 4:0 5:0 6:0 7:0", "AI=1 CNT=1 Discret=1 DigitalIO=0 CAN=1 CANFD=1 BoardCNT=1 ARef=1 UART=1",
       nullptr},
      {"unknown sections and children are skipped",
       "<BoardProperties><Comments><AI0/></Comments><ChannelProperties><XYZ0/><AI/><CounterSignalSources1/>"
       "<AI2/><Comments/></ChannelProperties><Unknown><ChannelProperties><CAN0/></ChannelProperties></Unknown>"
       "</BoardProperties>",
       "0:2", "AI=1 CNT=0 Discret=0 DigitalIO=0 CAN=0 CANFD=0 BoardCNT=0 ARef=0 UART=0",
       [](const Prop::Board& b) { EXPECT_TRUE(b.signalSources.modes.empty()); }},
      {"the counter signal sources of the channel section",
       "<BoardProperties><ChannelProperties><CounterSignalSources><Signal Name='Input_A'>"
       "<Threshold><ID0>1.5</ID0></Threshold></Signal></CounterSignalSources></ChannelProperties></BoardProperties>",
       "", "AI=0 CNT=0 Discret=0 DigitalIO=0 CAN=0 CANFD=0 BoardCNT=0 ARef=0 UART=0",
       [](const Prop::Board& b) {
         // Must be an ASSERT, since modes.at below throws for a missing key. It leaves just this
         // lambda, and the loop goes on with the next case.
         ASSERT_TRUE(b.signalSources.hasMode("Input_A"));
         EXPECT_EQ(dumpOf(b.signalSources.modes.at("Input_A").properties.find("Threshold")),
                   "Element 0 = Attribute ID = 0\n1.5\n");
       }},
      {"both children of the shared channel section",
       "<BoardProperties><SharedChannelProperties><Other/><SourceChannel_A_CONST><Const0 Default='1'><ID0>2.5</ID0>"
       "</Const0></SourceChannel_A_CONST><FGenProperties><LookupCsv0/></FGenProperties></SharedChannelProperties>"
       "</BoardProperties>",
       "", "AI=0 CNT=0 Discret=0 DigitalIO=0 CAN=0 CANFD=0 BoardCNT=0 ARef=0 UART=0",
       [](const Prop::Board& b) {
         // Both modes have to be there before the at() call below. The size of 2 then shows that
         // the sibling Other left no entry.
         ASSERT_TRUE(b.sharedSections.hasMode("SourceChannel_A_CONST"));
         ASSERT_TRUE(b.sharedSections.hasMode("FGenProperties"));
         EXPECT_EQ(b.sharedSections.modes.size(), 2u);
         // The dump puts the property's own attributes ahead of its elements, so Default stands
         // before element 0.
         EXPECT_EQ(dumpOf(b.sharedSections.modes.at("SourceChannel_A_CONST").properties.find("Const0")),
                   "Attribute Default = 1\nElement 0 = Attribute ID = 0\n2.5\n");
       }},
      {"acquisition and board features sections",
       "<BoardProperties><AcquisitionProperties><AcqProp><SampleRate><ID0>1000</ID0></SampleRate></AcqProp>"
       "</AcquisitionProperties><BoardFeatures><AI><Channels>8</Channels></AI><CAN><Channels>2</Channels></CAN>"
       "<Discret><DIO>8</DIO><DO>4</DO></Discret></BoardFeatures></BoardProperties>",
       "", "AI=8 CNT=0 Discret=0 DigitalIO=12 CAN=2 CANFD=0 BoardCNT=0 ARef=0 UART=0",
       [](const Prop::Board& b) {
         // AcqProp doesn't appear in the lookup: the property is stored under the name of the
         // element inside it.
         EXPECT_EQ(dumpOf(b.findAcqProperty("SampleRate")), "Element 0 = Attribute ID = 0\n1000\n");
       }},
      // The sections are read in document order: the later one decides.
      {"board features after the channel section",
       "<BoardProperties><ChannelProperties><AI0/><AI1/></ChannelProperties>"
       "<BoardFeatures><AI><Channels>8</Channels></AI></BoardFeatures></BoardProperties>",
       "0:0 0:1", "AI=8 CNT=0 Discret=0 DigitalIO=0 CAN=0 CANFD=0 BoardCNT=0 ARef=0 UART=0", nullptr},
      {"channel section after the board features",
       "<BoardProperties><BoardFeatures><AI><Channels>8</Channels></AI></BoardFeatures>"
       "<ChannelProperties><AI0/><AI1/></ChannelProperties></BoardProperties>",
       "0:0 0:1", "AI=2 CNT=0 Discret=0 DigitalIO=0 CAN=0 CANFD=0 BoardCNT=0 ARef=0 UART=0", nullptr},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The record is shared by all cases while the model is new in each, so the record has to be
    // cleared by hand.
    g_boardProps[kReaderBoard].FeatureInfo = {};
    Prop::Board board(kReaderBoard);
    // The answer is 0 also for the documents with unknown sections and children: skipping them is
    // no error as long as one known section was read.
    EXPECT_EQ(read(c.document, board), 0u);
    EXPECT_EQ(channelKeysText(board), c.channelKeys);
    EXPECT_EQ(declaredCountsText(declared()), c.counts);
    if (c.checkModel) c.checkModel(board);
  }
}

// A section counts only as an element directly below the document element and under a known name.
// AI0 is a channel name but no section, and the word ChannelProperties as plain text is no
// element, so both documents fail like an empty one.
TEST_F(BoardPropertyDocumentRead, ADocumentWithoutAKnownSectionIsAnErrorAndLogged) {
  struct EmptyCase {
    const char* name;
    const char* document;  // nullptr: no document element at all
  };
  const EmptyCase cases[] = {
      {"empty document element", "<BoardProperties/>"},
      {"only unknown sections", "<BoardProperties><Comments/><XYZ0/><AI0/></BoardProperties>"},
      {"text only", "<BoardProperties>ChannelProperties</BoardProperties>"},
      {"no document element", nullptr},
  };
  for (const EmptyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case keeps the count of exactly one error record tied to this read.
    korva_test::CapturedDevLog log(LogOnError);
    g_boardProps[kReaderBoard].FeatureInfo.Declared.AI = 5;
    Prop::Board board(kReaderBoard);
    // A default-constructed node is pugixml's null node, the same thing document_element() returns
    // for a document without a root.
    const uint32_t result = c.document ? read(c.document, board) : ProcessBoardPropertyXML(pugi::xml_node(), &board);
    EXPECT_EQ(result, static_cast<uint32_t>(ERR_INTERNAL_ERROR));
    EXPECT_TRUE(board.channels.empty());
    EXPECT_TRUE(board.sections.empty());
    const std::vector<korva_test::LogRecord> errors = log.recordsAt(SpdLevel::err);
    // Stops here when the number of records is wrong, because the next checks index errors[0]. The
    // message then shows everything that was logged.
    ASSERT_EQ(errors.size(), 1u) << log.all();
    EXPECT_NE(errors[0].text.find("has no readable section"), std::string::npos) << errors[0].text;
    EXPECT_NE(errors[0].text.find("ERR_INTERNAL_ERROR (100010)"), std::string::npos) << errors[0].text;
  }
}

TEST_F(BoardPropertyDocumentRead, ANullBoardReadsNothing) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<P><ChannelProperties><AI0/></ChannelProperties></P>"));
  // The 7 is a marker. The document holds one AI channel, so a read that touched the record would
  // leave another number than 7.
  g_boardProps[kReaderBoard].FeatureInfo.Declared.AI = 7;
  EXPECT_EQ(ProcessBoardPropertyXML(doc.document_element(), nullptr), kNullBoardAnswer);
  // The section readers check the board themselves, so they give the same answer when called
  // directly and not through the document reader.
  EXPECT_EQ(ProcessChannelProp(doc.document_element().first_child(), nullptr, 0, nullptr), kNullBoardAnswer);
  EXPECT_EQ(ProcessSharedChannelProp(doc.document_element().first_child(), nullptr, 0, nullptr), kNullBoardAnswer);
  EXPECT_EQ(declared().AI, 7u) << "a null board leaves the counts as they were";
}

// Reads several documents in a row into the same record and compares the counts only after the
// last one.
TEST_F(BoardPropertyDocumentRead, RepeatedReadsLeaveTheCountsOfTheLastDocument) {
  const std::string featuresAndChannels =
      "<BoardProperties><BoardFeatures><CNT><Channels>4</Channels></CNT>"
      "<Discrete><Channels>16</Channels><DIO>8</DIO><DO>4</DO></Discrete></BoardFeatures>" +
      kEveryKindChannels + "</BoardProperties>";
  // Channels come after the features in the document, so CNT ends as 1 and not 4. DigitalIO keeps
  // its 8 + 4 = 12 because the channel section supplies no value for it. Adding up over repeated
  // reads would give AI=2 and DigitalIO=24 after the second one.
  const std::string firstCounts = "AI=1 CNT=1 Discret=1 DigitalIO=12 CAN=1 CANFD=1 BoardCNT=1 ARef=1 UART=1";
  struct RepeatCase {
    const char* name;
    std::vector<std::string> documents;
    std::string counts;
  };
  const RepeatCase cases[] = {
      {"the same document twice", {featuresAndChannels, featuresAndChannels}, firstCounts},
      {"the same document three times", {featuresAndChannels, featuresAndChannels, featuresAndChannels}, firstCounts},
      {"a smaller document after a larger one",
       {featuresAndChannels, "<BoardProperties><ChannelProperties><AI0/></ChannelProperties></BoardProperties>"},
       "AI=1 CNT=0 Discret=0 DigitalIO=0 CAN=0 CANFD=0 BoardCNT=0 ARef=0 UART=0"},
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared once per case and on purpose not between the documents: what an earlier read leaves
    // behind is the subject of the test.
    g_boardProps[kReaderBoard].FeatureInfo = {};
    for (const std::string& text : c.documents) {
      // Each read has a model of its own, as a board's reload makes one.
      Prop::Board board(kReaderBoard);
      EXPECT_EQ(read(text, board), 0u);
    }
    // In the last case DigitalIO must fall from 12 to 0 although the second document has no
    // features section, so a read also drops counts its document doesn't mention.
    EXPECT_EQ(declaredCountsText(declared()), c.counts);
  }
}

}  // namespace
