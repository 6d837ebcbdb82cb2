// Target string builders and the text helpers of the string interface.
#include <gtest/gtest.h>

#include "MakeTargetString.h"
#include "StringUtils.h"
#include "TargetInfo.h"

namespace {

struct SplitCase {
  std::string text;
  std::string separator;
  bool keepEmpty;
  std::vector<std::string> pieces;
};

TEST(StringUtilsSplit, PiecesAndCounts) {
  const SplitCase cases[] = {
      {"a/b/", "/", true, {"a", "b", ""}},
      {"a/b/", "/", false, {"a", "b"}},
      {"abc", "/", true, {"abc"}},
      {"a//b", "//", true, {"a", "b"}},
      {"BoardId0//AI1", "/", true, {"BoardId0", "", "AI1"}},
      {"/x", "/", true, {"", "x"}},
      {"aaa", "aa", true, {"", "a"}},  // occurrences never overlap
      {"", "/", true, {}},
      {"abc", "", true, {}},
  };
  for (const SplitCase& c : cases) {
    std::vector<std::string> list{"kept"};
    const int appended = StringUtils::split(c.text, c.separator, list, c.keepEmpty);
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(list, expected) << c.text << " by " << c.separator;
    EXPECT_EQ(appended, static_cast<int>(c.pieces.size())) << c.text;
  }
}

TEST(StringUtilsNumbers, TrailingDigitRunWithOverflowCheck) {
  auto kn = StringUtils::splitTrailingNumber("AI007");
  EXPECT_EQ(kn.keyword, "AI");
  EXPECT_EQ(kn.number, 7);
  EXPECT_TRUE(kn.hasNumber);
  kn = StringUtils::splitTrailingNumber("BoardIdAll");
  EXPECT_FALSE(kn.hasNumber);
  EXPECT_EQ(kn.number, -1);
  kn = StringUtils::splitTrailingNumber("AI2147483647");
  EXPECT_EQ(kn.number, 2147483647);
  EXPECT_FALSE(kn.overflow);
  kn = StringUtils::splitTrailingNumber("AI2147483648");
  EXPECT_TRUE(kn.overflow);
  kn = StringUtils::splitTrailingNumber("AI000000000000000000001");  // long but small
  EXPECT_FALSE(kn.overflow);
  EXPECT_EQ(kn.number, 1);
}

TEST(StringUtilsNames, CaseAndElementNames) {
  EXPECT_TRUE(StringUtils::equalsNoCase("BoardIdAll", "boardidALL"));
  EXPECT_FALSE(StringUtils::equalsNoCase("ai", "aiall"));
  EXPECT_TRUE(StringUtils::startsWithNoCase("BaudRateHigh", "baudrate"));
  EXPECT_FALSE(StringUtils::startsWithNoCase("baud", "baudrate"));
  for (const char* name : {"Gain", "_x", "a-b.c", "ns:Gain", "Gain2"}) {
    EXPECT_TRUE(StringUtils::isXmlElementName(name)) << name;
  }
  for (const char* name :
       {"", "1Gain", "Ga in", "a<b", "@Gain", "-a", "Cal/Gain", "x[1]", ":a", "a:", "self::Nope", "a:b:c"}) {
    EXPECT_FALSE(StringUtils::isXmlElementName(name)) << name;
  }
}

TEST(StringUtilsNames, ElementNameForAnyText) {
  const std::pair<const char*, const char*> cases[] = {
      {"Gain", "Gain"},   {"ns:Gain", "ns:Gain"}, {"", "_"},        {"1Gain", "_1Gain"}, {"Ga in", "Ga_in"},
      {"a:b:c", "a_b_c"}, {":a", "__a"},          {"x[1]", "x_1_"}, {"-a", "_-a"},
  };
  for (const auto& [text, name] : cases) {
    EXPECT_EQ(StringUtils::xmlElementNameFor(text), name) << text;
    EXPECT_TRUE(StringUtils::isXmlElementName(StringUtils::xmlElementNameFor(text))) << text;
  }
}

TEST(MakeTargetString, FormsPerChannelType) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "BoardId1/AI12"},       {1, "BoardId1/CNT12"},  {2, "BoardId1/Discret12"},
      {3, "BoardId1/BoardCNT12"}, {4, "BoardId1/CAN12"},  {5, "BoardId1/CANFD12"},
      {6, "BoardId1/ARef12"},     {7, "BoardId1/uart12"}, {8, ""},
      {0xFFFFFFFFu, ""},
  };
  for (const auto& [type, expected] : cases) EXPECT_EQ(MakeTargetString(1, type, 12), expected) << type;
  EXPECT_EQ(MakeTargetString(0, 0, kAllChannels), "BoardId0/AI100000");
  EXPECT_EQ(MakeTargetString(-1, 1, -2), "BoardId-1/CNT-2");
}

TEST(MakeTargetString, ChannelSegmentPerKind) {
  EXPECT_EQ(MakeTargetStringChannel(TargetKind::AI, 3), "AI3");
  EXPECT_EQ(MakeTargetStringChannel(TargetKind::AI, kAllChannels), "AIAll");
  EXPECT_EQ(MakeTargetStringChannel(TargetKind::AI, kChannelGroup), "AI100001");
  EXPECT_EQ(MakeTargetStringChannel(TargetKind::CNT, kAllChannels), "CNTAll");
  EXPECT_EQ(MakeTargetStringChannel(TargetKind::Discret, 0), "Discret0");
  EXPECT_EQ(MakeTargetStringChannel(TargetKind::BoardCNT, 1), "BoardCNT1");
  EXPECT_EQ(MakeTargetStringChannel(TargetKind::CAN, 2), "CAN2");
  for (int32_t kind : {TargetKind::CANFD, TargetKind::UART, TargetKind::ARef, TargetKind::BoardInfo}) {
    EXPECT_EQ(MakeTargetStringChannel(kind, 0), "") << kind;
  }
}

}  // namespace
