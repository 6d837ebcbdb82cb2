// The listed DI64 board through the exports: its bring-up sets the
// identification LED's expander (PCA9554 at 0x3A on the base-board bus) to
// 0xC0, and the LED commands drive its outputs 7 and 6.
#include <cstdint>
#include <string>

#include "HostLibrary.h"
#include "sim_support.h"
#include "simulated_expander.h"

namespace korva_host {
namespace {

constexpr int kLedExpander = 0x74;  // 8-bit form of 0x3A
constexpr std::uint32_t kBaseBoardBus = 0x4000000;

class Di64 : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(
        simulatedBoards({"<KEY BaseModel='02000006' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"}));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(getText("BoardId0", "boardname").text, "KORVA-DI64");
  }
  static std::uint32_t led() { return simulatedExpander(kLedExpander, kBaseBoardBus) & 0xFF; }
};

TEST_F(Di64, TheOpenSetsTheLedExpanderAndTheCommandsDriveIt) {
  EXPECT_EQ(led(), 0xC0u) << "the open leaves both elements dark";
  const struct {
    std::int32_t command;
    std::int32_t colour;
    int result;
    std::uint32_t outputs;
  } steps[] = {
      {CMD_IDLED_BOARD_ON, 1, ERR_NONE, 0x80},
      {CMD_IDLED_BOARD_ON, 3, ERR_NONE, 0x00},
      {CMD_IDLED_BOARD_OFF, 0, ERR_NONE, 0xC0},
      {CMD_IDLED_BOARD_ON, 2, ERR_NONE, 0x40},
      {CMD_IDLED_BOARD_ON, 4, ERR_IDLEDBOARD_COLOR_SUPPORTED, 0x40},  // nothing written
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(s.command) + " " + std::to_string(s.colour));
    EXPECT_EQ(api().SetParam_i32(0, s.command, s.colour), s.result);
    EXPECT_EQ(led(), s.outputs);
  }
}

}  // namespace
}  // namespace korva_host
