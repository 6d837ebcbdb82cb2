// Enclosures in the system tree: an enclosure item with its information,
// its controller and its fixed row of 32 slot items, from the enclosure's
// properties and description documents.
#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>

#include "exq/system_tree_item.h"

namespace exq {

class VxEnclosureOptionMgr;

// The number of slot items of every enclosure, whatever its size.
inline constexpr std::int32_t kEnclosureSlotItems = 32;

// A new enclosure item under `parent`, described; an error item with the
// code beside its information when that is not 0. 6 (nothing made) for a
// null parent or document, else describeEnclosure's result. The parent's
// root takes the simulation flag.
std::int32_t addEnclosureItem(const SystemTreeItemPtr& parent, std::int32_t enclosureId,
                              const XmlDocumentPtr& properties, const XmlDocumentPtr& description,
                              const std::shared_ptr<VxEnclosureOptionMgr>& options, bool simulation);
// 1000 without EnclosureInfo (the item is left alone), or when its
// UserSlotCnt or SlotNoOffset is there but no whole decimal number (read as
// 0, the rest is built); else the information builder's result, with no
// information, controller or slots on a failure. `item` is an EnclosureItem
// without children. The model code is read in every case but the first.
std::int32_t describeEnclosure(const SystemTreeItemPtr& item, std::int32_t enclosureId,
                               const XmlDocumentPtr& properties, const XmlDocumentPtr& description,
                               const std::shared_ptr<VxEnclosureOptionMgr>& options);
// The enclosure's type, version (-1 when no number) and the values its
// EnclosureInfo holds for the options of that type and version. Always 0.
std::int32_t readEnclosureTypeAndOptions(const SystemTreeItemPtr& item, const pugi::xml_node& enclosureInfo,
                                         const std::shared_ptr<VxEnclosureOptionMgr>& options);
// The nearest enclosure at or above the item; null when there is none. It
// lives as long as the tree that holds the item.
EnclosureItem* findEnclosureOf(const SystemTreeItemPtr& item);

}  // namespace exq
