// The acquisition section readers: "AcqProp" and its properties, the DMA
// rings, the signal groups, "Timing" and "DefaultAcqCtrl", read from
// document fragments into a fresh model.
#include <gtest/gtest.h>

#include <string>

#include "AcqReaderTestSupport.h"
#include "AcquisitionPropReaders.h"
#include "PropBoard.h"
#include "korva_test/captured_dev_log.h"

namespace {

using acq_reader_test::acqValueTexts;
using acq_reader_test::dumpOfAcqProperty;
using acq_reader_test::ParsedAcqDocument;

// Feeds small XML fragments to ProcessAcquisitionProp and checks the resulting model, the captured
// log, or both. The fixture's read() wraps a fragment in the root element, parses it and fills
// board_, which the tests then query by section and property name. Because board_ and doc_ belong
// to the fixture, each test starts with an empty model, while several reads inside one test share
// it. Such tests clear the board between reads, which keeps sections of an earlier fragment from
// being refused as duplicates.
class AcquisitionPropReader : public ::testing::Test {
 protected:
  // Reads <AcquisitionProperties>inner</AcquisitionProperties> into the model.
  void read(const std::string& inner) {
    const std::string text = "<AcquisitionProperties>" + inner + "</AcquisitionProperties>";
    // Replaces the previous document and frees its text, so anything in the model that still
    // refers to that text must be cleared before the next read.
    doc_ = std::make_unique<ParsedAcqDocument>(text.c_str());
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
    // whatever the board holds.
    ASSERT_TRUE(doc_->loaded());
    // Zero is expected for every fragment, including those with refused duplicates or unknown
    // elements: such trouble shows in the log, not in the result.
    EXPECT_EQ(ProcessAcquisitionProp(doc_->root(), &board_), 0u);
  }
  bool logHas(const korva_test::CapturedDevLog& log, const std::string& piece) const {
    return log.all().find(piece) != std::string::npos;
  }

  Prop::Board board_{0};
  std::unique_ptr<ParsedAcqDocument> doc_;
};

// One row: the fragment, where its property should land, and the expected values joined by commas
// in list order.
struct AcqListCase {
  const char* fragment;
  const char* section;
  const char* property;
  const char* values;
};

TEST_F(AcquisitionPropReader, PropertiesTakeTheirValuesInTheirVocabulary) {
  // Names become codes of the property's own vocabulary: Master and Slave give 1,0 as operation
  // modes, and ClkExtIn gives 1 beside the plain number 2. Master is no ResolutionAI word, so that
  // element adds no value and only 24 remains.
  const AcqListCase cases[] = {
      {"<AcqProp><OperationMode><ID0>Master</ID0><ID1>Slave</ID1></OperationMode></AcqProp>", "AcqProp",
       "OperationMode", "1,0"},
      {"<AcqProp><ClockSelect><ID0>2</ID0><ID1>ClkExtIn</ID1></ClockSelect></AcqProp>", "AcqProp", "ClockSelect",
       "2,1"},
      {"<AcqProp><SampleRate><ID0>1000.5</ID0></SampleRate></AcqProp>", "AcqProp", "SampleRate", "1000.5"},
      {"<AcqProp><ExtTrigger><ID0>False</ID0><ID1>NegEdge</ID1></ExtTrigger></AcqProp>", "AcqProp", "ExtTrigger",
       "15,2"},
      {"<AcqProp><OverSampling><ID0>Off</ID0><ID1>Auto</ID1></OverSampling></AcqProp>", "AcqProp", "OverSampling",
       "0,1"},
      {"<AcqProp><ResolutionAI><ID0>24</ID0><ID1>Master</ID1></ResolutionAI></AcqProp>", "AcqProp", "ResolutionAI",
       "24"},
      {"<TRIG_IN3><Source><ID0>TRIG_IN3</ID0><ID1>PPS</ID1></Source></TRIG_IN3>", "TRIG_IN3", "Source", "75,23"},
      {"<AUX><Inverted><ID0>True</ID0></Inverted><Divider><ID0>2.5</ID0></Divider></AUX>", "AUX", "Inverted", "1"},
      {"<AcqProp><DMA><DMABuffer1><BlockSize><ID0>4096</ID0></BlockSize></DMABuffer1></DMA></AcqProp>", "DMABuffer1",
       "BlockSize", "4096"},
  };
  for (const AcqListCase& c : cases) {
    // Most rows use AcqProp again, and without the clear the second one would be refused as an
    // existing section.
    board_.clear();
    read(c.fragment);
    EXPECT_EQ(acqValueTexts(board_.findSectionProperty(c.section, c.property)), c.values) << c.fragment;
  }
  // These two checks look at what the last row left behind, so the DMA row has to stay at the end
  // of the table.
  EXPECT_EQ(board_.findSection("DMA"), nullptr) << "the DMA element leaves no section";
  EXPECT_NE(board_.findSection("DMABuffer1"), nullptr);
}

TEST_F(AcquisitionPropReader, PropertiesKeepAttributesAndSettings) {
  // Covers the three places beside the values: an attribute on the section, attributes on the
  // property, and a Setting child.
  read(
      "<AcqProp Kind='board'><SampleRate Default='0' Unit='Hz'><ID0>10</ID0><ID1>20</ID1>"
      "<Setting VariableName='x' Type='t' Path='p' Item='i' Unit='u'/></SampleRate></AcqProp>");
  ASSERT_NE(board_.findSection("AcqProp"), nullptr);
  EXPECT_NE(board_.findSection("AcqProp")->attributes.find("Kind"), nullptr);
  const std::string dump = dumpOfAcqProperty(board_.findAcqProperty("SampleRate"));
  EXPECT_NE(dump.find("Attribute Unit = Hz"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Setting x -> "), std::string::npos) << dump;
  EXPECT_NE(dump.find("  20\n"), std::string::npos) << dump;
}

TEST_F(AcquisitionPropReader, DuplicatesAreRefusedAndTheFirstStays) {
  korva_test::CapturedDevLog log(LogOnError);
  // Holds a repeated AcqProp, a repeated AUX and a DMA element outside AcqProp. The second AcqProp
  // also brings a StartDelay that the first lacks, which tells a refusal of the whole element from
  // a refusal of single properties.
  read(
      "<AcqProp><SampleRate><ID0>1</ID0></SampleRate></AcqProp>"
      "<AcqProp><SampleRate><ID0>2</ID0></SampleRate><StartDelay><ID0>3</ID0></StartDelay></AcqProp>"
      "<AUX><Source><ID0>AUX</ID0></Source></AUX><AUX><Inverted><ID0>True</ID0></Inverted></AUX>"
      "<TRIG3><DMA><DMABuffer0/></DMA></TRIG3>");
  EXPECT_EQ(board_.findSection("DMABuffer0"), nullptr) << "DMA is read inside AcqProp only";
  // The expected piece ends at "(0x", so the digits that follow in the log do not matter to the
  // test.
  EXPECT_TRUE(logHas(log, "Key already exists :  const char* sName = 'AcqProp' (0x")) << log.all();
  EXPECT_TRUE(logHas(log, "Key already exists :  const char* sName = 'AUX' (0x")) << log.all();
  EXPECT_EQ(acqValueTexts(board_.findAcqProperty("SampleRate")), "1");
  EXPECT_EQ(board_.findAcqProperty("StartDelay"), nullptr) << "nothing of the second AcqProp is added";
  EXPECT_EQ(board_.findSectionProperty("AUX", "Inverted"), nullptr);

  board_.clear();
  // The same rule one level down: the second DMABuffer0 carries only a BlockCount, so finding none
  // proves that it was not merged into the first.
  read(
      "<AcqProp><DMA><DMABuffer0><BlockSize><ID0>1</ID0></BlockSize></DMABuffer0>"
      "<DMABuffer0><BlockCount><ID0>1</ID0></BlockCount></DMABuffer0></DMA></AcqProp>");
  EXPECT_TRUE(logHas(log, "Key already exists :  std::string key_root = 'DMABuffer0',")) << log.all();
  EXPECT_EQ(board_.findSectionProperty("DMABuffer0", "BlockCount"), nullptr);

  board_.clear();
  // And within one section: the repeated SampleRate is refused and the value 1 stays.
  read("<AcqProp><SampleRate><ID0>1</ID0></SampleRate><SampleRate><ID0>2</ID0></SampleRate></AcqProp>");
  EXPECT_TRUE(logHas(log, "Key already exists :  const char* sName = 'SampleRate' (0x")) << log.all();
  EXPECT_EQ(acqValueTexts(board_.findAcqProperty("SampleRate")), "1");
}

TEST_F(AcquisitionPropReader, SignalGroupsNeedTheirNumber) {
  korva_test::CapturedDevLog log(LogOnError);
  read("<TRIG_IN0/><TRIG_IN1/><TRIG_IN><Source><ID0>TRIG0</ID0></Source></TRIG_IN><FreqOut1/><Unknown/>");
  EXPECT_NE(board_.findSection("TRIG_IN0"), nullptr);
  EXPECT_NE(board_.findSection("TRIG_IN1"), nullptr);
  EXPECT_NE(board_.findSection("FreqOut1"), nullptr);
  EXPECT_EQ(board_.findSection("TRIG_IN"), nullptr);
  // Five elements are read and three sections remain, which rules out a section for both TRIG_IN
  // without a number and Unknown.
  EXPECT_EQ(board_.sections.size(), 3u);
  EXPECT_TRUE(logHas(log, "ERR_INTERNAL_ERROR (100010)")) << log.all();
}

TEST_F(AcquisitionPropReader, SyncSettingsAnswerNotImplementedUntilTheirReaderLands) {
  korva_test::CapturedDevLog log(LogOnError);
  // StartDelay follows the SyncSettings element on purpose: finding it shows that the logged
  // answer does not end the walk over the siblings.
  read("<AcqProp><SyncSettings Mode='x'><SyncIn/></SyncSettings><StartDelay><ID0>1</ID0></StartDelay></AcqProp>");
  EXPECT_TRUE(logHas(log, "100011")) << log.all();
  EXPECT_EQ(board_.findAcqProperty("SyncSettings"), nullptr);
  EXPECT_NE(board_.findAcqProperty("StartDelay"), nullptr) << "the walk goes on";
}

TEST_F(AcquisitionPropReader, ANullBoardReadsNothing) {
  ParsedAcqDocument doc("<AcquisitionProperties><AcqProp/></AcquisitionProperties>");
  EXPECT_EQ(ProcessAcquisitionProp(doc.root(), nullptr), 0xFFFFFFFFu);
  // The root is no Timing element, which does not matter here, as the null board alone decides the
  // answer.
  EXPECT_EQ(ProcessAcqPropTiming(doc.root(), nullptr, 0), 0xFFFFFFFFu);
}

TEST_F(AcquisitionPropReader, TimingOptionsAreSubPropertiesOfTiming) {
  korva_test::CapturedDevLog log(LogOnError);
  // Repeats OptionIrig inside one Timing and then Timing itself, so both levels of refusal are
  // exercised by a single read.
  read(
      "<AcqProp><Timing Kind='t'><Setting VariableName='v' Type='t' Path='p' Item='i' Unit='u'/>"
      "<TimeSource><ID0>GPS</ID0><ID1>System</ID1></TimeSource>"
      "<OptionIrig><ID0>CodeB_DC</ID0></OptionIrig><OptionIrig><ID0>CodeA_AC</ID0></OptionIrig>"
      "<Enable><ID0>True</ID0></Enable><OptionGPS><ID0>4</ID0></OptionGPS>"
      "<GPSReceiverInit><ID0>$PUBX,41</ID0><ID1>$PUBX,40</ID1></GPSReceiverInit>"
      "<DelayComp><ID0>0.25</ID0></DelayComp></Timing>"
      "<Timing><IntCoeff><ID0>1</ID0></IntCoeff></Timing></AcqProp>");
  const Prop::Property* timing = board_.findAcqProperty("Timing");
  ASSERT_NE(timing, nullptr);
  // The options hang below Timing as sub-properties; none of their values may leak into Timing's
  // own list.
  EXPECT_TRUE(timing->values.empty());
  EXPECT_NE(timing->findAttribute("Kind"), nullptr);
  EXPECT_NE(timing->settings.find("v"), nullptr);
  // OptionIrig expects the single code 3 of CodeB_DC, as the second OptionIrig is refused. The
  // GPSReceiverInit text is two values, not four: each contains a comma itself, and the joining
  // adds one more.
  const struct {
    const char* name;
    const char* values;
  } options[] = {{"TimeSource", "1,2"},
                 {"OptionIrig", "3"},
                 {"Enable", "1"},
                 {"OptionGPS", "4"},
                 {"GPSReceiverInit", "$PUBX,41,$PUBX,40"},
                 {"DelayComp", "0.25"}};
  for (const auto& option : options) {
    EXPECT_EQ(acqValueTexts(board_.findAcqTimingProperty(option.name)), option.values) << option.name;
  }
  EXPECT_EQ(board_.findAcqProperty("Enable"), nullptr) << "a sub-property, not a property of AcqProp";
  EXPECT_EQ(board_.findAcqTimingProperty("IntCoeff"), nullptr) << "nothing of the second Timing is read";
  EXPECT_TRUE(logHas(log, "Key already exists :  const char* sName = 'OptionIrig' (0x")) << log.all();
  EXPECT_TRUE(logHas(log, "Key already exists :  const char* \"Timing\" = 'Timing' (0x")) << log.all();
}

TEST_F(AcquisitionPropReader, DefaultAcquisitionControlFillsTheRoles) {
  korva_test::CapturedDevLog log(LogOnError);
  // The second Default repeats TRIG0 and adds AUX, the first Mode pads its trigger with blanks,
  // two Modes lack both attributes, and the timing element is in lower case.
  read(
      "<DefaultAcqCtrl>"
      "<Slave><Default A='1'><TRIG0 Kind='t'><Source>TRIG_IN2</Source><Inverted>True</Inverted></TRIG0>"
      "<TRIG8/></Default>"
      "<Default A='2' B='3'><TRIG0/><AUX><Source>AUX</Source></AUX></Default></Slave>"
      "<Master><Mode ExtTrigger=' PosEdge ' ExtClk='False'><AcqClk/></Mode>"
      "<Mode/><Mode><TRIG1/></Mode></Master>"
      "<timing><Mode ExtTrigger='PosEdge' ExtClk='False'/></timing>"
      "</DefaultAcqCtrl>");
  const Prop::NamedElements& slave = board_.roleDefaults(kAcqRoleSlave);
  ASSERT_NE(slave.properties.find("TRIG0"), nullptr);
  const Prop::Property& trig0 = *slave.properties.find("TRIG0");
  // Source and Inverted are stored by name in namedElements, unlike the ID-numbered children of
  // ordinary properties; TRIG_IN2 reads as 74 and True as 1.
  ASSERT_EQ(trig0.namedElements.size(), 2u);
  EXPECT_EQ(trig0.namedElements.at("Source").value.toString(), "74");
  EXPECT_EQ(trig0.namedElements.at("Inverted").value.toString(), "1");
  EXPECT_NE(trig0.findAttribute("Kind"), nullptr);
  EXPECT_NE(slave.properties.find("AUX"), nullptr) << "both Default elements fill one group";
  EXPECT_EQ(slave.properties.find("TRIG8"), nullptr);
  ASSERT_NE(slave.attributes.find("A"), nullptr);
  // Attributes of both Default elements merge: A goes from 1 to 2 and B is added, although the
  // repeated TRIG0 is refused.
  EXPECT_EQ(slave.attributes.find("A")->toString(), "2") << "the later attribute wins";
  EXPECT_NE(slave.attributes.find("B"), nullptr);
  EXPECT_TRUE(logHas(log, "Key already exists :  const char* sName = 'TRIG0' (0x")) << log.all();

  const auto& master = board_.roleModes(kAcqRoleMaster);
  // The blanks around PosEdge are gone from the key. The ASSERT matters because at() below throws
  // when the key is missing.
  ASSERT_EQ(master.count("PosEdge|False"), 1u);
  EXPECT_NE(master.at("PosEdge|False").properties.find("AcqClk"), nullptr);
  ASSERT_EQ(master.count("|"), 1u);
  EXPECT_EQ(master.at("|").properties.find("TRIG1"), nullptr) << "the second '|' mode is refused";
  EXPECT_TRUE(logHas(log, "Key already exists :  const char* sName.c_str() = '|' (0x")) << log.all();
  // Reached through the lower-case element, so both the table match and the role code have to
  // ignore case.
  EXPECT_EQ(board_.roleModes(kAcqRoleTiming).count("PosEdge|False"), 1u);
  // count() looks without creating an entry, so the check cannot itself produce the role it rules
  // out.
  EXPECT_EQ(board_.roles.count(0x10000), 0u) << "no role under the operation-mode number";
}

}  // namespace
