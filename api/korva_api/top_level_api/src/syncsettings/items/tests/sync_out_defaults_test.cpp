// The connectors' defaults in the assembled library on a simulated board:
// the mode defaults with a recording back end, the dependent defaults, the
// DefaultSettings commands with their guard, and the default modes of the
// reset over a synchronisation branch read into the board's model.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "SyncOutBackend.h"
#include "SyncOutDefaults.h"
#include "SyncSettings.h"
#include "SyncSettingsModel.h"
#include "simulated_library.h"

namespace sync_defaults_test {

constexpr std::uint32_t kNotUsed = 0x7FFFFC00u;
constexpr std::uint32_t kHz = makeUnitCode(4, 0);

// Reports every frequency it is asked for and answers its whole hertz.
class RecordingBackend final : public sync_out::IfSyncOutBackend {
 public:
  RecordingBackend() : IfSyncOutBackend(0) {}
  RationalScalar adjustFrequency(const Prop::Property*, const RationalScalar& requested) override {
    asked.push_back(requested);
    return RationalScalar(requested.numerator() / requested.denominator(), 1, requested.unit());
  }
  int updateImplicitSettings(BOARD_ACQUISITION_SYNC_OUT_PROP&, int, std::string) override { return 0; }
  int setupFrequency(BOARD_ACQUISITION_SYNC_OUT_PROP&, int, std::string, const RationalScalar&,
                     const Prop::Property*) override {
    return 0;
  }
  int setupContinuousOut(BOARD_ACQUISITION_SYNC_OUT_PROP&, int, std::string) override { return 0; }

  std::vector<RationalScalar> asked;
};

// A mode's settings as the reader makes them from <Mode>inner</Mode>.
class ModeSettings {
 public:
  explicit ModeSettings(const std::string& inner) {
    const std::string text = "<SyncSettings><SyncIn><Mode Mode='Disable'><SyncOut><BNC><Mode Mode='Frequency'>" +
                             inner + "</Mode></BNC></SyncOut></Mode></SyncIn></SyncSettings>";
    EXPECT_TRUE(doc_.load_string(text.c_str()));
    EXPECT_EQ(ProcessAcqSyncSettingsSection(doc_.first_child(), &board_, 0), 0u);
  }
  const Prop::PropertyMap& map() const {
    return board_.findAcqProperty("SyncSettings")
        ->subProperty("SyncIn")
        .subProperty("Disable")
        .subProperty("SyncOut")
        .subProperty("BNC")
        .subProperty("Frequency")
        .subProperties;
  }

 private:
  pugi::xml_document doc_;
  Prop::Board board_{0};
};

class SyncOutDefaults : public korva_test::SimulatedLibraryFixture {
 protected:
  void SetUp() override {
    SimulatedLibraryFixture::SetUp();
    for (BOARD_ACQUISITION_SYNC_OUT_PROP& record : g_boardProps[0].SyncOutProp) record = {};
    g_boardProps[0].SyncInProp = {};
  }
  // The board's model gets the synchronisation branch <SyncSettings>inner</SyncSettings>,
  // and its document the same element, where the DefaultSettings are read.
  static void describe(const std::string& inner) {
    const std::string text = "<SyncSettings>" + inner + "</SyncSettings>";
    pugi::xml_document part;
    ASSERT_TRUE(part.load_string(text.c_str()));
    pugi::xml_document* document = getBoardMgr().part<BoardDocuments>(0)->getPropertiesXML();
    ASSERT_NE(document, nullptr);
    pugi::xml_node acq = document->select_node("//AcquisitionProperties/AcqProp").node();
    ASSERT_TRUE(acq);
    const pugi::xml_node copy = acq.append_copy(part.first_child());
    const auto model = getBoardMgr().part<BoardDocuments>(0)->getPropBoard();
    ASSERT_EQ(ProcessAcqSyncSettingsSection(copy, model.get(), 0), 0u);
  }
  static BOARD_ACQUISITION_SYNC_OUT_PROP& connector(const char* name) { return *findSyncConnectorProp(0, name); }

  BOARD_ACQUISITION_SYNC_OUT_PROP record;
};

TEST_F(SyncOutDefaults, ATextFrequencyDefaultIsAdjustedAndTheLaterDefaultsStillApply) {
  const ModeSettings mode(
      "<Profile Default='2'><ID0>gPTP</ID0><ID1>Expert</ID1></Profile>"
      "<Frequency Unit='Hz' Default='1 kHz'><ID0>1</ID0></Frequency>"
      "<ContinuousOutput Default='1'><ID0>False</ID0><ID1>True</ID1></ContinuousOutput>"
      "<DomainNumber Default='5'><ID0>0</ID0></DomainNumber>"
      "<UTCOffset Unit='sec' Resolution='1' ResolutionUnit='sec' Default='37 sec'><ID0>0</ID0></UTCOffset>"
      "<AnnounceReceiptTimeout Resolution='1' Default='3.4'><ID0>2</ID0></AnnounceReceiptTimeout>"
      "<PTPDestinationMac Default='1'><ID0>x01:1B:19:00:00:00</ID0></PTPDestinationMac>");
  const auto backend = std::make_shared<RecordingBackend>();
  record.Mode = 4;
  record.Protocol = 1;
  EXPECT_EQ(applySyncOutModeDefaults(backend, mode.map(), record), 0);
  ASSERT_EQ(backend->asked.size(), 1u);
  EXPECT_EQ(backend->asked[0], RationalScalar(1000, 1, kHz));
  ASSERT_TRUE(record.Frequency);
  EXPECT_EQ(record.Frequency->numerator(), 1000);
  EXPECT_EQ(record.Mode, 4u);
  EXPECT_EQ(record.Profile, 2u);
  EXPECT_EQ(record.ContinuousOutput, 1u);
  EXPECT_EQ(record.DomainNumber, 5.0f);
  ASSERT_TRUE(record.UTCOffset);
  EXPECT_EQ(record.UTCOffset->count, 37);
  ASSERT_TRUE(record.AnnounceReceiptTimeout);
  EXPECT_EQ(record.AnnounceReceiptTimeout->count, 3);
  EXPECT_EQ(record.PTPDestinationMac, 1u);
  // Not in the defaults' list: reset to not used.
  EXPECT_EQ(record.Protocol, kNotUsed);
  EXPECT_EQ(record.DelayRequestInterval, kNotUsed);

  // Without a back end the frequency stays unset; the rest is written.
  BOARD_ACQUISITION_SYNC_OUT_PROP alone;
  EXPECT_EQ(applySyncOutModeDefaults(nullptr, mode.map(), alone), 0);
  EXPECT_FALSE(alone.Frequency);
  EXPECT_EQ(alone.PTPDestinationMac, 1u);
}

TEST_F(SyncOutDefaults, AnUnreadableDefaultSpoilsItsOwnSettingOnly) {
  const ModeSettings mode(
      "<Frequency Unit='Hz' Default='fast'><ID0>1</ID0></Frequency>"
      "<FixedOffset Unit='sec' Resolution='1' ResolutionUnit='ns' Default='x sec'><ID0>0</ID0></FixedOffset>"
      "<TwoStepEnable Default='1'><ID0>False</ID0><ID1>True</ID1></TwoStepEnable>");
  const auto backend = std::make_shared<RecordingBackend>();
  EXPECT_EQ(applySyncOutModeDefaults(backend, mode.map(), record), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(backend->asked.empty());
  EXPECT_FALSE(record.Frequency);
  EXPECT_FALSE(record.FixedOffset);
  EXPECT_EQ(record.TwoStepEnable, 1u);
}

TEST_F(SyncOutDefaults, AReferenceListAssignsExactlyTheSettingsItNames) {
  const ModeSettings mode(
      "<Profile Default='0' ReferenceNode='Protocol;;DelayRequestInterval'>"
      "<ID0 Type='gPTP'>gPTP</ID0><ID1 Type='Std'>Standard_End_To_End</ID1></Profile>"
      "<Protocol Type='gPTP' Default='1'><ID0>ETH</ID0><ID1>UDP_IPv4</ID1></Protocol>"
      "<Protocol Type='Std' Default='0'><ID0>ETH</ID0></Protocol>"
      "<DelayRequestInterval Type='gPTP' Default='4'><ID0>interval_1_every_2_sec</ID0></DelayRequestInterval>"
      "<DelayMechanism Type='gPTP' Default='1'><ID0>P2P</ID0></DelayMechanism>");
  std::vector<std::string> assigned;
  applyReferencedDefaults(record, "Protocol;;DelayRequestInterval", mode.map().at("Profile"), 0, mode.map(),
                          [&](const Prop::Property& p, BOARD_ACQUISITION_SYNC_OUT_PROP& r, const std::string& name) {
                            assigned.push_back(name);
                            assignReferencedSyncOutSetting(p, r, name);
                          });
  EXPECT_EQ(assigned, (std::vector<std::string>{"Protocol", "DelayRequestInterval"}));
  EXPECT_EQ(record.Protocol, 1u);
  EXPECT_EQ(record.DelayRequestInterval, 4u);

  // Through the mode defaults: the Profile default picks the gPTP variants;
  // DelayMechanism has no entry of its own name and is not referenced.
  EXPECT_EQ(applySyncOutModeDefaults(nullptr, mode.map(), record), 0);
  EXPECT_EQ(record.Protocol, 1u);
  EXPECT_EQ(record.DelayRequestInterval, 4u);
  EXPECT_EQ(record.DelayMechanism, kNotUsed);
}

TEST_F(SyncOutDefaults, DefaultSettingsRunOnlySynchronisationTargetsAndNeverInsideTheirOwnRun) {
  pugi::xml_document doc;
  ASSERT_TRUE(
      doc.load_string("<DefaultSettings>"
                      "<Setting Path='AcqProp/AI0' Item='Used'>True</Setting>"
                      "<Setting Path='AcqProp/SyncSettings/SyncIn/SyncOut/RJ45' Item='Mode'>PTP</Setting>"
                      "<Setting Path='AcqProp/SyncSettings/SyncIn/SyncOut/RJ45' Item='NoSuchItem'>1</Setting>"
                      "</DefaultSettings>"));
  const pugi::xpath_node_set nodes = doc.select_nodes("//Setting");
  // Every command is tried; the last error decides the merged result.
  EXPECT_EQ(applyDefaultSettingNodes(0, nodes), ERROR_ACQUISITION_ITEM_NOT_VALID);
  EXPECT_EQ(applyDefaultSettingNodes(0, doc.select_nodes("//Setting[1]")), ERR_TARGET_UNKNOWN);
  {
    const DefaultSettingsRun outer(0);
    ASSERT_TRUE(outer.entered());
    EXPECT_EQ(applyDefaultSettingNodes(0, nodes), ERR_INTERNAL_ERROR);
  }
  EXPECT_EQ(applyDefaultSettingNodes(0, doc.select_nodes("//Setting[1]")), ERR_TARGET_UNKNOWN) << "guard released";
}

TEST_F(SyncOutDefaults, TheResetSetsEachConnectorToItsDefaultMode) {
  ASSERT_NO_FATAL_FAILURE(
      describe("<SyncIn Default='Disable'><Mode Mode='Disable'><SyncOut>"
               "<BNC Default='PPS'><Mode Mode='Disable'/><Mode Mode='PPS'/></BNC>"
               "<AUX Default='Frequency'><Mode Mode='Disable'/><Mode Mode='Frequency'>"
               "<ContinuousOutput Default='1'><ID0>False</ID0><ID1>True</ID1></ContinuousOutput>"
               "<DefaultSettings><Setting Path='AcqProp/SyncSettings/SyncIn/SyncOut/AUX' Item='Mode'>Disable</Setting>"
               "</DefaultSettings></Mode></AUX>"
               "<RJ45><Mode Mode='Disable'/></RJ45>"
               "</SyncOut></Mode></SyncIn>"));
  connector("RJ45").Mode = 6;
  // RJ45 has no default mode: left as it is, and reported. AUX's own
  // DefaultSettings reach the setter, which is not built yet.
  EXPECT_EQ(applySyncOutDefaults(0, 1), ERR_INTERNAL_ERROR);
  EXPECT_EQ(connector("BNC").Mode, 1u);
  EXPECT_EQ(connector("BNC").ContinuousOutput, kNotUsed);
  EXPECT_EQ(connector("AUX").Mode, 4u);
  EXPECT_EQ(connector("AUX").ContinuousOutput, 1u);
  EXPECT_EQ(connector("RJ45").Mode, 6u);
  // A mode the connector does not offer: refused, the record kept.
  EXPECT_EQ(applySyncOutMode(0, "bnc", "ACQRun"), ERROR_SYNC_OUT_MODE_NOT_VALID);
  EXPECT_EQ(applySyncOutMode(0, "bnc", "NoSuch"), ERROR_SYNC_OUT_MODE_NOT_VALID);
  EXPECT_EQ(connector("BNC").Mode, 1u);
}

TEST_F(SyncOutDefaults, AConnectorTheDescriptionLeavesOutIsNotUsed) {
  ASSERT_NO_FATAL_FAILURE(
      describe("<SyncIn Default='Disable'><Mode Mode='Disable'><SyncOut>"
               "<RJ45 Default='Disable'><Mode Mode='Disable'/></RJ45>"
               "</SyncOut></Mode></SyncIn>"));
  connector("BNC").Mode = 1;
  connector("BNC").ContinuousOutput = 1;
  EXPECT_EQ(applySyncOutDefaults(0, 1), 0);
  for (const char* name : {"AUX", "BNC"}) {
    EXPECT_EQ(connector(name).Mode, kNotUsed) << name;
    EXPECT_EQ(connector(name).ContinuousOutput, kNotUsed) << name;
  }
  EXPECT_EQ(connector("RJ45").Mode, 0u);
  EXPECT_EQ(connector("RJ45").Protocol, kNotUsed);
}

}  // namespace sync_defaults_test
