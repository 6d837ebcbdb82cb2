// Property processing: the model and the record tables from the property
// document, the reload sequence with its refinements, channel modules read
// from their TEDS memories and the connector block's description.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ApiErrorCodes.h"
#include "BoardDescription.h"
#include "E2PromFacet.h"
#include "PropBoard.h"
#include "SignalSourceReaders.h"
#include "board_fixture.h"

namespace korva_test {
namespace {

// Checks how a board turns its property document into a Prop::Board model and the lookup tables of
// its record. The fixture fills the korva_seams hooks with doubles that count calls and answer
// values a test can set, and a hook has to be filled before the call that reaches it.
// processXMLProperties() works on the document at hand, while reloadProperties() generates it
// first and may build it again for a refinement. The channel module tests add hooks that answer
// TEDS chains from a map, and the last test supplies a connector block to detect.
constexpr float kNotSupported = 2147482624.0f;

// What the document reader would put into the model: two counter signal
// sources and the shared channel sections with constant defaults of every
// kind.
void fillSourcesAndSharedSections(Prop::Board& model) {
  // Each source has just one of the two properties, so the tables show one supported and one
  // unsupported value per source. The properties carry no value; their presence is what counts.
  model.signalSources.modes["Gate"].properties.getOrCreate("Threshold");
  model.signalSources.modes["Clock"].properties.getOrCreate("ReTrigger");
  Prop::PropertyMap& constants = model.sharedSections.modes["SourceChannel_A_CONST"].properties;
  // Conversion to an integer skips the leading blanks and stops at the first character that is no
  // digit, which gives -5.
  constants.getOrCreate("Text").attributes.set("Default", Prop::ValueVariant("  -5x"));
  // Does not fit a signed 32-bit integer and comes out as -1, the same bit pattern.
  constants.getOrCreate("Wide").attributes.set("Default", Prop::ValueVariant(4294967295u));
  // The fraction is cut off and not rounded, so the table gets 2.
  constants.getOrCreate("Real").attributes.set("Default", Prop::ValueVariant(2.9f));
  // Without a default there is nothing to store, and the name must be absent from the table, not
  // present as 0.
  constants.getOrCreate("None");
  model.sharedSections.modes["FGenProperties"].properties.getOrCreate("Pattern");
  // The section name is not one of those read for constants, so this property must not reach the
  // table although it has a default.
  model.sharedSections.modes["Other"].properties.getOrCreate("Ignored").attributes.set("Default",
                                                                                       Prop::ValueVariant("1"));
}

class BoardPropertiesTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    g_simulatedMode = true;
    namespace s = korva_seams;
    // The lambda reads readerResult through the fixture at each call, so a test can change the
    // answer after SetUp().
    s::ProcessBoardPropertyXML.fill([this](const pugi::xml_node&, Prop::Board& model) {
      readModels.push_back(&model);
      readBoardIndexes.push_back(model.boardIndex());
      // The index operator creates the section, which later shows whether a model has been filled
      // or cleared.
      model.sections["AcqProp"];
      fillSourcesAndSharedSections(model);
      return readerResult;
    });
    // Builds a new document from propertyText on each call. The counter therefore tells how often
    // a reload rebuilt it.
    s::GenerateBoardPropertyXML.fill([this](int, int, std::shared_ptr<pugi::xml_document>& document) {
      ++generated;
      document = parseDocument(propertyText.c_str());
      return 0;
    });
    s::resetSimulatedBoard.fill([this](int) {
      ++simulatorResets;
      return 0;
    });
    board(0).bindBoardProp(0, &g_boardProps[0]);
  }

  int readerResult = 0;
  // Kept for comparing addresses only.
  std::vector<const Prop::Board*> readModels;
  std::vector<int> readBoardIndexes;
  int generated = 0;
  int simulatorResets = 0;
  // Names no features, so a reload has nothing to refine unless a test replaces the text.
  std::string propertyText = "<P><BoardFeatures/></P>";
};

TEST_F(BoardPropertiesTest, TheModelAndRecordTablesAreBuiltWhateverTheReaderAnswers) {
  KorvaBoard& b = board(0);
  EXPECT_EQ(b.processXMLProperties(), -1) << "no document";
  EXPECT_EQ(b.getPropBoard(), nullptr);

  b.setPropertiesXML(parseDocument("<P/>"));
  readerResult = -12;
  // The reader's result is passed on, but the model and the record tables are built all the same.
  // An error from here does not mean that the board has no model.
  EXPECT_EQ(b.processXMLProperties(), -12);
  ASSERT_NE(b.getPropBoard(), nullptr);
  const BOARD_PROP& r = g_boardProps[0];
  ASSERT_EQ(r.CntChannelMap.size(), 2u);
  // 87.5 and 62.5 do not come from the model, whose properties are empty here. They are fixed
  // values entered when the property exists.
  EXPECT_EQ(r.CntChannelMap.at("Gate").threshold, 87.5f);
  EXPECT_EQ(r.CntChannelMap.at("Gate").retrigger, kNotSupported);
  EXPECT_EQ(r.CntChannelMap.at("Clock").threshold, kNotSupported);
  EXPECT_EQ(r.CntChannelMap.at("Clock").retrigger, 62.5f);
  EXPECT_EQ(r.AoConstantValues.at("Text"), -5);
  EXPECT_EQ(r.AoConstantValues.at("Wide"), -1);
  EXPECT_EQ(r.AoConstantValues.at("Real"), 2);
  EXPECT_EQ(r.AoConstantValues.count("None"), 0u);
  EXPECT_EQ(r.AoConstantValues.count("Ignored"), 0u);
  EXPECT_EQ(r.AoPatternMemory.count("Pattern"), 1u);

  // With the hook cleared, the call must fail before it replaces anything, so the model of the
  // previous run stays in place.
  korva_seams::ProcessBoardPropertyXML.clear();
  auto model = b.getPropBoard();
  EXPECT_EQ(b.processXMLProperties(), ERR_FUNCTION_NOT_IMPLEMENTED) << "no reader is no success";
  EXPECT_EQ(b.getPropBoard(), model);
}

// The document's own counter signal sources and constant sources, read by
// the section readers, give the record tables their content.
TEST_F(BoardPropertiesTest, TheReadSourcesOfTheDocumentReachTheRecordTables) {
  korva_seams::ProcessBoardPropertyXML.fill([](const pugi::xml_node& root, Prop::Board& model) {
    for (pugi::xml_node section : root.child("ChannelProperties").children("CounterSignalSources"))
      xml_signalsources::process_signalsources(section, &model);
    const pugi::xml_node shared = root.child("SharedChannelProperties");
    xml_const_signalsources::process_const_signalsources(shared.child("SourceChannel_A_CONST"), &model);
    xml_const_signalsources::process_fgen_properties(shared.child("FGenProperties"), &model);
    return 0;
  });
  KorvaBoard& b = board(0);
  // Input_A has a threshold with content and Input_B an empty one, which makes no difference.
  // Input_Z has neither property and still gets an entry. Const2 has no default, so three
  // constants give two table entries.
  b.setPropertiesXML(parseDocument(
      "<P><ChannelProperties><CounterSignalSources>"
      "<Signal Name='Input_A'><Threshold><ID0>Auto</ID0></Threshold></Signal>"
      "<Signal Name='Input_B'><Threshold/><ReTrigger/></Signal><Signal Name='Input_Z'/>"
      "</CounterSignalSources></ChannelProperties>"
      "<SharedChannelProperties><SourceChannel_A_CONST>"
      "<Const0 Default='2.5'><ID0>2.5</ID0></Const0><Const1 Default='-7'/><Const2/>"
      "</SourceChannel_A_CONST><FGenProperties><LookupCsv0/></FGenProperties></SharedChannelProperties></P>"));
  ASSERT_EQ(b.processXMLProperties(), 0);
  const BOARD_PROP& r = g_boardProps[0];
  ASSERT_EQ(r.CntChannelMap.size(), 3u);
  EXPECT_EQ(r.CntChannelMap.at("Input_A").threshold, 87.5f);
  EXPECT_EQ(r.CntChannelMap.at("Input_A").retrigger, kNotSupported);
  EXPECT_EQ(r.CntChannelMap.at("Input_B").retrigger, 62.5f);
  EXPECT_EQ(r.CntChannelMap.at("Input_Z").threshold, kNotSupported);
  ASSERT_EQ(r.AoConstantValues.size(), 2u);
  EXPECT_EQ(r.AoConstantValues.at("Const0"), 2);
  EXPECT_EQ(r.AoConstantValues.at("Const1"), -7);
  EXPECT_EQ(r.AoPatternMemory.count("LookupCsv0"), 1u);
}

TEST_F(BoardPropertiesTest, EachProcessingReadsIntoANewModelAndClearsTheOldOne) {
  // An index other than 0 is used because a model that was left with index 0 would pass unnoticed
  // on board 0.
  board(3).bindBoardProp(3, &g_boardProps[3]);
  KorvaBoard& b = board(3);
  b.setPropertiesXML(parseDocument("<P/>"));
  ASSERT_EQ(b.processXMLProperties(), 0);
  // Holding the old model keeps its memory in use, so the new one cannot get the same address and
  // the comparison below is meaningful.
  const std::shared_ptr<Prop::Board> first = b.getPropBoard();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->boardIndex(), 3);
  ASSERT_NE(first->findSection("AcqProp"), nullptr);

  ASSERT_EQ(b.processXMLProperties(), 0);
  ASSERT_NE(b.getPropBoard(), first);
  EXPECT_EQ(b.getPropBoard()->boardIndex(), 3);
  EXPECT_EQ(first->findSection("AcqProp"), nullptr) << "the old model is cleared for its other holders";
  EXPECT_EQ(readModels.size(), 2u);
  EXPECT_EQ(readModels[1], b.getPropBoard().get());
  EXPECT_EQ(readBoardIndexes, (std::vector<int>{3, 3}));
}

TEST_F(BoardPropertiesTest, ReloadRunsOnceAndRebuildsForCustomBaseClocks) {
  KorvaBoard& b = board(0);
  // Written in capitals here and in lower case in the next test; both spellings switch the
  // refinement on.
  propertyText = "<P><BoardFeatures><CustomBaseClockSupport>TRUE</CustomBaseClockSupport></BoardFeatures></P>";
  // A negative result is a warning and lets the refinements go ahead, so the document is generated
  // a second time. The next test shows that a positive one stops after the first build.
  readerResult = -3;
  EXPECT_EQ(b.reloadProperties(), -3);
  EXPECT_EQ(generated, 2) << "the refinement rebuilds the document";
  EXPECT_EQ(simulatorResets, 1);
  EXPECT_EQ(b.getHWTestResult(), -3);

  // The reader would now answer 0. The -3 that still comes back is the stored result, which shows
  // that nothing was processed again.
  readerResult = 0;
  EXPECT_EQ(b.reloadProperties(), -3) << "a board with its document keeps its state";
  EXPECT_EQ(generated, 2);

  korva_seams::resetSimulatedBoard.clear();
  // Without this the board still has its document, and reloadProperties() would return the stored
  // result before it reached the missing simulator.
  b.releaseDocuments();
  EXPECT_EQ(b.reloadProperties(), ERR_FUNCTION_NOT_IMPLEMENTED) << "no reload without the simulator";
  EXPECT_EQ(b.getHWTestResult(), ERR_FUNCTION_NOT_IMPLEMENTED);
}

TEST_F(BoardPropertiesTest, AnErrorOfTheFirstBuildEndsTheReloadBeforeTheRefinements) {
  propertyText = "<P><BoardFeatures><CustomBaseClockSupport>true</CustomBaseClockSupport></BoardFeatures></P>";
  readerResult = 8;
  EXPECT_EQ(board(0).reloadProperties(), 8);
  EXPECT_EQ(generated, 1);
}

// A modular board whose AI channels answer TEDS chains.
class ChannelModuleTest : public BoardPropertiesTest {
 protected:
  void SetUp() override {
    BoardPropertiesTest::SetUp();
    namespace s = korva_seams;
    s::tedsParserExists.fill([] { return true; });
    // Knows templates 55 to 57 of one manufacturer and answers other requests with an error code.
    s::findTemplateEntry.fill([](int manufacturer, int number, TedsTemplateEntry& entry) {
      if (manufacturer != tedsManufacturerId() || number < 55 || number > 57) return 220001;
      // The lists translate numbers by position: AmplifierType 1 is SUB-B and Range 0 is low.
      // AdcMode has no list here, so its value is taken over as it stands.
      entry = TedsTemplateEntry{{{"AmplifierType", {"SUB-A", "SUB-B"}}, {"Range", {"low", "high"}}}};
      return 0;
    });
    // Lists both amplifier numbers that the chains use, 1 and -1.
    s::tedsListing.fill([](std::shared_ptr<const pugi::xml_document>& listing) {
      listing = parseDocument(R"(<L>
        <KEY Id="k1"><TEDSInfo><Template><Property Name="AmplifierType">1</Property></Template></TEDSInfo></KEY>
        <KEY Id="k-1"><TEDSInfo><Template><Property Name="AmplifierType">-1</Property></Template></TEDSInfo></KEY>
      </L>)");
      return 0;
    });
    // A channel without an entry in chains answers an error code. The read takes that as a channel
    // without a module and does not fail because of it.
    s::getParamStruct_str.fill([this](const std::string& target, const std::string& item, std::string& value) {
      EXPECT_EQ(item, "TedsReadExChain");
      auto it = chains.find(target);
      if (it == chains.end()) return 200001;
      value = it->second;
      return 0;
    });
    // Four channels make the read ask for AI0 to AI3, and the second feature declares that the
    // board supports channel modules.
    board(0).setPropertiesXML(parseDocument(
        "<P><BoardFeatures><AI><Channels>4</Channels></AI><ChannelModuleSupport>true</ChannelModuleSupport>"
        "</BoardFeatures></P>"));
  }
  // The extra text goes inside the template next to AmplifierType, whereas data follows the first
  // TEDSData block. That lets a test add either properties or further TEDS blocks.
  static std::string chain(int number, const char* amplifier, const char* extra = "", const char* data = "") {
    return "<C><TEDSData><TEDSInfo Serial='S7'><Template Number='" + std::to_string(number) + "' Manufacturer='" +
           std::to_string(tedsManufacturerId()) + "'><Property Name='AmplifierType'>" + amplifier + "</Property>" +
           extra + "</Template></TEDSInfo></TEDSData>" + data + "</C>";
  }
  // Gives an empty node for a channel that was left out, so tests can use the result directly as a
  // condition.
  pugi::xml_node module(int channel) {
    return board(0).getChannelConfigNode().child(("AI" + std::to_string(channel)).c_str());
  }
  std::map<std::string, std::string> chains;
};

TEST_F(ChannelModuleTest, ModulesAreDescribedFromTheirTemplates) {
  // -1 is no position in the list of amplifier names, so the module is described under the unknown
  // name and not dropped.
  chains["BoardId0/AI1"] = chain(56, "-1");
  chains["BoardId0/AI2"] = chain(56, "1",
                                 "<Property Name='Range'>0</Property><Property Name='AdcMode'>3</Property>"
                                 "<Property Name='AdcMaxSampleRate'>200000</Property>");
  chains["BoardId0/AI3"] = chain(56, "1", "<Property Name='Range'>abc</Property>");
  KorvaBoard::ChannelModuleResult result = board(0).readChannelModules();
  EXPECT_EQ(result.result, 0);
  EXPECT_TRUE(result.modulesFound);

  pugi::xml_node ai2 = module(2);
  ASSERT_TRUE(ai2);
  EXPECT_STREQ(ai2.child_value("ChannelModule"), "SUB-B");
  // The translated amplifier type is stored under ChannelModule, so no entry remains under the old
  // name.
  EXPECT_FALSE(ai2.child("AmplifierType"));
  EXPECT_STREQ(ai2.child_value("Range"), "low");
  EXPECT_STREQ(ai2.child_value("AdcMode"), "3") << "not translated";
  // Derived from AdcMaxSampleRate: 0.3 x 200000 = 60000.
  EXPECT_STREQ(ai2.child_value("MaxAAFIIR"), "60000");
  EXPECT_STREQ(ai2.child_value("ModuleSerialNumber"), "S7");
  EXPECT_STREQ(module(1).child_value("ChannelModule"), "KORVA-POWER-SUB-UNKNOWN");
  EXPECT_FALSE(module(3)) << "an enumerated value that is no number leaves the channel out";
  EXPECT_FALSE(module(0));
}

TEST_F(ChannelModuleTest, TwoPortIdentifiersStopTheRead) {
  // Two identifiers of the same type with different ROM codes, so they count as two parts and not
  // as one read twice.
  const char* twoPorts =
      "<TEDSData><TEDSType>DS2406</TEDSType><ROMCodeRaw>A</ROMCodeRaw></TEDSData>"
      "<TEDSData><TEDSType>DS2406</TEDSType><ROMCodeRaw>B</ROMCodeRaw></TEDSData>";
  chains["BoardId0/AI0"] = chain(57, "1", "", twoPorts);
  // A valid module on the next channel. It would be described if the read went on after AI0.
  chains["BoardId0/AI1"] = chain(56, "1");
  KorvaBoard::ChannelModuleResult result = board(0).readChannelModules();
  EXPECT_EQ(result.result, ERROR_AI_MODULES_MULTIPLE_DS2406_DETECTED);
  EXPECT_FALSE(result.modulesFound);
  EXPECT_FALSE(module(1)) << "the remaining channels are not read";
}

TEST_F(ChannelModuleTest, WithoutTheTedsParserTheReadFails) {
  korva_seams::tedsParserExists.clear();
  // A missing parser is reported by an exception and not in the result field, so callers that only
  // look at the result do not see it.
  EXPECT_THROW(board(0).readChannelModules(), korva_seams::SeamNotFilled);
}

TEST_F(BoardPropertiesTest, AConnectorBlockWithoutReadableDescriptionGetsTheDefaultEntry) {
  KorvaBoard& b = board(0);
  b.setPropertiesXML(
      parseDocument("<P><BoardSetup><BaseBoard><TedsType>teds_xk27r</TedsType></BaseBoard></BoardSetup></P>"));
  EXPECT_TRUE(b.usesConnectorBlockTeds()) << "the simulator passes the firmware check";
  // Asked before createAll() has made any back end, so there is no access to detect with and the
  // answer is false.
  EXPECT_FALSE(b.readConnectorBlockDescription()) << "no connector block back end, nothing detected";

  // Reports a connector block for mode 1 only, so the test also pins down the mode that the board
  // passes.
  korva_seams::detectConnectorBlock.fill([](xk27r::XK27RAccess&, int mode, bool& detected) {
    detected = mode == 1;
    return 0;
  });
  // The elements are not closed, so the text is read without an error code but cannot be parsed.
  korva_seams::connectorBlockDeviceXML.fill([](xk27r::XK27RAccess&, std::string& text) {
    text = "<EEPROM><Model>";
    return 0;
  });
  // The access is only handed to the detection double, never used.
  backendFactories().xk27rAccess = [](int) {
    // The returned pointer shares ownership of the int and only points to it as the access type.
    // It is therefore not null, and the memory is released as the int it is.
    auto owner = std::make_shared<int>(0);
    return std::shared_ptr<xk27r::XK27RAccess>(owner, reinterpret_cast<xk27r::XK27RAccess*>(owner.get()));
  };
  // The factory has to be set before this call, which makes the back ends from it.
  b.getBackends()->createAll(0);
  // Detection alone decides the answer: the block counts as present although its text cannot be
  // parsed.
  ASSERT_TRUE(b.readConnectorBlockDescription());
  ASSERT_EQ(b.facet<E2PromFacet>().dataProcessors().size(), 1u);
  EXPECT_EQ(b.facet<E2PromFacet>().dataProcessors()[0].id, 0x00E27A50u);
  EXPECT_EQ(b.facet<E2PromFacet>().dataProcessors()[0].name, "KORVA-X-DLV-XK27-D9");
  // The default entry carries an id and a name but no document, so users of the list have to test
  // for null.
  EXPECT_EQ(b.facet<E2PromFacet>().dataProcessors()[0].document, nullptr);
}

}  // namespace
}  // namespace korva_test
