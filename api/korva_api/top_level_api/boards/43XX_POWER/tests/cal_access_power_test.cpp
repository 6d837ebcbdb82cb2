// The 43xx POWER calibration access and the SUB module updaters on a board
// whose BAR1 registers are recorded: what the exports cannot show (the
// amplifier type texts, the shunt answer, the offset compensation, the
// channel select written only when it changes, failed register writes).
#include <gtest/gtest.h>

#include <cstdint>
#include <pugixml.hpp>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "CalAccess_43xxPower.h"
#include "CalUpdaterSubCT.h"
#include "CalUpdaterSubXV.h"
#include "PowerBoardFixture.h"
#include "ValueUnit.h"

namespace {

using namespace power_test;
using cal::CalAccess_43xxPower;

constexpr std::uint32_t kVolt = makeUnitCode(UNITKIND_VOLTAGE, 0);
constexpr std::uint32_t kAmpere = makeUnitCode(UNITKIND_CURRENT, 0);

// The simulated current transducer's two ranges (displayed maxima 2 and
// 0.5), then two more for a voltage module.
const char* const kModuleRanges =
    "<Property Name='AdcMinValue0'>-2.2</Property><Property Name='AdcMaxValue0'>2.2</Property>"
    "<Property Name='AdcDisplayedMinValue0'>-2</Property><Property Name='AdcDisplayedMaxValue0'>2</Property>"
    "<Property Name='AdcMinValue1'>-0.65</Property><Property Name='AdcMaxValue1'>0.65</Property>"
    "<Property Name='AdcDisplayedMinValue1'>-0.5</Property><Property Name='AdcDisplayedMaxValue1'>0.5</Property>"
    "<Property Name='AdcMinValue2'>-10</Property><Property Name='AdcMaxValue2'>10</Property>"
    "<Property Name='AdcDisplayedMinValue2'>-10</Property><Property Name='AdcDisplayedMaxValue2'>10</Property>"
    "<Property Name='AdcMinValue3'>-1</Property><Property Name='AdcMaxValue3'>1</Property>"
    "<Property Name='AdcDisplayedMinValue3'>-1</Property><Property Name='AdcDisplayedMaxValue3'>1</Property>";

class CalAccessPowerTest : public PowerUpdaterTest {
 protected:
  void SetUp() override {
    PowerUpdaterTest::SetUp();
    for (int c = 0; c < 8; ++c) ai(c).SmallRangeSampleCount = 100.0f;
  }
  // The channel's TEDS data with one template; the node of the template.
  pugi::xml_node module(int channel, int number, const std::string& properties) {
    const std::string text = "<AI><TEDSData><TEDSInfo><Template Number='" + std::to_string(number) + "'>" + properties +
                             "</Template></TEDSInfo></TEDSData></AI>";
    EXPECT_TRUE(document.load_string(text.c_str())) << text;
    getBoardMgr().partAt<BoardFacetAccess>(0)->setAITEDSExData(channel, document.document_element());
    return getBoardMgr()
        .partAt<BoardFacetAccess>(0)
        ->getAITEDSExXML()
        ->document_element()
        .select_node(("AI" + std::to_string(channel) + "/TEDSData/TEDSInfo/Template").c_str())
        .node();
  }
  static std::string amplifier(const std::string& type) {
    return "<Property Name='AmplifierType'>" + type + "</Property>" + kModuleRanges;
  }
  pugi::xml_document document;
};

TEST_F(CalAccessPowerTest, TheAmplifierTypeIsAWholeDecimalInt) {
  const struct {
    const char* text;
    int type;
  } cases[] = {{"13", 13},
               {"+13", 13},
               {"-5", -5},
               {"0", 0},
               {"13x", -1},
               {"", -1},
               {" 13", -1},
               {"+-1", -1},
               {"+", -1},
               {"2147483648", -1},
               {"-2147483648", INT32_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CalAccess_43xxPower::readAmplifierType(module(0, 57, amplifier(c.text))), c.type);
  }
  EXPECT_EQ(CalAccess_43xxPower::readAmplifierType(module(0, 57, "")), -1) << "no property";
  EXPECT_EQ(CalAccess_43xxPower::readAmplifierType(pugi::xml_node()), -1);
}

// Only a current transducer's current ranges need no shunt.
TEST_F(CalAccessPowerTest, OnlyACurrentTransducerNeedsNoShunt) {
  CalAccess_43xxPower access;
  EXPECT_TRUE(access.usesShunt(0, 1)) << "no module";
  module(1, 57, amplifier("13"));
  EXPECT_FALSE(access.usesShunt(0, 1));
  EXPECT_TRUE(access.usesShunt(0, 2));
  module(1, 57, amplifier("11"));
  EXPECT_TRUE(access.usesShunt(0, 1));
  module(1, 55, amplifier("13"));
  EXPECT_TRUE(access.usesShunt(0, 1)) << "a one-range module";
  EXPECT_TRUE(access.usesShunt(-1, 1));
}

TEST_F(CalAccessPowerTest, AChannelBeyondTheBoardsChannelsIsRefused) {
  channels(4, {0, 1, 2, 3});
  CalAccess_43xxPower access;
  module(5, 57, amplifier("13"));
  EXPECT_EQ(access.writeCalData(0, 5), ERR_INTERNAL_ERROR);
  EXPECT_EQ(access.writeCalData(0, -1), ERR_INTERNAL_ERROR);
  EXPECT_EQ(access.writeCalData(129, 0), ERR_INTERNAL_ERROR);
  _sValNode node{7, 1.0f};
  EXPECT_EQ(access.getHWRangeNode(0, 5, cal::eHWRBASECAL, node), ERR_INTERNAL_ERROR);
  EXPECT_EQ(node.index, -1);
  EXPECT_TRUE(registers->writes.empty());
}

// A channel gain of 0 has no inverse either: nothing is written.
TEST_F(CalAccessPowerTest, AChannelGainOfZeroWritesNothing) {
  CalAccess_43xxPower access;
  const pugi::xml_node templ =
      module(0, 55,
             "<Property Name='AdcMinValue'>-4.123</Property><Property Name='AdcMaxValue'>4.567</Property>"
             "<Property Name='AdcDisplayedMinValue'>-4</Property><Property Name='AdcDisplayedMaxValue'>4</Property>");
  ai(0).SpecialGain = 0.0f;
  EXPECT_EQ(access.writeCalDataSubGeneric(0, 0, templ), ERR_PARAM_INVALID);
  EXPECT_EQ(access.writeCalData(0, 0), ERR_PARAM_INVALID);
  EXPECT_TRUE(registers->writes.empty());
  ai(0).SpecialGain = 1.0f;
  EXPECT_EQ(access.writeCalData(0, 0), 0);
  EXPECT_EQ(registers->values[0x104], 0x0008B0A2u) << "the word of the host tests' reference";
}

// The offset compensation in the range's unit shifts the module's displayed
// values (and the amplifier range they must reach, so the covering range
// stays the same); one of another kind counts as none.
TEST_F(CalAccessPowerTest, TheOffsetCompensationOfTheRangesKindShiftsTheLine) {
  CalAccess_43xxPower access;
  ai(0).AmplRange = 0.4f;
  ai(0).RangeUnit = kVolt;
  module(0, 57, amplifier("13"));
  const struct {
    VALUEUNIT compensation;
    // Range 1 in both: gain 1 / 0.8 / (1 / 1.3) = 1.625 times 524287; its
    // offset 0.3 over steps of 1.3 / 16777215 millionths.
    std::uint32_t offset;
  } cases[] = {{{0.3f, kVolt}, (0u - 3871665u) & 0xFFFFFFu},
               {{300.0f, makeUnitCode(UNITKIND_VOLTAGE, -3)}, (0u - 3871665u) & 0xFFFFFFu},
               {{0.3f, kAmpere}, 0},
               {{0.0f, kNoUnitCode}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.compensation.Val);
    ai(0).OffsetCompensation = c.compensation;
    EXPECT_EQ(access.writeCalData(0, 0), 0);
    EXPECT_EQ(registers->values[0x104], 0x000CFFFEu);
    EXPECT_EQ(registers->values[0x100], c.offset);
  }
}

// The select register is written only when another channel is selected.
TEST_F(CalAccessPowerTest, TheChannelIsSelectedOnlyWhenItChanges) {
  ai(6).AmplRange = 1.0f;
  const pugi::xml_node templ = module(6, 57, amplifier("13"));
  registers->values[0x350] = 6;
  cal::sub_ct::CalUpdaterSubCT ct(0, 6, ai(6), 0.0);
  EXPECT_EQ(ct.update(templ), 0);
  EXPECT_FALSE(wrote(0x350));
  EXPECT_TRUE(wrote(0x134));
  registers->values[0x350] = 2;
  cal::sub_xv::CalUpdaterSubXV xv(0, 6, ai(6));
  EXPECT_EQ(xv.update(templ), 0);
  EXPECT_EQ(registers->values[0x350], 6u);
  cal::sub_xv::CalUpdaterSubXV beyond(0, 8, ai(6));
  EXPECT_EQ(beyond.update(templ), ERR_INTERNAL_ERROR);
  EXPECT_EQ(registers->values[0x350], 6u);
}

// A failed write is reported, and a failed select writes nothing behind it.
TEST_F(CalAccessPowerTest, FailedWritesAreReported) {
  ai(1).AmplRange = 1.0f;
  const pugi::xml_node templ = module(1, 57, amplifier("13"));
  const struct {
    std::uint32_t failing;
    bool currentTransducer;
    bool nothingElse;
  } cases[] = {{0x10C, true, false},  {0x108, true, false},  {0x350, true, true},   {0x358, false, false},
               {0x384, false, false}, {0x360, false, false}, {0x10C, false, false}, {0x350, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.failing << " " << c.currentTransducer);
    registers->failWrites = {c.failing};
    registers->writes.clear();
    registers->values[0x350] = 0;
    int result = 0;
    if (c.currentTransducer) {
      cal::sub_ct::CalUpdaterSubCT ct(0, 1, ai(1), 0.0);
      result = ct.update(templ);
    } else {
      cal::sub_xv::CalUpdaterSubXV xv(0, 1, ai(1));
      result = xv.update(templ);
    }
    EXPECT_EQ(result, ERR_INTERNAL_ERROR);
    EXPECT_EQ(registers->writes.empty(), c.nothingElse);
  }
}

}  // namespace
