// The bring-up of a simulated 4130 LV in the assembled library with the
// family's init function: the library started on the simulated board, the
// board opened as the open command opens it, the bring-up run on it, and
// the simulated chips showing what the family's function wrote.
#include <gtest/gtest.h>

#include "BoardInit.h"
#include "BoardProp.h"
#include "TrimCommands.h"
#include "simulated_library.h"

namespace {

class Simulated4130LvInit : public korva_test::SimulatedLibraryFixture {
 protected:
  // The three ports of a register group, port 0 in bits 7..0.
  static std::uint32_t word24(const korva_api_sim::tca6424::Device& chip, std::uint32_t group) {
    return chip.registerValue(group, 0) | chip.registerValue(group, 1) << 8 | chip.registerValue(group, 2) << 16;
  }
};

TEST_F(Simulated4130LvInit, EveryChannelExpanderIsSetUpAndTheResultIsTheTrims) {
  const std::uint32_t channels = g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI;
  ASSERT_GT(channels, 0u);
  ASSERT_LE(channels, 8u);
  // Leftovers the bring-up must overwrite.
  for (std::uint32_t ch = 0; ch < channels; ++ch) {
    auto chip = chipAt<korva_api_sim::tca6424::Device>(0x10000u << ch, 0x22);
    ASSERT_TRUE(chip) << "channel " << ch;
    chip->setAddress(0x22);
  }

  forgetBringUp(0);
  const int result = BoardInit::initBoardHighLevel(0);

  for (std::uint32_t ch = 0; ch < channels; ++ch) {
    SCOPED_TRACE(ch);
    auto chip = chipAt<korva_api_sim::tca6424::Device>(0x10000u << ch, 0x22);
    ASSERT_TRUE(chip);
    EXPECT_EQ(word24(*chip, korva_api_sim::tca64xx::Configuration), 0u) << "all 24 pins outputs";
    EXPECT_EQ(word24(*chip, korva_api_sim::tca64xx::Output), 0x010000u) << "port 2 bit 0 high, every other output low";
  }
  // Nothing failed before the trims; the trims answer as they answer on
  // their own, the C-trim taken after the common-mode trim.
  const int cmr = CmdUpdateResCMR(0, 0, 100000);
  const int ctrim = CmdUpdateCTRIMM(0, 0, 100000);
  const int expected = ctrim != 0 ? ctrim : cmr;
  EXPECT_EQ(result, expected) << "CMR " << cmr << ", C-trim " << ctrim;
}

}  // namespace
