// The UTC offset text of the node date and time dialog's title, against
// offsets written out by hand.
#include "dialogs/utc_offset_text.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatUtcOffset, SignThenHoursAndMinutesOfTheSize) {
  const struct {
    int seconds;
    const char* text;
  } cases[] = {
      {0, "0"},        {3600, "1"},      {19800, "530"},    // UTC+5:30
      {20700, "545"},                                       // UTC+5:45
      {-18000, "-5"},  {-12600, "-330"}, {-16200, "-430"},  // UTC-3:30, UTC-4:30
      {-1800, "-030"}, {34200, "930"},   {50400, "14"},     // UTC-0:30, UTC+9:30, UTC+14
      {-43200, "-12"}, {45900, "1245"},                     // UTC+12:45
  };
  for (const auto& c : cases) EXPECT_EQ(node_dialogs::formatUtcOffset(c.seconds), c.text) << c.seconds;
}

}  // namespace
