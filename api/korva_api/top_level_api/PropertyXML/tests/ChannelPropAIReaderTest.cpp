// The AI channel readers: channels, modes and "Used", the mode table's
// element handlers and the composed keys of ranges and their relatives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AcqReaderTestSupport.h"
#include "BoardProp.h"
#include "ChannelPropAIReaders.h"
#include "PropBoard.h"
#include "korva_test/captured_dev_log.h"

namespace {

using acq_reader_test::acqValueTexts;
using acq_reader_test::dumpOfAcqProperty;
using acq_reader_test::ParsedAcqDocument;

// The checks compare these codes as decimal text, so they appear there as 65536 for V and 69635
// for mV.
constexpr uint32_t kAiTestUnitV = 0x00010000u;  // the unit codes, written out
constexpr uint32_t kAiTestUnitMilliV = 0x00011003u;

// Channels pile up in board_ over several readChannel calls, which is how a test sees a repeated
// channel. readVoltageMode clears the model first and suits tests that look at one mode at a time.
class AiChannelReader : public ::testing::Test {
 protected:
  // Reads <AI n Default=...>inner</AI> as channel n.
  uint32_t readChannel(int n, const std::string& inner, const std::string& attributes = "") {
    // The element name is built from n, so the name in the document and the channel number handed
    // to the reader agree.
    const std::string text = "<AI" + std::to_string(n) + attributes + ">" + inner + "</AI" + std::to_string(n) + ">";
    docs_.push_back(std::make_unique<ParsedAcqDocument>(text.c_str()));
    EXPECT_TRUE(docs_.back()->loaded()) << text;
    return ProcessChannelPropAI(docs_.back()->root(), &board_, n);
  }
  // Reads one mode "Voltage" of channel 0 holding inner.
  void readVoltageMode(const std::string& inner) {
    // Without clearing, a second call would find channel 0 already in the model, and the reader
    // refuses a channel it has read before.
    board_.clear();
    EXPECT_EQ(readChannel(0, "<Mode Mode='Voltage'>" + inner + "</Mode>"), 0u);
  }
  const Prop::Property* modeProperty(const char* key, const char* mode = "Voltage") const {
    return board_.findModeProperty(0, Prop::kChannelAI, mode, key);
  }
  // An unknown mode and a mode without properties both give an empty list, so a test that needs
  // the difference has to look up the mode itself.
  std::vector<std::string> modeKeys(const char* mode = "Voltage") const {
    std::vector<std::string> keys;
    const Prop::PropertyMap* map = board_.findModePropertyMap(0, Prop::kChannelAI, mode);
    if (map != nullptr) {
      for (const auto& [key, property] : *map) keys.push_back(key);
    }
    return keys;
  }
  // The AI count lives in the global record and would otherwise carry over to the next test.
  void TearDown() override { g_boardProps[0].FeatureInfo.Declared.AI = 0; }

  Prop::Board board_{0};
  std::vector<std::unique_ptr<ParsedAcqDocument>> docs_;
};

// Follows one channel with good, repeated and unusable children, then the same channel again, then
// an empty one.
TEST_F(AiChannelReader, ChannelsAndModes) {
  korva_test::CapturedDevLog log(LogOnError);
  g_boardProps[0].FeatureInfo.Declared.AI = 0;
  // Of the six Mode elements, the repeated Voltage, the unmapped Temperature and the one without a
  // Mode attribute are left out, which leaves three. The reader still answers 0, since a bad child
  // doesn't make the channel fail.
  EXPECT_EQ(readChannel(3,
                        "<Mode Mode='Voltage'/><Mode Mode='voltage'/><Mode Mode='Voltage'><range/></Mode>"
                        "<Mode Mode='Temperature'/><Mode/><Mode Mode='Bridge'/>"
                        "<Used a='1'><ID0>True</ID0><ID1>False</ID1></Used><Used/>",
                        " Default='bridge'"),
            0u);
  // Channel 3 exists by now, so the whole element is refused. Its mode Current must not show up in
  // the model and the count must not grow.
  EXPECT_EQ(readChannel(3, "<Mode Mode='Current'/>"), 0xFFFFFFFFu);
  EXPECT_EQ(readChannel(4, ""), 0u);
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Declared.AI, 2u) << "two AI3 count once, the empty AI4 counts";

  const Prop::ChannelElement* channel = board_.findChannelElement(3, Prop::kChannelAI);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->modes.size(), 3u);
  // Mode names are kept apart by case, so Voltage and voltage are two modes.
  EXPECT_TRUE(channel->hasMode("Voltage") && channel->hasMode("voltage") && channel->hasMode("Bridge"));
  EXPECT_FALSE(channel->hasMode("Current"));
  // The range stands only in the second Voltage, so finding it would mean that the two had been
  // merged.
  EXPECT_EQ(board_.findModeProperty(3, Prop::kChannelAI, "Voltage", "range"), nullptr)
      << "the second Voltage is not read";
  ASSERT_NE(channel->attributes.find("Default"), nullptr);
  // The attribute says "bridge" and the stored text is "Bridge": Default is matched without regard
  // to case and takes the spelling of the mode that was read.
  EXPECT_EQ(channel->attributes.find("Default")->toString(), "Bridge");
  // True becomes 1 and False becomes 0, in document order. The second, empty Used doesn't replace
  // these values.
  EXPECT_EQ(acqValueTexts(board_.findChannelProperty(3, Prop::kChannelAI, "Used")), "1,0");
  EXPECT_NE(board_.findChannelProperty(3, Prop::kChannelAI, "Used")->findAttribute("a"), nullptr);
  EXPECT_TRUE(board_.findChannelElement(4, Prop::kChannelAI)->modes.empty());

  const std::string all = log.all();
  // The searched text ends at "(0x", which leaves what follows in the message out of the
  // comparison.
  EXPECT_NE(all.find("Unmapable Value within XML:  const char* mode_name = 'Temperature' (0x"), std::string::npos)
      << all;
  EXPECT_NE(all.find("Attribute 'Mode' not found"), std::string::npos) << all;
  EXPECT_NE(all.find("Key already exists :  const char* channelpropai::aiused = 'Used' (0x"), std::string::npos) << all;
}

// Temperature is named in the document but isn't accepted as a mode. Storing it as Default would
// leave the channel pointing at a mode it doesn't have, so the attribute is left out altogether.
TEST_F(AiChannelReader, ADefaultNamingNoReadModeIsNotSet) {
  readChannel(0, "<Mode Mode='Voltage'/><Mode Mode='Temperature'/>", " Default='Temperature'");
  EXPECT_EQ(board_.findChannelElement(0, Prop::kChannelAI)->attributes.find("Default"), nullptr);
}

// Reads many element kinds in one mode, so each line below checks one rule for keys, values or
// repeats.
TEST_F(AiChannelReader, ModeElementsGetTheirKeysAndValues) {
  korva_test::CapturedDevLog log(LogOnError);
  readVoltageMode(
      "<firfilter_type Type='Lowpass'><ID0>Lowpass</ID0></firfilter_type>"
      "<firfilter_type Type='Highpass'><ID0>Highpass</ID0></firfilter_type>"
      "<firfilter_type Type='Lowpass  '><ID0>Bandstop</ID0></firfilter_type>"
      "<firfilter_type Type='  '/>"
      "<Amplitude Unit='V' Type='x'><ID0>1.5</ID0></Amplitude>"
      "<LPFILTER_TYPE><ID0>Butterworth</ID0></LPFILTER_TYPE>"
      "<lpfilter_order><ID0>Butterworth</ID0><ID1>4</ID1></lpfilter_order>"
      "<lpfilter_val><ID0>Auto</ID0><ID1>100</ID1></lpfilter_val><lpfilter_val><ID0>1</ID0></lpfilter_val>"
      "<ChannelFeatures x='1'><ID0>Feature A</ID0><ID1>Feature B</ID1></ChannelFeatures>"
      "<InputType><ID0>SE</ID0><ID1>TypeK</ID1></InputType>"
      "<sourcechannel_a><ID0>PATTERN2</ID0></sourcechannel_a>"
      "<firfilter_order><ID0>1</ID0></firfilter_order>");
  // The third element says 'Lowpass' with two trailing blanks. They are trimmed before the key is
  // composed, so it meets the first key and its Bandstop value is dropped.
  EXPECT_EQ(acqValueTexts(modeProperty("firfilter_type Type='Lowpass'")), "0") << "the first Lowpass stays";
  EXPECT_EQ(acqValueTexts(modeProperty("firfilter_type Type='Highpass'")), "1");
  EXPECT_NE(modeProperty("firfilter_type"), nullptr) << "a blank Type gives the bare key";
  // The key of Amplitude takes the Unit but not the Type, although the element carries both.
  EXPECT_EQ(acqValueTexts(modeProperty("Amplitude Unit='V'")), "1.5");
  // The element is written LPFILTER_TYPE in the document, so element names are looked up without
  // regard to case.
  EXPECT_EQ(acqValueTexts(modeProperty("lpfilter_type")), "1") << "stored under the table's spelling";
  // Butterworth is a known word for lpfilter_type but not for lpfilter_order. The list therefore
  // shrinks to the one usable value, and later values move up.
  EXPECT_EQ(acqValueTexts(modeProperty("lpfilter_order")), "4") << "the property stays without the bad value";
  // Compares only the length of the text, 18 characters. The exact value of Auto is checked on its
  // own below.
  ASSERT_EQ(acqValueTexts(modeProperty("lpfilter_val")).size(), std::string("2.14748058e+09,100").size());
  // Auto is 0x7FFFF400, which is 2147480576 and a multiple of 128, so a float holds it exactly and
  // the equality is sound. The first lpfilter_val stays, and the later one with the value 1 is
  // refused.
  EXPECT_EQ(modeProperty("lpfilter_val")->values[0].value.asFloat(), static_cast<float>(0x7FFFF400u)) << "Auto";
  EXPECT_EQ(acqValueTexts(modeProperty("ChannelFeatures")), "Feature A,Feature B");
  // The attribute x is dropped here, unlike the attribute of Used, which is kept.
  EXPECT_TRUE(modeProperty("ChannelFeatures")->attributes.empty());
  // The words are stored as numbers: SE gives 3 and TypeK gives 15.
  EXPECT_EQ(acqValueTexts(modeProperty("InputType")), "3,15");
  EXPECT_EQ(acqValueTexts(modeProperty("sourcechannel_a")), "18");
  // The mode is still read with the answer 0, but this element leaves no property.
  EXPECT_EQ(modeProperty("firfilter_order"), nullptr);

  const std::string all = log.all();
  EXPECT_NE(all.find("Key already exists :  const char* cKey = 'firfilter_type Type='Lowpass'' (0x"), std::string::npos)
      << all;
  EXPECT_NE(all.find("Key already exists :  const char* channelpropai::ailpfilter_val = 'lpfilter_val' (0x"),
            std::string::npos)
      << all;
  // One bad word leaves two messages: it is found neither among the known words nor readable as a
  // number.
  EXPECT_NE(all.find("Unmappable Value in XML:  std::string value_to_map = 'Butterworth',"), std::string::npos) << all;
  EXPECT_NE(all.find("uint32 conversion failed for:  std::string value_to_map = 'Butterworth',"), std::string::npos)
      << all;
}

// One element and the key it must be stored under. The element is the mode's only child, so a
// RangeUnit entry can come from nowhere else.
struct AiRangeCase {
  const char* element;
  const char* key;
  uint32_t rangeUnit;  // 0: no "RangeUnit" entry expected
};

// In the key of a range, Unit comes before Type or InputType whatever their order in the document.
// Blanks after the unit are trimmed for range and Excitation but kept for SensorSupply. A missing
// Unit gives the bare key "range" and an empty one gives "range Unit=''", and both have the unit
// code 0xFFFF0000. A shuntresistance without a Type gets an empty Type in its key.
TEST_F(AiChannelReader, RangesAndTheirRelativesComposeTheirKeys) {
  const AiRangeCase cases[] = {
      {"<range Unit='V' Type='BRFULL'><ID0>10</ID0></range>", "range Unit='V' Type='BRFULL'", kAiTestUnitV},
      {"<range Type='BRFULL' Unit='V'/>", "range Unit='V' Type='BRFULL'", kAiTestUnitV},
      {"<range InputType='SE' Unit='mV'/>", "range Unit='mV' InputType='SE'", kAiTestUnitMilliV},
      {"<range/>", "range", 0xFFFF0000u},
      {"<range Unit='V '/>", "range Unit='V'", kAiTestUnitV},
      {"<range Unit=''/>", "range Unit=''", 0xFFFF0000u},
      {"<Excitation Unit='V ' Type='x'/>", "Excitation Unit='V' Type='x'", 0},
      {"<SensorSupply Unit='V '/>", "SensorSupply Unit='V '", 0},
      {"<ShuntTarget Unit='mA'/>", "ShuntTarget Unit='mA'", 0},
      {"<shuntresistance/>", "shuntresistance Type=''", 0},
      {"<bridgeres Type='Full'><ID0>350</ID0></bridgeres>", "bridgeres Type='Full'", 0},
  };
  for (const AiRangeCase& c : cases) {
    readVoltageMode(c.element);
    const std::vector<std::string> keys = modeKeys();
    // On a failure the message shows the first key that was really stored, which tells a wrongly
    // composed key from an element that wasn't read.
    EXPECT_NE(modeProperty(c.key), nullptr) << c.element << " gave " << (keys.empty() ? "" : keys.front());
    const Prop::Property* units = modeProperty("RangeUnit");
    if (c.rangeUnit == 0) {
      EXPECT_EQ(units, nullptr) << c.element;
    } else {
      // RangeUnit holds the code as an unsigned number, so 0xFFFF0000 is expected as 4294901760
      // and not as a negative value.
      EXPECT_EQ(acqValueTexts(units), std::to_string(c.rangeUnit)) << c.element;
    }
  }
  // Uses the model the loop left behind, so the bridgeres row has to stay the last one in the
  // table.
  const std::string bridge = dumpOfAcqProperty(modeProperty("bridgeres Type='Full'"));
  EXPECT_NE(bridge.find("Attribute Type = Full"), std::string::npos) << bridge;
  EXPECT_NE(bridge.find("  350\n"), std::string::npos) << bridge;

  // These two need their attribute to form a key. Without it nothing is stored, not even under the
  // bare name.
  for (const char* ignored : {"<bridgeres/>", "<ShuntTarget/>"}) {
    readVoltageMode(ignored);
    EXPECT_TRUE(modeKeys().empty()) << ignored;
  }
}

// The unit list gets one entry for each stored range, repeated units included. Four ranges are
// given, but the second one in mV has a key that is already taken, so its unit isn't added and
// three entries remain: 65536, 65536 and 69635.
TEST_F(AiChannelReader, RangeUnitsFollowTheStoredRanges) {
  korva_test::CapturedDevLog log(LogOnError);
  readVoltageMode("<range Unit='V'/><range Unit='V' Type='x'/><range Unit='mV'/><range Unit='mV'/>");
  EXPECT_EQ(
      acqValueTexts(modeProperty("RangeUnit")),
      std::to_string(kAiTestUnitV) + "," + std::to_string(kAiTestUnitV) + "," + std::to_string(kAiTestUnitMilliV));
  EXPECT_NE(log.all().find("Key already exists :  const char* Key = 'range Unit='mV'' (0x"), std::string::npos)
      << log.all();
}

TEST_F(AiChannelReader, LongAttributeValuesKeepTheirRangesApart) {
  // The values differ only in their 301st character, so a key cut to any shorter length would make
  // the two ranges collide, and the two supplies as well.
  const std::string common(300, 'a');
  readVoltageMode("<range Unit='V' Type='" + common + "1'/><range Unit='V' Type='" + common + "2'/>" +
                  "<SensorSupply Unit='" + common + "1'/><SensorSupply Unit='" + common + "2'/>");
  EXPECT_NE(modeProperty(("range Unit='V' Type='" + common + "1'").c_str()), nullptr);
  EXPECT_NE(modeProperty(("range Unit='V' Type='" + common + "2'").c_str()), nullptr);
  EXPECT_NE(modeProperty(("SensorSupply Unit='" + common + "2'").c_str()), nullptr);
  // A lost range or supply would lower this count, which also covers the first SensorSupply that
  // isn't looked up by name.
  EXPECT_EQ(modeKeys().size(), 5u) << "two ranges, two supplies and the range units";
}

// Holds plain pointers, so the strings the rows are built from must live as long as the rows do.
struct AiSettingCase {
  const char* element;  // holds the setting "v" with Type 't'
  const char* key;
};

// The settings of a mode sub-element are read with its values, whatever
// its converter and wherever the "Setting" child stands among the value
// children; an element with value children only gets none.
TEST_F(AiChannelReader, ModeElementsKeepTheirSettings) {
  // One Setting is reused in every row, so the rows differ only in the element around it and in
  // its place among the children.
  const std::string setting = "<Setting VariableName='v' Type='t' Path='p' Item='i' Unit='u'/>";
  const std::string before = "<lpfilter_type>" + setting + "<ID0>Bessel</ID0></lpfilter_type>";
  const std::string after = "<lpfilter_val><ID0>100</ID0>" + setting + "</lpfilter_val>";
  const std::string range = "<range Unit='V'><ID0>-10..10</ID0>" + setting + "</range>";
  const std::string features = "<ChannelFeatures>" + setting + "<ID0>TEDS</ID0></ChannelFeatures>";
  // A Setting without any value child is enough for the property to be created.
  const std::string only = "<adcmode>" + setting + "</adcmode>";
  // Here an unknown element stands between the value and the Setting, so the search must not stop
  // at the first child it doesn't know.
  const std::string behind = "<Phase><ID0>1</ID0><Other/>" + setting + "</Phase>";
  const AiSettingCase cases[] = {
      {before.c_str(), "lpfilter_type"},     {after.c_str(), "lpfilter_val"}, {range.c_str(), "range Unit='V'"},
      {features.c_str(), "ChannelFeatures"}, {only.c_str(), "adcmode"},       {behind.c_str(), "Phase"},
  };
  for (const AiSettingCase& c : cases) {
    readVoltageMode(c.element);
    const Prop::Property* property = modeProperty(c.key);
    ASSERT_NE(property, nullptr) << c.element;
    // Settings are found by their VariableName, which is "v" here.
    const Prop::Setting* read = property->settings.find("v");
    ASSERT_NE(read, nullptr) << c.element;
    EXPECT_EQ(read->Type, "t") << c.element;
    EXPECT_EQ(read->Unit, "u") << c.element;
  }
  // The counterpart to the rows above: value children alone must not produce a setting.
  readVoltageMode("<lpfilter_val><ID0>100</ID0><ID1>1000</ID1></lpfilter_val>");
  ASSERT_NE(modeProperty("lpfilter_val"), nullptr);
  EXPECT_TRUE(modeProperty("lpfilter_val")->settings.empty());
}

// Each of the three readers checks the board on its own, so the answer is the same at channel,
// mode and Used level.
TEST_F(AiChannelReader, ANullBoardReadsNothing) {
  ParsedAcqDocument doc("<AI0><Mode Mode='Voltage'/></AI0>");
  EXPECT_EQ(ProcessChannelPropAI(doc.root(), nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ProcessChannelPropAIMode(doc.root().first_child(), nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ProcessAIUsed(doc.root(), nullptr, 0), 0xFFFFFFFFu);
}

}  // namespace
