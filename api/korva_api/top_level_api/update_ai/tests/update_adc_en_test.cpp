/*
 * Computes ADC enable masks from the board record and lets updaters chosen by name write them,
 * checked against a register double that logs writes and can be told to fail. A test sets the
 * channels and the resolution in the record, names an updater in the board description, runs it
 * and compares the logged writes or the register contents. The updater names are registered in
 * SetUp, before a description is resolved. A second fixture checks which names yield an
 * analog-input updater and that a board without outputs yields no output ones.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "ApiErrorCodes.h"
#include "UpdateBoardFixture.h"
#include "paramupdateai.h"

namespace {

class AdcEnableTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    paramupdateai::registerUpdateAiBackends();
  }
  // The ADC-enable updater the key names.
  std::shared_ptr<paramupdateai::IfUpdateAdcEn> updater(const std::string& name) {
    // Describing the board again before the back ends are asked lets one test go through several
    // updaters in turn.
    describe("<AdcEnUpdateType>" + name + "</AdcEnUpdateType>");
    return backendAccess().getBackends()->getUpdateAdcEn();
  }
};

// A channel has two bits, at bit 2 * channel: 24 bit gives code 1, 16 bit code 2, 32 bit code 3,
// and 20 or the not-supported marker code 0. With channels 0 and 2 used, 24 bit gives 1 | 1 << 4 =
// 0x11.
TEST_F(AdcEnableTest, TheMaskCarriesTheSampleFormatOfEachUsedChannel) {
  const struct Case {
    std::uint32_t resolution;
    std::uint64_t mask;
  } cases[] = {{24, 0x11}, {16, 0x22}, {32, 0x33}, {20, 0x00}, {0x7FFFFC00u, 0x00}};
  channels(4, {0, 2});
  for (const Case& c : cases) {
    record().SampleRateInfo[0].Resolution = c.resolution;
    EXPECT_EQ(paramupdateai::computeAdcEnableMask(record()), c.mask) << c.resolution;
  }
  // Channels beyond the installed count do not count.
  channels(2, {0});
  // Channel 2 is marked used directly in the record although only two channels are installed, so
  // only the code 3 of channel 0 may show.
  record().AiChnProp[2].Used = 1;
  record().SampleRateInfo[0].Resolution = 32;
  EXPECT_EQ(paramupdateai::computeAdcEnableMask(record()), 0x3u);
}

// Twenty channels of two bits take 40 bits: 32 go to 0x8C and the remaining 8, 0xFF, to 0x90. The
// one-register updater leaves the upper word out.
TEST_F(AdcEnableTest, TheAvalonUpdatersWriteTheMaskWords) {
  channels(20, {});
  for (std::uint32_t i = 0; i < 20; ++i) record().AiChnProp[i].Used = 1;
  record().SampleRateInfo[0].Resolution = 32;
  ASSERT_EQ(updater("AdcEnUpdateAvalonTwoReg")->updateAdcEn(), 0);
  EXPECT_EQ(registers->writes, (decltype(registers->writes){{0x8C, 0xFFFFFFFFu}, {0x90, 0xFFu}}));

  registers->writes.clear();
  ASSERT_EQ(updater("AdcEnUpdateAvalonOneReg")->updateAdcEn(), 0);
  EXPECT_EQ(registers->writes, (decltype(registers->writes){{0x8C, 0xFFFFFFFFu}}));
}

TEST_F(AdcEnableTest, AFailedWriteAnswers100010AndEndsTheWrites) {
  channels(4, {0});
  record().SampleRateInfo[0].Resolution = 24;
  // Failed writes are not logged, so an empty log also shows that the two-register updater does
  // not go on to 0x90 once 0x8C has failed.
  registers->failWrites = {0x8C};
  for (const char* name : {"AdcEnUpdateAvalonOneReg", "AdcEnUpdateAvalonTwoReg", "UpdateAdcEnCyclone3WithAi"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(updater(name)->updateAdcEn(), ERR_INTERNAL_ERROR);
    EXPECT_TRUE(registers->writes.empty());
  }
  // Now the first word gets through and the second fails: the error is reported, and no further
  // write takes the first word back.
  registers->failWrites = {0x90};
  EXPECT_EQ(updater("AdcEnUpdateAvalonTwoReg")->updateAdcEn(), ERR_INTERNAL_ERROR);
  EXPECT_EQ(registers->writes.size(), 1u);
}

// At 16 bit one bit enables a pair of channels, so eight channels need bits 0 to 3 (0x0F). At 24
// and 32 bit a channel has a bit of its own (0xFF).
TEST_F(AdcEnableTest, Cyclone3SetsBitsZeroToSevenAndKeepsTheRest) {
  const struct Case {
    std::uint32_t resolution;
    std::uint32_t written;
  } cases[] = {{16, 0xABCDEF0Fu}, {24, 0xABCDEFFFu}, {32, 0xABCDEFFFu}};
  channels(8, {0, 1, 2, 3, 4, 5, 6, 7});
  for (const Case& c : cases) {
    // The preset 0x30 tells replacing from ORing: at 16 bit the low byte must become 0x0F, not
    // 0x3F.
    registers->values[0x8C] = 0xABCDEF00u | 0x30u;
    record().SampleRateInfo[0].Resolution = c.resolution;
    EXPECT_EQ(updater("UpdateAdcEnCyclone3WithAi")->updateAdcEn(), 0);
    EXPECT_EQ(registers->values[0x8C], c.written) << c.resolution;
  }
}

TEST_F(AdcEnableTest, Cyclone3RefusesAChannelWithoutABitAndAFailedRead) {
  registers->values[0x8C] = 0x12345600u;
  record().SampleRateInfo[0].Resolution = 24;
  channels(16, {1, 8});  // channel 8 would need bit 8
  EXPECT_EQ(updater("UpdateAdcEnCyclone3WithAi")->updateAdcEn(), ERR_INTERNAL_ERROR);
  record().SampleRateInfo[0].Resolution = 16;  // pairs: channel 8 is bit 4
  EXPECT_EQ(updater("UpdateAdcEnCyclone3WithAi")->updateAdcEn(), 0);
  // Channel 1 belongs to pair 0 and channel 8 to pair 4, so bits 0 and 4 give 0x11 below the kept
  // 0x123456.
  EXPECT_EQ(registers->values[0x8C], 0x12345611u);

  registers->writes.clear();
  // Without the old contents the upper 24 bits cannot be kept, so a failed read has to end the
  // update before the write.
  registers->failReads = {0x8C};
  EXPECT_EQ(updater("UpdateAdcEnCyclone3WithAi")->updateAdcEn(), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(registers->writes.empty());
}

TEST_F(AdcEnableTest, TheNoneUpdaterWritesNothing) {
  channels(4, {0});
  EXPECT_EQ(updater("UpdateAdcEnNoneUpdater")->updateAdcEn(), 0);
  EXPECT_TRUE(registers->writes.empty());
}

class UpdateAiFactoryTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    paramupdateai::registerUpdateAiBackends();
  }
};

TEST_F(UpdateAiFactoryTest, TheAiUpdaterNameIsComparedWithoutRegardToCase) {
  describe("<AiUpdateType>aiupdate_none</AiUpdateType>");
  auto none = backendAccess().getBackends()->getChannelUpdateAI();
  ASSERT_NE(none, nullptr);
  // A non-null pointer would not show which updater was made; the cast pins the class.
  EXPECT_NE(dynamic_cast<paramupdateai::ChannelUpdateAI_None*>(none.get()), nullptr);
  EXPECT_EQ(none->getBoardIndex(), 0);
  EXPECT_EQ(none->updateChannel(0), 0);
  EXPECT_FALSE(none->needsUnusedChannelUpdate(0));

  // Only case is forgiven: a leading space, an unknown name and an empty one give null, not a
  // fallback updater.
  for (const char* name : {" AiUpdate_None", "AiUpdate_Nothing", ""}) {
    describe(std::string("<AiUpdateType>") + name + "</AiUpdateType>");
    EXPECT_EQ(backendAccess().getBackends()->getChannelUpdateAI(), nullptr) << "'" << name << "'";
  }
  describe("");
  EXPECT_EQ(paramupdateai::createChannelUpdateAI(0), nullptr);
}

// A family's updater is entered by its family, and none is linked into
// this program: its name makes none, and no other updater stands in.
TEST_F(UpdateAiFactoryTest, AFamilysNameWithoutItsFamilyMakesNoUpdater) {
  describe("<AiUpdateType>AiUpdate_BRESK</AiUpdateType>");
  EXPECT_EQ(backendAccess().getBackends()->getChannelUpdateAI(), nullptr);
}

// A board whose updater is no analog-output one has neither views nor
// stream-data enable.
TEST_F(UpdateAiFactoryTest, ABoardWithoutOutputsHasNoOutputViews) {
  describe("<AiUpdateType>AiUpdate_None</AiUpdateType>");
  EXPECT_EQ(backendAccess().getBackends()->getChannelUpdateAO(), nullptr);
  EXPECT_EQ(backendAccess().getBackends()->getChannelUpdateAOStream(), nullptr);
  EXPECT_EQ(backendAccess().getBackends()->getUpdateStreamDataEn(), nullptr);
}

}  // namespace
