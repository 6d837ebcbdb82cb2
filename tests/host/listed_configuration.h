// The boards of the installed listing and the settable items of a board's
// configuration document, for the host tests that sweep every listed board.
#pragma once
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "sim_support.h"

namespace korva_host {

struct ListedKey {
  std::string displayName;
  std::string key;
};

inline void PrintTo(const ListedKey& k, std::ostream* os) { printCase(os, {k.displayName}); }

// The keys of the listing installed beside the library.
inline std::vector<ListedKey> listedKeys() {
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

// The listed board of that display name; null when the listing has none.
inline const ListedKey* listedBoard(const std::string& displayName) {
  static const std::vector<ListedKey> keys = listedKeys();
  const auto found =
      std::find_if(keys.begin(), keys.end(), [&](const ListedKey& k) { return k.displayName == displayName; });
  return found == keys.end() ? nullptr : &*found;
}

// The configuration of one simulated board of the listing, in slot 2 of an
// enclosure, logging errors only.
inline std::string listedBoardConfiguration(const ListedKey& key) {
  return loggerSection("LogOnError") + simulatedBoards({key.key + "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                                                       simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

// One settable item of the configuration document.
struct Item {
  std::string target;
  std::string item;
  std::string unit;
  std::string value;
};

// A group's name without its trailing number, and that number.
inline std::string groupKind(const std::string& name) {
  std::size_t end = name.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
  return name.substr(0, end);
}
inline int groupNumber(const std::string& name) {
  const std::string kind = groupKind(name);
  return kind.size() == name.size() ? 0 : std::stoi(name.substr(kind.size()));
}

inline void collectItems(const pugi::xml_node node, const std::string& target, std::vector<Item>& items) {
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
inline std::vector<Item> sectionItems(const pugi::xml_node section) {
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

// Of each kind of channel group of a channel property document (AI, CNT,
// CAN ...) the one with the lowest number, by kind; the counter signal
// sources are no channel.
inline std::map<std::string, pugi::xml_node> firstChannelOfEachKind(const pugi::xml_document& channels) {
  std::map<std::string, pugi::xml_node> firstOfKind;
  for (const pugi::xml_node group : channels.document_element().children()) {
    if (group.type() != pugi::node_element || std::string(group.name()).rfind("CounterSignalSources", 0) == 0) continue;
    pugi::xml_node& first = firstOfKind[groupKind(group.name())];
    if (!first || groupNumber(group.name()) < groupNumber(first.name())) first = group;
  }
  return firstOfKind;
}

inline TextAnswer configuration() { return getText("BoardId0", "config", 1 << 22); }

// What the items read, each with its answer.
inline std::string readBack(const std::vector<Item>& items) {
  std::string text;
  for (const Item& i : items) {
    const TextAnswer answer = getText(i.target, i.item, 1 << 12);
    text += i.target + " " + i.item + " " + std::to_string(answer.result) + " " + answer.text + "\n";
  }
  return text;
}

// A listed value as a host writes it: a number with the item's unit.
inline std::string withUnit(std::string value, const std::string& unit) {
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.erase(0, 1);
  if (value.empty() || unit.empty()) return value;
  const char first = value.front();
  const bool number = std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+' || first == '.';
  return number ? value + " " + unit : value;
}

// The values of a definition the host may set, or none: an element whose
// children are only its IDs, not marked as derived or fixed.
inline std::vector<std::string> listedValues(const pugi::xml_node definition) {
  const std::string config = definition.attribute("Config").value();
  if (config == "False" || config == "Derived") return {};
  const std::string unit = definition.attribute("Unit").value();
  std::vector<std::string> values;
  for (const pugi::xml_node id : definition.children()) {
    if (id.type() != pugi::node_element) continue;
    if (std::string(id.name()).rfind("ID", 0) != 0 || id.first_child().type() == pugi::node_element) return {};
    const std::string value = withUnit(id.child_value(), unit);
    if (!value.empty()) values.push_back(value);
  }
  for (const char* limit : {"ProgMin", "ProgMax"}) {
    const std::string text = definition.attribute(limit).value();
    if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '-'))
      values.push_back(withUnit(text, unit));
  }
  return values;
}

// What board 0 reads: its configuration text, then each item of it with
// its answer.
inline std::string configurationAndItems() {
  const TextAnswer config = configuration();
  pugi::xml_document document;
  std::vector<Item> items;
  if (document.load_string(config.text.c_str())) {
    collectItems(document.child("Configuration").child("Acquisition"), "BoardId0", items);
    collectItems(document.child("Configuration").child("Channel"), "BoardId0", items);
  }
  return std::to_string(config.result) + " " + config.text + "\n" + readBack(items);
}

// A test on each board of the listing, simulated and opened as board 0.
class ListedBoardTest : public HostTest, public ::testing::WithParamInterface<ListedKey> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(listedBoardConfiguration(GetParam()));
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
    ASSERT_EQ(start().result, 0);
    api().SetParam_i32(0, CMD_OPEN_BOARD, 0);
  }
};

// The modes the board's first analog channel offers besides the one it is
// in, each set in turn; `visit` runs in each with that mode's items of the
// channel. Nothing when the board has no analog channel.
template <class Visit>
void inEveryOtherAiMode(const std::vector<Item>& channelItems, Visit visit) {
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
    visit(items);
  }
}

// The settable items of board 0's configuration, group by group: `visit`
// (items, board) runs for the acquisition items, for the first channel of
// each channel kind, and for the first analog channel in each other mode
// (see inEveryOtherAiMode); `board` is the acquisition items each time.
template <class Visit>
void visitConfigurationItems(Visit visit) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(configuration().text.c_str()));
  const pugi::xml_node root = document.child("Configuration");
  ASSERT_TRUE(root);
  const std::vector<Item> board = sectionItems(root.child("Acquisition"));
  visit(board, board);
  const std::vector<Item> channelItems = sectionItems(root.child("Channel"));
  visit(channelItems, board);
  inEveryOtherAiMode(channelItems, [&](const std::vector<Item>& items) { visit(items, board); });
}

}  // namespace korva_host
