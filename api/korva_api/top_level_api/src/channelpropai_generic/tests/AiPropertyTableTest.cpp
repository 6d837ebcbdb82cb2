// The AI, analog-reference and analog-output tables as the router holds
// them: their rows, the keywords shared with the property document's name
// table, and the call profiles the router's fan-out follows.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "AiChannelAccess.h"
#include "AiPropertyTable.h"
#include "PropertyTable.h"

namespace {

class AiPropertyRows : public ::testing::Test {
 protected:
  // The tables are built once for the whole suite; the tests only read them.
  static void SetUpTestSuite() { buildPropertyTables({registerAiProperties, registerARefProperties}); }
};

// A row marked kMatchPrefix accepts an item that begins with its keyword, so a keyword "abc" takes
// "ABCd"; a row of another mode needs equal length. Case is ignored.
bool matches(const PropertyTableEntry& row, const std::string& item) {
  const std::size_t n = std::strlen(row.item);
  if (row.matchMode == kMatchPrefix ? item.size() < n : item.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    // The casts matter because std::tolower is undefined for a negative char.
    if (std::tolower(static_cast<unsigned char>(item[i])) != std::tolower(static_cast<unsigned char>(row.item[i]))) {
      return false;
    }
  }
  return true;
}

// No row is hidden by an earlier one: each keyword finds its own row first.
TEST_F(AiPropertyRows, EveryRowIsTheFirstMatchOfItsKeyword) {
  const auto rows = getPropertyTable(TargetKind::AI);
  ASSERT_EQ(rows.size(), 109u);
  for (const PropertyTableEntry& row : rows) {
    ASSERT_NE(row.item, nullptr);
    EXPECT_EQ(row.matchAny, 0) << row.item;
    const PropertyTableEntry* first = nullptr;
    // The search stops at the first hit, as table order decides: a short prefix keyword placed
    // before a longer one that starts with it would take the longer one's items. Addresses are
    // compared below, so a duplicated keyword is found too.
    for (const PropertyTableEntry& other : rows) {
      if (matches(other, row.item)) {
        first = &other;
        break;
      }
    }
    EXPECT_EQ(first, &row) << row.item << " is answered by " << (first ? first->item : "nothing");
  }
  EXPECT_EQ(getPropertyTable(TargetKind::ARef).size(), 2u);
  for (int32_t kind : {TargetKind::SourceChannelConst, TargetKind::FGenProperties, kAoCoefficientKind}) {
    ASSERT_EQ(getPropertyTable(kind).size(), 1u) << kind;
    EXPECT_EQ(getPropertyTable(kind)[0].matchMode, kMatchPrefix) << kind;
  }
}

struct ProfileCase {
  const char* item;
  int32_t setForm;
  int32_t getForm;
  int32_t getChannelMode;
  bool getExpander;
};

TEST_F(AiPropertyRows, RowsCarryTheirCallProfiles) {
  const ProfileCase cases[] = {
      {"range", 1, 1, kSelectorExpanded, true},          {"RANGEMIN", 0, 2, kSelectorPassed, false},
      {"rangemin_V", 0, 2, kSelectorPassed, false},      {"scalevalue", 0, 1, kSelectorPassed, false},
      {"ExcitationUnit", 1, 2, kSelectorExpanded, true}, {"Coefficient8", 4, 4, kSelectorExpanded, true},
      {"hardwarecheck", 1, 4, kSelectorPassed, false},   {"scandescriptor_v3", 0, 4, kSelectorPassed, false},
  };
  for (const ProfileCase& c : cases) {
    PropertyCallSpec setter;
    PropertyCallSpec getter;
    const int set = lookupPropertySetter(&setter, TargetKind::AI, c.item);
    ASSERT_EQ(lookupPropertyGetter(&getter, TargetKind::AI, c.item), 0) << c.item;
    // Items that can only be read have no setter; a failed lookup is counted as form 0, as for
    // "scalevalue", and is therefore not asserted like the getter's.
    EXPECT_EQ(set == 0 ? setter.callForm : 0, c.setForm) << c.item;
    EXPECT_EQ(getter.callForm, c.getForm) << c.item;
    EXPECT_EQ(getter.channelMode, c.getChannelMode) << c.item;
    EXPECT_EQ(getter.expandChannels == expandAIChannelList, c.getExpander) << c.item;
  }
  PropertyCallSpec none;
  // "Coefficient8" is found above and "Coefficient9" is not, so the keyword must match in its
  // digit too.
  EXPECT_EQ(lookupPropertyGetter(&none, TargetKind::AI, "Coefficient9"), 120112);
  EXPECT_EQ(lookupPropertyGetter(&none, TargetKind::ARef, "modes"), 300012);
}

}  // namespace
