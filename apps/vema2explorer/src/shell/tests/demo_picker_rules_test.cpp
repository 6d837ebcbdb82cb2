// Which picker entries the demo tab offers beside the selected enclosure's
// family and under the chosen filter.
#include "shell/demo_picker_rules.h"

#include <gtest/gtest.h>

namespace demo_picker_test {

using demo_picker::Entry;
using demo_picker::familyScopeOf;
using demo_picker::offers;

TEST(DemoPickerRules, EnclosureEntriesFollowTheSelectedFamily) {
  const struct {
    const char* family;
    const char* entry;
    bool offered;
  } cases[] = {
      {"VEMA3", "KORVA3-R9", true},
      {"vema3", "korva3-d5", true},
      {"VEMA3", "TOLVA-X4", false},
      {"VEMA3", "QUELTA-2", false},
      {"VEMA3", "VEMA3-D5", true},
      {"TOLVA-S", "TOLVA-X4", true},
      {"tolva", "TOLVA-X4", true},
      {"TOLVA-S", "KORVA3-R9", false},
      {"TOLVA-S", "VEMA3-D5", false},
      {"TOLVA-S", "QUELTA-2", false},
      {"VEMA2", "VEMA2-D8", true},
      {"VEMA2", "KORVA3-R9", false},
      {"VEMA2", "TOLVA-X4", false},
      {"", "KORVA-Rack-8", true},
      {"", "QUELTA-2", false},
      // A family that only begins like one is not that family.
      {"VEMA3X", "KORVA3-R9", false},
      {"VEMA3X", "VEMA3-D5", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " / " + c.entry);
    const Entry entry{true, false, c.entry, "8"};
    EXPECT_EQ(offers(familyScopeOf(c.family), entry, true, "All"), c.offered);
  }
}

TEST(DemoPickerRules, TheFilterChoosesByCategory) {
  const Entry board{false, true, "KORVA-4130-LV", "4130-LV"};
  const Entry enclosure{true, false, "VEMA3-D5", "5"};
  const struct {
    const Entry* entry;
    const char* family;
    bool haveFilter;
    const char* filter;
    bool offered;
  } cases[] = {
      // Board entries pass the family rules whatever the family.
      {&board, "TOLVA-S", true, "All", true},
      {&board, "TOLVA-S", true, "4130-LV", true},
      {&board, "", true, "4130-LV-L1B", false},
      {&enclosure, "", true, "5", true},
      {&enclosure, "", true, "9", false},
      // The filter text is compared exactly.
      {&enclosure, "", true, "all", false},
      // Without filter names every entry shows, even one the family bars.
      {&enclosure, "TOLVA-S", false, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry->name + " / " + c.filter);
    EXPECT_EQ(offers(familyScopeOf(c.family), *c.entry, c.haveFilter, c.filter), c.offered);
  }
  // An entry of neither kind is never offered while a filter is there.
  EXPECT_FALSE(offers(familyScopeOf(""), Entry{false, false, "X", "All"}, true, "All"));
}

}  // namespace demo_picker_test
