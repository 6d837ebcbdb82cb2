// A value a setter refuses changes nothing: on every board of the installed
// listing, simulated, each item of the board's configuration (the
// acquisition items and the first channel of every channel kind, in each
// mode the first analog channel offers) is set to values no setter can
// take; after every refused set the board's acquisition items and the
// item's own channel read as before.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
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

// The other side: every value a board's property document lists is taken.
// For every listed board, the acquisition items and the first channel of
// every channel kind in each of its modes: every listed value (its IDs and
// its ProgMin/ProgMax, with the item's unit) of every settable item is set,
// reads back, and the item's update command and the update of all answer
// no error; the configuration the sets leave, saved, loads back on the
// board opened afresh and reads as saved. A value the board's own document
// offers that the setter refuses, that no update can run, or that a saved
// configuration cannot bring back, shows here.

// The update command of a target's kind.
int32_t updateCommandOf(const std::string& kind) {
  static const std::map<std::string, int32_t> kCommands = {
      {"BoardId0/AcqProp", CMD_UPDATE_PARAM_ACQ_ALL},
      {"BoardId0/AI", CMD_UPDATE_PARAM_AI},
      {"BoardId0/CNT", CMD_UPDATE_PARAM_CNT},
      {"BoardId0/Discret", CMD_UPDATE_PARAM_DI},
      {"BoardId0/BoardCNT", CMD_UPDATE_PARAM_BOARD_CNT},
      {"BoardId0/CAN", CMD_UPDATE_PARAM_CAN},
      {"BoardId0/CANFD", CMD_UPDATE_PARAM_CANFD},
      {"BoardId0/ARef", CMD_UPDATE_PARAM_AREF},
      {"BoardId0/UART", CMD_UPDATE_PARAM_UART},
      {"BoardId0/IntSig", CMD_UPDATE_PARAM_INTSIG0},
      {"BoardId0/FreqOut", CMD_UPDATE_PARAM_FREQOUTEXTTRIG0},
  };
  const auto found = kCommands.find(kind);
  return found == kCommands.end() ? CMD_UPDATE_PARAM_MUX : found->second;
}

// What a read-back says of a value set: the same text without regard to
// case, or the same number in the same unit.
bool readsAs(const std::string& read, const std::string& set) {
  if (strcasecmp(read.c_str(), set.c_str()) == 0) return true;
  char* readEnd = nullptr;
  char* setEnd = nullptr;
  const double a = std::strtod(read.c_str(), &readEnd);
  const double b = std::strtod(set.c_str(), &setEnd);
  if (readEnd == read.c_str() || setEnd == set.c_str()) return false;
  const auto rest = [](const char* p) {
    std::string t(p);
    t.erase(0, t.find_first_not_of(' '));
    return t;
  };
  // A getter may print the number alone, in the item's own unit, and name
  // seconds "sec" ("usec" for "us").
  std::string readUnit = rest(readEnd);
  if (readUnit.size() > 3 && readUnit.compare(readUnit.size() - 3, 3, "sec") == 0) readUnit.resize(readUnit.size() - 2);
  if (readUnit == "se") readUnit = "s";
  return std::fabs(a - b) <= 1e-6 * std::max(std::fabs(a), std::fabs(b)) &&
         (readUnit.empty() || readUnit == rest(setEnd) || (readUnit == "s" && rest(setEnd) == "sec"));
}

class ListedValues : public RefusedSettings {
 protected:
  // Each listed value of each settable item below `definitions`, set on
  // `target`, read back and updated; the item is put back afterwards.
  void sweepListed(const std::string& target, const std::string& kind, int channel, const pugi::xml_node definitions) {
    const int32_t command = updateCommandOf(kind);
    for (const pugi::xml_node definition : definitions.children()) {
      if (definition.type() != pugi::node_element) continue;
      const std::string item = definition.name();
      if (item == "Mode") continue;
      const std::vector<std::string> values = listedValues(definition);
      if (values.empty()) continue;
      const TextAnswer before = getText(target, item, 1 << 12);
      for (const std::string& value : values) {
        SCOPED_TRACE(target + " " + item + " " + value);
        int set = setText(target, item, value);
        // A value another item of the mode enables (an offset in mA wants
        // an amplitude in mA, a shunt resistance its shunt type): tried
        // with each listed value of the other items in turn.
        for (const pugi::xml_node other : definitions.children()) {
          if (set <= 0) break;
          if (other.type() != pugi::node_element || other == definition || std::string(other.name()) == "Mode")
            continue;
          const TextAnswer kept = getText(target, other.name(), 1 << 12);
          for (const std::string& enabling : listedValues(other)) {
            if (setText(target, other.name(), enabling) > 0) continue;
            if ((set = setText(target, item, value)) <= 0) break;
          }
          if (set > 0 && kept.result == 0) setText(target, other.name(), kept.text);
        }
        EXPECT_LE(set, 0);
        if (set != 0) continue;
        const TextAnswer read = getText(target, item, 1 << 12);
        EXPECT_EQ(read.result, 0);
        EXPECT_TRUE(readsAs(read.text, value)) << read.text;
        int updated = api().SetParam_i32(0, command, channel);
        int updatedAll = 0;
        if (updated > 0 && kind != "BoardId0/AcqProp" && setText(kind + "ALL", item, value) <= 0) {
          // A value that channels share (two inputs on one switch) is
          // usable board-wide.
          updated = api().SetParam_i32(0, command, 100000);
          if (updated <= 0) sharedByChannels.push_back(target + " " + item + " " + value);
          updatedAll = api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0);
          if (before.result == 0) setText(kind + "ALL", item, before.text);
        } else {
          // What hosts send after their sets.
          updatedAll = api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0);
        }
        EXPECT_LE(updated, 0);
        EXPECT_LE(updatedAll, 0) << "the update of all";
        ++swept;
      }
      if (before.result == 0) setText(target, item, before.text);
    }
  }
  // The configuration the sets left, saved and set again on the board
  // opened afresh (its close resets it), reads as it was saved.
  void expectConfigurationLoadsBack() {
    const std::string saved = configurationAndItems();
    const std::string text = configuration().text;
    ASSERT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    EXPECT_LE(setText("BoardId0", "config", text), 0) << "the saved configuration";
    EXPECT_EQ(configurationAndItems(), saved) << "the saved configuration";
  }
  int swept = 0;
  std::vector<std::string> sharedByChannels;
};

TEST_P(ListedValues, EveryListedValueSetsReadsBackAndUpdates) {
  const TextAnswer acquisition = getXml("BoardId0/BoardProperties", "AcquisitionProperties");
  ASSERT_EQ(acquisition.result, 0);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(acquisition.text.c_str()));
  for (const pugi::xml_node section : document.document_element().children()) {
    if (section.type() != pugi::node_element || std::string(section.name()) == "DefaultAcqCtrl") continue;
    const std::string name = section.name();
    const std::string target = name == "AcqProp" ? "BoardId0/AcqProp" : "BoardId0/" + name;
    sweepListed(target, name == "AcqProp" ? target : "BoardId0/" + groupKind(name), groupNumber(name), section);
  }

  const TextAnswer channels = getXml("BoardId0/BoardProperties", "ChannelProperties");
  pugi::xml_document channelDocument;
  // A board without channels has no channel section.
  if (channels.result != 0 || !channelDocument.load_string(channels.text.c_str())) {
    EXPECT_GT(swept, 0);
    expectConfigurationLoadsBack();
    return;
  }
  const std::map<std::string, pugi::xml_node> firstOfKind = firstChannelOfEachKind(channelDocument);
  for (const auto& [kind, group] : firstOfKind) {
    const std::string target = std::string("BoardId0/") + group.name();
    const int channel = groupNumber(group.name());
    setText(target, "Used", "True");
    sweepListed(target, "BoardId0/" + kind, channel, group);
    setText(target, "Used", "True");
    for (const pugi::xml_node mode : group.children("Mode")) {
      const std::string name = mode.attribute("Mode").value();
      SCOPED_TRACE(target + " Mode " + name);
      if (name.rfind("KAD", 0) == 0) {
        ASSERT_EQ(setText(kSystemSim1Wire, target, name), ERR_NONE);
      }
      const int set = setText(target, "Mode", name);
      EXPECT_LE(set, 0);
      if (set > 0) continue;
      EXPECT_LE(api().SetParam_i32(0, updateCommandOf("BoardId0/" + kind), channel), 0);
      sweepListed(target, "BoardId0/" + kind, channel, mode);
    }
  }
  EXPECT_GT(swept, 0);
  expectConfigurationLoadsBack();
  if (!sharedByChannels.empty()) {
    std::string text;
    for (const std::string& r : sharedByChannels) text += "\n  " + r;
    std::printf("Listed values that update set on every channel of the kind:%s\n", text.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(ListedBoards, ListedValues, ::testing::ValuesIn(listedKeys()), PrintedCaseName());

}  // namespace
}  // namespace korva_host
