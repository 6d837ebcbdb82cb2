// The data paths on a board with simulated registers: the divider words of
// a network node, the refusals, and the factory keys.
#include <gtest/gtest.h>

#include "AcqPaths.h"
#include "ApiErrorCodes.h"
#include "UpdateBoardFixture.h"

namespace {

// The quelta member is built directly for board 0, so the register tests do not depend on the
// factory or the board description.
class AcqPathTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    acq_path::registerAcqPathBackends();
  }
  acq_path::AcqPathQuelta quelta{0};
};

TEST_F(AcqPathTest, DividerCodes) {
  // Besides the six dividers with a code, the table covers neighbours without one, including 0,
  // which must give code 0 and not fail.
  const std::pair<std::uint32_t, std::uint32_t> codes[] = {{1, 0},  {2, 0},  {5, 1},   {10, 2},   {20, 3},
                                                           {25, 4}, {50, 5}, {100, 6}, {1000, 0}, {0, 0}};
  for (const auto& [divider, code] : codes) EXPECT_EQ(acq_path::dividerCode(divider), code) << divider;
}

TEST_F(AcqPathTest, NetworkNodeWritesItsDividers) {
  channels(3, {});
  record().AiChnProp[0].SampleRateDivider = 1;
  record().AiChnProp[1].SampleRateDivider = 10;
  record().AiChnProp[2].SampleRateDivider = 100;
  // Five counters are the fewest that reach past the gap in the register addresses, which starts
  // after counter 3.
  record().FeatureInfo.Board.MaxChannelCountCNT = 5;
  acq_path::counterSampleRateDivider(record().CntChnProp[4]) = 25;
  acq_path::counterSampleRateDivider(record().CntChnProp[0]) = 5;
  acq_path::discreteSampleRateDivider(record().DiChnProp[0]) = 50;
  // The registers are filled beforehand so that a write that failed to preserve the other bits
  // would show.
  registers->values[0x4020] = 0xFFFFFFFF;
  registers->values[0x4000] = 0x00000ABC;
  ASSERT_EQ(quelta.setupAcqPath(), 0);
  // Channel 0 has divider 1 and adds nothing, channel 1 adds code 2 in bits 7..4 and channel 2
  // code 6 in bits 11..8.
  EXPECT_EQ(registers->values[0x94], 0x620u);
  EXPECT_EQ(registers->values[0x40B4], 5u);
  EXPECT_EQ(registers->values[0x4020], 0xCFFFFFFFu) << "bits 30..28 = 0b100, the others as read";
  EXPECT_EQ(registers->values[0x4000], 0x10000ABCu);
  EXPECT_TRUE(registers->written(0x400C));
  // Counter 4 must land at 0x4020, not directly behind counter 3 at 0x400C.
  EXPECT_FALSE(registers->written(0x4010));
}

TEST_F(AcqPathTest, RefusalsOfTheNetworkNode) {
  channels(9, {});
  EXPECT_EQ(quelta.setupAcqPath(), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(registers->writes.empty()) << "nothing written for a ninth channel";
  // Two channels pass the count check, so the error below can only come from the failed write.
  channels(2, {});
  registers->failWrites = {0x94};
  EXPECT_EQ(quelta.setupAcqPath(), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(registers->written(0x40B4)) << "the other registers are still written";
}

TEST_F(AcqPathTest, FactoryKeys) {
  describe("<AcqDataPathType>acqdatapath_legacy</AcqDataPathType>");
  // The lower-case key must still find the legacy path, whose setup succeeds without a single
  // register write.
  auto legacy = backendAccess().getBackends()->getAcqPath();
  ASSERT_NE(legacy, nullptr);
  EXPECT_EQ(legacy->setupAcqPath(), 0);
  EXPECT_TRUE(registers->writes.empty());
  describe("<AcqDataPathType>AcqDataPath_QUELTA</AcqDataPathType>");
  EXPECT_NE(dynamic_cast<acq_path::AcqPathQuelta*>(backendAccess().getBackends()->getAcqPath().get()), nullptr);
  describe("");
  EXPECT_EQ(backendAccess().getBackends()->getAcqPath(), nullptr);
  // With no path to run, the setup call reports an error instead of passing as nothing to do.
  EXPECT_EQ(backendAccess().setupAcqPath(), ERR_INTERNAL_ERROR);
}

}  // namespace
