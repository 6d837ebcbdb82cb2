// The calibration access of a simulated 4130 LV in the assembled library,
// started in-process: the hardware range a channel's logical range needs,
// from the described ranges and from the calibrated ranges of the board's
// EEPROM defaults, as the board's access and the library's range seam
// answer it.
#include <gtest/gtest.h>

#include <string>

#include "BoardBackendAccess.h"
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

}  // namespace
