// The AI update command and the sample-rate update on a simulated 4130 LV
// whose listing names the do-nothing AI updater, the one-register ADC
// enable and the direct-division clock path: what a host sets reaches the
// board's registers through the update commands.
#include <filesystem>
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

class UpdateEngine : public HostTest {
 protected:
  // The parent process only installs the copy and runs the child.
  void SetUp() override {
    HostTest::SetUp();
    if (!inInstalledCopy()) return;
    writeConfiguration(oneSimulated4130Lv());
    ASSERT_EQ(start().result, 0);
    api().SetParam_i32(0, CMD_OPEN_BOARD, 0);
  }
  bool runWithUpdaterListing() {
    if (inInstalledCopy()) return false;
    const std::filesystem::path folder = std::filesystem::path(libraryPath()).parent_path();
    std::string listing = readFile(folder / "BoardListing.xml");
    const std::string family = "<AiUpdateType>AiUpdate_41xx_xxx</AiUpdateType>";
    const std::size_t board = listing.find("BoardName=\"4130-LV\"");
    const std::size_t at = board == std::string::npos ? board : listing.find(family, board);
    EXPECT_NE(at, std::string::npos) << "the built listing no longer names the 4130 LV's AI updater";
    if (at != std::string::npos) {
      listing.replace(at, family.size(),
                      "<AiUpdateType>AiUpdate_None</AiUpdateType>"
                      "<AdcEnUpdateType>AdcEnUpdateAvalonOneReg</AdcEnUpdateType>"
                      "<AcqClkPathType>AcqClkPath_Direct_Division</AcqClkPathType>");
    }
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        {{"BoardListing.xml", listing}, {"EnclosureListing.xml", readFile(folder / "EnclosureListing.xml")}});
  }
  static NumberAnswer bar1(uint32_t offset) { return getNumber(0, bar1Register(offset)); }
};

TEST_F(UpdateEngine, TheUsedChannelsReachTheAdcEnableRegister) {
  if (runWithUpdaterListing()) return;
  ASSERT_EQ(setText("BoardId0/AcqProp", "ResolutionAI", "24"), 0);
  for (int channel = 0; channel < 8; ++channel) {
    const bool used = channel == 0 || channel == 2;
    ASSERT_EQ(setText("BoardId0/AI" + std::to_string(channel), "Used", used ? "True" : "False"), 0) << channel;
  }
  // Without the family's AI updater no channel has a calibrated range to
  // scale: the FPGA scaling, the pass's last step after the channels and
  // the registers, answers 100010.
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 100000), ERR_INTERNAL_ERROR);
  const NumberAnswer enable = bar1(0x8C);
  ASSERT_EQ(enable.result, 0);
  EXPECT_EQ(enable.value, 0x11) << "channels 0 and 2 at 24 bits";

  ASSERT_EQ(setText("BoardId0/AI2", "Used", "False"), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 100000), ERR_INTERNAL_ERROR);
  EXPECT_EQ(bar1(0x8C).value, 0x01);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AO_PATTERN, 100000), 0) << "no analog outputs";
}

TEST_F(UpdateEngine, TheSampleRateUpdateProgramsTheDivider) {
  if (runWithUpdaterListing()) return;
  const std::string acq = "BoardId0/AcqProp";
  ASSERT_EQ(setText(acq, "SampleRate", "20000"), 0);
  EXPECT_EQ(getText(acq, "SampleRate").text, "20000");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_SR, 0), 0);
  // 200 MHz / 20 kHz divides evenly: divider 10000, no longer periods.
  const struct {
    uint32_t offset;
    int32_t value;
  } registers[] = {{0x68, 9999}, {0x6C, 0}, {0x70, 0}, {0x74, 0}};
  for (const auto& r : registers) {
    const NumberAnswer answer = bar1(r.offset);
    EXPECT_EQ(answer.result, 0) << std::hex << r.offset;
    EXPECT_EQ(answer.value, r.value) << std::hex << r.offset;
  }
}

}  // namespace
}  // namespace korva_host
