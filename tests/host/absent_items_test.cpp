// Items a board does not have: on every board of the installed listing,
// simulated, the first group of each kind (the acquisition groups and the
// first channel of each channel kind, in the mode it opens in) is set with
// every item that another board's listing defines for a group of that kind
// and this board's does not, with a value that listing offers, as a
// configuration saved on another board loads it. Each such set answers the
// item's own warning that it is not used (or another code that names the
// item), never the internal error, and changes nothing.
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "listed_configuration.h"

namespace korva_host {
namespace {

// Result codes from here on belong to the items' own areas (AI, CNT ...).
constexpr int kItemCodes = 110000;

// The items the installed listing defines for each kind of group, with
// values listed for each: group kind ("AI", "TRIG" ...) -> item -> values.
using Items = std::map<std::string, std::vector<std::string>>;
using ItemsByKind = std::map<std::string, Items>;

void collectDefinitions(const pugi::xml_node group, Items& items) {
  for (const pugi::xml_node d : group.children()) {
    if (d.type() != pugi::node_element) continue;
    if (std::string(d.name()) == "Mode") {
      collectDefinitions(d, items);
      continue;
    }
    // The first and the last listed value: one of them differs from what
    // the target holds.
    const std::vector<std::string> values = listedValues(d);
    if (!values.empty() && !items.count(d.name())) items[d.name()] = {values.front(), values.back()};
  }
}

// The listing's acquisition groups by name (TRIG0, TRIG1 ...), each with
// its items and a value for each.
struct Listed {
  ItemsByKind byKind;
  std::map<std::string, Items> acquisitionGroups;
};

const Listed& listed() {
  static const Listed items = [] {
    Listed all;
    ItemsByKind& byKind = all.byKind;
    pugi::xml_document listing;
    const std::filesystem::path file = std::filesystem::path(libraryPath()).parent_path() / "BoardListing.xml";
    if (!listing.load_file(file.c_str())) return all;
    for (const pugi::xpath_node& found :
         listing.select_nodes("/BoardListing/Listing/Board/General/*[self::AcquisitionProperties or "
                              "self::ChannelProperties]/*")) {
      const pugi::xml_node group = found.node();
      if (std::string(group.name()).rfind("CounterSignalSources", 0) == 0) continue;
      collectDefinitions(group, byKind[groupKind(group.name())]);
      if (std::string(group.parent().name()) == "AcquisitionProperties")
        collectDefinitions(group, all.acquisitionGroups[group.name()]);
    }
    return all;
  }();
  return items;
}

// The item names a group defines in the mode it is in (its own and those
// of that mode).
std::set<std::string> definedNow(const std::string& target, const pugi::xml_node group) {
  std::set<std::string> names;
  const TextAnswer mode = getText(target, "Mode", 1 << 12);
  for (const pugi::xml_node d : group.children()) {
    if (d.type() != pugi::node_element) continue;
    if (std::string(d.name()) != "Mode") {
      names.insert(d.name());
    } else if (mode.result == 0 && mode.text == d.attribute("Mode").value()) {
      for (const pugi::xml_node m : d.children())
        if (m.type() == pugi::node_element) names.insert(m.name());
    }
  }
  return names;
}

class AbsentItems : public ListedBoardTest {};

TEST_P(AbsentItems, AnItemTheBoardDoesNotHaveAnswersItsNotUsedWarning) {
  ASSERT_FALSE(listed().byKind.empty());
  std::vector<std::pair<std::string, pugi::xml_node>> groups;
  pugi::xml_document acquisition;
  pugi::xml_document channels;
  const TextAnswer acq = getXml("BoardId0/BoardProperties", "AcquisitionProperties");
  std::set<std::string> acquisitionGroups;
  if (acq.result == 0 && acquisition.load_string(acq.text.c_str())) {
    for (const pugi::xml_node g : acquisition.document_element().children()) acquisitionGroups.insert(g.name());
    std::map<std::string, pugi::xml_node> first;
    for (const pugi::xml_node g : acquisition.document_element().children()) {
      if (g.type() != pugi::node_element || std::string(g.name()) == "DefaultAcqCtrl") continue;
      pugi::xml_node& f = first[groupKind(g.name())];
      if (!f || groupNumber(g.name()) < groupNumber(f.name())) f = g;
    }
    for (const auto& [kind, g] : first) groups.push_back({kind, g});
  }
  const TextAnswer chn = getXml("BoardId0/BoardProperties", "ChannelProperties");
  if (chn.result == 0 && channels.load_string(chn.text.c_str()))
    for (const auto& [kind, g] : firstChannelOfEachKind(channels)) groups.push_back({kind, g});
  // Each target with the items it lacks: of the groups the board has,
  // those another board's group of the kind defines; of the acquisition
  // groups it has not (a fourth trigger line), all.
  std::vector<std::pair<std::string, Items>> absentItems;
  for (const auto& [kind, group] : groups) {
    const auto of = listed().byKind.find(kind);
    if (of == listed().byKind.end()) continue;
    const std::string target = std::string("BoardId0/") + group.name();
    const std::set<std::string> defined = definedNow(target, group);
    Items lacking;
    for (const auto& [item, values] : of->second)
      if (!defined.count(item) && item != "Mode") lacking[item] = values;
    absentItems.push_back({target, lacking});
  }
  if (!acquisitionGroups.empty())
    for (const auto& [name, items] : listed().acquisitionGroups)
      if (!acquisitionGroups.count(name) && groupKind(name) != name) absentItems.push_back({"BoardId0/" + name, items});
  for (const auto& [target, items] : absentItems) {
    for (const auto& [item, values] : items) {
      for (const std::string& value : values) {
        SCOPED_TRACE(target + " " + item + " " + value);
        const std::string before = configuration().text;
        const int answer = setText(target, item, value);
        // A code of the item's own area (its not-used warning, or the one
        // that refuses the value as no definition lists it), not a general
        // one such as the internal error.
        EXPECT_TRUE(answer <= 0 || answer >= kItemCodes) << answer;
        if (answer != 0) EXPECT_EQ(configuration().text, before);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ListedBoards, AbsentItems, ::testing::ValuesIn(listedKeys()), PrintedCaseName());

}  // namespace
}  // namespace korva_host
