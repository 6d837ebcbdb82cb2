// Seams: a filled seam calls its provider, an empty one answers 100011 (or
// throws for shapes without a result code) and is listed as unfilled.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "korva_core/Seams.h"

namespace {

using korva_seams::SeamNotFilled;
using ::testing::Contains;
using ::testing::Not;

class Seams : public ::testing::Test {
 protected:
  void TearDown() override { korva_seams::clearAllSeams(); }
};

TEST_F(Seams, EmptySeamAnswersNotImplementedAndIsListed) {
  EXPECT_EQ(korva_seams::openCAN(3), 100011);
  EXPECT_THAT(korva_seams::unfilledSeams(), Contains("openCAN 19"));
  korva_seams::openCAN.fill([](int board) { return board * 2; });
  EXPECT_EQ(korva_seams::openCAN(3), 6);
  EXPECT_THAT(korva_seams::unfilledSeams(), Not(Contains("openCAN 19")));
}

TEST_F(Seams, EmptySeamWithoutResultCodeThrowsWithItsName) {
  try {
    korva_seams::rescanChannelModules(0);
    FAIL() << "no exception";
  } catch (const SeamNotFilled& e) {
    EXPECT_STREQ(e.seamName(), "rescanChannelModules");
    EXPECT_EQ(e.code(), 100011);
  }
  EXPECT_THROW(korva_seams::readMcuByte(0, 0, nullptr), SeamNotFilled);
}

TEST_F(Seams, EveryListedSeamIsRegisteredOnceWithAKnownSubsystem) {
  const auto& seams = korva_seams::allSeams();
  std::vector<std::string> names;
  for (const auto* seam : seams) {
    EXPECT_STRNE(korva_seams::subsystemName(seam->subsystem()), "unknown") << seam->name();
    names.emplace_back(seam->name());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

}  // namespace
