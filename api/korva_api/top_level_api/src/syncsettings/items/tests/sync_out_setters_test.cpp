// The sync-output setters in the assembled library on a simulated board,
// with a back end of the test's: what a failing back end leaves in the
// connector's record, and a board without back end.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "SyncOutSetters.h"
#include "sync_out_fixture.h"

namespace sync_out_test {

constexpr const char* kBranch =
    "<SyncIn Default='Disable'><Mode Mode='Disable'><SyncOut><BNC Default='Disable'><Mode Mode='Disable'/>"
    "<Mode Mode='Frequency'>"
    "<Frequency Unit='Hz' ProgMin='1' ProgMax='10000000' Numerator='10000000'><ID0>1000</ID0></Frequency>"
    "<ContinuousOutput Default='0'><ID0>False</ID0><ID1>True</ID1></ContinuousOutput>"
    "</Mode></BNC></SyncOut></Mode></SyncIn>";

class SyncOutSetters : public SyncOutConnectors {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SyncOutConnectors::SetUp());
    ASSERT_NO_FATAL_FAILURE(describe(kBranch));
    bnc().Mode = 4;
    bnc().Frequency = RationalScalar(1000, 1, kHz);
    bnc().ContinuousOutput = 0;
  }
  static BOARD_ACQUISITION_SYNC_OUT_PROP& bnc() { return connector("BNC"); }
  static SyncOutTarget target() { return {"bnc", 0, &bnc()}; }
  std::shared_ptr<RecordingBackend> backend = std::make_shared<RecordingBackend>();
};

TEST_F(SyncOutSetters, AFrequencyTheBackEndCannotSetUpLeavesThePreviousOne) {
  backend->frequencyAnswer = ERROR_SYNC_OUT_FREQUENCY_TOO_LOW;
  EXPECT_EQ(setSyncOutFrequency(target(), "7.9 Hz", backend), ERR_INTERNAL_ERROR);
  ASSERT_EQ(backend->asked.size(), 1u);
  EXPECT_EQ(backend->asked[0], RationalScalar(79, 10, kHz));
  ASSERT_TRUE(bnc().Frequency);
  EXPECT_EQ(*bnc().Frequency, RationalScalar(1000, 1, kHz));

  // A warning of the set-up is no failure: the rounded value is stored.
  backend->frequencyAnswer = -1;
  EXPECT_EQ(setSyncOutFrequency(target(), "7.9 Hz", backend), WARNING_SYNC_OUT_FREQUENCY_ADJUSTED);
  EXPECT_EQ(*bnc().Frequency, RationalScalar(7, 1, kHz));
  EXPECT_EQ(setSyncOutFrequency(target(), "0.002 kHz", backend), ERR_NONE);
  EXPECT_EQ(*bnc().Frequency, RationalScalar(2, 1, kHz));
}

TEST_F(SyncOutSetters, AContinuousOutputTheBackEndRefusesLeavesThePreviousCode) {
  backend->continuousAnswer = ERR_INTERNAL_ERROR;
  EXPECT_EQ(setSyncOutContinuousOutput(target(), "True", backend), ERR_INTERNAL_ERROR);
  EXPECT_EQ(bnc().ContinuousOutput, 0u);
  backend->continuousAnswer = 0;
  EXPECT_EQ(setSyncOutContinuousOutput(target(), "true", backend), ERR_NONE);
  EXPECT_EQ(bnc().ContinuousOutput, 1u);
}

// Without a back end nothing would run what the record says: refused before
// anything is stored.
TEST_F(SyncOutSetters, WithoutBackEndNothingIsStored) {
  EXPECT_EQ(setSyncOutMode(target(), "Disable", nullptr), ERR_INTERNAL_ERROR);
  EXPECT_EQ(bnc().Mode, 4u);
  EXPECT_EQ(setSyncOutFrequency(target(), "5 Hz", nullptr), ERR_INTERNAL_ERROR);
  EXPECT_EQ(*bnc().Frequency, RationalScalar(1000, 1, kHz));
  EXPECT_EQ(setSyncOutContinuousOutput(target(), "True", nullptr), ERR_INTERNAL_ERROR);
  EXPECT_EQ(bnc().ContinuousOutput, 0u);
  // The checks before it still answer first.
  EXPECT_EQ(setSyncOutMode(target(), "PTP", nullptr), ERROR_SYNC_OUT_MODE_NOT_VALID);
  EXPECT_EQ(setSyncOutFrequency(target(), "5", nullptr), ERROR_SYNC_OUT_FREQUENCY_NOT_VALID);
  EXPECT_EQ(setSyncOutMode({"SyncOut", 0, nullptr}, "Disable", backend), ERR_TARGET_UNKNOWN);
}

TEST_F(SyncOutSetters, TheModeResetsTheRecordAndAsksForTheImplicitSettings) {
  bnc().Protocol = 1;
  EXPECT_EQ(setSyncOutMode(target(), "frequency", backend), ERR_NONE);
  EXPECT_EQ(bnc().Mode, 4u);
  EXPECT_FALSE(bnc().Frequency) << "the mode's Frequency has no Default";
  EXPECT_EQ(bnc().ContinuousOutput, 0u);
  EXPECT_EQ(bnc().Protocol, kNotUsed);
}

}  // namespace sync_out_test
