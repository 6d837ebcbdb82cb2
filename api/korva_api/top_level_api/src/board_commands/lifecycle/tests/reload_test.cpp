// The property reload with its refinements, the channel modules read from
// their TEDS memories and the connector block's description.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ApiErrorCodes.h"
#include "BoardDescription.h"
#include "E2PromFacet.h"
#include "KorvaBoard.h"
#include "KorvaTEDSParserMgr.h"
#include "lifecycle_fixture.h"

namespace korva_test {
namespace {

// Exercises the property reload, the read of the channel modules and the read of the connector
// block's description in simulated mode, with the recording services answering for the hardware. A
// reload generates a document and reads it into the model; a positive answer ends it there, while
// a negative one is a warning and lets the refinements run, which may build the document again.
// For the channel modules, the set-up loads a template library and a listing, each test adds
// chains by channel, and the results are looked up in the board's channel configuration node. The
// template library is a singleton, made and released around each of those tests.
class Reload : public LifecycleFixture {
 protected:
  void SetUp() override {
    LifecycleFixture::SetUp();
    g_simulatedMode = true;
  }
};

TEST_F(Reload, ReloadRunsOnceAndRebuildsForCustomBaseClocks) {
  KorvaBoard& b = board(0);
  services.propertyText = "<P><BoardFeatures><CustomBaseClockSupport>TRUE</CustomBaseClockSupport></BoardFeatures></P>";
  services.readerResult = -3;
  // The warning -3 does not stop the reload. The document is generated once for the first build
  // and once more because CustomBaseClockSupport is set; the upper-case TRUE counts. The simulated
  // board is reset once for both builds.
  EXPECT_EQ(board_lifecycle::reloadProperties(b, services), -3);
  EXPECT_EQ(services.generated, 2) << "the refinement rebuilds the document";
  EXPECT_EQ(services.simulatorResets, 1);
  EXPECT_EQ(b.getHWTestResult(), -3);

  services.readerResult = 0;
  // The reader would now answer 0, but it is not asked: with a document present the call returns
  // the stored hardware test state, still -3, and generates nothing.
  EXPECT_EQ(board_lifecycle::reloadProperties(b, services), -3) << "a board with its document keeps its state";
  EXPECT_EQ(services.generated, 2);

  services.simulator = false;
  // The document has to go first. With it in place the reload would return early and never reach
  // the simulator.
  b.releaseDocuments();
  EXPECT_THROW(board_lifecycle::reloadProperties(b, services), std::runtime_error) << "no reload without the simulator";
}

// The document asks for custom base clocks, which would cause a second build. A count of 1
// therefore shows that the positive answer 8 ended the reload before that.
TEST_F(Reload, AnErrorOfTheFirstBuildEndsTheReloadBeforeTheRefinements) {
  services.propertyText = "<P><BoardFeatures><CustomBaseClockSupport>true</CustomBaseClockSupport></BoardFeatures></P>";
  services.readerResult = 8;
  EXPECT_EQ(board_lifecycle::reloadProperties(board(0), services), 8);
  EXPECT_EQ(services.generated, 1);
}

// A modular board whose AI channels answer TEDS chains.
class ChannelModules : public Reload {
 protected:
  void SetUp() override {
    Reload::SetUp();
    // The maker's module templates 55 to 57, each with two enumerated
    // properties.
    std::string text;
    for (int number : {55, 56, 57}) {
      // ENUMERATE lists names by index from 0: an AmplifierType of 1 stands for SUB-B and a Range
      // of 0 for low. The tests below rely on this order.
      text += "TEMPLATE " + std::to_string(tedsManufacturerId()) + ", 8, " + std::to_string(number) +
              ", \"\"\n"
              "ENUMERATE AmplifierType, \"SUB-A\", \"SUB-B\"\nENUMERATE Range, \"low\", \"high\"\n"
              "%AmplifierType, \"\", ID, 1, AmplifierType, , \n%Range, \"\", ID, 1, Range, , \nENDTEMPLATE\n";
    }
    text += "VALIDATION_KEYCODE 1\n";
    KorvaTEDSParserMgr::createInstance();
    // The instance must exist before Init is called on it. The loader gives the text for the first
    // template file; for other names it leaves the output as it is and still answers 0.
    KorvaTEDSParserMgr::getInstance().Init([&text](const std::string& name, std::string& out) {
      if (name == KorvaTEDSParserMgr::kTemplateFiles[0]) out = text;
      return 0;
    });
    // The listing has a key for each of the two amplifier values that the chains in these tests
    // carry, 1 and -1.
    services.tedsListingText = R"(<L>
        <KEY Id="k1"><TEDSInfo><Template><Property Name="AmplifierType">1</Property></Template></TEDSInfo></KEY>
        <KEY Id="k-1"><TEDSInfo><Template><Property Name="AmplifierType">-1</Property></Template></TEDSInfo></KEY>
      </L>)";
    // The document is set directly, without a reload. Its four channels correspond to AI0 to AI3,
    // and the module support flag is on.
    documents(0).setPropertiesXML(parseDocument(
        "<P><BoardFeatures><AI><Channels>4</Channels></AI><ChannelModuleSupport>true</ChannelModuleSupport>"
        "</BoardFeatures></P>"));
  }
  void TearDown() override {
    // One test releases the library itself, so the tear-down has to check that it is still there.
    if (KorvaTEDSParserMgr::exists()) KorvaTEDSParserMgr::releaseInstance();
    Reload::TearDown();
  }
  // Builds the answer of one channel. `extra` goes inside the template as further properties,
  // `data` after the TEDSData block as further memories of the same chain.
  static std::string chain(int number, const char* amplifier, const char* extra = "", const char* data = "") {
    return "<C><TEDSData><TEDSInfo Serial='S7'><Template Number='" + std::to_string(number) + "' Manufacturer='" +
           std::to_string(tedsManufacturerId()) + "'><Property Name='AmplifierType'>" + amplifier + "</Property>" +
           extra + "</Template></TEDSInfo></TEDSData>" + data + "</C>";
  }
  // Gives an empty node when the channel has no entry, which is how the tests see that a channel
  // was left out.
  pugi::xml_node module(int channel) {
    return documents(0).getChannelConfigNode().child(("AI" + std::to_string(channel)).c_str());
  }
};

TEST_F(ChannelModules, ModulesAreDescribedFromTheirTemplates) {
  // AI0 gets no chain, so the services answer its read with 200001. That leaves the channel out
  // without turning the overall result into an error.
  services.chains["BoardId0/AI1"] = chain(56, "-1");
  services.chains["BoardId0/AI2"] = chain(56, "1",
                                          "<Property Name='Range'>0</Property><Property Name='AdcMode'>3</Property>"
                                          "<Property Name='AdcMaxSampleRate'>200000</Property>");
  services.chains["BoardId0/AI3"] = chain(56, "1", "<Property Name='Range'>abc</Property>");
  const board_lifecycle::ChannelModuleResult result = board_lifecycle::readChannelModules(board(0), services);
  EXPECT_EQ(result.result, 0);
  EXPECT_TRUE(result.modulesFound);

  pugi::xml_node ai2 = module(2);
  ASSERT_TRUE(ai2);
  // The value 1 picks the second enumerated name, SUB-B. It is stored as ChannelModule, and
  // AmplifierType does not appear as an entry of its own.
  EXPECT_STREQ(ai2.child_value("ChannelModule"), "SUB-B");
  EXPECT_FALSE(ai2.child("AmplifierType"));
  EXPECT_STREQ(ai2.child_value("Range"), "low");
  EXPECT_STREQ(ai2.child_value("AdcMode"), "3") << "not translated";
  // The chain has no such property: the read adds it. For the AdcMaxSampleRate of 200000 the
  // expected value is 60000, three tenths of it.
  EXPECT_STREQ(ai2.child_value("MaxAAFIIR"), "60000");
  EXPECT_STREQ(ai2.child_value("ModuleSerialNumber"), "S7");
  // An amplifier value of -1 matches neither enumerated name. The module is still described, under
  // the name for unknown ones.
  EXPECT_STREQ(module(1).child_value("ChannelModule"), "KORVA-POWER-SUB-UNKNOWN");
  EXPECT_FALSE(module(3)) << "an enumerated value that is no number leaves the channel out";
  EXPECT_FALSE(module(0));
  // One open and one close serve the whole read, not one pair for each channel.
  EXPECT_EQ(services.log, (std::vector<std::string>{"open 0", "close 0 skipping the reset"}))
      << "a board opened for found modules is closed without its reset";
  EXPECT_EQ(services.configurationStores, 0) << "the step's defaults are not stored over the host's configuration";
}

TEST_F(ChannelModules, TwoPortIdentifiersStopTheRead) {
  const char* twoPorts =
      "<TEDSData><TEDSType>DS2406</TEDSType><ROMCodeRaw>A</ROMCodeRaw></TEDSData>"
      "<TEDSData><TEDSType>DS2406</TEDSType><ROMCodeRaw>B</ROMCodeRaw></TEDSData>";
  // AI0 carries two DS2406 memories with different ROM codes, which is the conflict. AI1 has a
  // valid chain, so its missing entry below can only come from the read having stopped.
  services.chains["BoardId0/AI0"] = chain(57, "1", "", twoPorts);
  services.chains["BoardId0/AI1"] = chain(56, "1");
  const board_lifecycle::ChannelModuleResult result = board_lifecycle::readChannelModules(board(0), services);
  EXPECT_EQ(result.result, ERROR_AI_MODULES_MULTIPLE_DS2406_DETECTED);
  EXPECT_FALSE(result.modulesFound);
  EXPECT_FALSE(module(1)) << "the remaining channels are not read";
  // After the error the close includes the reset, whereas a read that found modules skips it.
  EXPECT_EQ(services.log, (std::vector<std::string>{"open 0", "close 0"})) << "the board is left closed";
  EXPECT_EQ(services.configurationStores, 0);
}

TEST_F(ChannelModules, WithoutTheTemplateLibraryTheReadFails) {
  KorvaTEDSParserMgr::releaseInstance();
  // The exception is caught by hand because its text is checked too; reaching the line after the
  // call counts as a failure.
  try {
    board_lifecycle::readChannelModules(board(0), services);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Singleton not instantiated");
  }
}

TEST_F(ChannelModules, AModuleOfAnotherManufacturerOrTemplateIsNotDescribed) {
  KorvaBoard& b = board(0);
  pugi::xml_document templates;
  // The first template has a known number, 56, but a manufacturer one higher than the maker's. The
  // second has the right manufacturer but number 58, outside the loaded 55 to 57. Both parts must
  // match for a description.
  templates.load_string(("<T><Template Number='56' Manufacturer='" + std::to_string(tedsManufacturerId() + 1) +
                         "'><Property Name='AmplifierType'>1</Property></Template>"
                         "<Template Number='58' Manufacturer='" +
                         std::to_string(tedsManufacturerId()) +
                         "'><Property Name='AmplifierType'>1</Property></Template></T>")
                            .c_str());
  const auto listing = services.tedsListing();
  for (pugi::xml_node templ : templates.document_element().children("Template")) {
    pugi::xml_node channel = b.resetChannelModuleDocument().append_child("AI0");
    EXPECT_FALSE(board_lifecycle::applyTEDSTemplate(templ, channel, listing)) << templ.attribute("Number").value();
  }
}

TEST_F(Reload, AConnectorBlockWithoutReadableDescriptionGetsTheDefaultEntry) {
  KorvaBoard& b = board(0);
  b.setPropertiesXML(
      parseDocument("<P><BoardSetup><BaseBoard><TedsType>teds_xk27r</TedsType></BaseBoard></BoardSetup></P>"));
  EXPECT_TRUE(b.usesConnectorBlockTeds()) << "the simulator passes the firmware check";
  services.connectorBlock = true;
  // The services would report a block, but no access to one has been created yet, so the step
  // answers false before it can find anything.
  EXPECT_FALSE(board_lifecycle::readConnectorBlockDescription(b, services))
      << "no connector block back end, nothing detected";

  // The elements are never closed, so the text does not parse as XML. The block is still entered,
  // with its default name and a null document.
  services.connectorBlockXML = "<EEPROM><Model>";
  // The access is only handed to the services, never used.
  backendFactories().xk27rAccess = [](int) {
    // The shared_ptr shares ownership of the int while pointing to it as an access object, which
    // gives a non-null pointer with a proper lifetime without building a real access.
    auto owner = std::make_shared<int>(0);
    return std::shared_ptr<xk27r::XK27RAccess>(owner, reinterpret_cast<xk27r::XK27RAccess*>(owner.get()));
  };
  // Creating the back ends must come after the factory is set, since this is when the access is
  // made for the board.
  b.getBackends()->createAll(0);
  // The services detect a block only for an LED state of 1, so success here also shows that the
  // step asks with that state.
  ASSERT_TRUE(board_lifecycle::readConnectorBlockDescription(b, services));
  ASSERT_EQ(b.facet<E2PromFacet>().dataProcessors().size(), 1u);
  EXPECT_EQ(b.facet<E2PromFacet>().dataProcessors()[0].id, 0x00E27A50u);
  EXPECT_EQ(b.facet<E2PromFacet>().dataProcessors()[0].name, "KORVA-X-DLV-XK27-D9");
  EXPECT_EQ(b.facet<E2PromFacet>().dataProcessors()[0].document, nullptr);
}

}  // namespace
}  // namespace korva_test
