// A value written with its item's own unit is the value: on every board of
// the installed listing, simulated, each item of the board's configuration
// that carries a unit (the acquisition items and the first channel of every
// channel kind, in each mode the first analog channel offers) takes its own
// number followed by that unit as it takes the number alone, with the same
// answer and the same settings read afterwards.
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "listed_configuration.h"

namespace korva_host {
namespace {

// Whether a text is a number as a whole.
bool isNumber(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

// Numbers other than `value`, one of which an item of that value is likely
// to take: its double, its half, one more and one less, and round ones.
std::vector<std::string> otherNumbers(const std::string& value) {
  const double v = std::strtod(value.c_str(), nullptr);
  std::vector<std::string> numbers;
  for (const double n : {v * 2, v / 2, v + 1, v - 1, 1.0, 0.0, 10.0, 100.0, 1000.0}) {
    if (n == v) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", n);
    numbers.push_back(text);
  }
  return numbers;
}

// Moves the item away from `value`: sets the first other number it takes
// that changes what `read` returns. False when it takes none of them, as
// an item with a single value.
template <class Read>
bool setOtherNumber(const std::string& target, const std::string& item, const std::string& value, Read read) {
  const std::string before = read();
  for (const std::string& number : otherNumbers(value))
    if (setText(target, item, number) <= 0 && read() != before) return true;
  return false;
}

class UnitValues : public ListedBoardTest {
 protected:
  // Each item with a unit whose value reads as a number alone: set as the
  // number, then moved to another number, then set as the number with the
  // unit, which must bring back what the number alone left.
  static void check(const std::vector<Item>& items, const std::vector<Item>& board) {
    for (const Item& item : items) {
      if (item.unit.empty() || !isNumber(item.value)) continue;
      std::vector<Item> watched = board;
      for (const Item& other : items)
        if (other.target == item.target) watched.push_back(other);
      const int plain = setText(item.target, item.item, item.value);
      const std::string plainRead = readBack(watched);
      const std::string withUnit = item.value + " " + item.unit;
      setOtherNumber(item.target, item.item, item.value, [&] { return readBack(watched); });
      EXPECT_EQ(setText(item.target, item.item, withUnit), plain) << item.target << " " << item.item << " " << withUnit;
      EXPECT_EQ(readBack(watched), plainRead) << item.target << " " << item.item << " " << withUnit;
    }
  }
};

TEST_P(UnitValues, ANumberWithItsItemsUnitIsTakenAsTheNumber) {
  visitConfigurationItems([&](const std::vector<Item>& items, const std::vector<Item>& board) { check(items, board); });
}

INSTANTIATE_TEST_SUITE_P(ListedBoards, UnitValues, ::testing::ValuesIn(listedKeys()), PrintedCaseName());

// Values in the item's unit, in another unit of its kind, and texts that
// are no value of it, each against the plain number it stands for (empty:
// refused with `refused`).
struct UnitCase {
  const char* board;
  const char* target;
  std::vector<std::pair<const char*, const char*>> before;  // items set first
  const char* item;
  const char* value;
  const char* plain;
  int refused = 0;
};

void PrintTo(const UnitCase& c, std::ostream* os) {
  std::string before;
  for (const auto& [item, value] : c.before) before += std::string(item) + " " + value + " ";
  printCase(os, {c.board, before + c.item, c.value});
}

std::vector<UnitCase> unitCases() {
  std::vector<UnitCase> cases = {
      {"KORVA-4130-LV", "BoardId0/AcqProp", {}, "SampleRate", "1000 Hz", "1000"},
      {"KORVA-4130-LV", "BoardId0/AcqProp", {}, "SampleRate", "2 kHz", "2000"},
      {"KORVA-4130-LV", "BoardId0/AcqProp", {}, "SampleRate", " 500Hz ", "500"},
      {"KORVA-4130-LV", "BoardId0/AcqProp", {}, "SampleRate", "1 V", nullptr, ERROR_SAMPLERATE_NOT_VALID},
      {"KORVA-4130-LV", "BoardId0/AcqProp", {}, "SampleRate", "5x", nullptr, ERROR_SAMPLERATE_NOT_VALID},
      {"KORVA-4130-LV", "BoardId0/AcqProp", {}, "SampleRate", "1000 Hz Hz", nullptr, ERROR_SAMPLERATE_NOT_VALID},
      {"KORVA-4130-LV", "BoardId0/AcqProp", {}, "SampleRate", "inf Hz", nullptr, ERROR_SAMPLERATE_NOT_VALID},
      {"KORVA-67xx-AO-4", "BoardId0/AcqProp", {}, "OutputSampleRate", "10 Hz", "10"},
      {"KORVA-67xx-AO-4", "BoardId0/AcqProp", {}, "OutputSampleRate", "0.01 kHz", "10"},
      {"KORVA-67xx-AO-4",
       "BoardId0/AcqProp",
       {},
       "OutputSampleRate",
       "10 sec",
       nullptr,
       ERROR_OUTPUT_SAMPLERATE_NOT_VALID},
  };
  // The counter and digital items read their unit's number: another unit
  // of the kind is converted, never read as a number of the item's unit.
  cases.push_back({"KORVA-CNT-6", "BoardId0/CNT0", {}, "Threshold", "2500 mV", "2.5"});
  cases.push_back({"KORVA-CNT-6", "BoardId0/CNT0", {}, "Threshold", "2.5 V", "2.5"});
  cases.push_back({"KORVA-CNT-6", "BoardId0/CNT0", {}, "Threshold", "2.5 A", nullptr, ERROR_CNT_THRESHOLD_NOT_VALID});
  cases.push_back({"KORVA-CNT-6", "BoardId0/Discret0", {}, "threshold", "2500 mV", "2.5"});
  cases.push_back({"KORVA-CNT-6", "BoardId0/BoardCNT0", {}, "Filter_A", "100 ns", "0.1"});
  for (const char* mode : {"Off", "On", "Manual"}) {
    for (const char* item : {"firfilter_lowcutofffreq_0", "firfilter_lowcutofffreq_1"}) {
      cases.push_back(
          {"KORVA-52xx-LV-ACC", "BoardId0/AI0", {{"firfilter_advantialiasing", mode}}, item, "1000 Hz", "1000"});
      cases.push_back(
          {"KORVA-52xx-LV-ACC", "BoardId0/AI0", {{"firfilter_advantialiasing", mode}}, item, "1 kHz", "1000"});
      cases.push_back({"KORVA-52xx-LV-ACC",
                       "BoardId0/AI0",
                       {{"firfilter_advantialiasing", mode}},
                       item,
                       "1000 V",
                       nullptr,
                       ERROR_AI_FIRFILTER_VAL_NOT_VALID});
    }
  }
  return cases;
}

class UnitValueCases : public HostTest, public ::testing::WithParamInterface<UnitCase> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    const ListedKey* key = listedBoard(GetParam().board);
    ASSERT_NE(key, nullptr) << GetParam().board << " is not listed";
    writeConfiguration(listedBoardConfiguration(*key));
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    for (const auto& [item, value] : GetParam().before) ASSERT_LE(setText(GetParam().target, item, value), 0) << item;
  }
};

// The value answers as its plain number does and leaves the same settings;
// a refused one answers its code and changes nothing.
TEST_P(UnitValueCases, AnswersAsItsNumberInTheItemsUnit) {
  const UnitCase& c = GetParam();
  const TextAnswer config = configuration();
  if (!c.plain) {
    EXPECT_EQ(setText(c.target, c.item, c.value), c.refused);
    EXPECT_EQ(configuration().text, config.text);
    return;
  }
  const int plain = setText(c.target, c.item, c.plain);
  EXPECT_LE(plain, 0);
  const std::string afterPlain = configuration().text;
  // From the start again, moved off the plain number (the start may
  // already hold it), then the value with its unit.
  ASSERT_EQ(setText("BoardId0", "config", config.text), ERR_NONE);
  EXPECT_TRUE(setOtherNumber(c.target, c.item, c.plain, [] { return configuration().text; })) << c.item;
  EXPECT_EQ(setText(c.target, c.item, c.value), plain);
  EXPECT_EQ(configuration().text, afterPlain);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0) > 0, false);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnitValueCases, ::testing::ValuesIn(unitCases()), PrintedCaseName());

}  // namespace
}  // namespace korva_host
