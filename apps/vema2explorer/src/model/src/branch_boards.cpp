// The boards of a branch in the configuration's order, orphans included.
#include "exq/branch_boards.h"

#include <pugixml.hpp>

#include "exq/number_text.h"
#include "xpugi/text.h"

namespace exq {
namespace {

// The enclosure the library placed an orphan in, as its properties say.
std::int32_t reportedEnclosure(const DeviceItem& board) {
  // Reads the same path that makeOrphanBoard writes, so the two must change together. No document
  // or no EnclosureID element gives -1, which branchBoards treats as no known enclosure.
  const XmlDocumentPtr properties = board.getPropertyDocument();
  const pugi::xml_node id = properties
                                ? properties->first_element_by_path("/Properties/SystemInfo/EnclosureInfo/EnclosureID")
                                : pugi::xml_node();
  return id ? readSignedNumber(xpugi::getChildText(id), -1) : -1;
}

// The item state of an error.
constexpr std::int32_t kErrorState = 3;

}  // namespace

// The slot is kept as given, in the numbering that includes the enclosure's slot offset;
// branchBoards takes the offset off later.
std::shared_ptr<DeviceItem> makeOrphanBoard(std::int32_t enclosure, std::int32_t slot) {
  auto board = std::make_shared<DeviceItem>(kOrphanBoard);
  board->setSlot(slot);
  board->setState(kErrorState);
  auto properties = std::make_shared<pugi::xml_document>();
  pugi::xml_node info = properties->append_child("Properties").append_child("SystemInfo");
  info.append_child("EnclosureInfo").append_child("EnclosureID").text().set(enclosure);
  info.append_child("SlotNo").text().set(slot);
  board->setPropertyDocument(properties);
  return board;
}

std::vector<BranchBoard> branchBoards(const SystemTreeItem& root) {
  // Collected in a pass of their own, because an orphan may stand before the enclosures among the
  // root's children and its offset is looked up by position here.
  std::vector<const EnclosureItem*> enclosures;
  for (const SystemTreeItemPtr& child : root.getChildren())
    if (const auto* enclosure = dynamic_cast<const EnclosureItem*>(child.get())) enclosures.push_back(enclosure);
  std::vector<BranchBoard> orphans;
  for (const SystemTreeItemPtr& child : root.getChildren()) {
    auto board = std::dynamic_pointer_cast<DeviceItem>(child);
    if (!board || child->getType() != kOrphanBoard) continue;
    const std::int32_t enclosure = reportedEnclosure(*board);
    // The number counts enclosure items only, not all children of the root. With two enclosures, 0
    // and 1 are known, while -1 or 2 leave the slot without an offset. For a known enclosure with
    // offset 2, an orphan in slot 5 is listed with slot 3.
    const bool known = enclosure >= 0 && static_cast<std::size_t>(enclosure) < enclosures.size();
    const std::int32_t offset = known ? enclosures[static_cast<std::size_t>(enclosure)]->getSlotOffset() : 0;
    orphans.push_back({board, enclosure, board->getSlot() - offset, false});
  }
  std::vector<BranchBoard> boards;
  for (std::size_t d = 0; d < enclosures.size(); ++d) {
    const auto position = static_cast<std::int32_t>(d);
    for (const SystemTreeItemPtr& child : enclosures[d]->getChildren()) {
      auto board = std::dynamic_pointer_cast<DeviceItem>(child);
      if (!board || child->getType() != item_type::kBoard) continue;
      boards.push_back({board, position, board->getSlot() - enclosures[d]->getSlotOffset(), true});
    }
    // Orphans follow the placed boards of the enclosure they report, so the list stays grouped by
    // enclosure.
    for (const BranchBoard& orphan : orphans)
      if (orphan.enclosure == position) boards.push_back(orphan);
  }
  // The test is the exact opposite of the match above, so each orphan enters the list once, and
  // those without a known enclosure come last.
  for (const BranchBoard& orphan : orphans)
    if (orphan.enclosure < 0 || static_cast<std::size_t>(orphan.enclosure) >= enclosures.size())
      boards.push_back(orphan);
  return boards;
}

std::string describeBranchBoard(const BranchBoard& board) {
  const std::string text = board.board->getFirstText();
  std::string named = (text.empty() ? board.board->name() : text) + " in slot " + std::to_string(board.slot);
  // A negative enclosure is left out of the text; the slot named is the one already reduced by the
  // offset.
  if (board.enclosure >= 0) named += " of enclosure " + std::to_string(board.enclosure);
  return named;
}

}  // namespace exq
