// Listed values beside one another: on every board of the installed
// listing, simulated, the first channel of each kind in each of its modes
// takes every listed value of each item the listing's entries depend on
// (the input type, the shunt type, the range, the excitation, the filters
// and every item a reference of the mode names) after every listed value
// of each other such item, as a host sets one after another. Each pair
// that both sets take passes the update of all, and the configuration each
// first value leaves behind loads again.
//
// The second set may be refused only where the listing says so: the first
// value selects, through its entry's "Type", the definition of the second
// item (a "ReferenceNode" naming it), or the second value belongs to a
// definition of another input type.
#include <strings.h>

#include <algorithm>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "listed_configuration.h"

namespace korva_host {
namespace {

bool sameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// A filter's cut-off ("lpfilter_val", "iirfilter_val" ...).
bool isFilter(const std::string& item) {
  return item.find("filter") != std::string::npos && item.size() > 4 && item.compare(item.size() - 4, 4, "_val") == 0;
}

// Where two texts part, with a little of each around it.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t from = at > 120 ? at - 120 : 0;
  return "\n  " + a.substr(from, 240) + "\n  " + b.substr(from, 240);
}

// A listed value without the unit withUnit gave it.
std::string bare(const std::string& value, const std::string& unit) {
  if (unit.empty() || value.size() <= unit.size() + 1) return value;
  const std::string tail = " " + unit;
  return value.compare(value.size() - tail.size(), tail.size(), tail) == 0 ? value.substr(0, value.size() - tail.size())
                                                                           : value;
}

// The definitions of one mode (or of a group without modes), item by item:
// an item may have several, one per unit or per type.
struct ModeItems {
  std::map<std::string, std::vector<pugi::xml_node>> definitions;
  std::vector<std::string> swept;  // the items the pairs are made of

  explicit ModeItems(const pugi::xml_node mode) {
    std::set<std::string> named = {"InputType", "shunttype", "range", "Excitation"};
    for (const pugi::xml_node d : mode.children()) {
      if (d.type() != pugi::node_element || std::string(d.name()) == "Mode") continue;
      definitions[d.name()].push_back(d);
      const std::string name = d.name();
      if (isFilter(name)) named.insert(name);
      // The items a reference of the mode names depend on its value.
      const std::string references = d.attribute("ReferenceNode").value();
      for (std::size_t start = 0; start < references.size();) {
        const std::size_t end = std::min(references.find(';', start), references.size());
        if (end > start) referenced.insert(references.substr(start, end - start));
        start = end + 1;
      }
    }
    named.insert(referenced.begin(), referenced.end());
    for (const auto& [name, nodes] : definitions)
      if (named.count(name) && !values(name).empty()) swept.push_back(name);
  }

  // The item's listed values; of a filter only the lowest and the highest
  // cut-off (its first and last listed), the ones another item's value
  // could put out of reach.
  std::vector<std::string> values(const std::string& item) const {
    std::vector<std::string> all;
    std::set<std::string> seen;
    for (const pugi::xml_node d : definitions.at(item))
      for (const std::string& v : listedValues(d))
        if (seen.insert(v).second) all.push_back(v);
    if (isFilter(item) && all.size() > 2) all = {all.front(), all.back()};
    return all;
  }
  // Whether the item's value selects what other items take: the input
  // type, the shunt type and the items a reference names; the saved
  // configuration is loaded after each of its values.
  bool selects(const std::string& item) const {
    return item == "InputType" || item == "shunttype" || referenced.count(item);
  }
  std::set<std::string> referenced;

  // The entry of `value` among the item's definitions; empty when none.
  pugi::xml_node entry(const std::string& item, const std::string& value) const {
    for (const pugi::xml_node d : definitions.at(item)) {
      const std::string unit = d.attribute("Unit").value();
      for (const pugi::xml_node id : d.children())
        if (id.type() == pugi::node_element && sameText(withUnit(id.child_value(), unit), value)) return id;
    }
    return {};
  }

  // Whether the listing ties `second`'s value to `first`'s: `first`'s
  // definition names `second` in its reference and its entry's type
  // selects a definition of `second` that does not list the value, or the
  // value's definitions belong to other input types than `first`'s value.
  bool tiedByListing(const std::string& first, const std::string& firstValue, const std::string& second,
                     const std::string& secondValue) const {
    for (const pugi::xml_node d : definitions.at(first)) {
      const std::string references = ";" + std::string(d.attribute("ReferenceNode").value()) + ";";
      if (references.find(";" + second + ";") == std::string::npos) continue;
      const std::string type = entry(first, firstValue).attribute("Type").value();
      bool listed = false;
      for (const pugi::xml_node s : definitions.at(second)) {
        const std::string sType = s.attribute("Type").value();
        if (!sType.empty() && sType != "*" && !sameText(sType, type)) continue;
        for (const std::string& v : listedValues(s)) listed = listed || sameText(v, secondValue);
      }
      if (!listed) return true;
    }
    if (first != "InputType") return false;
    bool otherInputTypesOnly = true;
    bool any = false;
    for (const pugi::xml_node s : definitions.at(second)) {
      for (const std::string& v : listedValues(s)) {
        if (!sameText(v, secondValue)) continue;
        any = true;
        const std::string inputType = s.attribute("InputType").value();
        if (inputType.empty() || sameText(inputType, bare(firstValue, ""))) otherInputTypesOnly = false;
      }
    }
    return any && otherInputTypesOnly;
  }
};

class ListedValuePairs : public ListedBoardTest {
 protected:
  // The update of all after `first` `a`, then `second` `b`. Values that
  // channels share (two inputs on one switch) are usable board-wide, as
  // the single sweep has them: set on every channel of the kind (`all`).
  void expectUpdates(const std::string& all, const std::string& first, const std::string& a, const std::string& second,
                     const std::string& b) {
    SCOPED_TRACE(first + " " + a + ", then " + second + " " + b);
    int updated = api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0);
    if (updated > 0 && setText(all, first, a) <= 0 && setText(all, second, b) <= 0) {
      updated = api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0);
      spread = true;
    }
    EXPECT_LE(updated, 0) << "the update of all";
  }

  // Every pair of the mode's swept items on `target`, the mode set afresh
  // (its defaults) before each first value. The update of all follows
  // each pair whose second item selects what others take, and the last
  // value of every other second item (its values differ in what the
  // channel's front end is set to, not in which part of it is used).
  void sweepPairs(const std::string& target, const std::string& all, const std::string& mode, const ModeItems& items) {
    SCOPED_TRACE(target + " " + mode);
    for (const std::string& first : items.swept) {
      for (const std::string& a : items.values(first)) {
        if (!mode.empty()) setText(spread ? all : target, "Mode", mode);
        spread = false;
        // A value that takes another first is the single sweep's: not a
        // pair's first.
        if (setText(target, first, a) > 0) continue;
        for (const std::string& second : items.swept) {
          // Two filters depend on each other no more than on the rest.
          if (second == first || (isFilter(first) && isFilter(second))) continue;
          std::string taken;
          for (const std::string& b : items.values(second)) {
            const int set = setText(target, second, b);
            if (set > 0) {
              if (!items.tiedByListing(first, a, second, b))
                ADD_FAILURE() << first << " " << a << ", then " << second << " " << b << ": refused with " << set;
              continue;
            }
            taken = b;
            if (items.selects(second)) expectUpdates(all, first, a, second, b);
          }
          if (!taken.empty() && !items.selects(second)) expectUpdates(all, first, a, second, taken);
        }
        // What the sets left, saved, loads again.
        if (!items.selects(first)) continue;
        SCOPED_TRACE(first + " " + a + ", then every other");
        const std::string saved = configuration().text;
        EXPECT_LE(setText("BoardId0", "config", saved), 0) << "the saved configuration";
        const std::string loaded = configuration().text;
        EXPECT_TRUE(loaded == saved) << "the loaded configuration reads otherwise:" << firstDifference(loaded, saved);
      }
    }
  }
  bool spread = false;  // the last values went to every channel of the kind
};

TEST_P(ListedValuePairs, EveryListedValueTakesEveryOtherBesideIt) {
  const TextAnswer channels = getXml("BoardId0/BoardProperties", "ChannelProperties");
  pugi::xml_document document;
  if (channels.result != 0 || !document.load_string(channels.text.c_str())) return;  // a board without channels
  const std::map<std::string, pugi::xml_node> firstOfKind = firstChannelOfEachKind(document);
  for (const auto& [kind, group] : firstOfKind) {
    const std::string target = std::string("BoardId0/") + group.name();
    setText(target, "Used", "True");
    const std::string all = "BoardId0/" + kind + "ALL";
    sweepPairs(target, all, "", ModeItems(group));
    for (const pugi::xml_node mode : group.children("Mode")) {
      const std::string name = mode.attribute("Mode").value();
      if (name.rfind("KAD", 0) == 0) {
        ASSERT_EQ(setText(kSystemSim1Wire, target, name), ERR_NONE);
      }
      if (setText(target, "Mode", name) > 0) continue;  // the single sweep's
      sweepPairs(target, all, name, ModeItems(mode));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ListedBoards, ListedValuePairs, ::testing::ValuesIn(listedKeys()), PrintedCaseName());

}  // namespace
}  // namespace korva_host
