// The synchronisation input of a simulated 4130 LV whose listing describes
// a sync-in branch, through the exports: the default mode at open and
// reset, the mode setter with its defaults and DefaultSettings, and the
// setters of the coded, float and scalar settings against the document's
// allowed values, aliases, limits, units and resolutions.
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr const char* kSyncIn = "BoardID0/AcqProp/SyncSettings/SyncIn";

std::string syncIn(const std::string& item) {
  const TextAnswer answer = getText(kSyncIn, item);
  return answer.result == 0 ? answer.text : "error " + std::to_string(answer.result);
}
int setSyncIn(const std::string& item, const std::string& value) { return setText(kSyncIn, item, value); }

// IRIG: a format list with an alias, a cable compensation in steps of
// 12.5 ns up to 10 ms. PTP: coded settings with an alias, a profile whose
// type picks the announce interval, limited floats and a whole-number
// timeout. GPS: DefaultSettings with an unknown item, a good one and a
// command that sets the mode again.
const char* const kModes =
    "<Mode Mode='Disable'/>"
    "<Mode Mode='IRIG'>"
    "<IRIGFormat Default='3'><ID0>IRIG_A_DC</ID0><ID1 Alias='IRIG_B_TTL'>IRIG_B_DC</ID1></IRIGFormat>"
    "<InvertedInput Default='0'><ID0>False</ID0><ID1>True</ID1></InvertedInput>"
    "<CableLengthCompensation Unit='ms' ProgMin='0' ProgMax='10' Resolution='12.5' ResolutionUnit='ns'>"
    "<ID0>0</ID0></CableLengthCompensation>"
    "<PropCoeff><ID0>1</ID0></PropCoeff>"
    "</Mode>"
    "<Mode Mode='PTP'>"
    "<Protocol Default='0'><ID0>ETH</ID0><ID1>UDP_IPv4</ID1></Protocol>"
    "<DelayMechanism Default='0'><ID0 Alias='End_To_End'>E2E</ID0><ID1>P2P</ID1></DelayMechanism>"
    "<DomainNumber Default='0' ProgMin='0' ProgMax='127'><ID0>0</ID0></DomainNumber>"
    "<Priority1><ID0>128</ID0></Priority1>"
    "<AnnounceReceiptTimeout Resolution='1' Default='3' ProgMin='2' ProgMax='255'><ID0>3</ID0>"
    "</AnnounceReceiptTimeout>"
    "<Profile Default='1' ReferenceNode='AnnounceInterval;SyncInterval'>"
    "<ID0 Type='g'>gPTP</ID0><ID1 Type='s'>Standard_End_To_End</ID1></Profile>"
    "<AnnounceInterval Type='g' Default='3'><ID0>interval_1_every_1_sec</ID0></AnnounceInterval>"
    "<AnnounceInterval Type='s' Default='4'><ID0>interval_1_every_2_sec</ID0><ID1>interval_1_every_1_sec</ID1>"
    "</AnnounceInterval>"
    "<SyncInterval Type='g'><ID0>interval_8_every_1_sec</ID0></SyncInterval>"
    "<FixedOffset Unit='ns' Resolution='0.5' ResolutionUnit='ns' ProgMin='-1000' ProgMax='1000' Default='0 ns'>"
    "<ID0>0</ID0></FixedOffset>"
    "</Mode>"
    "<Mode Mode='GPS'>"
    "<Priority2 ProgMin='0' ProgMax='255' Default='1'><ID0>1</ID0></Priority2>"
    "<DefaultSettings>"
    "<Setting Path='AcqProp/SyncSettings/SyncIn' Item='Mode'>GPS</Setting>"
    "<Setting Path='AcqProp/SyncSettings/SyncIn' Item='priority2'>7</Setting>"
    "<Setting Path='AcqProp/SyncSettings/SyncIn' Item='nosuchitem'>1</Setting>"
    "</DefaultSettings></Mode>";

class DescribedSyncInput : public HostTest {
 protected:
  static constexpr bool kWithSyncOutputBackEnd = true;
  bool runWithSyncIn(const std::string& syncIn) { return runWithSyncIn(false, syncIn); }
  bool runWithSyncIn(bool backEnd, const std::string& syncIn) {
    if (inInstalledCopy()) return false;
    const std::string branch = "<SyncSettings>" + syncIn + "</SyncSettings>";
    return runInInstalledCopy(KORVA_HOST_TEST_BINARY, backEnd ? listingsWith4130LvSyncBranch(branch)
                                                              : listingsWith4130LvInsert("</AcqProp>", branch));
  }
  void open(int answer = ERR_NONE) {
    writeConfiguration(oneSimulated4130Lv());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), answer);
  }
};

TEST_F(DescribedSyncInput, TheModeBringsItsDefaultsAndAResetTheDocumentsMode) {
  if (runWithSyncIn(std::string("<SyncIn Default='Disable'>") + kModes + "</SyncIn>")) return;
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(syncIn("mode"), "Disable");
  EXPECT_EQ(syncIn("irigformat"), "PARAM_NOT_USED");
  EXPECT_EQ(syncIn("cablelengthcompensation"), "PARAM_NOT_USED");

  EXPECT_EQ(setSyncIn("mode", "NoSuchMode"), ERROR_SYNC_IN_MODE_NOT_VALID);
  EXPECT_EQ(setSyncIn("mode", "PPS"), ERROR_SYNC_IN_MODE_NOT_VALID) << "a known name the document does not offer";
  EXPECT_EQ(syncIn("mode"), "Disable");

  ASSERT_EQ(setSyncIn("mode", "irig"), 0);
  EXPECT_EQ(syncIn("MODE"), "IRIG");
  EXPECT_EQ(syncIn("irigformat"), "IRIG_B_DC");
  EXPECT_EQ(syncIn("invertedinput"), "False");
  EXPECT_EQ(syncIn("domainnumber"), "PARAM_NOT_USED");

  ASSERT_EQ(setSyncIn("mode", "PTP"), 0);
  const struct {
    const char* item;
    const char* text;
  } ptpDefaults[] = {{"domainnumber", "0"},
                     {"announcereceipttimeout", "3"},
                     {"delaymechanism", "E2E"},
                     {"protocol", "ETH"},
                     {"profile", "Standard_End_To_End"},
                     // The variant of the default profile's type "s".
                     {"announceinterval", "interval_1_every_2_sec"},
                     // No variant of type "s": not used.
                     {"syncinterval", "PARAM_NOT_USED"},
                     {"fixedoffset", "0 nsec"},
                     {"irigformat", "PARAM_NOT_USED"}};
  for (const auto& c : ptpDefaults) EXPECT_EQ(syncIn(c.item), c.text) << c.item;

  // The same mode again: every setting back to its default.
  ASSERT_EQ(setSyncIn("domainnumber", "5"), 0);
  ASSERT_EQ(setSyncIn("mode", "ptp"), 0);
  EXPECT_EQ(syncIn("domainnumber"), "0");

  EXPECT_EQ(api().SetParam_i32(0, CMD_RESET_BOARD, 0), ERR_NONE);
  EXPECT_EQ(syncIn("mode"), "Disable");
  EXPECT_EQ(syncIn("domainnumber"), "PARAM_NOT_USED");
}

TEST_F(DescribedSyncInput, IrigSettingsAreCheckedAgainstTheDocument) {
  if (runWithSyncIn(std::string("<SyncIn Default='IRIG'>") + kModes + "</SyncIn>")) return;
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(syncIn("mode"), "IRIG");
  const struct {
    const char* item;
    const char* value;
    int result;
    const char* reads;  // after the request
  } cases[] = {
      // The direct setters do not consider aliases.
      {"irigformat", "IRIG_B_TTL", 291712, "IRIG_B_DC"},
      {"irigformat", "IRIG_A_DC", 0, "IRIG_A_DC"},
      {"irigformat", "irig_b_dc", 0, "IRIG_B_DC"},
      {"invertedinput", "True", 0, "True"},
      {"invertedinput", "Maybe", 291812, "True"},
      // 1.5 ms is 120000 steps of 12.5 ns.
      {"cablelengthcompensation", "1.5 ms", 0, "1.5 msec"},
      {"cablelengthcompensation", "1.5", 291912, "1.5 msec"},
      {"cablelengthcompensation", "1.5 Hz", 291912, "1.5 msec"},
      {"cablelengthcompensation", "20 ms", 291910, "1.5 msec"},
      {"cablelengthcompensation", "-1 us", 291911, "1.5 msec"},
      // 1.01 us is 80.8 steps of 12.5 ns, stored as 81: 1.0125 us, which
      // the getter prints with six decimals of its unit.
      {"cablelengthcompensation", "1.01 us", -291911, "0.001012 msec"},
      {"propcoeff", "1", 0, "1"},
      // Neither listed nor limited: nothing to check it against.
      {"propcoeff", "2", ERR_INTERNAL_ERROR, "1"},
      {"propcoeff", "x", 292012, "1"},
      {"domainnumber", "5", -292510, "PARAM_NOT_USED"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setSyncIn(c.item, c.value), c.result) << c.item << " " << c.value;
    EXPECT_EQ(syncIn(c.item), c.reads) << c.item << " " << c.value;
  }
}

TEST_F(DescribedSyncInput, PtpSettingsAreCheckedAgainstTheDocument) {
  if (runWithSyncIn(std::string("<SyncIn Default='PTP'>") + kModes + "</SyncIn>")) return;
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(syncIn("mode"), "PTP");
  const struct {
    const char* item;
    const char* value;
    int result;
    const char* reads;
  } cases[] = {
      {"domainnumber", "128", 292510, "0"},
      {"domainnumber", "-1", 292511, "0"},
      {"domainnumber", "nan", 292512, "0"},
      {"domainnumber", " 1", 292512, "0"},
      {"domainnumber", "1a", 292512, "0"},
      {"domainnumber", "", 292512, "0"},
      {"domainnumber", "5", 0, "5"},
      {"domainnumber", "1e2", 0, "100"},
      // Listed, no limits; off the list without limits: not valid.
      {"priority1", "128", 0, "128"},
      {"priority1", "5", 292612, "128"},
      // The alias stands for the value that carries it.
      {"delaymechanism", "End_To_End", 0, "E2E"},
      {"delaymechanism", "P2P", 0, "P2P"},
      {"delaymechanism", "Disabled", 291512, "P2P"},
      {"protocol", "udp_ipv4", 0, "UDP_IPv4"},
      {"protocol", "ETH_IEEE_802.3", 291412, "UDP_IPv4"},
      // Whole numbers: 3.9 is cut to 3 and reported adjusted.
      {"announcereceipttimeout", "3.9", -293511, "3"},
      {"announcereceipttimeout", "7", 0, "7"},
      {"announcereceipttimeout", "x", 293512, "7"},
      {"announcereceipttimeout", "300", 293510, "7"},
      {"announcereceipttimeout", "1", 293511, "7"},
      // Steps of 0.5 ns, half to even: 1.25 ns is 2.5 steps, stored as 2.
      {"fixedoffset", "1.25 ns", -292811, "1 nsec"},
      {"fixedoffset", "1.5 ns", 0, "1.5 nsec"},
      {"fixedoffset", "1.75 ns", -292811, "2 nsec"},
      {"fixedoffset", "3", 292812, "2 nsec"},
      {"fixedoffset", "3 Hz", 292812, "2 nsec"},
      {"fixedoffset", "2 us", 292810, "2 nsec"},
      // Not defined in the mode; the field stays not used.
      {"utcoffset", "37 sec", -293110, "PARAM_NOT_USED"},
      {"irigformat", "IRIG_A_DC", -291710, "PARAM_NOT_USED"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setSyncIn(c.item, c.value), c.result) << c.item << " \"" << c.value << "\"";
    EXPECT_EQ(syncIn(c.item), c.reads) << c.item << " \"" << c.value << "\"";
  }

  // The profile picks the variant of its dependents by type: gPTP's
  // announce interval, and a sync interval that only gPTP offers.
  ASSERT_EQ(setSyncIn("profile", "gPTP"), 0);
  EXPECT_EQ(syncIn("announceinterval"), "interval_1_every_1_sec");
  EXPECT_EQ(syncIn("syncinterval"), "PARAM_NOT_USED");
  EXPECT_EQ(setSyncIn("syncinterval", "interval_8_every_1_sec"), 0);
  EXPECT_EQ(setSyncIn("announceinterval", "interval_1_every_2_sec"), 293212) << "the other type's value";
  ASSERT_EQ(setSyncIn("profile", "Standard_End_To_End"), 0);
  EXPECT_EQ(syncIn("announceinterval"), "interval_1_every_2_sec");
  // The master's current value has no variant of it: not valid, not "not
  // used".
  EXPECT_EQ(setSyncIn("syncinterval", "interval_8_every_1_sec"), 293312);
}

TEST_F(DescribedSyncInput, DefaultSettingsRunEveryCommandAndDoNotRecurse) {
  if (runWithSyncIn(std::string("<SyncIn Default='Disable'>") + kModes + "</SyncIn>")) return;
  ASSERT_NO_FATAL_FAILURE(open());
  // The nested mode command is skipped (100010) and resets nothing, the
  // commands after it run, and the last error, the unknown item's, is the
  // answer: a refused mode, which leaves the input as it was.
  EXPECT_EQ(setSyncIn("mode", "GPS"), ERROR_ACQUISITION_ITEM_NOT_VALID);
  EXPECT_EQ(syncIn("mode"), "Disable");
  EXPECT_EQ(syncIn("priority2"), "PARAM_NOT_USED");
}

// Each input mode gives the output connectors their own default modes: a
// change of the input mode applies them, the same mode again keeps them.
TEST_F(DescribedSyncInput, AChangedModeGivesTheConnectorsTheirDefaultModes) {
  if (runWithSyncIn(
          kWithSyncOutputBackEnd,
          "<SyncIn Default='Disable'>"
          "<Mode Mode='Disable'><SyncOut><RJ45 Default='Disable'><Mode Mode='Disable'/></RJ45></SyncOut></Mode>"
          "<Mode Mode='PTP'><SyncOut><RJ45 Default='PTP'><Mode Mode='Disable'/><Mode Mode='PTP'>"
          "<DomainNumber Default='4' ProgMin='0' ProgMax='127'><ID0>4</ID0></DomainNumber></Mode></RJ45>"
          "</SyncOut></Mode></SyncIn>"))
    return;
  ASSERT_NO_FATAL_FAILURE(open());
  const std::string rj45 = std::string(kSyncIn) + "/SyncOut/RJ45";
  const auto output = [&rj45](const char* item) { return getText(rj45, item).text; };
  EXPECT_EQ(output("mode"), "Disable");
  ASSERT_EQ(setSyncIn("mode", "PTP"), 0);
  EXPECT_EQ(output("mode"), "PTP");
  EXPECT_EQ(output("domainnumber"), "4");
  ASSERT_EQ(setSyncIn("mode", "Disable"), 0);
  EXPECT_EQ(output("mode"), "Disable");
  EXPECT_EQ(output("domainnumber"), "PARAM_NOT_USED");
}

// No default mode and no "Disable": the fresh record's mode is none the
// document defines, so every setter finds its setting not used, nothing
// thrown. The board's default configuration, which writes the mode it
// reads back, fails on that mode.
TEST_F(DescribedSyncInput, ADocumentWithoutDisableLeavesEverySettingNotUsed) {
  if (runWithSyncIn("<SyncIn><Mode Mode='PTP'><DomainNumber ProgMin='0' ProgMax='127'><ID0>0</ID0></DomainNumber>"
                    "<Protocol><ID0>ETH</ID0></Protocol></Mode></SyncIn>"))
    return;
  ASSERT_NO_FATAL_FAILURE(open(ERROR_DEFAULT_CONFIG_FAILED));
  EXPECT_EQ(syncIn("mode"), "Disable");
  EXPECT_EQ(setSyncIn("domainnumber", "5"), -292510);
  EXPECT_EQ(setSyncIn("protocol", "ETH"), -291410);
  EXPECT_EQ(syncIn("domainnumber"), "PARAM_NOT_USED");
  ASSERT_EQ(setSyncIn("mode", "PTP"), 0);
  EXPECT_EQ(setSyncIn("domainnumber", "5"), 0);
}

// The installed listing's 4130 LV describes no synchronisation input.
TEST_F(OpenSimulated4130Lv, ABoardWithoutSyncInputHasNoMode) {
  EXPECT_EQ(setSyncIn("mode", "Disable"), WARNING_SYNC_IN_MODE_NOT_USED);
  EXPECT_EQ(syncIn("mode"), "PARAM_NOT_USED");
  EXPECT_EQ(syncIn("domainnumber"), "PARAM_NOT_USED");
  EXPECT_EQ(setSyncIn("domainnumber", "5"), -292510);
}

}  // namespace
}  // namespace korva_host
