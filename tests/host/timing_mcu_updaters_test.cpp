// The timing updaters of the timing v3 boards and the second-generation
// chassis controller through the exports, on a simulated TIMING-GNSS whose
// description names the updater and no microcontroller: the timing state,
// the update of the time-source word with no synchronisation settings, the
// resynchronisation request and the controller byte commands.
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int32_t kUntouched = 0x5A5A5A5A;

struct Updater {
  const char* type;        // the description's "Updater/TimingUpdateType"
  uint32_t sourceAndBits;  // BAR1 0xBC after the update, resynchronisation bit aside
};

void PrintTo(const Updater& u, std::ostream* os) { printCase(os, {u.type}); }

class McuTimingBoard : public HostTest, public ::testing::WithParamInterface<Updater> {
 protected:
  bool runWithUpdater() {
    if (inInstalledCopy()) return false;
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        listingsWithEdits({{"BoardName=\"TIMING-GNSS\"", "TimingUpdate_Legacy", GetParam().type}}));
  }
  void startAndOpen() {
    writeConfiguration(
        simulatedBoards({"<KEY BaseModel='0200000A' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"}));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
  NumberAnswer getUntouched(int32_t command) {
    NumberAnswer answer;
    answer.value = kUntouched;
    answer.result = api().GetParam_i32(0, command, &answer.value);
    return answer;
  }
};

TEST_P(McuTimingBoard, UpdatesTheTimeSourceWordAndRequestsAResynchronisation) {
  if (runWithUpdater()) return;
  ASSERT_NO_FATAL_FAILURE(startAndOpen());

  // The simulated status bits 16 and 18: state 1.
  NumberAnswer state = getUntouched(CMD_TIMING_STATE);
  EXPECT_EQ(state.result, 0);
  EXPECT_EQ(state.value, 1);

  // No synchronisation setting: input "Disable" (source 101), no limit and
  // no cable compensation.
  api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0xAC), 0u);
  EXPECT_EQ(simulatedBar1Register(0xCC), 0u);
  EXPECT_EQ(simulatedBar1Register(0xBC) & 0x7FFEu, GetParam().sourceAndBits);

  EXPECT_EQ(api().SetParam_i32(0, CMD_TIMING_STATE, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0xBC) & 1u, 1u);

  // The board describes no microcontroller: its bytes cannot be read.
  const NumberAnswer byte = getUntouched(0x00100510);
  EXPECT_EQ(byte.result, ERR_INTERNAL_ERROR);
  EXPECT_EQ(byte.value, kUntouched);
}

// V3: bit 1 set (both coefficients hold 0), bit 11 (inverted input)
// cleared; CC2: bit 1 cleared for an input without its own time.
INSTANTIATE_TEST_SUITE_P(Updaters, McuTimingBoard,
                         ::testing::Values(Updater{"TimingUpdate_V3", 0x5002u}, Updater{"TimingUpdate_CC2", 0x5000u}),
                         PrintedCaseName());

}  // namespace
}  // namespace korva_host
