// The table of repeated lines: what a log receives from lines of one kind,
// of many kinds, and at a report.
#include "line_repeats/line_repeats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kMs = 1'000'000;

// A log behind a table: the lines it received, count lines formatted.
struct Log {
  line_repeats::Table table;
  std::vector<std::string> lines;
  std::uint64_t counted = 0;  // the lines the count lines stand for

  void line(std::uint32_t key, const std::string& text, std::uint64_t nowNs, std::uint32_t level = 1) {
    line_repeats::Outcome outcome;
    table.take(line_repeats::kindOf(key, text.data(), text.size()), level, text.data(), text.size(), nowNs, &outcome);
    for (std::uint32_t i = 0; i < outcome.counts; ++i) note(outcome.count[i]);
    if (outcome.writeLine) lines.push_back(text);
  }
  void report() {
    line_repeats::CountLine count;
    while (table.takeCount(&count)) note(count);
  }
  void note(const line_repeats::CountLine& count) {
    char text[128];
    line_repeats::formatCountLine(count, text, sizeof text);
    lines.emplace_back(text);
    counted += count.count;
  }
};

std::string printed(const char* fmt, unsigned a, unsigned b = 0) {
  char text[128];
  std::snprintf(text, sizeof text, fmt, a, b);
  return text;
}

TEST(LineKinds, LeaveTheNumbersOutAndKeepTheWordsAndTheKeyOrTakeTheWholeText) {
  const auto kind = [](std::uint32_t key, const std::string& text) {
    return line_repeats::kindOf(key, text.data(), text.size());
  };
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"sync(running): partial_close: owner 1234, current 5678", "sync(running): partial_close: owner 7, current 8",
       true},
      {"bar0: write 0x7C refused", "bar0: write 0x1FFC refused", true},
      {"Entering f( p = (0x00007FFE12AB34CD)) : failed", "Entering f( p = (0x0000000000ABCDEF)) : failed", true},
      {"async#0(dma-active): poll: overflow detected", "async#1(dma-active): poll: overflow detected", true},
      {"bar0: write refused", "bar1: read refused", false},
      {"owner 12, current 3", "owner 12, caller 3", false},
  };
  const auto text = [](const std::string& t) { return line_repeats::kindOfText(5, t.data(), t.size()); };
  for (const Case& c : cases) {
    EXPECT_EQ(kind(5, c.a) == kind(5, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_NE(text(c.a), text(c.b)) << "by their whole text: " << c.a << " / " << c.b;
    EXPECT_EQ(text(c.a), text(c.a));
  }
  EXPECT_NE(kind(5, "the same text"), kind(6, "the same text")) << "another request";
}

// One kind whose numbers change with every line (an offset rotating over
// 33 registers, ten thousand lines a second for three seconds): its first
// line, then a count at most once a second carrying the latest numbers.
TEST(RepeatedLines, OfOneKindAreWrittenOnceAndCountedOnceASecond) {
  Log log;
  const unsigned total = 30000;
  std::string last;
  for (unsigned i = 0; i < total; ++i) {
    last = printed("bar0: write of 0x%X refused, owner %u", 4 * (i % 33), 1000 + i);
    log.line(9, last, std::uint64_t{i} * 100'000);
  }
  log.report();
  ASSERT_GE(log.lines.size(), 2u);
  EXPECT_LE(log.lines.size(), 5u);
  EXPECT_EQ(log.lines[0], "bar0: write of 0x0 refused, owner 1000");
  EXPECT_EQ(log.counted + 1, total) << "every line written or counted";
  EXPECT_EQ(log.lines.back().rfind(last + " (repeated ", 0), 0u) << log.lines.back();
  // A line of the kind after the report is written in full.
  log.line(9, "bar0: write of 0x4 refused, owner 1", 4'000 * kMs);
  EXPECT_EQ(log.lines.back(), "bar0: write of 0x4 refused, owner 1");
}

// A kind that comes back after a quiet second is written again, not counted.
TEST(RepeatedLines, AKindQuietForASecondIsWrittenAgain) {
  Log log;
  log.line(1, "poll: overflow detected", 0);
  log.line(1, "poll: overflow detected", 1500 * kMs);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"poll: overflow detected", "poll: overflow detected"}));
  EXPECT_EQ(log.counted, 0u);
}

// Twice as many kinds as the table holds, each repeating a hundred times
// within one second (a flood of the whole request table): at most the
// table's entries and one line of those left out; no kind written in full
// twice; every line is written, counted or left out, nothing else.
TEST(RepeatedLines, AFloodOfMoreKindsThanTheTableHoldsWritesAtMostOneLineAnEntry) {
  Log log;
  const unsigned kinds = 2 * line_repeats::kEntries, rounds = 100;
  std::uint64_t now = 0;
  for (unsigned r = 0; r < rounds; ++r) {
    for (unsigned k = 0; k < kinds; ++k) {
      // Kinds told apart by words, not numbers.
      std::string text = "request ";
      for (unsigned n = k + 1; n; n /= 26) text += static_cast<char>('a' + n % 26);
      log.line(k % 3, text + ": refused, owner " + std::to_string(r), now += 10'000);
    }
  }
  ASSERT_LT(now, line_repeats::kPeriodNs);
  EXPECT_LE(log.lines.size(), line_repeats::kEntries + 1u);
  std::map<std::string, int> full;
  std::size_t leftOutLines = 0;
  for (const std::string& line : log.lines) {
    if (line.find("left out") != std::string::npos)
      ++leftOutLines;
    else
      ++full[line];
  }
  for (const auto& [line, times] : full) EXPECT_EQ(times, 1) << line;
  EXPECT_EQ(leftOutLines, 1u);
  const std::uint64_t inFull = full.size();
  log.report();
  EXPECT_EQ(inFull + log.counted, std::uint64_t{kinds} * rounds);
}

}  // namespace
