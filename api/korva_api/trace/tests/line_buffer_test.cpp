/*
 * Checks the fixed-size buffer that trace lines are assembled in: it keeps up to 2047 characters,
 * drops anything beyond, and keeps a NUL behind the last one. The tests append through the plain,
 * std::string and printf-style calls and compare length, text and terminator. A parameterised
 * suite walks the lengths around the limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "TraceLineBuffer.h"

namespace {

TEST(TraceLineBuffer, StartsEmptyAndNulTerminated) {
  TraceLineBuffer buffer;
  EXPECT_EQ(buffer.length(), 0u);
  EXPECT_EQ(buffer.getText(), "");
  EXPECT_EQ(buffer.data()[0], '\0');
  TraceLineBuffer withText("Failed to setup Filter: ");
  EXPECT_EQ(withText.getText(), "Failed to setup Filter: ");
}

// Two appends in order, first of 'a' and then of 'b', with the length the buffer must report after
// both.
struct CutCase {
  std::size_t already;
  std::size_t appended;
  std::size_t expectedLength;
};

class TraceLineBufferCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(TraceLineBufferCut, AppendsAreCutToTheRoomLeft) {
  const CutCase c = GetParam();
  TraceLineBuffer buffer;
  const std::string first(c.already, 'a');
  buffer.appendStdString(first);
  const std::string second(c.appended, 'b');
  buffer.appendString(second.c_str());
  EXPECT_EQ(buffer.length(), c.expectedLength);
  EXPECT_EQ(buffer.data()[buffer.length()], '\0');
  const std::string text = buffer.getText();
  EXPECT_EQ(text.substr(0, c.already), first);
  EXPECT_EQ(text.substr(c.already), std::string(c.expectedLength - c.already, 'b'));
}

// 2047 characters fit exactly and 2048 lose one. After 2040 characters, ten more add only seven; a
// full buffer takes none.
INSTANTIATE_TEST_SUITE_P(Cases, TraceLineBufferCut,
                         ::testing::Values(CutCase{0, 2047, 2047}, CutCase{0, 2048, 2047}, CutCase{0, 5000, 2047},
                                           CutCase{2040, 10, 2047}, CutCase{2047, 1, 2047}, CutCase{10, 0, 10}));

TEST(TraceLineBuffer, AppendFormatFillsAndReportsWhatItAdded) {
  TraceLineBuffer buffer;
  buffer.appendStdString(std::string(2040, 'x'));
  // The full text has 23 characters but only 7 fit after 2040. The return value counts those
  // added, unlike snprintf, which returns the untruncated length.
  const std::size_t added = buffer.appendFormat(" int nBoardNo = %d,", 123456);
  EXPECT_EQ(added, 7u);
  EXPECT_EQ(buffer.length(), 2047u);
  EXPECT_EQ(buffer.getText().substr(2040), " int nB");
  EXPECT_EQ(buffer.appendFormat("%d", 1), 0u);
  EXPECT_EQ(buffer.length(), 2047u);

  TraceLineBuffer small;
  EXPECT_EQ(small.appendFormat(" float f = %f,", 1.5), 20u);
  EXPECT_EQ(small.getText(), " float f = 1.500000,");
}

TEST(TraceLineBuffer, KeepsEmbeddedNulsAndClearsToTheStart) {
  TraceLineBuffer buffer;
  // The length is passed explicitly, because a C string would end at the NUL after ab.
  buffer.append("ab\0cd", 5);
  EXPECT_EQ(buffer.getText(), std::string("ab\0cd", 5));
  buffer.clear();
  // clear() must put the terminator back at index 0; otherwise data() read as a C string would
  // still show ab.
  EXPECT_EQ(buffer.data()[0], '\0');
  buffer.appendString("... exiting f.");
  EXPECT_EQ(buffer.getText(), "... exiting f.");
}

}  // namespace
