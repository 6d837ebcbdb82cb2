// The digital and analog-reference channel readers: channels and their
// counts, modes, the two families of digital mode elements and the unit
// keys of the reference values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AcqReaderTestSupport.h"
#include "BoardProp.h"
#include "ChannelPropDIOARefReaders.h"
#include "ProcessNode.h"
#include "PropBoard.h"
#include "korva_test/captured_dev_log.h"

namespace {

using acq_reader_test::acqValueTexts;
using acq_reader_test::dumpOfAcqProperty;
using acq_reader_test::ParsedAcqDocument;

// The numbered rows "Discret" and "ARef" as the channel section holds them.
const HandlerTable& dioARefSectionTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    NodeHandler discret;
    discret.name = "Discret";
    discret.numbered = true;
    // The numbered handler gets four arguments and the digital reader takes three, so the lambda
    // drops the last one.
    discret.onNumbered = [](pugi::xml_node node, Prop::Board* board, int number, uint32_t) {
      return ProcessChannelPropDIO(node, board, number);
    };
    // Copied for the numbered flag; the name and the handler are both overwritten.
    NodeHandler aRef = discret;
    aRef.name = "ARef";
    aRef.onNumbered = [](pugi::xml_node node, Prop::Board* board, int number, uint32_t) {
      return ProcessChannelPropARef(node, board, number);
    };
    return std::vector<NodeHandler>{discret, aRef};
  });
}

// Same arrangement as for the counters: channels go into board_, the declared counts into the
// global g_boardProps[0], and both ends of a test reset the counts.
class DioARefChannelReader : public ::testing::Test {
 protected:
  void SetUp() override { resetDioARefCounts(); }
  void TearDown() override { resetDioARefCounts(); }
  static void resetDioARefCounts() {
    g_boardProps[0].FeatureInfo.Declared.Discret = 0;
    g_boardProps[0].FeatureInfo.Declared.ARef = 0;
  }
  void readSection(const std::string& inner) { docs_.read(dioARefSectionTable(), &board_, inner); }
  // Fixed to channel 0 and mode DO, where the mode element test puts its XML.
  const Prop::Property* doProperty(const char* key) const {
    return board_.findModeProperty(0, Prop::kChannelDiscret, "DO", key);
  }

  Prop::Board board_{0};
  acq_reader_test::ChannelSectionDocuments docs_;
};

// The channels are discret2, an unnumbered Discret that is passed over, and Discret1 given twice,
// so two channels remain and the count is 2.
TEST_F(DioARefChannelReader, DigitalChannelsAndModes) {
  korva_test::CapturedDevLog log(LogOnError);
  readSection(
      "<discret2/><Discret/>"
      "<Discret1 Default='do'><Mode Mode='DO'/><Mode Mode='do'/><Mode Mode='Off'/><Mode Mode='Auto'/>"
      "<Mode Mode='PARAM_NOT_USED'/><Mode Mode='PARAM_NOT_KNOWN'/><Mode Mode='Voltage'/><Mode Mode=''/>"
      "<Used a='x'><ID0>True</ID0><ID1>False</ID1></Used><Used/></Discret1>"
      "<Discret1><Mode Mode='DI'/></Discret1>");
  EXPECT_NE(board_.findChannelElement(2, Prop::kChannelDiscret), nullptr) << "discret2 is channel 2";
  EXPECT_EQ(board_.channels.size(), 2u);
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Declared.Discret, 2u) << "two Discret1 count once";
  const Prop::ChannelElement* channel = board_.findChannelElement(1, Prop::kChannelDiscret);
  ASSERT_NE(channel, nullptr);
  // Eight modes are offered and three are skipped: PARAM_NOT_KNOWN, Voltage and the empty name. DO
  // and do both stay, because modes are stored as written.
  EXPECT_EQ(channel->modes.size(), 5u);
  for (const char* mode : {"DO", "do", "Off", "Auto", "PARAM_NOT_USED"}) EXPECT_TRUE(channel->hasMode(mode)) << mode;
  EXPECT_FALSE(channel->hasMode("DI")) << "the second Discret1 is not read";
  ASSERT_NE(channel->attributes.find("Default"), nullptr);
  EXPECT_EQ(channel->attributes.find("Default")->toString(), "do") << "the last of DO and do read";
  EXPECT_EQ(acqValueTexts(board_.findChannelProperty(1, Prop::kChannelDiscret, "Used")), "1,0");

  const std::string all = log.all();
  // The quotes are part of the search text, so '' finds the log line of the empty mode name and
  // not just any line.
  for (const char* skipped : {"'PARAM_NOT_KNOWN'", "'Voltage'", "''"}) {
    EXPECT_NE(all.find(std::string("Unmapable Value within XML:  const char* (pModeNode.value()) = ") + skipped),
              std::string::npos)
        << skipped << all;
  }
  EXPECT_NE(all.find("Key already exists :  const char* Key = 'Used' (0x"), std::string::npos) << all;
}

// The two families differ on repeats. Direction and Source keep the first element and log the
// next, while filter takes the later one silently. Element names match without regard to case in
// both.
TEST_F(DioARefChannelReader, DigitalModeElementsOfBothFamilies) {
  korva_test::CapturedDevLog log(LogOnError);
  readSection(
      "<Discret0><Mode Mode='DO'>"
      "<Direction><ID0>input</ID0><ID1>output</ID1></Direction><direction><ID0>inputoutput</ID0></direction>"
      "<Source><ID0>TRIG3</ID0></Source><Source><ID0>LOW</ID0></Source>"
      "<Filter a='1'><ID0>100</ID0></Filter><FILTER b='2'><ID0>200</ID0><ID1>Off</ID1></FILTER>"
      "<Frequency><ID0>1000</ID0></Frequency><IrigSource><ID0>IRIG_GEN</ID0></IrigSource>"
      "<InvertSignal><ID0>True</ID0></InvertSignal><Used><ID0>True</ID0></Used></Mode></Discret0>");
  // input is 1 and output is 2. The second element is spelled differently but ends up under the
  // same key, so it is a repeat and its inputoutput is dropped.
  EXPECT_EQ(acqValueTexts(doProperty("direction")), "1,2") << "stored under the table's spelling; first kept";
  // TRIG3 maps to 4; the LOW of the second Source is not taken.
  EXPECT_EQ(acqValueTexts(doProperty("Source")), "4");
  // Filter and FILTER share the key "filter". Attribute b without a shows that the second replaced
  // the first and was not merged into it.
  const std::string filter = dumpOfAcqProperty(doProperty("filter"));
  EXPECT_NE(filter.find("Attribute b = 2"), std::string::npos) << filter;
  EXPECT_EQ(filter.find("Attribute a = 1"), std::string::npos) << filter;
  ASSERT_EQ(doProperty("filter")->values.size(), 2u);
  // Off becomes the same float marker as in the counter lists, and the number is exactly
  // representable as a float.
  EXPECT_EQ(doProperty("filter")->values[1].value.asFloat(), 2147480064.0f);
  EXPECT_EQ(acqValueTexts(doProperty("Frequency")), "1000");
  // Zero is a real value for IRIG_GEN here, so the text "0" must not be confused with an empty
  // list.
  EXPECT_EQ(acqValueTexts(doProperty("IrigSource")), "0");
  EXPECT_EQ(acqValueTexts(doProperty("InvertSignal")), "1");
  // Used is read as a child of the channel, not of a mode, and is left out here without ending the
  // read.
  EXPECT_EQ(doProperty("Used"), nullptr) << "Used is no mode element";

  const std::string all = log.all();
  EXPECT_NE(all.find("Key already exists :  const char* Key = 'direction' (0x"), std::string::npos) << all;
  EXPECT_NE(all.find("Key already exists :  const char* Key = 'Source' (0x"), std::string::npos) << all;
  EXPECT_EQ(all.find("'filter'"), std::string::npos) << all;
}

TEST_F(DioARefChannelReader, WithoutABoardNothingIsRead) {
  ParsedAcqDocument doc("<Mode Mode='DO'><filter><ID0>1</ID0></filter></Mode>");
  EXPECT_EQ(ProcessChannelPropDIO(doc.root(), nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ProcessChannelPropDIOMode(doc.root(), nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ProcessDIUsed(doc.root(), nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ProcessChannelPropARef(doc.root(), nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ProcessChannelPropARefValue(doc.root(), nullptr, 0, "RefPos"), 0xFFFFFFFFu);
  // The board is valid but has no channel 5. The mode reader does not create a missing channel, so
  // the channel has to be added before its modes are read.
  EXPECT_EQ(ProcessChannelPropDIOMode(doc.root(), &board_, 5), 0xFFFFFFFFu) << "no channel 5";
}

// The field attributes is only a label for the failure message; the lookup uses key. That one is a
// std::string because two of the keys are put together at run time.
struct ARefKeyCase {
  const char* attributes;
  std::string key;
};

// A mode can hold several Value elements, told apart by a key that includes the Unit attribute. Of
// the seven given here six are stored, because the two without a unit share the key "Value" and
// the first stays.
TEST_F(DioARefChannelReader, ReferenceValuesAreKeyedByTheirUnit) {
  korva_test::CapturedDevLog log(LogOnError);
  // The two long units have 300 characters each and differ in the last one alone. A key cut to a
  // shorter length would make them equal, and the value 5 would be lost as a repeat.
  const std::string longUnit(300, 'u');
  // Built in place: GCC 12 at -O2 misreads `std::string(299, 'u') + "v"` as an overrun.
  std::string longUnitOther(299, 'u');
  longUnitOther.push_back('v');
  readSection(
      "<ARef0 Default='RefPos'><Mode Mode='RefPos'>"
      "<Value Unit='V'><ID0>2.5</ID0></Value><Value Unit='mV'><ID0>2500</ID0></Value>"
      "<Value Unit=''><ID0>1</ID0></Value><Value><ID0>2</ID0></Value><Value><ID0>3</ID0></Value>"
      "<Value Unit='" +
      longUnit + "'><ID0>4</ID0></Value><Value Unit='" + longUnitOther +
      "'><ID0>5</ID0></Value></Mode>"
      "<Mode Mode='RefNeg'/><Mode Mode='refposouten'/><Mode Mode='Voltage'/><Value/></ARef0>"
      "<ARef1><Mode Mode='RefPos'/></ARef1><ARef2/>");
  // ARef2 has no children and counts all the same.
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Declared.ARef, 3u);
  // An empty unit and a missing one are different keys, "Value Unit=''" and "Value", so neither is
  // a repeat of the other.
  const ARefKeyCase cases[] = {
      {"V", "Value Unit='V'"},
      {"mV", "Value Unit='mV'"},
      {"empty", "Value Unit=''"},
      {"none", "Value"},
      {"300", "Value Unit='" + longUnit + "'"},
      {"300 other", "Value Unit='" + longUnitOther + "'"},
  };
  // Runs parallel to cases and must keep its order and length. The 3 is absent because it belongs
  // to the refused second Value without a unit.
  const char* values[] = {"2.5", "2500", "1", "2", "4", "5"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Prop::Property* property = board_.findModeProperty(0, Prop::kChannelARef, "RefPos", cases[i].key);
    EXPECT_EQ(acqValueTexts(property), values[i]) << cases[i].attributes;
  }
  // The unit is part of the key and is stored as an attribute of the property too.
  const std::string volts =
      dumpOfAcqProperty(board_.findModeProperty(0, Prop::kChannelARef, "RefPos", "Value Unit='V'"));
  EXPECT_NE(volts.find("Attribute Unit = V"), std::string::npos) << volts;

  const Prop::ChannelElement* channel = board_.findChannelElement(0, Prop::kChannelARef);
  ASSERT_NE(channel, nullptr);
  // RefPos, RefNeg and refposouten are taken; Voltage is refused and logged.
  EXPECT_EQ(channel->modes.size(), 3u);
  EXPECT_TRUE(channel->hasMode("refposouten")) << "stored as written";
  EXPECT_FALSE(channel->hasMode("Voltage"));
  ASSERT_NE(channel->attributes.find("Default"), nullptr);
  EXPECT_EQ(channel->attributes.find("Default")->toString(), "RefPos");
  EXPECT_TRUE(board_.findChannelElement(1, Prop::kChannelARef)->hasMode("RefPos"));
  EXPECT_TRUE(board_.findChannelElement(2, Prop::kChannelARef)->modes.empty());

  const std::string all = log.all();
  // The key named in the log is plain 'Value', so the repeat reported is the one without a unit.
  EXPECT_NE(all.find("Key already exists :  const char* Key = 'Value' (0x"), std::string::npos) << all;
  EXPECT_NE(all.find("Unmapable Value within XML:  const char* (pModeNode.value()) = 'Voltage'"), std::string::npos)
      << all;
}

}  // namespace
