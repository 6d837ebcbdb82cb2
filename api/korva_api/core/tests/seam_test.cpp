// Seams: a filled seam calls its provider, an empty one answers 100011 (or
// throws for shapes without a result code) and is listed as unfilled.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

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

// Two providers of one seam are a wiring fault: the second fill throws with
// the seam's name and the first provider stays; a test swaps doubles in
// with refill.
TEST_F(Seams, SecondFillThrowsWithTheSeamsNameAndKeepsTheFirstProvider) {
  korva_seams::openCAN.fill([](int board) { return board + 1; });
  try {
    korva_seams::openCAN.fill([](int) { return 0; });
    FAIL() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Seam filled twice: openCAN");
  }
  EXPECT_EQ(korva_seams::openCAN(3), 4);
  const auto first = korva_seams::openCAN.refill([](int board) { return board * 10; });
  EXPECT_EQ(korva_seams::openCAN(3), 30);
  EXPECT_EQ(first(3), 4);
  korva_seams::openCAN.clear();
  korva_seams::openCAN.fill([](int) { return 7; });
  EXPECT_EQ(korva_seams::openCAN(3), 7);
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
