// The variables of an evaluation: which item of which target each setting
// reads, and what a failed or wordy read leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AvailabilityChecker.h"

namespace {

TEST(AvailabilityCheckerTest, EachSettingIsReadFromItsTargetAndKeptByName) {
  const struct {
    const char* name;
    Prop::Setting setting;
    int result;         // what the board answers
    const char* value;  // the answer's text
    const char* target;
    const char* item;
    double expected;  // NaN: not a number
  } cases[] = {
      {"MaxBaud", {"can0", "", "MaxBaud", "Hz"}, 0, "500000", "BoardID3/can0", "MaxBaud[asUnit(Hz)]", 500000.0},
      {"Rate", {"AcqProp", "Timing", "Rate", "kHz"}, 0, "2.5", "BoardID3/AcqProp/Timing", "Rate[asUnit(kHz)]", 2.5},
      {"Refused", {"ai0", "", "Range", "V"}, 100008, "10", "BoardID3/ai0", "Range[asUnit(V)]", NAN},
      {"Wordy", {"ai1", "", "Mode", ""}, 0, "Bridge", "BoardID3/ai1", "Mode[asUnit()]", NAN},
      {"Trailing", {"ai2", "", "Span", "V"}, 0, "10 V", "BoardID3/ai2", "Span[asUnit(V)]", NAN},
  };
  Prop::SettingMap settings;
  for (const auto& c : cases) settings[c.name] = c.setting;
  std::vector<std::string> reads;
  AvailabilityChecker checker([&](const std::string& target, const std::string& item, std::string& value) {
    reads.push_back(target + " " + item);
    for (const auto& c : cases) {
      if (target == c.target && item == c.item) {
        value = c.value;
        return c.result;
      }
    }
    return 100008;
  });
  checker.setContext(settings, 3);
  EXPECT_EQ(reads.size(), std::size(cases)) << "one read per setting";
  for (const auto& c : cases) {
    const double value = checker.variableValue(c.name);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(value)) << c.name << ": " << value;
    } else {
      EXPECT_EQ(value, c.expected) << c.name;
    }
  }
  EXPECT_TRUE(std::isnan(checker.variableValue("NotLoaded")));
}

}  // namespace
