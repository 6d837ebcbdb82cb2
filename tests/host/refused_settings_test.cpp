// A value a setter refuses changes nothing: on every board of the installed
// listing, simulated, each item of the board's configuration (the
// acquisition items and the first channel of every channel kind, in each
// mode the first analog channel offers) is set to values no setter can
// take; after every refused set the board's acquisition items and the
// item's own channel read as before.
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "listed_configuration.h"

namespace korva_host {
namespace {

// Values no item takes: an unknown word, no number, numbers beyond every
// limit, and a text far longer than any value.
std::vector<std::string> refusedValues(const std::string& unit) {
  const std::string beyond = unit.empty() ? "1e30" : "1e30 " + unit;
  return {"bogus", "NaN", "inf", beyond, std::string(100000, 'x')};
}

class RefusedSettings : public ListedBoardTest {
 protected:
  // Sets each refused value on each item. A set that answers an error must
  // leave what the board's acquisition items and the item's own channel
  // read as it was; one that takes the value (0 or a warning) is undone
  // with the item's own value.
  void sweep(const std::vector<Item>& items, const std::vector<Item>& board) {
    for (const Item& item : items) {
      std::vector<Item> watched = board;
      for (const Item& other : items) {
        if (other.target == item.target && item.target.find("/AcqProp") == std::string::npos) watched.push_back(other);
      }
      // A value the item takes is undone and left out; the refused ones
      // are then sent again from a fresh reading.
      std::set<std::string> taken;
      for (bool again = true; again;) {
        again = false;
        const std::string before = readBack(watched);
        bool refused = false;
        for (const std::string& value : refusedValues(item.unit)) {
          if (taken.count(value)) continue;
          if (setText(item.target, item.item, value) > 0) {
            refused = true;
            continue;
          }
          taken.insert(value);
          setText(item.target, item.item, item.value);
          again = true;
          break;
        }
        if (refused && !again) {
          EXPECT_EQ(readBack(watched), before) << item.target << " " << item.item;
        }
      }
    }
  }
};

TEST_P(RefusedSettings, ARefusedValueChangesNoSetting) {
  visitConfigurationItems([&](const std::vector<Item>& items, const std::vector<Item>& board) { sweep(items, board); });
}

INSTANTIATE_TEST_SUITE_P(ListedBoards, RefusedSettings, ::testing::ValuesIn(listedKeys()), PrintedCaseName());

}  // namespace
}  // namespace korva_host
