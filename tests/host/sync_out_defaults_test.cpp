// The sync-output connectors of a simulated 4130 LV whose listing describes
// a synchronisation branch, through the exports: the default mode each
// connector gets at the board's open and reset, with its mode's defaults,
// and the not-used connectors of a branch that names only RJ45.
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr const char* kSyncOut = "BoardID0/AcqProp/SyncSettings/SyncIn/SyncOut/";

std::string syncOutItem(const std::string& connector, const std::string& item) {
  const TextAnswer answer = getText(kSyncOut + connector, item);
  return answer.result == 0 ? answer.text : "error " + std::to_string(answer.result);
}

class DescribedSyncOutputs : public HostTest {
 protected:
  bool runWithSyncBranch(const std::string& syncOut) {
    if (inInstalledCopy()) return false;
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        listingsWith4130LvSyncBranch("<SyncSettings><SyncIn Default='Disable'><Mode Mode='Disable'>"
                                     "<SyncOut>" +
                                     syncOut + "</SyncOut></Mode></SyncIn></SyncSettings>"));
  }
  // A board whose reset fails has no default configuration at all.
  void open(int answer = ERR_NONE) {
    writeConfiguration(oneSimulated4130Lv());
    ASSERT_EQ(start().result, 0);
    EXPECT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), answer);
  }
  static void reset(int answer = ERR_NONE) { EXPECT_EQ(api().SetParam_i32(0, CMD_RESET_BOARD, 0), answer); }
};

// BNC's default mode "PPS"; AUX's "Frequency" comes with its continuous
// output and the PTP defaults of RJ45's "PTP" mode.
const char* const kThreeConnectors =
    "<BNC Default='PPS'><Mode Mode='Disable'/><Mode Mode='PPS'/></BNC>"
    "<AUX Default='Frequency'><Mode Mode='Disable'/><Mode Mode='Frequency'>"
    "<ContinuousOutput Default='1'><ID0>False</ID0><ID1>True</ID1></ContinuousOutput></Mode></AUX>"
    "<RJ45 Default='PTP'><Mode Mode='Disable'/><Mode Mode='PTP'>"
    "<DelayMechanism Default='1'><ID0>E2E</ID0><ID1>P2P</ID1></DelayMechanism>"
    "<DomainNumber Default='0' ProgMin='0' ProgMax='127'><ID0>0</ID0></DomainNumber>"
    "<UTCOffset Unit='sec' Resolution='1' ResolutionUnit='sec' Default='37 sec' ProgMin='-32768' ProgMax='32767'>"
    "<ID0>0</ID0></UTCOffset>"
    "<AnnounceReceiptTimeout Resolution='1' Default='3' ProgMin='2' ProgMax='255'><ID0>3</ID0>"
    "</AnnounceReceiptTimeout></Mode></RJ45>";

TEST_F(DescribedSyncOutputs, TheOpenAndTheResetGiveEachConnectorItsDefaultMode) {
  if (runWithSyncBranch(kThreeConnectors)) return;
  ASSERT_NO_FATAL_FAILURE(open());
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "after the open" : "after the reset");
    const struct {
      const char* connector;
      const char* item;
      const char* text;
    } cases[] = {
        {"BNC", "mode", "PPS"},
        {"BNC", "ContinuousOutput", "PARAM_NOT_USED"},
        {"aux", "Mode", "Frequency"},
        {"AUX", "ContinuousOutput", "True"},
        {"RJ45", "mode", "PTP"},
        {"RJ45", "delaymechanism", "P2P"},
        {"RJ45", "domainnumber", "0"},
        {"RJ45", "utcoffset", "37 sec"},
        {"RJ45", "announcereceipttimeout", "3"},
        {"RJ45", "protocol", "PARAM_NOT_USED"},
        {"RJ45", "priority1", "PARAM_NOT_USED"},
    };
    for (const auto& c : cases) EXPECT_EQ(syncOutItem(c.connector, c.item), c.text) << c.connector << " " << c.item;
    reset();
  }
  EXPECT_EQ(setText(std::string(kSyncOut) + "RJ45", "mode", "Disable"), ERR_NONE);
  EXPECT_EQ(syncOutItem("RJ45", "mode"), "Disable");
  EXPECT_EQ(syncOutItem("RJ45", "domainnumber"), "PARAM_NOT_USED");
}

TEST_F(DescribedSyncOutputs, ConnectorsTheBranchLeavesOutAreNotUsed) {
  if (runWithSyncBranch("<RJ45 Default='Disable'><Mode Mode='Disable'/></RJ45>")) return;
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(syncOutItem("RJ45", "mode"), "Disable");
  EXPECT_EQ(syncOutItem("RJ45", "protocol"), "PARAM_NOT_USED");
  for (const char* connector : {"AUX", "BNC"}) {
    EXPECT_EQ(syncOutItem(connector, "mode"), "PARAM_NOT_USED") << connector;
    EXPECT_EQ(syncOutItem(connector, "ContinuousOutput"), "PARAM_NOT_USED") << connector;
  }
}

// A default mode the connector does not offer, and a connector without a
// default mode: both keep what they had, and the reset reports the refused
// mode.
TEST_F(DescribedSyncOutputs, AConnectorKeepsItsModeWhenItsDefaultCannotBeSet) {
  if (runWithSyncBranch("<BNC Default='PTP'><Mode Mode='Disable'/></BNC><AUX><Mode Mode='Disable'/></AUX>")) return;
  ASSERT_NO_FATAL_FAILURE(open(ERROR_DEFAULT_CONFIG_NOT_FOUND));
  reset(ERROR_SYNC_OUT_MODE_NOT_VALID);
  EXPECT_EQ(syncOutItem("BNC", "mode"), "Disable");
  EXPECT_EQ(syncOutItem("AUX", "mode"), "Disable");
  EXPECT_EQ(syncOutItem("RJ45", "mode"), "PARAM_NOT_USED");
}

}  // namespace
}  // namespace korva_host
