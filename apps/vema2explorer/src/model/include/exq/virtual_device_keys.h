// The key documents the device library's "virtualenclosure" and
// "virtualboard" targets describe a simulated enclosure or board from: one
// entry "IDDEMO" in the form of the configuration's simulated enclosures or
// simulated boards.
#pragma once

#include "exq/system_tree_item.h"

namespace exq {

// The model's description with the user's texts (each left out when
// empty). Null without a description.
XmlDocumentPtr makeVirtualEnclosureKey(const XmlDocumentPtr& description, const std::string& serialNumber,
                                       const std::string& userData);
// An enclosure item's description, texts, type, version and options. Null
// for anything but an enclosure item with a description.
XmlDocumentPtr makeVirtualEnclosureKeyFromItem(const SystemTreeItemPtr& item);
// A board item's board document, base firmware revision, channel modules
// and serial number. Null for anything but a board item with a board
// document.
XmlDocumentPtr makeVirtualBoardKey(const SystemTreeItemPtr& item);

}  // namespace exq
