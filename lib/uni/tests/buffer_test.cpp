// The owning byte buffer's allocation and bounds rules.
#include "uni/buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Checks that a ManagedBuffer hands out zeroed memory, refuses a second allocation until release,
// and rejects indexes at or past its size. The first test takes one buffer through its whole life,
// ending with a fresh allocation. The second reaches the same bytes through the object and through
// a const Buffer reference.
TEST(ManagedBuffer, AllocatesZeroedBytesOnlyOnce) {
  uni::ManagedBuffer buffer;
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(buffer.data(), nullptr);

  ASSERT_EQ(buffer.allocate(16), 16u);
  EXPECT_TRUE(std::all_of(buffer.data(), buffer.data() + 16, [](std::uint8_t b) { return b == 0; }));
  *buffer.at(3) = 0x5A;

  EXPECT_EQ(buffer.allocate(32), 0u);  // already holds bytes: unchanged
  EXPECT_EQ(buffer.size(), 16u);
  EXPECT_EQ(*buffer.at(3), 0x5A);

  buffer.zero();
  EXPECT_EQ(*buffer.at(3), 0);
  buffer.release();
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(buffer.data(), nullptr);
  EXPECT_EQ(buffer.allocate(32), 32u);
}

TEST(ManagedBuffer, ElementAccessChecksBounds) {
  uni::ManagedBuffer buffer;
  const uni::Buffer& view = buffer;
  // With size 0 even index 0 is out of range.
  EXPECT_THROW(buffer.at(0), std::out_of_range);
  buffer.allocate(16);
  EXPECT_EQ(buffer.at(15), buffer.data() + 15);
  EXPECT_EQ(view.charAt(15), view.chars() + 15);
  // 16 is the first index past the end.
  for (std::size_t i : {std::size_t{16}, std::size_t{1000}}) {
    try {
      view.at(i);
      FAIL() << "no exception for " << i;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "index out of range");
    }
    EXPECT_THROW(buffer.charAt(i), std::out_of_range);
  }
}

}  // namespace
