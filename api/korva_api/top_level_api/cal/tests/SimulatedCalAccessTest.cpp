// The calibration access of a simulated 4130 LV in the assembled library,
// started in-process: the hardware range a channel's logical range needs,
// from the described ranges and from the calibrated ranges of the board's
// EEPROM defaults, as the board's access and the library's range seam
// answer it.
#include <gtest/gtest.h>

#include <string>

#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "CalAccess.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "korva_core/Seams.h"
#include "simulated_library.h"

namespace {

class SimulatedCalAccess : public korva_test::SimulatedLibraryFixture {
 protected:
  static int setRange(int channel, const std::string& value) {
    std::string target = "BoardId0/AI" + std::to_string(channel);
    std::string item = "range";
    std::string text = value;
    return VeMaSetParamStruct_str(target.data(), item.data(), text.data());
  }
};

TEST_F(SimulatedCalAccess, TheSmallestRangeThatCoversTheChannelsRangeIsChosen) {
  const std::shared_ptr<cal::IfCalAccess> access =
      getBoardMgr().part<BoardBackendAccess>(0)->getBackends()->getCalAccess();
  ASSERT_NE(access, nullptr);
  const struct Case {
    const char* range;
    std::int32_t id;
    float value;
  } cases[] = {{"1 V", 7, 1.0f}, {"0.5 V", 6, 0.5f}, {"100 V", 13, 100.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    ASSERT_EQ(setRange(2, c.range), 0);
    for (const int source : {cal::eHWRRANGEDEF, cal::eHWRBASECAL}) {
      _sValNode node;
      EXPECT_EQ(access->getHWRangeNode(0, 2, source, node), 0) << source;
      EXPECT_EQ(node.index, c.id) << source;
      EXPECT_EQ(node.value, c.value) << source;
    }
    // What the counter thresholds ask for: the calibrated range.
    std::int32_t index = -1;
    float value = 0.0f;
    EXPECT_EQ(korva_seams::getHWRangeNode(0, 2, index, value), 0);
    EXPECT_EQ(index, c.id);
    EXPECT_EQ(value, c.value);
  }
}

// A determination whose pair the registers cannot hold: a gain far above
// the plain format's 32 and an offset of -1 step.
class OversizedGainAccess : public cal::CalAccessBase {
 public:
  int determineCalData(int, int, cal::CalGainOffset& out) override {
    out = {600000.0, -1.0};
    return 0;
  }
};

std::uint32_t bar1(std::uint32_t offset) {
  std::uint32_t value = 0;
  EXPECT_EQ(getBoardMgr().part<BoardIdentity>(0)->readRegister(1, offset, value), 0) << offset;
  return value;
}

// The simulated 4130 LV keeps the plain gain format (firmware below
// 0x0017): the gain is limited to the register's 0x00FFFFFF and refused
// with 121212, and both registers of the channel are written all the same.
TEST_F(SimulatedCalAccess, AGainTheRegisterCannotHoldIsLimitedWrittenAndRefused) {
  OversizedGainAccess access;
  EXPECT_EQ(access.writeCalData(0, 2), ERROR_AI_RANGE_NOT_VALID);
  EXPECT_EQ(bar1(0x104 + 8 * 2), 0x00FFFFFFu);
  EXPECT_EQ(bar1(0x100 + 8 * 2), 0x00FFFFFEu);
}

}  // namespace
