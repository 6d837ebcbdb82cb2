// The synchronisation of the listed chassis controller 2 (CTRL-V2),
// simulated, through the exports: the input modes of its description with
// their defaults, the time source and cable compensation its timing
// updater writes, and the three sync outputs with their modes, the
// frequency of frequency output 1 that the "cc2compatible" back end sets up
// and the PTP master settings of RJ45.
#include <cstdint>
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr const char* kSyncIn = "BoardID0/AcqProp/SyncSettings/SyncIn";
constexpr uint32_t kTimingControl = 0xBC;
constexpr uint32_t kCableCompensation = 0xCC;
constexpr uint32_t kFrequencyOutput1 = 0x3A0;  // divider - 1, interval, denominator, numerator
constexpr uint64_t kOutputClock = 10'000'000;  // the "Numerator" of the description's frequency settings

std::string output(const std::string& connector) { return std::string(kSyncIn) + "/SyncOut/" + connector; }
std::string read(const std::string& target, const std::string& item) {
  const TextAnswer answer = getText(target, item);
  return answer.result == 0 ? answer.text : "error " + std::to_string(answer.result);
}

// A value table: the answer of each request and what the item reads after.
struct Request {
  const char* item;
  const char* value;
  int result;
  const char* reads;
};
void expectRequests(const std::string& target, std::initializer_list<Request> requests) {
  for (const Request& r : requests) {
    EXPECT_EQ(setText(target, r.item, r.value), r.result) << r.item << " \"" << r.value << "\"";
    EXPECT_EQ(read(target, r.item), r.reads) << r.item << " \"" << r.value << "\"";
  }
}

class Cc2Sync : public HostTest {
 protected:
  void open(int answer = ERR_NONE, const std::string& model = "8200000C") {
    writeConfiguration(simulatedBoards(
        {"<KEY BaseModel='" + model + "' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"}));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), answer);
  }
  // The built listing with one edit after `anchor`, in an installed copy.
  bool runWithEdit(const std::string& anchor, const std::string& text, const std::string& replacement) {
    return runInInstalledCopy(KORVA_HOST_TEST_BINARY, listingsWithEdits({{anchor, text, replacement}}));
  }
};

// Both entries (CTRL-V2, CTRL-V2A) describe the same branch.
TEST_F(Cc2Sync, TheOpenGivesTheInputAndEveryOutputTheirDefaultModes) {
  for (const char* model : {"8200000C", "8200000D"}) {
    SCOPED_TRACE(model);
    ASSERT_NO_FATAL_FAILURE(open(ERR_NONE, model));
    EXPECT_EQ(read(kSyncIn, "mode"), "Disable");
    EXPECT_EQ(read(kSyncIn, "domainnumber"), "PARAM_NOT_USED");
    for (const char* connector : {"RJ45", "BNC", "AUX"}) {
      EXPECT_EQ(read(output(connector), "mode"), "Disable") << connector;
      EXPECT_EQ(read(output(connector), "Frequency"), "PARAM_NOT_USED") << connector;
    }
    // The timeout is the PTP mode's: not used before RJ45 runs PTP.
    EXPECT_EQ(setText(output("RJ45"), "announcereceipttimeout", "3"),
              WARNING_SYNC_OUT_ANNOUNCE_RECEIPT_TIMEOUT_NOT_USED);
    // Every input mode and output mode the branch offers is taken.
    for (const char* mode : {"PTP", "IRIG", "VCXO", "GPS", "Disable"})
      EXPECT_EQ(setText(kSyncIn, "mode", mode), ERR_NONE) << mode;
    for (const char* mode : {"PPS", "ACQRun", "IRIG_B_DC", "Frequency", "ACQClk", "Disable"})
      EXPECT_EQ(setText(output("AUX"), "mode", mode), ERR_NONE) << mode;
    EXPECT_EQ(setText(output("RJ45"), "mode", "PTP"), ERR_NONE);
    stop();
  }
}

TEST_F(Cc2Sync, AnIrigInputProgramsTheTimeSourceAndTheCableCompensation) {
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(setText(kSyncIn, "mode", "NoSuchMode"), ERROR_SYNC_IN_MODE_NOT_VALID);
  ASSERT_EQ(setText(kSyncIn, "mode", "irig"), ERR_NONE);
  EXPECT_EQ(read(kSyncIn, "mode"), "IRIG");
  expectRequests(kSyncIn, {
                              {"irigformat", "IRIG_B_TTL", 291712, "IRIG_B_DC"},  // an alias only
                              {"irigformat", "IRIG_A_DC", 0, "IRIG_A_DC"},
                              {"irigformat", "IRIG_B_DC", 0, "IRIG_B_DC"},
                              {"invertedinput", "False", 0, "False"},
                              {"cablelengthcompensation", "1.5", 291912, "0 sec"},
                              {"cablelengthcompensation", "20 ms", 291910, "0 sec"},
                              {"cablelengthcompensation", "1.5 ms", 0, "0.0015 sec"},
                              {"domainnumber", "5", -292510, "PARAM_NOT_USED"},
                          });
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), ERR_NONE);
  const uint32_t control = simulatedBar1Register(kTimingControl);
  EXPECT_EQ((control >> 12) & 7, 1u) << "the IRIG time source";
  EXPECT_EQ((control >> 1) & 1, 1u) << "the board keeps its own time";
  EXPECT_EQ((control >> 8) & 7, 1u) << "IRIG B";
  EXPECT_EQ((control >> 4) & 3, 0u) << "DC";
  // 1.5 ms: one whole millisecond in bits 31..20, 0.5 ms in 12.5 ns steps.
  EXPECT_EQ(simulatedBar1Register(kCableCompensation), (1u << 20) | 40000u);
}

TEST_F(Cc2Sync, ThePtpInputBringsItsDefaultsAndTheConnectorsTheirModes) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(setText(output("BNC"), "mode", "PPS"), ERR_NONE);
  ASSERT_EQ(setText(kSyncIn, "mode", "PTP"), ERR_NONE);
  const Request defaults[] = {{"domainnumber", "", 0, "0"},     {"announcereceipttimeout", "", 0, "3"},
                              {"delaymechanism", "", 0, "E2E"}, {"profile", "", 0, "Standard_End_To_End"},
                              {"protocol", "", 0, "UDP_IPv4"},  {"announceinterval", "", 0, "interval_1_every_2_sec"}};
  for (const Request& d : defaults) EXPECT_EQ(read(kSyncIn, d.item), d.reads) << d.item;
  // A new input mode gives the outputs their default modes.
  EXPECT_EQ(read(output("BNC"), "mode"), "Disable");
  expectRequests(kSyncIn, {
                              {"domainnumber", "128", 292510, "0"},
                              {"domainnumber", "-1", 292511, "0"},
                              {"domainnumber", "nan", 292512, "0"},
                              {"domainnumber", "5", 0, "5"},
                              {"delaymechanism", "End_To_End", 0, "E2E"},
                              {"announcereceipttimeout", "3.9", -293511, "3"},
                              {"announcereceipttimeout", "x", 293512, "3"},
                              {"protocol", "udp_ipv4", 0, "UDP_IPv4"},
                              {"protocol", "ETH_IEEE_802.3", 291412, "UDP_IPv4"},
                              {"profile", "gPTP", 0, "gPTP"},
                          });
  EXPECT_EQ(read(kSyncIn, "protocol"), "ETH") << "gPTP's own";
  EXPECT_EQ(read(kSyncIn, "syncinterval"), "interval_8_every_1_sec");
  // The same mode again: every setting back to its default.
  ASSERT_EQ(setText(kSyncIn, "mode", "PTP"), ERR_NONE);
  EXPECT_EQ(read(kSyncIn, "domainnumber"), "0");
  EXPECT_EQ(read(kSyncIn, "profile"), "Standard_End_To_End");
  EXPECT_EQ(api().SetParam_i32(0, CMD_RESET_BOARD, 0), ERR_NONE);
  EXPECT_EQ(read(kSyncIn, "mode"), "Disable");
}

TEST_F(Cc2Sync, Rj45RunsPtpAsMasterWithTheDocumentsSettings) {
  ASSERT_NO_FATAL_FAILURE(open());
  // The mode's defaults, some through the profile's dependents, and the
  // record under the connector's own spelling whatever the target's.
  ASSERT_EQ(setText(output("rj45"), "mode", "ptp"), ERR_NONE);
  EXPECT_EQ(read(output("RJ45"), "mode"), "PTP");
  const Request defaults[] = {{"protocol", "", 0, "UDP_IPv4"},
                              {"delaymechanism", "", 0, "E2E"},
                              {"domainnumber", "", 0, "0"},
                              {"announcereceipttimeout", "", 0, "3"},
                              {"announceinterval", "", 0, "interval_1_every_2_sec"},
                              {"utcoffset", "", 0, "37 sec"},
                              {"fixedoffset", "", 0, "0 nsec"},
                              {"twostepenable", "", 0, "True"},
                              {"ptpdestinationmac", "", 0, "x01:1B:19:00:00:00"},
                              {"ContinuousOutput", "", 0, "PARAM_NOT_USED"}};
  for (const Request& d : defaults) EXPECT_EQ(read(output("RJ45"), d.item), d.reads) << d.item;
  expectRequests(output("RJ45"), {
                                     {"protocol", "UDP_IPv4", 0, "UDP_IPv4"},
                                     {"protocol", "Foo", 311512, "UDP_IPv4"},
                                     {"protocol", "ETH", 0, "ETH"},
                                     {"domainnumber", "x", 312112, "0"},
                                     {"domainnumber", "128", 312110, "0"},
                                     {"domainnumber", "-1", 312111, "0"},
                                     {"domainnumber", "24", 0, "24"},
                                     {"priority1", "256", 312210, "128"},
                                     // Whole numbers: 2.7 is cut to 2 and reported adjusted.
                                     {"announcereceipttimeout", "2.7", -312511, "2"},
                                     {"announcereceipttimeout", "1", 312511, "2"},
                                     // Steps of 8 ns: 13 ns is 1.625 steps, stored as 2.
                                     {"fixedoffset", "13 ns", -312411, "16 nsec"},
                                     {"fixedoffset", "-0.4 us", 0, "-0.4 usec"},
                                     {"fixedoffset", "3", 312412, "-0.4 usec"},
                                     {"utcoffset", "18 sec", 0, "18 sec"},
                                     {"delaymechanism", "Peer_To_Peer", 0, "P2P"},
                                     {"ContinuousOutput", "True", -311410, "PARAM_NOT_USED"},
                                     {"Frequency", "1 kHz", -311310, "PARAM_NOT_USED"},
                                 });
  // The profile picks its dependents' variants: gPTP's, peer to peer on
  // Ethernet.
  ASSERT_EQ(setText(output("RJ45"), "profile", "gPTP"), ERR_NONE);
  const Request gPtp[] = {{"announceinterval", "", 0, "interval_1_every_1_sec"},
                          {"syncinterval", "", 0, "interval_8_every_1_sec"},
                          {"delayrequestinterval", "", 0, "interval_1_every_1_sec"},
                          {"delaymechanism", "", 0, "P2P"},
                          {"protocol", "", 0, "ETH"},
                          {"ptpdestinationmac", "", 0, "x01:80:C2:00:00:0E"}};
  for (const Request& d : gPtp) EXPECT_EQ(read(output("RJ45"), d.item), d.reads) << d.item;
  EXPECT_EQ(setText(output("RJ45"), "protocol", "UDP_IPv4"), 311512) << "gPTP runs on Ethernet only";
  EXPECT_EQ(setText(output("RJ45"), "delaymechanism", "E2E"), 311612) << "and peer to peer only";
  // The mode again: every RJ45 setting back to its default.
  ASSERT_EQ(setText(output("RJ45"), "mode", "PTP"), ERR_NONE);
  EXPECT_EQ(read(output("RJ45"), "domainnumber"), "0");
  EXPECT_EQ(read(output("RJ45"), "fixedoffset"), "0 nsec");
  EXPECT_EQ(read(output("RJ45"), "profile"), "Standard_End_To_End");
  EXPECT_EQ(read(output("BNC"), "mode"), "Disable") << "the other connectors keep theirs";
}

// The divider of frequency output 1 as the next update of the output
// writes it, checked against the frequency: the clock divided by
// `divider` and one more period every interval + num / denom periods.
void expectFrequencyOutput(uint64_t hertz) {
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_FREQOUTEXTTRIG1, 0), ERR_NONE);
  const uint64_t divider = simulatedBar1Register(kFrequencyOutput1) + 1;
  const uint64_t interval = simulatedBar1Register(kFrequencyOutput1 + 4);
  const uint64_t denom = simulatedBar1Register(kFrequencyOutput1 + 8);
  const uint64_t num = simulatedBar1Register(kFrequencyOutput1 + 0xC);
  SCOPED_TRACE(std::to_string(hertz) + " Hz: " + std::to_string(divider) + " " + std::to_string(interval) + " " +
               std::to_string(denom) + " " + std::to_string(num));
  if (denom == 0) {
    EXPECT_EQ(interval | num, 0u);
    EXPECT_EQ(hertz * divider, kOutputClock);
    return;
  }
  // period = divider + 1 / (interval + num / denom), in clock periods
  const uint64_t cycle = interval * denom + num;
  EXPECT_EQ(hertz * (divider * cycle + denom), kOutputClock * cycle);
}

TEST_F(Cc2Sync, BncRunsAFrequencyTheBackEndCanMake) {
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(setText(output("BNC"), "mode", "NoSuch"), ERROR_SYNC_OUT_MODE_NOT_VALID);
  EXPECT_EQ(setText(output("BNC"), "mode", "PTP"), ERROR_SYNC_OUT_MODE_NOT_VALID) << "RJ45's only";
  EXPECT_EQ(read(output("BNC"), "mode"), "Disable");
  ASSERT_EQ(setText(output("BNC"), "mode", "Frequency"), ERR_NONE);
  // The mode's default frequency, and its DefaultSettings' output.
  EXPECT_EQ(read(output("BNC"), "Frequency"), "1000 Hz");
  EXPECT_EQ(read(output("BNC"), "ContinuousOutput"), "False");
  expectRequests(output("BNC"), {
                                    {"Frequency", "2 kHz", 0, "2000 Hz"},
                                    // The divider makes whole hertz only.
                                    {"Frequency", "7.9 Hz", WARNING_SYNC_OUT_FREQUENCY_ADJUSTED, "7 Hz"},
                                    {"Frequency", "1000", ERROR_SYNC_OUT_FREQUENCY_NOT_VALID, "7 Hz"},
                                    {"Frequency", "1 s", ERROR_SYNC_OUT_FREQUENCY_NOT_VALID, "7 Hz"},
                                    {"Frequency", "20 MHz", ERROR_SYNC_OUT_FREQUENCY_TOO_HIGH, "7 Hz"},
                                    {"Frequency", "0.5 Hz", ERROR_SYNC_OUT_FREQUENCY_TOO_LOW, "7 Hz"},
                                    {"ContinuousOutput", "True", 0, "True"},
                                    {"ContinuousOutput", "Maybe", 311412, "True"},
                                });
  EXPECT_EQ(setText(output("BNC"), "Frequency[asRational()]", "1 kHz"), ERR_COMMAND_INVALID);
  EXPECT_EQ(read(output("BNC"), "Frequency[asRational()]"), "7 Hz");
  EXPECT_EQ(read("BoardID0/FreqOut1", "ContinuousOutput"), "True");
  ASSERT_NO_FATAL_FAILURE(expectFrequencyOutput(7));
  // 10 MHz / 7: 1428571 periods, one more every 2 + 1/3 outputs.
  EXPECT_EQ(simulatedBar1Register(kFrequencyOutput1), 1'428'570u);
  for (const auto& [text, hertz] :
       {std::pair{"1 kHz", 1000u}, {"44100 Hz", 44100u}, {"10 MHz", 10'000'000u}, {"3 Hz", 3u}, {"1 Hz", 1u}}) {
    SCOPED_TRACE(text);
    ASSERT_EQ(setText(output("BNC"), "Frequency", text), ERR_NONE);
    ASSERT_NO_FATAL_FAILURE(expectFrequencyOutput(hertz));
  }
  ASSERT_EQ(setText(output("BNC"), "mode", "PPS"), ERR_NONE);
  EXPECT_EQ(setText(output("BNC"), "Frequency", "1 kHz"), WARNING_SYNC_OUT_FREQUENCY_NOT_USED);
  EXPECT_EQ(setText(output("BNC"), "ContinuousOutput", "True"), WARNING_SYNC_OUT_CONTINUOUS_OUTPUT_NOT_USED);
  EXPECT_EQ(read(output("BNC"), "Frequency"), "PARAM_NOT_USED");
}

// A DefaultSettings command of RJ45's PTP mode that sets the mode again
// would start the mode anew without end: refused, and the mode set that
// ran it answers the error and leaves the connector as it was.
TEST_F(Cc2Sync, AModeSetFromItsOwnDefaultSettingsEnds) {
  if (runWithEdit("<RJ45 Default=\"Disable\">", "<Mode Mode=\"PTP\">",
                  "<Mode Mode=\"PTP\"><DefaultSettings>"
                  "<Setting Path=\"AcqProp/SyncSettings/SyncIn/SyncOut/RJ45\" Item=\"Mode\">PTP</Setting>"
                  "<Setting Path=\"AcqProp/SyncSettings/SyncIn/SyncOut/RJ45\" Item=\"domainnumber\">9</Setting>"
                  "</DefaultSettings>"))
    return;
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(setText(output("RJ45"), "mode", "PTP"), ERR_INTERNAL_ERROR);
  EXPECT_EQ(read(output("RJ45"), "mode"), "Disable");
  EXPECT_EQ(read(output("RJ45"), "domainnumber"), "PARAM_NOT_USED");
}

// Without a back end nothing would run a connector's mode: refused,
// nothing changed; the board's reset cannot set the default modes either.
TEST_F(Cc2Sync, WithoutSyncOutputBackEndAConnectorTakesNoMode) {
  if (runWithEdit("BoardName=\"CTRL-V2\"", "<SyncOut>cc2compatible</SyncOut>", "")) return;
  ASSERT_NO_FATAL_FAILURE(open(ERROR_DEFAULT_CONFIG_NOT_FOUND));
  EXPECT_EQ(setText(output("BNC"), "mode", "PPS"), ERR_INTERNAL_ERROR);
  EXPECT_EQ(read(output("BNC"), "mode"), "Disable");
}

// A network node's timing updater keeps the PTP role it runs in: the
// simulated node runs as PTP slave, and the open gives the input that
// mode rather than the description's default. It keeps a mode for RJ45
// alone: BNC and AUX keep their defaults.
TEST_F(Cc2Sync, APersistedModeOfANetworkNodeWinsOverTheDefault) {
  if (runWithEdit("BoardName=\"CTRL-V2\"", "TimingUpdate_CC2", "TimingUpdate_QUELTA")) return;
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(read(kSyncIn, "mode"), "PTP");
  EXPECT_EQ(read(kSyncIn, "domainnumber"), "0");
  EXPECT_EQ(read(output("RJ45"), "mode"), "Disable") << "a slave is no master";
  EXPECT_EQ(read(output("BNC"), "mode"), "Disable");
}

}  // namespace
}  // namespace korva_host
