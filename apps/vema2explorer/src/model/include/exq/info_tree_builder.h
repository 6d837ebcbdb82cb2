// One element of a board's or an enclosure's document as a subtree of
// information items, with the naming rules that rename, fold and hide
// sections the user is not meant to see.
#pragma once
#include <cstdint>
#include <pugixml.hpp>

#include "exq/system_tree_item.h"

namespace exq {

namespace info_tree_result {
inline constexpr std::int32_t kBuilt = 0;
// A null item or an empty element: nothing was done.
inline constexpr std::int32_t kMissing = 6;
// A "UserData" element, never shown: only the item's name was set.
inline constexpr std::int32_t kNotShown = 304;
}  // namespace info_tree_result

// Elements deeper than this below `element` are not built (logged once per
// call): a hostile document would otherwise exhaust the stack. The device
// library's documents are a few levels deep.
inline constexpr int kMaxInfoTreeDepth = 64;

// `item` must already have a parent: the names depend on its type. The
// element's document must outlive the call only.
std::int32_t buildInfoTree(const SystemTreeItemPtr& item, const pugi::xml_node& element);
// Appends an item "Attributes" listing the element's offset and programming
// limits ("ProgMin = 0"), unless it has none. Always 0.
std::int32_t addAttributeItem(const SystemTreeItemPtr& item, const pugi::xml_node& element);

}  // namespace exq
