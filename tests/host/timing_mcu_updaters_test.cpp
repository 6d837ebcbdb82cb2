// The timing updaters of the timing v3 boards and the second-generation
// chassis controller through the exports, on a simulated TIMING-GNSS whose
// description names the updater and no microcontroller: the timing state,
// the update of the time-source word from the board's default input mode
// (GPS, with no settings of its own), the resynchronisation request and the
// controller byte commands.
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

struct Updater {
  const char* type;        // the description's "Updater/TimingUpdateType"
  uint32_t sourceAndBits;  // BAR1 0xBC after the update, resynchronisation bit aside
};

void PrintTo(const Updater& u, std::ostream* os) { printCase(os, {u.type}); }

// A TIMING-GNSS whose description names another timing updater.
class DescribedTimingBoard : public HostTest {
 protected:
  bool runWithUpdater(const std::string& type) {
    if (inInstalledCopy()) return false;
    return runInInstalledCopy(KORVA_HOST_TEST_BINARY,
                              listingsWithEdits({{"BoardName=\"TIMING-GNSS\"", "TimingUpdate_Legacy", type}}));
  }
  void startAndOpen(const std::string& logger = {}) {
    writeConfiguration(logger + simulatedBoards({"<KEY BaseModel='0200000A' BaseVersion='01000' ConModel='FFFFFFFF' "
                                                 "FeatureSet='00000000'/>"}));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
};

class McuTimingBoard : public DescribedTimingBoard, public ::testing::WithParamInterface<Updater> {};

TEST_P(McuTimingBoard, UpdatesTheTimeSourceWordAndRequestsAResynchronisation) {
  if (runWithUpdater(GetParam().type)) return;
  ASSERT_NO_FATAL_FAILURE(startAndOpen());

  // The simulated status bits 16 and 18: state 1.
  NumberAnswer state = getUntouched(0, CMD_TIMING_STATE);
  EXPECT_EQ(state.result, 0);
  EXPECT_EQ(state.value, 1);

  // The board's input mode is GPS: time source 000. The mode has no
  // settings, so no limit and no cable compensation.
  api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0xAC), 0u);
  EXPECT_EQ(simulatedBar1Register(0xCC), 0u);
  EXPECT_EQ(simulatedBar1Register(0xBC) & 0x7FFEu, GetParam().sourceAndBits);

  EXPECT_EQ(api().SetParam_i32(0, CMD_TIMING_STATE, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0xBC) & 1u, 1u);

  // The board describes no microcontroller: its bytes cannot be read.
  const NumberAnswer byte = getUntouched(0, 0x00100510);
  EXPECT_EQ(byte.result, ERR_INTERNAL_ERROR);
  EXPECT_EQ(byte.value, kUntouched);
}

// V3: bit 1 (the discipline loop) cleared, as neither coefficient is set,
// and bit 11 (inverted input) cleared; CC2: bit 1 set, as a GPS input
// keeps its own time.
INSTANTIATE_TEST_SUITE_P(Updaters, McuTimingBoard,
                         ::testing::Values(Updater{"TimingUpdate_V3", 0x0u}, Updater{"TimingUpdate_CC2", 0x2u}),
                         PrintedCaseName());

// The network node: its ptp4l configuration text and the restarts of its
// PTP function, which set the resynchronisation bit.
class NetworkNodeBoard : public DescribedTimingBoard {
 protected:
  static std::size_t restartsIn(const std::string& log) {
    return linesWith(log, "Entering param_update_timing::UpdateTimingQuelta::restartPTP").size();
  }
};

TEST_F(NetworkNodeBoard, ComposesThePtpTextAndRestartsOnlyWhenItChanges) {
  if (runWithUpdater("TimingUpdate_QUELTA")) return;
  ASSERT_NO_FATAL_FAILURE(startAndOpen(loggerSection("LogFuncCalls")));
  NumberAnswer state = getUntouched(0, CMD_TIMING_STATE);
  EXPECT_EQ(state.result, 0);
  EXPECT_EQ(state.value, 1);

  // The simulated node starts as PTP slave; with no synchronisation
  // setting it has no role: the fixed text, and a restart.
  api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), 0);
  const TextAnswer text = getText(kSystemSim, "<ptp4lconffilecontent board='0'/>", 1 << 12);
  EXPECT_EQ(text.result, 0);
  EXPECT_EQ(text.text.size(), 904u);
  EXPECT_NE(text.text.find("\nslaveOnly         1\nnetwork_transport UDPv4\nlogAnnounceInterval 1\n"),
            std::string::npos)
      << text.text;
  EXPECT_EQ(text.text.substr(text.text.size() - 7), "[eth0]\n");
  EXPECT_EQ(simulatedBar1Register(0xBC) & 1u, 1u);
  // An unchanged update restarts nothing.
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), 0);

  // The first resynchronisation restarts, the next does nothing.
  EXPECT_EQ(api().SetParam_i32(0, CMD_TIMING_STATE, 0), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_TIMING_STATE, 0), 0);

  // A node has no controller bytes.
  const NumberAnswer byte = getUntouched(0, 0x00100510);
  EXPECT_EQ(byte.result, WARNING_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(byte.value, kUntouched);
  stop();
  // One restart for the new text, one for the first resynchronisation.
  EXPECT_EQ(restartsIn(developerLog()), 2u);
}

}  // namespace
}  // namespace korva_host
