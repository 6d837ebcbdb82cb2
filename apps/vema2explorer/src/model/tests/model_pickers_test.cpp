// The picker list's natural order and upkeep, and the group texts beside it.
#include "exq/model_pickers.h"

#include <gtest/gtest.h>

namespace exq {
namespace {

std::unique_ptr<ModelPickerItem> board(const std::string& name) {
  return std::make_unique<BoardListItem>(name, nullptr);
}

// The names between the bars.
std::vector<std::string> split(const std::string& bars) {
  std::vector<std::string> out(1);
  for (char c : bars) {
    if (c == '|')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

std::vector<std::string> names(const ModelPickerList& list) {
  std::vector<std::string> out;
  for (std::int64_t i = 0; i < list.size(); ++i) out.push_back(list.at(i)->name());
  return out;
}

TEST(ModelPickerList, InsertsInNaturalOrder) {
  ModelPickerList list;
  for (const char* name : {"B10", "B3", "B2"}) list.insertSorted(board(name));
  EXPECT_EQ(names(list), (std::vector<std::string>{"B2", "B3", "B10"}));
}

// The expected order is Python's sorted() with the key
// [(0, int(r)) if r.isdigit() else (1, r) for r in re.findall(r'\d+|\D+', s)]
// over these names (no two of which have the same key): digit runs by value
// and before other runs, other runs by code point, a name that ends first is
// less.
TEST(ModelPickerList, OrderMatchesAnIndependentKey) {
  const std::vector<std::string> inserted = split(
      "B10|b2|B3|B2|1X|X1|A|a|B02x|B2a|10|9|X|AB|A10B2|A10B10|A9Z|a-1|a 1|007|Z_|B2B|B||"
      " |x99999999999999999999|x100000000000000000000|x2");
  const std::vector<std::string> expected = split(
      "|1X|007|9|10| |A|A9Z|A10B2|A10B10|AB|B|B2|B2B|B2a|B02x|B3|B10|X|X1|Z_|a|a 1|a-1|b2|x2|"
      "x99999999999999999999|x100000000000000000000");
  ASSERT_EQ(inserted.size(), expected.size());
  ModelPickerList list;
  for (const std::string& name : inserted) list.insertSorted(board(name));
  EXPECT_EQ(names(list), expected);
}

TEST(ModelPickerList, ANewPickerGoesBeforeOneOfAnEqualName) {
  ModelPickerList list;
  list.insertSorted(board("X"));
  auto enclosure = std::make_unique<EnclosureListItem>("X", nullptr);
  const ModelPickerItem* added = enclosure.get();
  list.insertSorted(std::move(enclosure));
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list.at(0), added);
  EXPECT_EQ(list.at(0)->kind(), ModelPickerItem::kEnclosure);
  EXPECT_EQ(list.at(1)->kind(), ModelPickerItem::kBoard);
}

TEST(ModelPickerList, PositionsOutsideTheListGiveNone) {
  ModelPickerList list;
  EXPECT_EQ(list.at(0), nullptr);
  list.insertSorted(board("A"));
  list.insertSorted(nullptr);
  EXPECT_EQ(list.size(), 1);
  EXPECT_EQ(list.at(-1), nullptr);
  EXPECT_EQ(list.at(list.size()), nullptr);
  list.clear();
  EXPECT_EQ(list.size(), 0);
  list.clear();
  list.insertSorted(board("B"));
  list.release();
  EXPECT_EQ(list.size(), 0);
}

// Destroying through the list destroys the whole picker (the derived texts
// would leak under the sanitizer otherwise).
TEST(ModelPickerList, PickersStartEmptyAndAreDestroyedWhole) {
  BoardListItem boardItem("4130 LV", nullptr);
  EXPECT_EQ(boardItem.kind(), 1);
  EXPECT_TRUE(boardItem.familyName.empty() && boardItem.type.empty() && boardItem.connectorVariant.empty());
  EnclosureListItem enclosureItem("Rack", nullptr);
  EXPECT_EQ(enclosureItem.kind(), 2);
  EXPECT_EQ(enclosureItem.slotCountText, "0");
  EXPECT_EQ(enclosureItem.slotCount, 0);
  EXPECT_EQ(enclosureItem.slotOffset, 0);
  ModelPickerList list;
  auto owned = std::make_unique<BoardListItem>("long family", nullptr);
  owned->familyName.assign(200, 'f');
  list.insertSorted(std::move(owned));
}

TEST(AddUniqueText, ComparesByteForByte) {
  std::vector<std::string> groups{"All"};
  addUniqueText(groups, "All");
  addUniqueText(groups, "all");
  addUniqueText(groups, "8");
  addUniqueText(groups, "8");
  EXPECT_EQ(groups, (std::vector<std::string>{"All", "all", "8"}));
}

}  // namespace
}  // namespace exq
