// The choice of a stored CAN FD bit timing among the back end's candidates:
// an equal candidate first, else the nearest by sample point, then by BTL
// and the two segments, the prescaler aside.
#include <gtest/gtest.h>

#include <vector>

#include "ChannelPropCANFD.h"

namespace {

using can::CanBitTiming;

struct SelectCase {
  const char* name;
  CanBitTiming target;
  std::vector<CanBitTiming> candidates;
  CanBitTiming chosen;
};

TEST(CanFdBitTimingSelect, PicksTheEqualElseTheNearestCandidate) {
  const std::vector<CanBitTiming> sweep = {
      {0.8f, 4, 10, 7, 2}, {0.75f, 2, 20, 14, 5}, {0.75f, 1, 40, 29, 10}, {0.75f, 8, 20, 14, 5}};
  const SelectCase cases[] = {
      {"an equal candidate, prescaler included", {0.75f, 1, 40, 29, 10}, sweep, {0.75f, 1, 40, 29, 10}},
      {"the nearest sample point", {0.76f, 0, 0, 0, 0}, {sweep[0], sweep[2]}, sweep[2]},
      {"at one sample point the nearer BTL", {0.75f, 0, 18, 0, 0}, {sweep[2], sweep[1]}, sweep[1]},
      {"equal in every distance: the later one", {0.75f, 0, 20, 14, 5}, {sweep[1], sweep[3]}, sweep[3]},
      {"a sample point below 0.5 counts as 0.7", {0.2f, 0, 10, 7, 2}, {sweep[0], sweep[1]}, sweep[1]},
      {"no candidates: the target, corrected", {0.3f, 5, 6, 7, 8}, {}, {0.7f, 5, 6, 7, 8}},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CanBitTiming got = selectCANFDBitTiming(c.target, c.candidates);
    EXPECT_FLOAT_EQ(got.samplePoint, c.chosen.samplePoint);
    EXPECT_EQ(got.prescaler, c.chosen.prescaler);
    EXPECT_EQ(got.btl, c.chosen.btl);
    EXPECT_EQ(got.tSeg1, c.chosen.tSeg1);
    EXPECT_EQ(got.tSeg2, c.chosen.tSeg2);
  }
}

}  // namespace
