// Bounded printf-style appending.
#include "uni/formatted_text.h"

#include <gtest/gtest.h>

namespace {

// Checks that uni::appendFormatted adds to the text already there, returns the number of
// characters added, and stops at a total length.
TEST(AppendFormatted, AppendsFormattedText) {
  std::string text = "pid:";
  EXPECT_EQ(uni::appendFormatted(text, "%10d\n", 4242), 11u);
  EXPECT_EQ(text, "pid:      4242\n");
  EXPECT_EQ(uni::appendFormatted(text, "%s-%u", "pool", 3u), 6u);
  EXPECT_EQ(text, "pid:      4242\npool-3");
}

TEST(AppendFormatted, CutsTextAtTheLimit) {
  std::string text(1000, 'a');
  std::string tail(100, 'b');
  // The limit counts the existing text too: after 1000 characters only 24 of the 100 fit.
  EXPECT_EQ(uni::appendFormatted(text, "%s", tail.c_str()), 24u);
  EXPECT_EQ(text.size(), uni::kFormattedTextLimit);
  EXPECT_EQ(text.back(), 'b');
  EXPECT_EQ(uni::appendFormatted(text, "%s", "more"), 0u);
  EXPECT_EQ(text.size(), uni::kFormattedTextLimit);
}

}  // namespace
