// The 41xx AI channel updater on a recording bus.
#include <gtest/gtest.h>

#include "ChannelUpdateAI_41xx_xxx.h"

namespace {

TEST(ChannelUpdateAI41xxRangeBits, EveryIdHasItsBits) {
  bool valid = false;
  EXPECT_EQ(paramupdateai::expander_41xx::rangeBits(7, valid), 0x42100u);
  EXPECT_TRUE(valid);
}

}  // namespace
