// The availability checker over a recording item reader: which item of
// which target each setting reads, how the texts become numbers, and how
// expressions see the settings and names outside them.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "AvailabilityChecker.h"
#include "ExpectValue.h"

namespace {

using math_expr_test::expectValue;
using math_expr_test::kNaN;

// Answers each target and item from a table and records the reads.
struct RecordingReader {
  // What one read gives back: the result code the reader returns, and the text it stores through
  // its out parameter, which is stored even when the code reports a failure.
  struct Answer {
    int result;
    std::string text;
  };
  std::map<std::string, Answer> answers;  // "<target> <item>"
  // Reads in call order, those without an answer included, so a test can count them as well as
  // look for them.
  std::vector<std::string> reads;

  AvailabilityChecker::ItemReader reader() {
    // The function holds a pointer to this object, not a copy of the table. The object must stay
    // in place while a checker uses the reader, and later changes to answers are seen by later
    // reads.
    return [this](const std::string& target, const std::string& item, std::string& value) {
      const std::string key = target + " " + item;
      reads.push_back(key);
      const auto found = answers.find(key);
      // A key without an answer returns a nonzero code and leaves value untouched, so a wrongly
      // built target or item shows up as a failed read.
      if (found == answers.end()) return 100008;
      value = found->second.text;
      return found->second.result;
    };
  }
};

TEST(AvailabilityChecker, EachSettingIsReadFromItsTargetAsAWholeNumber) {
  // Names and reads both serve as map keys, so each must be unique or one row would overwrite
  // another. In the read column, the 2 given to setContext becomes BoardID2, and an empty second
  // part adds no slash. The whole text has to be a number: "10 V", "12abc" and " 1" give NaN, not
  // 10, 12 or 1.
  const struct {
    const char* name;
    Prop::Setting setting;
    int result;
    const char* text;
    const char* read;  // the target and item read
    double expected;
  } cases[] = {
      {"Range", {"AI0", "", "rangemax", "V"}, 0, "10", "BoardID2/AI0 rangemax[asUnit(V)]", 10},
      {"Rate", {"AcqProp", "Timing", "Rate", "kHz"}, 0, "2.5", "BoardID2/AcqProp/Timing Rate[asUnit(kHz)]", 2.5},
      {"Refused", {"ai0", "", "Range", "V"}, 100008, "10", "BoardID2/ai0 Range[asUnit(V)]", kNaN},
      {"Wordy", {"ai1", "", "Mode", "NoUnit"}, 0, "Bridge", "BoardID2/ai1 Mode[asUnit(NoUnit)]", kNaN},
      {"Trailing", {"ai2", "", "Span", "V"}, 0, "10 V", "BoardID2/ai2 Span[asUnit(V)]", kNaN},
      {"Letters", {"ai3", "", "a", "V"}, 0, "12abc", "BoardID2/ai3 a[asUnit(V)]", kNaN},
      {"NoExponent", {"ai4", "", "a", "V"}, 0, "1.5e", "BoardID2/ai4 a[asUnit(V)]", kNaN},
      {"Exponent", {"ai5", "", "a", "V"}, 0, "1e3", "BoardID2/ai5 a[asUnit(V)]", 1000},
      {"Plus", {"ai6", "", "a", "V"}, 0, "+2.5", "BoardID2/ai6 a[asUnit(V)]", 2.5},
      {"Minus", {"ai7", "", "a", "V"}, 0, "-.5", "BoardID2/ai7 a[asUnit(V)]", -0.5},
      {"Infinite", {"ai8", "", "a", "V"}, 0, "-inf", "BoardID2/ai8 a[asUnit(V)]", -INFINITY},
      {"Blank", {"ai9", "", "a", "V"}, 0, " 1", "BoardID2/ai9 a[asUnit(V)]", kNaN},
      {"Empty", {"ai10", "", "a", "V"}, 0, "", "BoardID2/ai10 a[asUnit(V)]", kNaN},
      {"Signs", {"ai11", "", "a", "V"}, 0, "+-1", "BoardID2/ai11 a[asUnit(V)]", kNaN},
  };
  RecordingReader board;
  Prop::SettingMap settings;
  for (const auto& c : cases) {
    settings[c.name] = c.setting;
    board.answers[c.read] = {c.result, c.text};
  }
  // The host's locale does not change how the texts read.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // Under a locale with a decimal comma, a conversion that follows the locale would stop reading
  // "2.5" at the point. The setting spans setContext, where the texts are read.
  std::setlocale(LC_ALL, "de_DE.utf8");
  AvailabilityChecker checker(board.reader());
  checker.setContext(settings, 2);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(board.reads.size(), std::size(cases)) << "one read per setting";
  for (const auto& c : cases) {
    // Only the presence of each read is checked, so the order in which the checker walks the
    // settings is left open.
    EXPECT_NE(std::find(board.reads.begin(), board.reads.end(), c.read), board.reads.end()) << c.read;
    expectValue(checker.getValue(c.name), c.expected, c.name);
  }
  expectValue(checker.getValue("NotLoaded"), kNaN, "NotLoaded");
}

class ModeSetting : public ::testing::Test {
 protected:
  void SetUp() override { settings["Mode"] = Prop::Setting{"AI0", "", "Mode", "NoUnit"}; }
  // Replaces the whole answer table, then has the checker read it: later changes to the table do
  // not reach the checker without another setContext. Board number 0 gives the BoardID0 in the
  // key.
  void load(int result, const char* text) {
    board.answers = {{"BoardID0/AI0 Mode[asUnit(NoUnit)]", {result, text}}};
    checker.setContext(settings, 0);
  }
  double value(const char* text) { return checker.evaluate(text); }

  Prop::SettingMap settings;
  RecordingReader board;
  // Members are built in declaration order, so board has to stay above checker, whose initializer
  // calls board.reader().
  AvailabilityChecker checker{board.reader()};
};

TEST_F(ModeSetting, ExpressionsReadTheSettingsByTheirQuotedNames) {
  load(0, "3");
  // The single value is at index 0, and index 1 gives NaN. A missing name is NaN on its own, yet
  // comparing it with == gives a plain 0. A text that does not parse is NaN too.
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"'Mode' == 3", 1},  {"'Mode' == 2", 0}, {"'Mode'[0] == 3", 1}, {"'Mode'[1]", kNaN},
      {"'Other' == 1", 0}, {"'Other'", kNaN},  {"'Mode' >=", kNaN},   {"'Mode' * 2 + 'Other'", kNaN},
  };
  for (const auto& c : cases) expectValue(value(c.text), c.expected, c.text);
  expectValue(checker.getValue("Mode"), 3, "getValue");
}

TEST_F(ModeSetting, AFailedReadIsNaN) {
  // The text is a valid "3" on purpose: if the result code were ignored, the first comparison
  // would give 1.
  load(100019, "3");
  expectValue(value("'Mode' == 3"), 0, "==");
  expectValue(value("'Mode' != 3"), 1, "!=");
}

TEST_F(ModeSetting, EvaluationsAfterOneContextReadTheSameSnapshot) {
  load(0, "3");
  expectValue(value("'Mode' == 3"), 1, "first");
  // The answer changes without a new context. The value stays 3 and the read count stays 1, so
  // evaluating does not go back to the reader.
  board.answers.begin()->second.text = "4";
  expectValue(value("'Mode' == 3"), 1, "second");
  EXPECT_EQ(board.reads.size(), 1u);
  checker.setContext(settings, 0);
  expectValue(value("'Mode' == 4"), 1, "after a new context");
}

TEST_F(ModeSetting, AnUnknownFunctionOfOneArgumentIsThrown) {
  load(0, "3");
  try {
    value("nosuchname('Mode')");
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Unknown unary function nosuchname");
  }
}

}  // namespace
