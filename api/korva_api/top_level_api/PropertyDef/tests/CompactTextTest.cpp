// The texts of the model's values and attribute names: short ones in the
// object, long ones on the heap, the same text either way; and the
// attribute setters that make a new last attribute with its value at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "CompactText.h"
#include "PropertyValue.h"

namespace {

using Prop::CompactText;
using Prop::ValueVariant;

// Lengths around the room in the object (22 characters).
const std::size_t kCompactTextLengths[] = {0, 1, 21, 22, 23, 24, 300};

std::string compactTextSample(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

TEST(PropertyCompactText, KeepsEveryLengthWholeAndTerminated) {
  std::vector<std::size_t> lengths(25);
  std::iota(lengths.begin(), lengths.end(), std::size_t{0});
  lengths.push_back(300);
  for (const std::size_t length : lengths) {
    const std::string text = compactTextSample(length);
    // Read from a block of exactly the text's size: a copy that reads
    // beyond the text is a heap overflow under AddressSanitizer.
    const std::unique_ptr<char[]> exact(new char[std::max<std::size_t>(length, 1)]);
    std::copy(text.begin(), text.end(), exact.get());
    const CompactText held(std::string_view(exact.get(), length));
    EXPECT_EQ(held.view(), text) << length;
    EXPECT_EQ(held.size(), length);
    EXPECT_EQ(held.c_str()[length], '\0') << length;
    EXPECT_EQ(std::string(held), text);
  }
}

TEST(PropertyCompactText, CopiesMovesAndAssignmentsAcrossTheRoom) {
  for (const std::size_t from : kCompactTextLengths) {
    for (const std::size_t to : kCompactTextLengths) {
      const std::string a = compactTextSample(from);
      const std::string b = std::string(to, 'x');
      CompactText target(b);
      const CompactText source(a);
      target = source;
      EXPECT_EQ(target.view(), a) << from << " over " << to;
      EXPECT_EQ(source.view(), a);

      CompactText moved(b);
      CompactText donor(a);
      moved = std::move(donor);
      EXPECT_EQ(moved.view(), a) << from << " moved over " << to;
      EXPECT_TRUE(donor.empty());  // NOLINT: a moved-from text is empty
      EXPECT_EQ(donor.c_str()[0], '\0');

      CompactText constructed(std::move(moved));
      EXPECT_EQ(constructed.view(), a);
      constructed.assign(b);
      EXPECT_EQ(constructed.view(), b);
    }
  }
}

TEST(PropertyCompactText, SelfAssignmentKeepsTheText) {
  for (const std::size_t length : kCompactTextLengths) {
    CompactText text(compactTextSample(length));
    CompactText& same = text;
    text = same;
    EXPECT_EQ(text.view(), compactTextSample(length));
    text = std::move(same);
    EXPECT_EQ(text.view(), compactTextSample(length));
  }
}

TEST(PropertyCompactText, TextValuesOfAnyLength) {
  for (const std::size_t length : kCompactTextLengths) {
    const std::string text = compactTextSample(length);
    ValueVariant value(text);
    EXPECT_EQ(value.tag(), ValueVariant::Text);
    EXPECT_EQ(value.toString(), text);
    EXPECT_EQ(ValueVariant::ofText(text), value);
    ValueVariant copy = value;
    value.setUInt(7);
    EXPECT_EQ(copy.toString(), text);
    copy.setText("12 apples");
    EXPECT_EQ(copy.asUInt(), 12u);
  }
}

// setText and setUInt give what slot(name) and a set in place give, new
// name or not, in any case.
TEST(PropertyAttributeMap, SettersAgreeWithTheSlot) {
  struct Step {
    const char* name;
    const char* text;  // null: the number
    uint32_t number;
  };
  const Step steps[] = {
      {"Unit", "V", 0},      {"ID", nullptr, 3},
      {"unit", "mV", 0},     {"Availability", "a > 1", 0},
      {"id", nullptr, 4},    {"Zeta", "z", 0},
      {"Alpha", nullptr, 1}, {"a-very-long-attribute-name-beyond-the-room", "and a value beyond the room too", 0}};
  Prop::AttributeMap bySetters;
  Prop::AttributeMap bySlot;
  for (const Step& step : steps) {
    if (step.text != nullptr) {
      bySetters.setText(step.name, step.text);
      bySlot.slot(step.name).setText(step.text);
    } else {
      bySetters.setUInt(step.name, step.number);
      bySlot.slot(step.name).setUInt(step.number);
    }
  }
  ASSERT_EQ(bySetters.size(), bySlot.size());
  for (auto a = bySetters.begin(), b = bySlot.begin(); a != bySetters.end(); ++a, ++b) {
    EXPECT_EQ(a->name, b->name);
    EXPECT_EQ(a->value, b->value) << a->name;
  }
  EXPECT_EQ(bySetters.find("UNIT")->toString(), "mV");
  EXPECT_EQ(bySetters.find("ID")->asUInt(), 4u);
  // In name order without regard to case: "a-..." before "Alpha".
  EXPECT_EQ(bySetters.begin()->name, "a-very-long-attribute-name-beyond-the-room");
  EXPECT_EQ((bySetters.begin() + 1)->name, "Alpha");
}

}  // namespace
