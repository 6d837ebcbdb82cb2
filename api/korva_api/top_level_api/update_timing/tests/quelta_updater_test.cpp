// The network-node timing updater on a board with scripted registers: the
// ptp4l configuration texts of the three roles, when the node's PTP
// function is restarted, the persisted role and the text comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ApiErrorCodes.h"
#include "SyncSettings.h"
#include "UpdateTimingQuelta.h"
#include "korva_core/DriverState.h"
#include "timing_fixture.h"

namespace timing_test {
namespace {

using namespace param_update_timing;

// The lines between the role lines and the port section.
std::string recordPart(const std::string& text, const std::string& roleLines) {
  // The anchors are the first occurrence of the role lines and the last "[eth0]" line, so what is
  // cut out begins right behind the role lines and leaves them out of the expected texts.
  const std::size_t from = text.find(roleLines);
  const std::size_t to = text.rfind("[eth0]\n");
  // The npos checks come first because npos plus a length would wrap. The last check keeps the
  // unsigned length below from wrapping when the port section starts before the role lines end.
  // The marker differs from every expected text, so a missing anchor fails the comparison.
  if (from == std::string::npos || to == std::string::npos || to < from + roleLines.size()) return "<no record part>";
  return text.substr(from + roleLines.size(), to - from - roleLines.size());
}

class QueltaTest : public TimingBoardTest {
 protected:
  void SetUp() override {
    TimingBoardTest::SetUp();
    // The constructor of UpdateTimingQuelta looks at this global: with it set a node starts as
    // slave with a text, without it in role 0 with none. It must be set before a test builds its
    // node.
    g_simulatedMode = true;
  }
  void TearDown() override {
    g_simulatedMode = false;
    // One test writes to the global record of board 1, so it goes back to its defaults here and
    // does not leak into later tests.
    g_boardProps[1].SyncInProp = BOARD_ACQUISITION_SYNC_IN_PROP{};
    TimingBoardTest::TearDown();
  }
  static BOARD_ACQUISITION_SYNC_IN_PROP& in() { return record().SyncInProp; }
  static BOARD_ACQUISITION_SYNC_OUT_PROP& rj45() { return getSyncInConnectorProp(0, kSyncConnectorRj45); }
  std::size_t restarts() const {
    // A restart shows as a write to 0xBC with bit 0 set, for example 0x50001. Writes with bit 0
    // clear are not counted.
    const auto writes = writesTo(0xBC);
    return static_cast<std::size_t>(std::count_if(writes.begin(), writes.end(), [](auto w) { return (w & 1u) != 0; }));
  }
};

TEST_F(QueltaTest, WithoutRoleTheTextIsTheFixedSlaveText) {
  UpdateTimingQuelta node(0);
  // The simulated node already holds a slave text from its constructor. setupPtp4l answers true
  // because the fixed text of role 0 differs from it; the result tells whether the text changed,
  // not whether the call succeeded.
  ASSERT_TRUE(node.setupPtp4l(0, 0));
  const std::string text = node.getPtp4lConfig();
  EXPECT_EQ(text.size(), 904u);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // rfind with position 0 can match at the start alone, which makes this a prefix test.
  EXPECT_EQ(text.rfind("[global]\nverbose           0\ntx_timestamp_timeout\t20\n", 0), 0u);
  EXPECT_NE(text.find("\n# pi hickup settings\nhu_min_start_threshold      100\n"), std::string::npos);
  EXPECT_NE(text.find("\ningressLatency         -145\nslaveOnly         1\nnetwork_transport UDPv4\n"),
            std::string::npos);
  EXPECT_EQ(recordPart(text, "slaveOnly         1\n"),
            "network_transport UDPv4\nlogAnnounceInterval 1\nlogSyncInterval 0\ndelay_mechanism E2E\n"
            "logMinDelayReqInterval 0\nannounceReceiptTimeout 6\ntwoStepFlag 1\nfollow_up_info 0\n"
            "ptp_dst_mac 01:1B:19:00:00:00\n");
  // The same text again changes nothing.
  EXPECT_FALSE(node.setupPtp4l(0, 0));
}

// Role 2 takes its lines from the sync input record and role 1 from the RJ45 output. Interval
// codes 0 to 8 become code minus 3: sync 4 gives 1, announce 8 gives 5, delay request 0 gives -3.
// Announce 9 is out of range and gives 0. Delay code 3 selects P2P, which also changes the name of
// the delay request line.
TEST_F(QueltaTest, TheRecordLinesFollowTheSettingsOfTheRole) {
  const struct {
    int kind;
    std::uint32_t protocol, delay, announce, sync, delayRequest, twoStep, mac;
    bool optionals;
    const char* roleLines;
    const char* lines;
  } cases[] = {
      {2, 2, 3, 9, 4, 0, 0, 0, false, "slaveOnly         1\n",
       "network_transport UDPv4\nlogAnnounceInterval 0\nlogSyncInterval 1\ndelay_mechanism P2P\n"
       "logMinPdelayReqInterval -3\ntwoStepFlag 0\nfollow_up_info 0\nptp_dst_mac 01:1B:19:00:00:00\n"},
      {1, 0, 2, 8, 0, 5, 1, 1, true, "slaveOnly         0\nmasterOnly        1\n",
       "network_transport L2\nutc_offset 37\nlogAnnounceInterval 5\nlogSyncInterval -3\ndelay_mechanism E2E\n"
       "logMinDelayReqInterval 2\nannounceReceiptTimeout 3\ntwoStepFlag 1\nfollow_up_info 0\n"
       "ptp_dst_mac 01:80:C2:00:00:0E\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The parameter is generic because the input and the output record are different types with
    // the same PTP fields.
    const auto fill = [&](auto& r) {
      r.Protocol = c.protocol;
      r.DelayMechanism = c.delay;
      r.AnnounceInterval = c.announce;
      r.SyncInterval = c.sync;
      r.DelayRequestInterval = c.delayRequest;
      r.TwoStepEnable = c.twoStep;
      r.PTPDestinationMac = c.mac;
      // Left unset, these two settings produce no utc_offset and no announceReceiptTimeout line,
      // as the slave case expects. Set, they appear with 37 and 3.
      if (c.optionals) {
        ScalarSteps offset;
        offset.count = 37;
        offset.step = Scalar(1, 1, makeUnitCode(7, 0));
        offset.sourceUnit = makeUnitCode(7, 0);
        r.UTCOffset = offset;
        FloatSteps timeout;
        timeout.count = 3;
        r.AnnounceReceiptTimeout = timeout;
      }
    };
    // Just the record belonging to the role is filled, so a text built from the other record would
    // not match.
    if (c.kind == 2) fill(in());
    if (c.kind == 1) fill(rj45());
    UpdateTimingQuelta node(0);
    // The result is not checked: the simulated constructor can already have built this same slave
    // text, and then nothing changes.
    node.setupPtp4l(c.kind, 0);
    EXPECT_EQ(recordPart(node.getPtp4lConfig(), c.roleLines), c.lines);
  }
}

// The two boards get different protocols, so a node for board 1 that read the record of board 0
// would show UDPv4 instead of L2.
TEST_F(QueltaTest, ASimulatedNodeStartsAsSlaveWithTheTextOfItsOwnBoard) {
  g_boardProps[1].SyncInProp.Protocol = 0;  // board 1: L2
  in().Protocol = 1;                        // board 0: UDPv4
  UpdateTimingQuelta node(1);
  EXPECT_EQ(node.ptpRole, 2);
  EXPECT_NE(node.getPtp4lConfig().find("slaveOnly         1\nnetwork_transport L2\n"), std::string::npos);

  // Outside simulation the constructor leaves role 0 and an empty text.
  g_simulatedMode = false;
  UpdateTimingQuelta onHardware(0);
  EXPECT_EQ(onHardware.ptpRole, 0);
  EXPECT_EQ(onHardware.getPtp4lConfig(), "");
}

TEST_F(QueltaTest, TheNodeRestartsWhenItsTextOrItsRoleChanges) {
  UpdateTimingQuelta node(0);  // slave, slave text
  // Bits above bit 0 are preset to show that the restart keeps them: 0x50000 becomes 0x50001.
  registers->values[0xBC] = 0x50000;
  // No settings: the role-0 text is new.
  EXPECT_EQ(node.updateHardware(0), 0);
  EXPECT_EQ(node.getPtp4lConfig().size(), 904u);
  EXPECT_EQ(restarts(), 1u);
  EXPECT_EQ(registers->values[0xBC], 0x50001u);
  // Unchanged: nothing.
  EXPECT_EQ(node.updateHardware(0), 0);
  EXPECT_EQ(restarts(), 1u);
  // Input PTP: slave, new text.
  in().Mode = kSyncInPtp;
  // Neither the role nor the text is passed in: updateHardware derives both from the record's
  // modes, here going from role 0 to role 2.
  EXPECT_EQ(node.updateHardware(0), 0);
  EXPECT_EQ(node.ptpRole, 2);
  EXPECT_EQ(restarts(), 2u);
  // The RJ45 output wins: master text and a restart.
  rj45().Mode = kSyncOutPtp;
  EXPECT_EQ(node.updateHardware(0), 0);
  EXPECT_EQ(node.ptpRole, 1);
  EXPECT_NE(node.getPtp4lConfig().find("masterOnly        1\n"), std::string::npos);
  EXPECT_EQ(restarts(), 3u);
  // The input record still says PTP at this point. The persisted input mode follows the role
  // taken, so a master stores "Disable" for it.
  EXPECT_EQ(node.getSetting("SyncIn/Mode"), "Disable");
  EXPECT_EQ(node.getSetting("SyncIn/SyncOut/RJ45/Mode"), "PTP");
  // The settings are found under their full path; the bare name gives an empty string.
  EXPECT_EQ(node.getSetting("Mode"), "");
  ASSERT_TRUE(node.getPersistentSettings().has_value());
  EXPECT_EQ(node.getPersistentSettings()->get().getSetting("SyncIn/Mode"), "Disable");

  // A master that becomes a slave restarts; a failed restart is answered
  // and the role is taken all the same.
  registers->failWrites.insert(0xBC);
  // With the output disabled, the input mode that was left on PTP decides again, and the node
  // returns to role 2.
  rj45().Mode = kSyncOutDisable;
  EXPECT_EQ(node.updateHardware(0), ERROR_REGISTER_WRITE_FAILED);
  EXPECT_EQ(node.ptpRole, 2);
  EXPECT_EQ(node.getSetting("SyncIn/Mode"), "PTP");
  registers->failWrites.clear();
  registers->failReads.insert(0xBC);
  in().Mode = kSyncInDisable;
  // All writes are counted here, not just restarts, so any write made after the failed read of the
  // control word would show.
  const std::size_t before = writesTo(0xBC).size();
  EXPECT_EQ(node.updateHardware(0), ERROR_REGISTER_READ_FAILED);
  EXPECT_EQ(writesTo(0xBC).size(), before);
}

// The first issueResync on a node restarts it; the later ones answer 0 without touching bit 0
// again.
TEST_F(QueltaTest, OnlyTheFirstResynchronisationRestarts) {
  UpdateTimingQuelta node(0);
  EXPECT_EQ(node.issueResync(0), 0);
  EXPECT_EQ(restarts(), 1u);
  EXPECT_EQ(node.issueResync(0), 0);
  EXPECT_EQ(node.issueResync(0), 0);
  EXPECT_EQ(restarts(), 1u);

  // The start value 7 is no expected answer, so the 1 must have been written by the call.
  std::int32_t state = 7;
  EXPECT_EQ(node.getTimingState(0, &state), 0);
  EXPECT_EQ(state, 1);
  EXPECT_TRUE(node.hasBoardTiming(0));
  EXPECT_FALSE(node.isBoardInTimingMode(0));
  // The mode is read from the record at the time of the call; no updateHardware is needed in
  // between.
  rj45().Mode = kSyncOutPtp;
  EXPECT_TRUE(node.isBoardInTimingMode(0));
  EXPECT_EQ(node.updateAcqStartTimeStruct(0), WARNING_FUNCTION_NOT_IMPLEMENTED);
  std::uint8_t byte = 0;
  EXPECT_EQ(node.readMcuByte(0, 0x10, &byte), WARNING_FUNCTION_NOT_IMPLEMENTED);
}

// The first argument is the new text, the second the old one. Lines are compared as sets, so a
// changed order is no difference.
TEST(Ptp4lTexts, TheComparisonListsTheNewLinesAndSeesRemovedOnes) {
  std::string changes;
  EXPECT_FALSE(diffPtp4lConfigs("b\na\n", "a\nb\n", changes));
  EXPECT_EQ(changes, "");
  EXPECT_TRUE(diffPtp4lConfigs("a\nc\nb\n", "a\nb\n", changes));
  EXPECT_EQ(changes, "c\n");
  // Without this, the "c" listed by the previous call could be mistaken for a result of the next
  // one.
  changes.clear();
  // A line only the old text has: the sets differ in size, nothing listed.
  EXPECT_TRUE(diffPtp4lConfigs("a\n", "a\nb\n", changes));
  EXPECT_EQ(changes, "");
  // CR and LF both split.
  EXPECT_FALSE(diffPtp4lConfigs("a\r\nb\n", "a\nb\n\n", changes));
}

}  // namespace
}  // namespace timing_test
