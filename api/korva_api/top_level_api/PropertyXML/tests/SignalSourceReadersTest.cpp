// The shared channel sections (constant sources, function generator lookup
// tables) and the counter signal sources.
#include <gtest/gtest.h>

#include <string>

#include "AcqReaderTestSupport.h"
#include "PropBoard.h"
#include "SignalSourceReaders.h"
#include "korva_test/captured_dev_log.h"

namespace {

using acq_reader_test::acqValueTexts;
using acq_reader_test::dumpOfAcqProperty;
using acq_reader_test::ParsedAcqDocument;

// Gives null both when the section is missing and when it lacks the entry, so a test can check
// absence without touching modes.at(), which would throw.
const Prop::Property* sourceEntryProperty(const Prop::ChannelElement& sources, const char* entry, const char* name) {
  const auto it = sources.modes.find(std::string_view(entry));
  return it == sources.modes.end() ? nullptr : it->second.properties.find(name);
}

TEST(SharedSectionReader, ConstantSourcesAndLookupTables) {
  Prop::Board board(0);
  // Holds a marker, a refused name, a repeated Const2, a "Const" without a number, an unknown
  // element, a repeated section and the same section name in lower case.
  ParsedAcqDocument doc(
      "<SharedChannelProperties>"
      "<SourceChannel_A_CONST a='1'><Const0 Unit='V'><ID0>2.5</ID0><ID1>Auto</ID1><ID2>Voltage</ID2></Const0>"
      "<Const1><ID0>-1</ID0></Const1><Const2><ID0>1</ID0></Const2><Const2><ID0>2</ID0></Const2><Const/><Other/>"
      "</SourceChannel_A_CONST>"
      "<FGenProperties><LookupCsv0 File='sine.csv'><ID0>1</ID0></LookupCsv0><LookupCsv3/></FGenProperties>"
      "<FGenProperties><LookupCsv1/></FGenProperties>"
      "<fgenproperties><LookupCsv2/></fgenproperties>"
      "</SharedChannelProperties>");
  const pugi::xml_node root = doc.root();
  pugi::xml_node section = root.first_child();
  // The result is 0 although "Voltage" is refused inside Const0, so a refused value does not fail
  // the section.
  EXPECT_EQ(xml_const_signalsources::process_const_signalsources(section, &board), 0u);
  section = section.next_sibling();
  EXPECT_EQ(xml_const_signalsources::process_fgen_properties(section, &board), 0u);
  section = section.next_sibling();
  EXPECT_EQ(xml_const_signalsources::process_fgen_properties(section, &board), 0xFFFFFFFFu) << "a second section";
  section = section.next_sibling();
  // Section names are kept with their case, so "fgenproperties" is a new section and not a repeat
  // of the first.
  EXPECT_EQ(xml_const_signalsources::process_fgen_properties(section, &board), 0u);

  const Prop::ChannelElement& shared = board.sharedSections;
  // SourceChannel_A_CONST, FGenProperties and fgenproperties; the refused repeat adds none.
  EXPECT_EQ(shared.modes.size(), 3u);
  const Prop::Property* const0 = sourceEntryProperty(shared, "SourceChannel_A_CONST", "Const0");
  ASSERT_NE(const0, nullptr);
  ASSERT_EQ(const0->values.size(), 2u) << "a name that is no marker is refused";
  EXPECT_TRUE(const0->values[0].value.tag() == Prop::ValueVariant::Float);
  EXPECT_EQ(const0->values[0].value.asFloat(), 2.5f);
  EXPECT_EQ(const0->values[1].value.asFloat(), static_cast<float>(0x7FFFF400u));
  EXPECT_NE(dumpOfAcqProperty(const0).find("Attribute Unit = V"), std::string::npos) << dumpOfAcqProperty(const0);
  EXPECT_EQ(acqValueTexts(sourceEntryProperty(shared, "SourceChannel_A_CONST", "Const1")), "-1");
  // A repeated entry inside a section replaces the earlier one, unlike a repeated FGenProperties
  // section, which is refused as a whole.
  EXPECT_EQ(acqValueTexts(sourceEntryProperty(shared, "SourceChannel_A_CONST", "Const2")), "2");
  // Const0, Const1 and Const2. "Const" without a number and "Other" leave no property.
  EXPECT_EQ(shared.modes.at("SourceChannel_A_CONST").properties.size(), 3u);
  // The attribute a='1' of the section is not kept, while the Unit of Const0 inside it is.
  EXPECT_TRUE(shared.modes.at("SourceChannel_A_CONST").attributes.empty());

  const Prop::Property* csv = sourceEntryProperty(shared, "FGenProperties", "LookupCsv0");
  ASSERT_NE(csv, nullptr);
  // A lookup entry records no more than its presence: the File attribute and the ID0 value in the
  // document are not stored.
  EXPECT_TRUE(csv->values.empty() && csv->attributes.empty() && csv->settings.empty());
  EXPECT_NE(sourceEntryProperty(shared, "FGenProperties", "LookupCsv3"), nullptr);
  // LookupCsv1 stood in the refused second section, so nothing of that section reached the model.
  EXPECT_EQ(sourceEntryProperty(shared, "FGenProperties", "LookupCsv1"), nullptr);
  EXPECT_NE(sourceEntryProperty(shared, "fgenproperties", "LookupCsv2"), nullptr);
  EXPECT_EQ(sourceEntryProperty(shared, "FGenProperties", "LookupCsv2"), nullptr);

  ParsedAcqDocument empty("<SourceChannel_A_CONST/>");
  Prop::Board other(0);
  EXPECT_EQ(xml_const_signalsources::process_const_signalsources(empty.root(), &other), 0u);
  // A section without children still gets its entry, so "present but empty" can be told from "not
  // in the document".
  ASSERT_TRUE(other.sharedSections.hasMode("SourceChannel_A_CONST"));
  EXPECT_TRUE(other.sharedSections.modes.at("SourceChannel_A_CONST").properties.empty());
  // A null board gives 0xFFFFFFFF from each of the three readers, the same code as for a repeated
  // section.
  EXPECT_EQ(xml_const_signalsources::process_const_signalsources(empty.root(), nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(xml_const_signalsources::process_const(empty.root(), nullptr, "x"), 0xFFFFFFFFu);
  EXPECT_EQ(xml_const_signalsources::process_lookup_csv(empty.root(), nullptr, "x"), 0xFFFFFFFFu);
}

TEST(CounterSignalSourcesReader, SignalsWithThresholdAndReTrigger) {
  korva_test::CapturedDevLog log(LogOnError);
  Prop::Board board(0);
  // Repeats are placed at two levels, a second Input_A signal and a second Threshold inside
  // input_a, because the two are handled differently.
  ParsedAcqDocument doc(
      "<CounterSignalSources>"
      "<Signal Name='Input_A' Pin='3'><Threshold Unit='V'><ID0>0.5</ID0><ID1>Auto</ID1><ID2>Off</ID2></Threshold>"
      "<ReTrigger><ID0>Auto</ID0><ID1>True</ID1><ID2>Event_Main</ID2></ReTrigger>"
      "<threshold><ID0>1</ID0></threshold></Signal>"
      "<Signal Name='Input_A'><Threshold><ID0>9</ID0></Threshold></Signal>"
      "<Signal Name='input_a'><Threshold><ID0>1</ID0></Threshold><Threshold><ID0>2</ID0></Threshold></Signal>"
      "<Signal><Threshold/></Signal><Signal Name=''/><Other Name='x'/>"
      "</CounterSignalSources>");
  EXPECT_EQ(xml_signalsources::process_signalsources(doc.root(), &board), 0u);
  EXPECT_EQ(xml_signalsources::process_signalsources(doc.root(), nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(xml_signalsources::process_signalsources_signal_threshold_retrigger(doc.root(), nullptr, "Input_A"),
            0xFFFFFFFFu);

  const Prop::ChannelElement& sources = board.signalSources;
  // Signal names keep their case, so Input_A and input_a are two signals. "Other" is no Signal and
  // adds nothing, even with a Name.
  EXPECT_EQ(sources.modes.size(), 3u) << "Input_A, input_a and the empty name";
  ASSERT_TRUE(sources.hasMode("Input_A") && sources.hasMode("input_a") && sources.hasMode(""));
  const Prop::NamedElements& inputA = sources.modes.at("Input_A");
  ASSERT_NE(inputA.attributes.find("Name"), nullptr);
  EXPECT_EQ(inputA.attributes.find("Name")->toString(), "Input_A");
  EXPECT_NE(inputA.attributes.find("Pin"), nullptr);
  // "threshold" is read by the Threshold reader but stored under the document's spelling, so it
  // stands beside "Threshold" instead of replacing it.
  EXPECT_EQ(inputA.properties.size(), 3u) << "Threshold, ReTrigger and the lower-case threshold";

  const Prop::Property* threshold = inputA.properties.find("Threshold");
  ASSERT_NE(threshold, nullptr);
  ASSERT_EQ(threshold->values.size(), 3u) << "the second Input_A is not read";
  EXPECT_EQ(threshold->values[0].value.asFloat(), 0.5f);
  EXPECT_EQ(threshold->values[1].value.asFloat(), 2147480576.0f) << "Auto is the marker, not the value 3";
  // "Off" is the second marker: 0x7FFFF200, which is 2147480064 and exact as a float.
  EXPECT_EQ(threshold->values[2].value.asFloat(), static_cast<float>(0x7FFFF200u));
  const Prop::Property* retrigger = inputA.properties.find("ReTrigger");
  ASSERT_NE(retrigger, nullptr);
  // Of "Auto", "True" and "Event_Main" one value is left; its number 2147480576 is 0x7FFFF400, the
  // marker for Auto.
  ASSERT_EQ(retrigger->values.size(), 1u) << "names of the counter table other than the markers are refused";
  EXPECT_EQ(retrigger->values[0].value.asFloat(), 2147480576.0f);
  EXPECT_EQ(acqValueTexts(inputA.properties.find("threshold")), "1");
  // Inside one signal the later Threshold wins (2, not 1), whereas for a repeated signal the first
  // one stays.
  EXPECT_EQ(acqValueTexts(sources.modes.at("input_a").properties.find("Threshold")), "2") << "the second replaces";
}

}  // namespace
