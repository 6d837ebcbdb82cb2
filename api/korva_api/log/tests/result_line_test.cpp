// The command result line: which results are written at which level, the
// three line forms and host texts that must not forge lines.
#include <gtest/gtest.h>
#include <plat/system.h>

#include "korva_test/text_pattern.h"
#include "log_test_support.h"

using namespace log_test;

namespace {

class ResultLineTest : public LogFixture {
 protected:
  // The result-line texts (after "] ") of the command log, after a stop.
  std::vector<std::string> resultTexts() {
    // The stop brings all pending records into the file, so calling this ends the run; a test that
    // wants to log more must start again.
    shutdownApiLogging();
    std::vector<std::string> texts;
    for (const std::string& line : readLines(cmdLogPath())) {
      if (line.find(" T [I] ") == std::string::npos) continue;
      // In "T [I] [ApiLogging.cpp:12]  (d:" the first "] [" lies between letter and source. The
      // search goes on 3 characters later, finds the "] " that closes the source, and the text
      // starts 2 after it, with its own leading blank.
      const std::size_t source = line.find("] [");
      texts.push_back(line.substr(line.find("] ", source + 3) + 2));
    }
    return texts;
  }
};

TEST_F(ResultLineTest, LevelDecidesWhichResultsAreWritten) {
  struct Case {
    int level;
    const char* kinds;  // kind letters written for the results -5, 0, 5
  };
  // Negative results are warnings (W), zero is success (-) and positive ones are errors (E). Level
  // 6 drops the successes, level 7 the warnings as well, and 0 and 256 drop everything.
  const Case cases[] = {{0, ""},   {2, "W-E"}, {3, "W-E"},   {4, "W-E"}, {5, "W-E"},
                        {6, "WE"}, {7, "E"},   {255, "W-E"}, {256, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    ASSERT_EQ(0, initApiLogging());
    setLogAppend(false);  // rebuilds, deleting the lines of the case before
    setLogLevel(c.level);
    for (int result : {-5, 0, 5}) LogCommandResult(result, plat::timeGetTime(), "Set_i32", 1, 1, 0);
    std::string kinds;
    for (const std::string& text : resultTexts()) {
      ASSERT_GE(text.size(), 3u);
      // "ms), " is five characters long, so the kind letter stands right behind it.
      kinds += text[text.find("ms), ") + 5];
    }
    EXPECT_EQ(c.kinds, kinds);
    // Only a changed setting rebuilds. Without this line the next round's switch to overwriting
    // would change nothing, and the lines of earlier cases would be counted again.
    setLogAppend(true);
  }
}

TEST_F(ResultLineTest, CommandFormNamesTheCommandAndShowsTheValueInHex) {
  ASSERT_EQ(0, initApiLogging());
  setLogLevel(LogCommand);
  LogCommandResult(100019, plat::timeGetTime(), "Get_i32", 7, 0x0004, -1);
  // 0xabcd stands for no known command, so the line gives the number itself. The value is shown as
  // 32 bits, which turns the -1 above into 0xffffffff and 255 into 0x000000ff.
  LogCommandResult(-100017, plat::timeGetTime(), "VeMaReadCAN", 12, 0xabcd, 255);
  const auto texts = resultTexts();
  ASSERT_EQ(2u, texts.size());
  EXPECT_TRUE(korva_test::fullMatch(
      texts[0],
      R"( \(d: +\d+ms\), E,          Get_i32, BoardId07, CMD_START_ACQUISITION, -1 \(0xffffffff\), ERR_INTERNAL_EXCEPTION \(100019\))"))
      << texts[0];
  EXPECT_TRUE(korva_test::fullMatch(
      texts[1],
      R"( \(d: +\d+ms\), W,      VeMaReadCAN, BoardId12, UNKNOWN COMMAND \(0x0000abcd\), 255 \(0x000000ff\), WARNING_FUNCTION_DEPRECATED \(-100017\))"))
      << texts[1];
}

TEST_F(ResultLineTest, DurationIsMeasuredFromTheStartTick) {
  ASSERT_EQ(0, initApiLogging());
  setLogLevel(LogCommand);
  // Each duration lies between its start tick's distance and the ticks
  // that passed around the call, read from the same tick.
  const auto ticksOfACall = [](unsigned ticksAgo) {
    const auto before = plat::timeGetTime();
    LogCommandResult(0, before - ticksAgo, "Set_i32", 0, 1, 0);
    // The time around the call is the slack allowed below: if 2 ticks passed, a start tick 1234
    // back may show 1234 to 1236.
    return static_cast<int>(plat::timeGetTime() - before);
  };
  const int firstCall = ticksOfACall(1234);
  const int secondCall = ticksOfACall(0);
  const auto texts = resultTexts();
  ASSERT_EQ(2u, texts.size());
  // The duration field: " (d: " then "% 5d" (a blank, then at least four places), "ms), ".
  const auto duration = [](const std::string& text) -> std::string {
    const std::string head = " (d: ";
    const auto end = text.find("ms), ");
    // An empty result marks a line without the field, so the caller fails with the line's text
    // instead of cutting at a position that was not found.
    if (!korva_test::searchMatch(text, R"(^ \(d: +\d+ms\), )") || end == std::string::npos) return {};
    return text.substr(head.size(), end - head.size());
  };
  const std::string first = duration(texts[0]);
  ASSERT_FALSE(first.empty()) << texts[0];
  // The field is padded to five characters, as in " 1234" or "    0"; std::stoi skips the blanks.
  EXPECT_EQ(5u, first.size());
  EXPECT_GE(std::stoi(first), 1234);
  EXPECT_LE(std::stoi(first), 1234 + firstCall);
  const std::string second = duration(texts[1]);
  ASSERT_FALSE(second.empty()) << texts[1];
  EXPECT_EQ(5u, second.size());
  EXPECT_LE(std::stoi(second), secondCall);
}

TEST_F(ResultLineTest, TargetFormCarriesTargetItemAndValueText) {
  ASSERT_EQ(0, initApiLogging());
  setLogLevel(LogCommand);
  // A target text selects this form, which shows the item and value text in place of command and
  // number. A null value, as in the next call, leaves its field empty but keeps the comma.
  LogCommandResult(0, plat::timeGetTime(), "Set_str", 0, 0, 0, "BoardId0/AI0", "Range", "10 V");
  LogCommandResult(-121211, plat::timeGetTime(), "Get_str", 0, 0, 0, "driver/api", "version", nullptr);
  const auto texts = resultTexts();
  ASSERT_EQ(2u, texts.size());
  EXPECT_TRUE(korva_test::fullMatch(
      texts[0], R"( \(d: +\d+ms\), -,          Set_str, BoardId0/AI0, Range, 10 V, ERR_NONE \(0\))"))
      << texts[0];
  EXPECT_TRUE(korva_test::fullMatch(
      texts[1], R"( \(d: +\d+ms\), W,          Get_str, driver/api, version, , WARNING_AI_RANGE_ADJUSTED \(-121211\))"))
      << texts[1];
}

TEST_F(ResultLineTest, HostTextsEndAtTheirFirstLineBreakAndLongValuesAreCut) {
  ASSERT_EQ(0, initApiLogging());
  setLogLevel(LogCommand);
  const std::string forged = "2026-01-01 00:00:00.000000 1 T [I] [x.cpp:1] forged";
  // The three texts use the three kinds of break, CR LF, LF and CR, each followed by what looks
  // like a complete record. Written uncut, they would add result lines to the count.
  const std::string target = "BoardId0/AI0\r\n" + forged;
  const std::string item = "Range\n" + forged;
  const std::string value = "first line\r" + forged;
  LogCommandResult(0, plat::timeGetTime(), "Set_str", 0, 0, 0, target.c_str(), item.c_str(), value.c_str());
  const std::string longValue(600, 'v');
  LogCommandResult(0, plat::timeGetTime(), "Set_str", 0, 0, 0, "t", "i", longValue.c_str());
  shutdownApiLogging();
  EXPECT_TRUE(linesWith(cmdLogPath(), "forged").empty());
  const auto lines = linesWith(cmdLogPath(), " T [I] ");
  ASSERT_EQ(2u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find(", BoardId0/AI0, Range, first line, ERR_NONE (0)")) << lines[0];
  // The value of 600 characters is cut to 512, and the error text still follows it.
  EXPECT_NE(std::string::npos, lines[1].find(", t, i, " + std::string(512, 'v') + ", ERR_NONE (0)")) << lines[1];
}

TEST_F(ResultLineTest, WithoutCommandOrTargetTheLineCarriesItsOwnLineEnd) {
  ASSERT_EQ(0, initApiLogging());
  setLogLevel(LogCommand);
  // An empty target counts as none, and with command 0 the line goes from the board straight to
  // the error text; the value "3" does not appear.
  LogCommandResult(0, plat::timeGetTime(), "VeMaDriverInit", 0, 0, 0, "", "", "3");
  LogCommandResult(1, plat::timeGetTime(), "VeMaOpenCAN", 5, 0, 0);
  shutdownApiLogging();
  const auto lines = readLines(cmdLogPath());
  std::vector<std::size_t> at;
  // Positions are collected instead of texts because the check at the end needs the line after the
  // first result. The text ends in a line break and the record adds another, which leaves an empty
  // line.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(" T [I] ") != std::string::npos) at.push_back(i);
  }
  ASSERT_EQ(2u, at.size());
  EXPECT_TRUE(
      korva_test::searchMatch(lines[at[0]], R"(\]  \(d: +\d+ms\), -,   VeMaDriverInit, BoardId00, ERR_NONE \(0\)$)"))
      << lines[at[0]];
  EXPECT_TRUE(korva_test::searchMatch(
      lines[at[1]], R"(\]  \(d: +\d+ms\), E,      VeMaOpenCAN, BoardId05, ERR_HARDWARE_ALREADY_IN_USE \(0x0001\)$)"))
      << lines[at[1]];
  ASSERT_GT(lines.size(), at[0] + 1);
  EXPECT_EQ("", lines[at[0] + 1]);  // the empty line that follows
}

TEST_F(ResultLineTest, AResultWithoutATextIsNamedAsNotKnown) {
  ASSERT_EQ(0, initApiLogging());
  setLogLevel(LogCommand);
  LogCommandResult(3, plat::timeGetTime(), "Set_i32", 0, 1, 0);
  const auto texts = resultTexts();
  ASSERT_EQ(1u, texts.size());
  EXPECT_NE(std::string::npos, texts[0].find(", ERROR_NOT_KNOWN")) << texts[0];
}

TEST(LogSafeTextTest, CutsAtTheFirstLineBreakAndTheLimit) {
  // Whichever comes first ends the text, the break or the limit: "a\nb\r" stops at its first
  // break, "abcdef" with limit 3 gives "abc", and null gives an empty text.
  const std::tuple<const char*, std::size_t, std::string> cases[] = {
      {nullptr, 512, ""},   {"plain", 512, "plain"}, {"a\rb", 512, "a"},
      {"a\nb\r", 512, "a"}, {"\r\nx", 512, ""},      {"abcdef", 3, "abc"},
  };
  for (const auto& [text, limit, expected] : cases) EXPECT_EQ(expected, logSafeText(text, limit));
}

}  // namespace
