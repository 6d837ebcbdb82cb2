// The tests' pattern matcher against hand-worked cases of each construct.
#include "korva_test/text_pattern.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Runs a table of patterns through both entry points, as the same pattern may fail on the whole
// text and still match a part of it. Each row holds the expected answer of fullMatch in whole and
// of searchMatch in somewhere. A second test feeds patterns that must throw.
struct PatternCase {
  const char* pattern;
  const char* text;
  bool whole;
  bool somewhere;
};

// Rows that differ in the two answers show the search moving its start: "x{2,3}y" cannot cover
// "xxxxy", but fits from index 1. The '^' row fails although "x 1" would fit from index 1.
TEST(TextPattern, MatchesAsARegularExpressionWould) {
  const PatternCase cases[] = {
      {"abc", "abc", true, true},
      {"abc", "xabcx", false, true},
      {"a.c", "a-c", true, true},
      {R"(\d+)", "2026", true, true},
      {R"(\d+)", "", false, false},
      {R"(\d*)", "", true, true},
      {R"(\d{4}-\d\d)", "2026-12", true, true},
      {R"(\d{4})", "202", false, false},
      {R"(x{2,3}y)", "xxxxy", false, true},
      {R"(x{2,}y)", "xxxxy", true, true},
      {R"(colou?r)", "color", true, true},
      {R"([A-Z][a-z]{2} [ 1-3]\d)", "Dec  7", true, true},
      {R"([A-Z][a-z]{2} [ 1-3]\d)", "Dec 47", false, false},
      {R"([^,]+,)", "ab,", true, true},
      {R"([^,]+,)", ",", false, false},
      {R"(\(d: +\d+ms\), E)", " (d:   12ms), E", false, true},
      {R"(\S+ \S+ \d+ T \[)", "2026-12-17 04:00:00.1 17 T [x", false, true},
      {R"(^\S+ \d)", " x 1", false, false},
      {R"(ERR_NONE \(0\)$)", "x, ERR_NONE (0)", false, true},
      {R"(ERR_NONE \(0\)$)", "x, ERR_NONE (0) ", false, false},
      {R"(a.*b.*c)", "a--b--b--c", true, true},
      {R"([\d_]+)", "1_2", true, true},
      {R"(\w+)", "Get_i32", true, true},
      {R"([cm])", "m", true, true},
      {R"(\.)", "x", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.whole, korva_test::fullMatch(c.text, c.pattern)) << c.pattern << " on \"" << c.text << "\"";
    EXPECT_EQ(c.somewhere, korva_test::searchMatch(c.text, c.pattern)) << c.pattern << " on \"" << c.text << "\"";
  }
}

TEST(TextPattern, MalformedPatternsAreRefused) {
  // One pattern for each kind of refusal; the text does not matter, since compiling comes first.
  for (const char* pattern : {"(a)", "a|b", "*a", "[ab", "a{2", "a{3,1}", "x\\", "[z-a]"}) {
    EXPECT_THROW(korva_test::fullMatch("a", pattern), std::invalid_argument) << pattern;
  }
}

}  // namespace
