// A value a setter refuses changes nothing: on every board of the installed
// listing, simulated, each item of the board's configuration (the
// acquisition items and the first channel of every channel kind, in each
// mode the first analog channel offers) is set to values no setter can
// take; after every refused set the board's acquisition items and the
// item's own channel read as before.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

struct ListedKey {
  std::string displayName;
  std::string key;
};

void PrintTo(const ListedKey& k, std::ostream* os) { printCase(os, {k.displayName}); }

// The keys of the listing installed beside the library.
std::vector<ListedKey> listedKeys() {
  pugi::xml_document listing;
  const std::filesystem::path file = std::filesystem::path(libraryPath()).parent_path() / "BoardListing.xml";
  std::vector<ListedKey> keys;
  if (!listing.load_file(file.c_str())) return keys;
  for (const pugi::xml_node k : listing.document_element().child("Key2Name").children("KEY")) {
    keys.push_back({k.child_value("DisplayName"), std::string("<KEY BaseModel='") + k.attribute("BaseModel").value() +
                                                      "' BaseVersion='" + k.attribute("BaseVersion").value() +
                                                      "' ConModel='FFFFFFFF' FeatureSet='" +
                                                      k.attribute("FeatureSet").value() + "'/>"});
  }
  return keys;
}

// Values no item takes: an unknown word, no number, numbers beyond every
// limit, and a text far longer than any value.
std::vector<std::string> refusedValues(const std::string& unit) {
  const std::string beyond = unit.empty() ? "1e30" : "1e30 " + unit;
  return {"bogus", "NaN", "inf", beyond, std::string(100000, 'x')};
}

// One settable item of the configuration document.
struct Item {
  std::string target;
  std::string item;
  std::string unit;
  std::string value;
};

// A group's name without its trailing number, and that number.
std::string groupKind(const std::string& name) {
  std::size_t end = name.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
  return name.substr(0, end);
}
int groupNumber(const std::string& name) {
  const std::string kind = groupKind(name);
  return kind.size() == name.size() ? 0 : std::stoi(name.substr(kind.size()));
}

void collectItems(const pugi::xml_node node, const std::string& target, std::vector<Item>& items) {
  for (const pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (child.first_child().type() == pugi::node_element) {
      collectItems(child, target + "/" + child.name(), items);
    } else {
      items.push_back({target, child.name(), child.attribute("Unit").value(), child.child_value()});
    }
  }
}

// The items of a section: of each kind of group (AI, TRIG, CAN ...) the one
// with the lowest number only, the others are alike.
std::vector<Item> sectionItems(const pugi::xml_node section) {
  std::map<std::string, pugi::xml_node> firstOfKind;
  for (const pugi::xml_node group : section.children()) {
    if (group.type() != pugi::node_element) continue;
    pugi::xml_node& first = firstOfKind[groupKind(group.name())];
    if (!first || groupNumber(group.name()) < groupNumber(first.name())) first = group;
  }
  std::vector<Item> items;
  for (const auto& [kind, group] : firstOfKind) collectItems(group, std::string("BoardId0/") + group.name(), items);
  return items;
}

TextAnswer configuration() { return getText("BoardId0", "config", 1 << 22); }

// What the items read, each with its answer.
std::string readBack(const std::vector<Item>& items) {
  std::string text;
  for (const Item& i : items) {
    const TextAnswer answer = getText(i.target, i.item, 1 << 12);
    text += i.target + " " + i.item + " " + std::to_string(answer.result) + " " + answer.text + "\n";
  }
  return text;
}

class RefusedSettings : public HostTest, public ::testing::WithParamInterface<ListedKey> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(loggerSection("LogOnError") +
                       simulatedBoards({GetParam().key + "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                                       simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
    ASSERT_EQ(start().result, 0);
    api().SetParam_i32(0, CMD_OPEN_BOARD, 0);
  }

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
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(configuration().text.c_str()));
  const pugi::xml_node root = document.child("Configuration");
  ASSERT_TRUE(root);
  const std::vector<Item> board = sectionItems(root.child("Acquisition"));
  sweep(board, board);
  const std::vector<Item> channelItems = sectionItems(root.child("Channel"));
  sweep(channelItems, board);

  // The first analog channel in every other mode its entry offers.
  const auto ai = std::find_if(channelItems.begin(), channelItems.end(),
                               [](const Item& i) { return groupKind(i.target) == "BoardId0/AI" && i.item == "Mode"; });
  if (ai == channelItems.end()) return;
  const TextAnswer modes = getXml("BoardId0/BoardProperties", "ChannelProperties/" + ai->target.substr(9));
  ASSERT_EQ(modes.result, 0);
  pugi::xml_document modeDocument;
  ASSERT_TRUE(modeDocument.load_string(modes.text.c_str()));
  for (const pugi::xpath_node& found : modeDocument.select_nodes("//Mode[@Mode]")) {
    const std::string mode = found.node().attribute("Mode").value();
    if (mode == ai->value || setText(ai->target, "Mode", mode) > 0) continue;
    SCOPED_TRACE(mode);
    pugi::xml_document current;
    ASSERT_TRUE(current.load_string(configuration().text.c_str()));
    std::vector<Item> items;
    collectItems(current.child("Configuration").child("Channel").child(ai->target.substr(9).c_str()), ai->target,
                 items);
    sweep(items, board);
  }
}

INSTANTIATE_TEST_SUITE_P(ListedBoards, RefusedSettings, ::testing::ValuesIn(listedKeys()), PrintedCaseName());

}  // namespace
}  // namespace korva_host
