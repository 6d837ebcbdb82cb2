// The connectors' defaults in the assembled library on a simulated board:
// the mode defaults with a recording back end, the dependent defaults, the
// DefaultSettings commands with their guard, and the default modes of the
// reset over a synchronisation branch read into the board's model.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "SyncOutDefaults.h"
#include "sync_out_fixture.h"

namespace sync_out_test {

TEST_F(SyncOutConnectors, ATextFrequencyDefaultIsAdjustedAndTheLaterDefaultsStillApply) {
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

TEST_F(SyncOutConnectors, AnUnreadableDefaultSpoilsItsOwnSettingOnly) {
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

TEST_F(SyncOutConnectors, AReferenceListAssignsExactlyTheSettingsItNames) {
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

TEST_F(SyncOutConnectors, DefaultSettingsRunOnlySynchronisationTargetsAndNeverInsideTheirOwnRun) {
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

TEST_F(SyncOutConnectors, TheResetSetsEachConnectorToItsDefaultMode) {
  ASSERT_NO_FATAL_FAILURE(
      describe("<SyncIn Default='Disable'><Mode Mode='Disable'><SyncOut>"
               "<BNC Default='PPS'><Mode Mode='Disable'/><Mode Mode='PPS'/></BNC>"
               "<AUX Default='Frequency'><Mode Mode='Disable'/><Mode Mode='Frequency'>"
               "<ContinuousOutput Default='1'><ID0>False</ID0><ID1>True</ID1></ContinuousOutput>"
               "<DefaultSettings><Setting Path='AcqProp/SyncSettings/SyncIn/SyncOut/AUX' Item='Mode'>Disable</Setting>"
               "</DefaultSettings></Mode></AUX>"
               "<RJ45><Mode Mode='Disable'/></RJ45>"
               "</SyncOut></Mode></SyncIn>"));
  ASSERT_NO_FATAL_FAILURE(giveSyncOutBackend());
  connector("RJ45").Mode = 6;
  // RJ45 has no default mode: left as it is, and reported. AUX's own
  // DefaultSettings set its mode from within their run: refused (100010),
  // so the mode set answers the error and leaves AUX as it was.
  EXPECT_EQ(applySyncOutDefaults(0, 1), ERR_INTERNAL_ERROR);
  EXPECT_EQ(connector("BNC").Mode, 1u);
  EXPECT_EQ(connector("BNC").ContinuousOutput, kNotUsed);
  EXPECT_EQ(connector("AUX").Mode, 0u);
  EXPECT_EQ(connector("AUX").ContinuousOutput, 0u);
  EXPECT_EQ(connector("RJ45").Mode, 6u);
  // A mode the connector does not offer: refused, the record kept.
  const std::string bnc = "BoardID0/AcqProp/SyncSettings/SyncIn/SyncOut/bnc";
  EXPECT_EQ(InternalSetParamStruct_str(bnc, "mode", "ACQRun"), ERROR_SYNC_OUT_MODE_NOT_VALID);
  EXPECT_EQ(InternalSetParamStruct_str(bnc, "mode", "NoSuch"), ERROR_SYNC_OUT_MODE_NOT_VALID);
  EXPECT_EQ(connector("BNC").Mode, 1u);
}

TEST_F(SyncOutConnectors, AConnectorTheDescriptionLeavesOutIsNotUsed) {
  ASSERT_NO_FATAL_FAILURE(
      describe("<SyncIn Default='Disable'><Mode Mode='Disable'><SyncOut>"
               "<RJ45 Default='Disable'><Mode Mode='Disable'/></RJ45>"
               "</SyncOut></Mode></SyncIn>"));
  ASSERT_NO_FATAL_FAILURE(giveSyncOutBackend());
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

}  // namespace sync_out_test
