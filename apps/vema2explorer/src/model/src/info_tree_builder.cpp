// The information subtree builder: naming, folding and hiding rules over a
// recursive walk of the element, cut at a fixed depth.
#include "exq/info_tree_builder.h"

#include <array>
#include <string_view>

#include "exq/sim_type.h"
#include "exq_logger.h"
#include "xpugi/text.h"

namespace exq {
namespace {

using namespace info_tree_result;

// Elements holding a PCI location value; their items carry the prefix "PCI".
constexpr std::array<std::string_view, 6> kPciLocationNames{"VendorId", "VendorID", "DeviceId",
                                                            "DeviceID", "DevNo",    "BusNo"};
// Sections shown at the top of a board or enclosure, hidden below it.
constexpr std::array<std::string_view, 9> kTopLevelOnlyNames{"EthInfo", "SWInfo",  "ChnNoStart", "BoardCNT",     "ARef",
                                                             "ConCal",  "ConTest", "ConSelfCal", "EnclosureInfo"};
// The limits addAttributeItem lists, in its order.
constexpr std::array<const char*, 8> kLimitAttributes{"MinInputOffset",  "MaxInputOffset", "MinOutputOffset",
                                                      "MaxOutputOffset", "MinTotalOffset", "MaxTotalOffset",
                                                      "ProgMax",         "ProgMin"};

bool contains(std::string_view name, std::string_view part) { return name.find(part) != std::string_view::npos; }

template <std::size_t N>
bool containsAny(std::string_view name, const std::array<std::string_view, N>& parts) {
  for (std::string_view part : parts)
    if (contains(name, part)) return true;
  return false;
}

bool startsWith(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }

std::int32_t parentType(const SystemTreeItem& item) {
  const SystemTreeItem* parent = item.getParent();
  return parent ? parent->getType() : 0;
}

// The texts of a board description: one per comma-separated piece, empty
// pieces kept.
void addDescriptionTexts(SystemTreeItem& item, const std::string& text) {
  if (text.empty()) return;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    item.addText(xpugi::trim(text.substr(start, comma - start)));
    if (comma == std::string::npos) return;
    start = comma + 1;
  }
}

// What a build remembers across its recursion.
struct BuildScope {
  bool cutLogged = false;
};

std::int32_t build(const SystemTreeItemPtr& item, const pugi::xml_node& element, int depth, BuildScope& scope);

// Step 2 of the rules: the item's name. True when the element was consumed
// whole (board description, simulation type).
bool applyName(SystemTreeItem& item, const pugi::xml_node& element) {
  const std::string name = element.name();
  const std::int32_t parent = parentType(item);
  if (containsAny(name, kPciLocationNames)) {
    item.setName(contains(name, "PCI") ? name : "PCI" + name);
  } else if (contains(name, "SystemInfo")) {
    if (parent == item_type::kEnclosure)
      item.setName("EnclosureInfo");
    else if (parent == item_type::kBoard || parent == item_type::kSlot)
      item.setName("BoardLocation");
    else if (parent == item_type::kInfo)
      item.setName("Exclude");
    else
      item.setName(name);
  } else if (contains(name, "PCIInfo")) {
    if (parent == item_type::kBoard || parent == item_type::kSlot) item.setName("BoardLocation");
  } else if (containsAny(name, kTopLevelOnlyNames)) {
    if (parent == item_type::kInfo) item.setName("Exclude");
  } else if (contains(name, "FWRevision")) {
    const SystemTreeItem* up = item.getParent();
    item.setName(up && contains(up->name(), "ConPanel") ? "Exclude" : name);
  } else if (name == "BoardDescription") {
    item.setName(name);
    addDescriptionTexts(item, xpugi::getChildText(element));
    return true;
  } else if (name == "SimType") {
    item.setName(name);
    const std::string key = xpugi::getChildText(element);
    if (!key.empty()) item.addText(simTypeDisplayName(key));
    return true;
  } else {
    item.setName(name);
  }
  return false;
}

bool hidden(const pugi::xml_node& child) {
  const pugi::xml_attribute visible = child.attribute("Visible");
  return visible && !visible.as_bool();
}

void buildChildren(const SystemTreeItemPtr& item, const pugi::xml_node& element, int depth, BuildScope& scope) {
  for (const pugi::xml_node& child : element.children()) {
    if (hidden(child)) continue;
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      std::string text = xpugi::getValue(child);
      if (!text.empty()) item->addText(text);
      continue;
    }
    if (child.type() != pugi::node_element) continue;
    if (depth >= kMaxInfoTreeDepth) {
      if (!scope.cutLogged)
        UNI_LOG(EXQ, warning) << "buildInfoTree: elements below depth " << kMaxInfoTreeDepth << " (at '" << child.name()
                              << "') are not shown";
      scope.cutLogged = true;
      continue;
    }
    const std::string_view name = child.name();
    if (startsWith(name, "ID")) {
      item->addText(xpugi::getChildText(child));
    } else if (startsWith(name, "SystemInfo") || startsWith(name, "PCIInfo")) {
      // Folded into this item.
      build(item, child, depth + 1, scope);
    } else {
      const SystemTreeItemPtr sub = createInfoItem(item_type::kInfo, item, "");
      const std::int32_t result = build(sub, child, depth + 1, scope);
      const bool drop =
          result != kBuilt || (name == "BoardDescription" ? sub->hasNoText() : contains(sub->name(), "Exclude"));
      if (drop) item->removeChild(sub);
    }
  }
}

std::int32_t build(const SystemTreeItemPtr& item, const pugi::xml_node& element, int depth, BuildScope& scope) {
  if (!item || !element) return kMissing;
  if (applyName(*item, element)) return kBuilt;
  if (item->name() == "UserData") return kNotShown;
  if (item->name() == "Mode" && element.attribute("Mode")) item->addText(element.attribute("Mode").value());
  if (const pugi::xml_attribute unit = element.attribute("Unit")) {
    if (auto* info = dynamic_cast<InfoItem*>(item.get())) info->setUnit(unit.value());
  }
  addAttributeItem(item, element);
  buildChildren(item, element, depth, scope);
  return kBuilt;
}

}  // namespace

std::int32_t buildInfoTree(const SystemTreeItemPtr& item, const pugi::xml_node& element) {
  BuildScope scope;
  return build(item, element, 1, scope);
}

std::int32_t addAttributeItem(const SystemTreeItemPtr& item, const pugi::xml_node& element) {
  if (!item) return 0;
  SystemTreeItemPtr attributes;
  for (const char* name : kLimitAttributes) {
    const pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute) continue;
    // Made on the first limit found: an element without any gets none.
    if (!attributes) attributes = createInfoItem(item_type::kInfo, item, "Attributes");
    attributes->addText(std::string(name) + " = " + attribute.value());
  }
  return 0;
}

}  // namespace exq
