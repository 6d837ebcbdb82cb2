// The synchronisation records in the board record, the connector lookups
// and the value tables of their coded settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "BoardProp.h"
#include "KorvaBoardMgr.h"
#include "SyncSettings.h"

namespace {

// The same codes as PROP_MARKER_NOT_SUPPORTED and PROP_MARKER_NAME_UNKNOWN in ValueText.h. The
// lookups return them in place of an index, so they must stay distinct from every real index.
constexpr std::uint32_t kNotUsed = 0x7FFFFC00u;
constexpr std::uint32_t kNotKnown = 0x7FFFF800u;

// The tests work on entry 2 of the global g_boardProps, which outlives each test. It is therefore
// cleared on both sides, so that no mode or setting carries over into the next test.
class SyncRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    createBoardMgr();
    getBoardMgr().createBoards();
    // Cleared only after createBoards(), so the test starts from an empty record whatever the
    // set-up calls left in it.
    g_boardProps[2] = BOARD_PROP{};
  }
  void TearDown() override {
    g_boardProps[2] = BOARD_PROP{};
    releaseBoardMgr();
  }
};

TEST_F(SyncRecords, TheConnectorsAreTheBoardRecordsOwnAndOthersGetOneEmptyRecord) {
  // Addresses are compared, not contents: a getter that returned a copy would lose what its
  // callers write.
  EXPECT_EQ(&getBoardTimingState(2), &g_boardProps[2].SyncInProp);
  EXPECT_EQ(&getSyncInConnectorProp(2, kSyncConnectorAux), &g_boardProps[2].SyncOutProp[0]);
  EXPECT_EQ(&getSyncInConnectorProp(2, kSyncConnectorBnc), &g_boardProps[2].SyncOutProp[1]);
  EXPECT_EQ(&getSyncInConnectorProp(2, kSyncConnectorRj45), &g_boardProps[2].SyncOutProp[2]);

  // A caller that writes into the shared record does not leave it behind.
  getSyncInConnectorProp(2, 3).Mode = kSyncOutPtp;
  // Fetched by a new call, because it is the call that must hand the record out empty.
  const BOARD_ACQUISITION_SYNC_OUT_PROP& other = getSyncInConnectorProp(2, 3);
  EXPECT_EQ(other.Mode, 0u);
  EXPECT_EQ(other.Protocol, 0u);

  EXPECT_EQ(findSyncConnectorProp(2, "rj45"), &g_boardProps[2].SyncOutProp[2]);
  EXPECT_EQ(findSyncConnectorProp(2, "Bnc"), &g_boardProps[2].SyncOutProp[1]);
  // An unknown name gives a null pointer here, while canonicalSyncConnectorName answers with an
  // empty text; a mere beginning such as "RJ4" counts as unknown.
  EXPECT_EQ(findSyncConnectorProp(2, "SyncOut"), nullptr);
  EXPECT_STREQ(canonicalSyncConnectorName("aux"), "AUX");
  EXPECT_STREQ(canonicalSyncConnectorName("RJ4"), "");
  EXPECT_THROW(getBoardTimingState(129), std::out_of_range);
}

TEST_F(SyncRecords, AResetMarksEverySettingNotUsedAndKeepsTheMode) {
  BOARD_ACQUISITION_SYNC_IN_PROP& in = getBoardTimingState(2);
  in.Mode = kSyncInPtp;
  // Even a default ScalarSteps makes the optional hold a value, so the has_value() check below
  // fails unless reset() empties it.
  in.CorrectionLimit = ScalarSteps{};
  in.reset();
  EXPECT_EQ(in.Mode, kSyncInPtp);
  EXPECT_EQ(in.Protocol, kNotUsed);
  EXPECT_EQ(in.PTPDestinationMac, kNotUsed);
  EXPECT_FALSE(in.CorrectionLimit.has_value());
  std::uint32_t bits = 0;
  std::memcpy(&bits, &in.DomainNumber, sizeof bits);
  // The not-used marker stored as a float: 0x7FFFFC00 is 2147482624, which fits 24 significant
  // bits and so converts exactly, giving the pattern 0x4EFFFFF8.
  EXPECT_EQ(bits, 0x4EFFFFF8u);

  BOARD_ACQUISITION_SYNC_OUT_PROP& out = getSyncInConnectorProp(2, kSyncConnectorBnc);
  out.Mode = kSyncOutFrequency;
  out.Frequency = RationalScalar(1000, 1, 0x40000);
  out.reset();
  EXPECT_EQ(out.Mode, kSyncOutFrequency);
  EXPECT_FALSE(out.Frequency.has_value());
  EXPECT_EQ(out.ContinuousOutput, kNotUsed);
}

TEST(SyncValueNames, ModeNamesCoverTheirCodesOnly) {
  EXPECT_STREQ(syncInModeName(0), "Disable");
  EXPECT_STREQ(syncInModeName(5), "VCXO");
  EXPECT_STREQ(syncInModeName(6), "");
  EXPECT_STREQ(syncInModeName(0xFFFFFFFFu), "");
  EXPECT_STREQ(syncOutModeName(6), "PTP");
  EXPECT_STREQ(syncOutModeName(7), "");
  // Runs one past the last named mode, 6, so that an unknown code is also shown to drive no
  // signal.
  for (std::uint32_t mode = 0; mode < 8; ++mode)
    EXPECT_EQ(syncOutDrivesSignal(mode), mode != 0 && mode != 5 && mode != 7) << mode;
}

TEST(SyncValueNames, NamesTurnIntoTheirIndexWithinTheirKind) {
  const struct {
    bool input;
    const char* name;
    // The kind sits in the upper 16 bits, and inputs and outputs number their kinds separately:
    // "udp_ipv4" is index 1 under 0x20000 for an input but under 0x30000 for an output.
    std::uint32_t kindCode;
    std::uint32_t index;
  } cases[] = {
      {true, "udp_ipv4", 0x20000, 1},
      {true, "IRIG_B_DC", 0x20000, kNotKnown},
      {true, "PARAM_NOT_USED", 0x90000, kNotUsed},
      {true, "End_To_End", 0x30000, 2},
      {true, "IRIG_B_TTL", 0x50000, 5},
      {true, "x01:80:C2:00:00:0E", 0xF0000, 1},
      {false, "udp_ipv4", 0x30000, 1},
      {false, "interval_1_every_1_sec", 0x90000, 3},
      {false, "interval_1_every_1_sec", 0xA0000, 3},
      {false, "interval_1_every_1_sec", 0xB0000, 3},
      {false, "NoSuchMode", 0x10000, kNotKnown},
      {false, "PTP", 0x10000, 6},
      {false, "x01:80:C2:00:00:0E", 0x100000, 1},
  };
  for (const auto& c : cases) {
    const std::uint32_t index =
        c.input ? getSyncInValueCode(c.name, c.kindCode) : getSyncOutValueCode(c.name, c.kindCode);
    EXPECT_EQ(index, c.index) << c.name << " kind " << std::hex << c.kindCode;
  }
}

TEST(SyncValueNames, IndicesReadBackAsTheirFirstName) {
  EXPECT_STREQ(getSyncInValueName(0, 0x20000), "ETH");
  EXPECT_STREQ(getSyncInValueName(7, 0x20000), "");
  // The not-used marker has a name of its own and reads back, whereas an index past the table
  // gives an empty text.
  EXPECT_STREQ(getSyncInValueName(kNotUsed, 0x20000), "PARAM_NOT_USED");
  EXPECT_STREQ(getSyncInValueName(2, 0x10000), "PTP");
  EXPECT_STREQ(getSyncOutValueName(0, 0x30000), "ETH");
  EXPECT_STREQ(getSyncOutValueName(kNotKnown, 0x10000), "");
  EXPECT_STREQ(getSyncOutValueName(5, 0x10000), "ACQClk");
}

}  // namespace
