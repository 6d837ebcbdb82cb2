// The counter and board-counter channel readers: channels and their count,
// the channel-level lists, the signal source, the mode elements and their
// setting elements.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AcqReaderTestSupport.h"
#include "BoardProp.h"
#include "BoardSimulationInfo.h"
#include "ChannelPropCNTReaders.h"
#include "KorvaBoardMgr.h"
#include "ProcessNode.h"
#include "PropBoard.h"
#include "RepeatedLogLines.h"
#include "korva_test/captured_dev_log.h"

namespace {

using acq_reader_test::acqValueTexts;
using acq_reader_test::dumpOfAcqProperty;
using acq_reader_test::ParsedAcqDocument;

// The numbered rows "CNT" and "BoardCNT" as the channel section holds them.
const HandlerTable& counterSectionTable() {
  // A function-local static, so the table outlives the call and the reference handed to every
  // readSection stays valid.
  static HandlerTable table;
  return table.buildOnce([] {
    NodeHandler cnt;
    cnt.name = "CNT";
    cnt.numbered = true;
    cnt.onNumbered = ProcessChannelPropCNT;
    // The copy carries numbered over, so only the name and the handler have to differ between the
    // two rows.
    NodeHandler boardCnt = cnt;
    boardCnt.name = "BoardCNT";
    boardCnt.onNumbered = ProcessChannelPropBoardCNT;
    return std::vector<NodeHandler>{cnt, boardCnt};
  });
}

// Sends XML through the two numbered rows into a board with index 0. The readers keep their
// results in two places: channels and properties in board_, and the declared counts and the
// board-counter channel number in the global g_boardProps[0]. A test has to look at both, and both
// have to start out empty.
class CounterChannelReader : public ::testing::Test {
 protected:
  void SetUp() override { resetCounterRecord(); }
  void TearDown() override { resetCounterRecord(); }
  static void resetCounterRecord() {
    // These counts are process-wide and the tests compare them with absolute numbers such as 3, so
    // a count left by an earlier test would break the next one. They are reset after each test as
    // well, which keeps them from reaching other suites in the same binary.
    g_boardProps[0].FeatureInfo.Declared.CNT = 0;
    g_boardProps[0].FeatureInfo.Declared.BoardCNT = 0;
    // -1 means unknown, and the reader fills the number in just that state. Zero would not do as a
    // reset value, because it counts as a known number and is kept.
    g_boardProps[0].BoardCntChannelNo = -1;
  }
  // Reads the children of <ChannelProperties> through the numbered rows.
  void readSection(const std::string& inner) { docs_.read(counterSectionTable(), &board_, inner); }
  // Reads <CNT0 attributes><Mode Mode='Period'>inner</Mode></CNT0>.
  void readPeriodMode(const std::string& inner, const std::string& attributes = "") {
    // A channel that already exists is refused, so without this a second call in the same test
    // would leave the first call's CNT0 in place and the new setting elements unread.
    board_.clear();
    readSection("<CNT0" + attributes + "><Mode Mode='Period'>" + inner + "</Mode></CNT0>");
  }
  // Looks only at channel 0 and mode Period, the place readPeriodMode writes to. A null result
  // means that the element was not stored.
  const Prop::Property* periodProperty(const char* key) const {
    return board_.findModeProperty(0, Prop::kChannelCNT, "Period", key);
  }

  // The index 0 selects the g_boardProps entry that the readers update, the same one that
  // resetCounterRecord clears.
  Prop::Board board_{0};
  // Belongs to the fixture so that a test can return to the last document through lastRoot() after
  // readSection is done.
  acq_reader_test::ChannelSectionDocuments docs_;
};

// Five channel elements are offered: cnt2, CNT, CNT3, CNT3 again and CNT4. CNT has no number and
// the second CNT3 is a repeat, which leaves channels 2, 3 and 4, so both the channel list and the
// declared count must be 3.
TEST_F(CounterChannelReader, ChannelsAndTheirLists) {
  korva_test::CapturedDevLog log(LogOnError);
  readSection(
      "<cnt2/><CNT/>"
      "<CNT3><Used a='1'><ID0>True</ID0><ID1>False</ID1></Used><Used><ID0>True</ID0></Used>"
      "<Source_Sub><ID0>7</ID0></Source_Sub><Mode_Sub><ID0>Frequency</ID0></Mode_Sub>"
      "<UsedSub><ID0>True</ID0></UsedSub>"
      "<SignalSource x='1'> Input_A\n</SignalSource></CNT3>"
      "<CNT3><Mode_Sub/></CNT3><CNT4><SignalSource/></CNT4>");
  // The row is named "CNT", so finding channel 2 shows that the element name is matched without
  // regard to case.
  EXPECT_NE(board_.findChannelElement(2, Prop::kChannelCNT), nullptr) << "cnt2 is channel 2";
  EXPECT_EQ(board_.channels.size(), 3u) << "CNT alone is no channel";
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Declared.CNT, 3u) << "two CNT3 count once";

  const Prop::Property* used = board_.findChannelProperty(3, Prop::kChannelCNT, "Used");
  // True reads as 1 and False as 0. The repeated Used holds True alone, so a replaced list would
  // give "1" and a merged one three values.
  EXPECT_EQ(acqValueTexts(used), "1,0") << "the first Used stays";
  EXPECT_NE(dumpOfAcqProperty(used).find("Attribute a = 1"), std::string::npos) << dumpOfAcqProperty(used);
  EXPECT_EQ(acqValueTexts(board_.findChannelProperty(3, Prop::kChannelCNT, "Source_Sub")), "7");
  // Frequency maps to 2 here. The second CNT3 carries an empty Mode_Sub, and the value surviving
  // shows that the children of a repeated channel do not touch the first one.
  EXPECT_EQ(acqValueTexts(board_.findChannelProperty(3, Prop::kChannelCNT, "Mode_Sub")), "2");
  EXPECT_EQ(acqValueTexts(board_.findChannelProperty(3, Prop::kChannelCNT, "UsedSub")), "1");

  // Unlike the lists around it, SignalSource takes the element's own text instead of ID children.
  // The blank before and the line break after Input_A are trimmed.
  const Prop::Property* source = board_.findChannelProperty(3, Prop::kChannelCNT, "SignalSource");
  ASSERT_NE(source, nullptr);
  // Fatal on purpose: the next lines index values[0], which must not happen on an empty list.
  ASSERT_EQ(source->values.size(), 1u);
  EXPECT_EQ(source->values[0].value.toString(), "Input_A");
  EXPECT_TRUE(source->values[0].attributes.empty());
  EXPECT_TRUE(source->attributes.empty()) << "its XML attributes are not read";
  // An element without text still yields a property with one value, the empty string, so it can be
  // told apart from an element that is absent.
  const Prop::Property* empty = board_.findChannelProperty(4, Prop::kChannelCNT, "SignalSource");
  ASSERT_NE(empty, nullptr);
  ASSERT_EQ(empty->values.size(), 1u);
  EXPECT_EQ(empty->values[0].value.toString(), "");

  const std::string all = log.all();
  // The searched text stops at "(0x" because the pointer printed after it changes from run to run.
  EXPECT_NE(all.find("Key already exists :  const char* Key = 'Used' (0x"), std::string::npos) << all;
}

// Eight Mode elements are offered under CNT0. Frequency is refused, the second Encoder is a repeat
// and the last has no Mode attribute, which leaves Period, Auto, Events, EVENTS and Encoder.
TEST_F(CounterChannelReader, ModesAndTheDefaultMode) {
  korva_test::CapturedDevLog log(LogOnError);
  readSection(
      "<CNT0 Default='period'><Mode Mode='Period'/><Mode Mode='Frequency'><Source_A/></Mode>"
      "<Mode Mode='Auto'/><Mode Mode='Events'/><Mode Mode='EVENTS'/>"
      "<Mode Mode='Encoder'/><Mode Mode='Encoder'><Source_A/></Mode><Mode/></CNT0>"
      "<CNT1 Default='Frequency'><Mode Mode='Frequency'/></CNT1>");
  const Prop::ChannelElement* channel = board_.findChannelElement(0, Prop::kChannelCNT);
  ASSERT_NE(channel, nullptr);
  ASSERT_NE(channel->attributes.find("Default"), nullptr);
  // The document says 'period'. The match with the mode ignores case, and what is stored is the
  // spelling of the mode.
  EXPECT_EQ(channel->attributes.find("Default")->toString(), "Period");
  EXPECT_EQ(channel->modes.size(), 5u);
  // Mode names are kept case-sensitively, so Events and EVENTS are two modes and not a repeat.
  EXPECT_TRUE(channel->hasMode("Auto") && channel->hasMode("Events") && channel->hasMode("EVENTS"));
  // Frequency is refused as a mode of this channel although Mode_Sub accepts the same word as a
  // value.
  EXPECT_FALSE(channel->hasMode("Frequency"));
  // The first Encoder is empty and the second holds Source_A, so a property found here could only
  // have come from the repeat.
  EXPECT_EQ(board_.findModeProperty(0, Prop::kChannelCNT, "Encoder", "Source_A"), nullptr)
      << "the second Encoder is not read";
  // CNT1 names Frequency as its default, and that mode is refused. The Default attribute is
  // written only for a mode that was taken, so none may appear.
  EXPECT_EQ(board_.findChannelElement(1, Prop::kChannelCNT)->attributes.find("Default"), nullptr);

  const std::string all = log.all();
  EXPECT_NE(all.find("Unmapable Value within XML:  const char* (pModeNode.value()) = 'Frequency' (0x"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("Attribute 'Mode' not found"), std::string::npos) << all;
}

TEST_F(CounterChannelReader, ARefusedModeAnswersZeroAndReadsNoChildren) {
  const std::string text = "<CNT0><Mode Mode='Frequency'><Source_A><ID0>Trig0</ID0></Source_A></Mode></CNT0>";
  ParsedAcqDocument doc(text.c_str());
  // The mode reader is called directly here, without the channel reader in front of it, so the
  // test has to add the channel itself.
  ASSERT_EQ(board_.addChannel(0, Prop::kChannelCNT), 0);
  // A refused mode is skipped and is no failure, hence 0. The answer 0xFFFFFFFF is what the same
  // readers give for a null board.
  EXPECT_EQ(ProcessChannelPropCNTMode(doc.root().first_child(), &board_, 0), 0u);
  EXPECT_TRUE(board_.findChannelElement(0, Prop::kChannelCNT)->modes.empty());
  EXPECT_EQ(ProcessChannelPropCNTMode(doc.root().first_child(), nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ProcessChannelPropCNT(doc.root(), nullptr, 0, 0), 0xFFFFFFFFu);
}

// One row is the XML placed inside the Period mode, the key to look up afterwards, and the stored
// values joined by commas.
struct CounterSettingCase {
  const char* inner;
  const char* key;
  const char* values;
};

TEST_F(CounterChannelReader, SettingElementsReadTheirValues) {
  // Source_B shows both ways of reading: the words Input_A and AUX map to 20 and 10, while the
  // plain number 5 is kept as it is. A new keyword group is covered by adding a row with its
  // expected numbers.
  const CounterSettingCase cases[] = {
      {"<Inverted_A><ID0>True</ID0><ID1>False</ID1></Inverted_A>", "Inverted_A", "1,0"},
      {"<Source_B><ID0>Input_A</ID0><ID1>AUX</ID1><ID2>5</ID2></Source_B>", "Source_B", "20,10,5"},
      {"<Reset><ID0>OnReStart</ID0></Reset>", "Reset", "2"},
      {"<EncoderReset><ID0>A_High and B_Low</ID0></EncoderReset>", "EncoderReset", "16"},
      {"<EncoderMode><ID0>A-Up/B-Down</ID0></EncoderMode>", "EncoderMode", "3"},
      {"<SampleRateDivider><ID0>1</ID0><ID1>2</ID1><ID2>4</ID2></SampleRateDivider>", "SampleRateDivider", "1,2,4"},
      {"<Filter_A><ID0>1000</ID0></Filter_A>", "Filter_A", "1000"},
  };
  for (const CounterSettingCase& c : cases) {
    // Clears the board first, so each row is read into a fresh CNT0 and cannot pass on a value
    // left by the row before.
    readPeriodMode(c.inner);
    EXPECT_EQ(acqValueTexts(periodProperty(c.key)), c.values) << c.inner;
  }
}

// Six float elements share one rule: numbers are stored as they are, and the words Off and Auto
// become two reserved large floats.
TEST_F(CounterChannelReader, FloatListsKeepTheMarkersOffAndAuto) {
  const char* floatElements[] = {"Filter_A", "Filter_Z", "Filter_B", "Threshold", "ReTrigger", "HPFilter_Val_A"};
  for (const char* element : floatElements) {
    const std::string name(element);
    // The fourth value is a lower-case auto, which must give the same marker as Auto.
    readPeriodMode("<" + name + "><ID0>1000</ID0><ID1>Off</ID1><ID2>Auto</ID2><ID3>auto</ID3></" + name + ">");
    const Prop::Property* property = periodProperty(element);
    ASSERT_NE(property, nullptr) << name;
    ASSERT_EQ(property->values.size(), 4u) << name << ": " << dumpOfAcqProperty(property);
    EXPECT_EQ(property->values[0].value.asFloat(), 1000.0f);
    // Comparing for equality is exact here. Floats just below 2^31 lie 128 apart, and both markers
    // are multiples of 128, so neither is rounded; they differ by 512 and stay distinct.
    EXPECT_EQ(property->values[1].value.asFloat(), 2147480064.0f);
    EXPECT_EQ(property->values[2].value.asFloat(), 2147480576.0f) << name << ": Auto is the automatic marker";
    EXPECT_EQ(property->values[3].value.asFloat(), 2147480576.0f);
  }
}

// Repeats follow two rules, depending on the element. Source_A keeps the first and logs the
// second, while Threshold is replaced by the later one without a log line.
TEST_F(CounterChannelReader, RepeatedSettingElements) {
  korva_test::CapturedDevLog log(LogOnError);
  readPeriodMode(
      "<Source_A><ID0>Trig0</ID0></Source_A><Source_A><ID0>Trig1</ID0></Source_A>"
      "<Threshold a='1'><ID0>1</ID0><Setting Name='s'>1</Setting></Threshold><Threshold "
      "b='2'><ID0>2</ID0></Threshold>");
  // Trig0 maps to 1, so this value can only come from the first element.
  EXPECT_EQ(acqValueTexts(periodProperty("Source_A")), "1") << "the first Source_A stays";
  const std::string threshold = dumpOfAcqProperty(periodProperty("Threshold"));
  EXPECT_NE(threshold.find("Attribute b = 2"), std::string::npos) << threshold;
  // The replacement is complete: the attribute, the value and the Setting of the first Threshold
  // must all be gone, not merged with those of the second.
  EXPECT_EQ(threshold.find("Attribute a = 1"), std::string::npos) << threshold;
  EXPECT_EQ(acqValueTexts(periodProperty("Threshold")), "2");
  EXPECT_TRUE(periodProperty("Threshold")->settings.empty());

  const std::string all = log.all();
  EXPECT_NE(all.find("Key already exists :  const char* Key = 'Source_A' (0x"), std::string::npos) << all;
  // Replacing is regular behaviour for this element, so its name must not turn up in the error
  // log.
  EXPECT_EQ(all.find("'Threshold'"), std::string::npos) << all;
}

// Adds a board manager whose simulation data supplies the board-counter channel number. Both base
// steps still run, so the counts are reset here too.
class BoardCounterChannelReader : public CounterChannelReader {
 protected:
  void SetUp() override {
    // The base reset comes first, which puts the channel number back to -1 before any read can
    // fill it.
    CounterChannelReader::SetUp();
    createBoardMgr();
    // This 4 is the number the reader copies into BoardCntChannelNo while that is unknown. The
    // manager has to exist before its simulation information can be changed.
    getBoardMgr().getSimulationInfo(0)->boardCounterCount = 4;
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp.
    releaseBoardMgr();
    CounterChannelReader::TearDown();
  }
  const Prop::Property* boardCntProperty(const char* mode, const char* key) const {
    return board_.findModeProperty(0, Prop::kChannelBoardCNT, mode, key);
  }
};

// One BoardCNT0 with nearly everything the reader accepts, mixed with elements it passes over,
// then a CNT0 with the same number and a repeated BoardCNT0.
TEST_F(BoardCounterChannelReader, ChannelsModesAndLists) {
  korva_test::CapturedDevLog log(LogOnError);
  readSection(
      "<BoardCNT0 Default='encoder'><Mode Mode='Encoder'>"
      "<Source_A><ID0>TRIG1</ID0><ID1>Input_A</ID1><ID2>High</ID2></Source_A>"
      "<SampleRateDivider><ID0>2</ID0></SampleRateDivider>"
      "<Threshold><ID0>Auto</ID0><ID1>0.5</ID1></Threshold></Mode>"
      "<Mode Mode='TRIG0'/><Mode Mode='Period'/>"
      "<Used><ID0>True</ID0></Used><Used/><UsedSub><ID0>False</ID0></UsedSub>"
      "<Source_Sub><ID0>Auto</ID0></Source_Sub><SignalSource>Input_A</SignalSource></BoardCNT0>"
      "<CNT0><Mode Mode='Period'/></CNT0><BoardCNT0/>");
  // The repeated BoardCNT0 is not counted, and CNT0 goes to the other count: the channel type is
  // part of a channel's identity, not the number alone.
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Declared.BoardCNT, 1u);
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Declared.CNT, 1u) << "CNT0 is a channel of its own";
  ASSERT_NE(board_.findChannelElement(0, Prop::kChannelCNT), nullptr);
  const Prop::ChannelElement* channel = board_.findChannelElement(0, Prop::kChannelBoardCNT);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->modes.size(), 2u) << "TRIG0 is no mode";
  EXPECT_FALSE(channel->hasMode("TRIG0"));
  ASSERT_NE(channel->attributes.find("Default"), nullptr);
  EXPECT_EQ(channel->attributes.find("Default")->toString(), "Encoder");

  // Board counters map source words with a table of their own: Input_A is 12 here but 20 for a CNT
  // channel. TRIG1 gives 256, and High is no source here, so it is dropped from the list.
  EXPECT_EQ(acqValueTexts(boardCntProperty("Encoder", "Source_A")), "256,12") << "the board counter's own sources";
  // A CNT mode stores this element, a board-counter mode does not.
  EXPECT_EQ(boardCntProperty("Encoder", "SampleRateDivider"), nullptr);
  const Prop::Property* threshold = boardCntProperty("Encoder", "Threshold");
  ASSERT_NE(threshold, nullptr);
  ASSERT_EQ(threshold->values.size(), 2u) << dumpOfAcqProperty(threshold);
  EXPECT_EQ(threshold->values[0].value.asFloat(), 2147480576.0f);
  // Also different from CNT channels, where SignalSource becomes a property.
  EXPECT_EQ(board_.findChannelProperty(0, Prop::kChannelBoardCNT, "SignalSource"), nullptr);
  EXPECT_EQ(acqValueTexts(board_.findChannelProperty(0, Prop::kChannelBoardCNT, "Used")), "1");
  EXPECT_EQ(acqValueTexts(board_.findChannelProperty(0, Prop::kChannelBoardCNT, "UsedSub")), "0");
  // Auto maps to the small number 3 in this keyword group, not to the float marker used for
  // Threshold.
  EXPECT_EQ(acqValueTexts(board_.findChannelProperty(0, Prop::kChannelBoardCNT, "Source_Sub")), "3");

  const std::string all = log.all();
  EXPECT_NE(all.find("Unmapable Value within XML:  const char* (pModeNode.value()) = 'TRIG0' (0x"), std::string::npos)
      << all;
  EXPECT_NE(all.find("Key already exists :  const char* Key = 'Used' (0x"), std::string::npos) << all;
}

TEST_F(BoardCounterChannelReader, TakesTheChannelNumberWhileUnknown) {
  struct NumberCase {
    int32_t before;
    int32_t after;
  };
  // The row with 0 matters most: it shows that a known number may be zero and is then kept, so the
  // test for unknown must be against -1.
  const NumberCase cases[] = {{-1, 4}, {2, 2}, {0, 0}};
  for (const NumberCase& c : cases) {
    board_.clear();
    g_boardProps[0].BoardCntChannelNo = c.before;
    readSection("<BoardCNT0><Mode Mode='Nothing'/></BoardCNT0>");
    EXPECT_EQ(g_boardProps[0].BoardCntChannelNo, c.after) << c.before;
  }
  // The board still holds BoardCNT0 from the last round of the loop, so reading the same element
  // again is refused. Only the number is set back to unknown.
  g_boardProps[0].BoardCntChannelNo = -1;
  EXPECT_EQ(ProcessChannelPropBoardCNT(docs_.lastRoot().first_child(), &board_, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(g_boardProps[0].BoardCntChannelNo, 4) << "filled also when the channel is then refused";

  // Entry 1 is used because this check is about the reset of the record, not about a read into
  // board_.
  g_boardProps[1].BoardCntChannelNo = 5;
  initBoardProp(nullptr, g_boardProps[1]);
  EXPECT_EQ(g_boardProps[1].BoardCntChannelNo, -1) << "unknown again after a reset";
}

TEST_F(BoardCounterChannelReader, ABoardWithoutSimulationInformationKeepsTheNumberUnknown) {
  // Takes away the manager that SetUp created, so the reader finds no simulation information for
  // board 0.
  releaseBoardMgr();
  korva_test::CapturedDevLog log(LogOnError);
  readSection("<BoardCNT1><Used><ID0>True</ID0></Used></BoardCNT1>");
  EXPECT_EQ(g_boardProps[0].BoardCntChannelNo, -1);
  EXPECT_EQ(acqValueTexts(board_.findChannelProperty(1, Prop::kChannelBoardCNT, "Used")), "1") << "the read goes on";
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Declared.BoardCNT, 1u);
  EXPECT_NE(log.all().find("No simulation information for the board-counter channel number: "), std::string::npos)
      << log.all();

  // This board's index lies just past the g_boardProps entries, so there is no record to count in.
  // The read must still answer 0 and store the property.
  Prop::Board outside{kBoardPropCount};
  // Brings the manager back, so this part differs from the one above only in the board index. It
  // also gives TearDown a manager to release.
  createBoardMgr();
  ParsedAcqDocument doc("<BoardCNT0><Used><ID0>True</ID0></Used></BoardCNT0>");
  EXPECT_EQ(ProcessChannelPropBoardCNT(doc.root(), &outside, 0, 0), 0u);
  EXPECT_NE(outside.findChannelProperty(0, Prop::kChannelBoardCNT, "Used"), nullptr);
}

TEST_F(BoardCounterChannelReader, LogsItsEntryAtDeveloperDebug) {
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  readSection("<BoardCNT0/><BoardCNT0/><BoardCNT1/>");
  // The second section's line repeats the first's: counted.
  korva_log_testing::writeRepeatedCounts();
  const std::string all = log.all();
  std::size_t lines = 0;
  // Each search starts one character after the last hit, so every matching line is visited once.
  for (std::size_t at = all.find("Inside ProcessChannelPropBoardCNT"); at != std::string::npos;
       at = all.find("Inside ProcessChannelPropBoardCNT", at + 1)) {
    const std::size_t end = all.find('\n', at);
    const std::size_t count = all.find(" (repeated ", at);
    // A " (repeated " found beyond the end of the line belongs to a later line, and npos is larger
    // than any position, so both cases count as 1. The offset 11 is the length of " (repeated ",
    // which puts std::stoul on the first digit.
    lines += count < end ? std::stoul(all.substr(count + 11)) : 1;
  }
  // Three elements give three entries, although the second BoardCNT0 is refused: the line is
  // written before the refusal.
  EXPECT_EQ(lines, 3u) << all;
  // The same kind of read at a lower level must leave no entry line.
  korva_test::CapturedDevLog quiet(LogOnError);
  readSection("<BoardCNT2/>");
  EXPECT_EQ(quiet.all().find("Inside ProcessChannelPropBoardCNT"), std::string::npos);
}

}  // namespace
