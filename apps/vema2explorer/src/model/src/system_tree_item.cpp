// The system tree items: parent and child links, searches, texts, dumps and
// the item factory.
#include "exq/system_tree_item.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "exq_logger.h"

namespace exq {

// Keeps a tree of items in which children_ holds shared pointers downwards and parent_ is a plain
// pointer back up. appendChild, removeChild and replaceWith change both sides together, and
// lookups such as getBranch climb the parent pointers to the root. The root, enclosure, slot and
// device items add their own searches, keyed values and dump lines. The create functions at the
// end check the type code, build the item and hang it below its parent through appendChild.
SystemTreeItem::~SystemTreeItem() {
  // A child held elsewhere outlives this item; it must not point at it.
  for (const SystemTreeItemPtr& child : children_)
    if (child->parent_ == this) child->parent_ = nullptr;
}

// The branch is known only while the item hangs below a RootItem; a detached item answers
// BRANCH_UNKNOWN. That is why refreshBoardItem reads it before taking the item out of the tree.
std::int32_t SystemTreeItem::getBranch() const {
  const RootItem* root = const_cast<SystemTreeItem*>(this)->getRootItem();
  return root ? root->getBranch() : BRANCH_UNKNOWN;
}

RootItem* SystemTreeItem::getRootItem() { return dynamic_cast<RootItem*>(getTopItem()); }

bool SystemTreeItem::isSimulation() const {
  const RootItem* root = const_cast<SystemTreeItem*>(this)->getRootItem();
  return root && root->isSimulation();
}

SystemTreeItem* SystemTreeItem::getTopItem() { return parent_ ? parent_->getTopItem() : this; }

// Counts the item itself as a match, so one test also refuses making an item its own child.
bool SystemTreeItem::isSelfOrAncestor(const SystemTreeItem* item) const {
  for (const SystemTreeItem* up = this; up; up = up->parent_)
    if (up == item) return true;
  return false;
}

bool SystemTreeItem::lists(const SystemTreeItem* item) const {
  return std::any_of(children_.begin(), children_.end(),
                     [item](const SystemTreeItemPtr& child) { return child.get() == item; });
}

// Drops all listings of self at the old parent. The pointer passed must live outside that child
// list, because the erase shifts and destroys its entries.
void SystemTreeItem::detachFromParent(const SystemTreeItemPtr& self) {
  SystemTreeItem* parent = self->parent_;
  if (!parent) return;
  auto& siblings = parent->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
  self->parent_ = nullptr;
}

void SystemTreeItem::appendChild(SystemTreeItemPtr child) {
  if (!child) return;
  // Accepting an ancestor would close a loop: getTopItem would never reach an end, and the shared
  // pointers would keep each other alive.
  if (isSelfOrAncestor(child.get())) {
    UNI_LOG(EXQ, warning) << "appendChild: '" << child->name() << "' refused below '" << name_
                          << "', which lies in its own subtree";
    return;
  }
  // A child already below this item is not detached, so it gets a second listing: appending A to
  // [A, B] gives [A, B, A].
  if (child->parent_ != this) detachFromParent(child);
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void SystemTreeItem::removeChild(const SystemTreeItemPtr& child) {
  if (!child) return;
  const auto entry = std::find(children_.begin(), children_.end(), child);
  if (entry == children_.end()) return;
  // Keeps the item alive past the erase, for the parent pointer below.
  const SystemTreeItemPtr removed = *entry;
  children_.erase(entry);
  // Only one listing was erased. From [A, B, A] the call leaves [B, A], and A must keep its parent
  // until the last listing goes.
  if (!lists(removed.get()) && removed->parent_ == this) removed->parent_ = nullptr;
}

void SystemTreeItem::replaceWith(SystemTreeItemPtr item) {
  if (!item || !parent_ || item.get() == this) return;
  SystemTreeItem* parent = parent_;
  // An item at or above the parent would end up inside its own subtree, the same loop appendChild
  // refuses.
  if (parent->isSelfOrAncestor(item.get())) {
    UNI_LOG(EXQ, warning) << "replaceWith: '" << item->name() << "' refused in place of '" << name_
                          << "', it lies above it";
    return;
  }
  if (item->parent_ != parent) detachFromParent(item);
  const auto entry = std::find_if(parent->children_.begin(), parent->children_.end(),
                                  [this](const SystemTreeItemPtr& child) { return child.get() == this; });
  if (entry == parent->children_.end()) return;
  item->parent_ = parent;
  // Counted while the entry still points at this item, so more than one means another listing
  // remains and the parent link must stay.
  const bool listedAgain = std::count_if(parent->children_.begin(), parent->children_.end(),
                                         [this](const SystemTreeItemPtr& child) { return child.get() == this; }) > 1;
  if (!listedAgain) parent_ = nullptr;
  // The last touch of this item: the assignment may release it.
  *entry = std::move(item);
}

// Searches depth first and never tests this item's own name. A match below an earlier child wins
// over a later direct child: with children A (holding X) and X, the X below A is returned.
SystemTreeItemPtr SystemTreeItem::findChild(const std::string& name) const {
  for (const SystemTreeItemPtr& child : children_) {
    if (child->name_ == name) return child;
    if (SystemTreeItemPtr found = child->findChild(name)) return found;
  }
  return nullptr;
}

const std::string& SystemTreeItem::getText(int index) const {
  // Both ends raise std::out_of_range: negative indexes here, those past the end through at().
  if (index < 0) throw std::out_of_range("SystemTreeItem::getText: negative index");
  return texts_.at(static_cast<std::size_t>(index));
}

void SystemTreeItem::dumpLine(std::string& out, int indent, const char* label, const std::string& value) {
  // A negative indent counts as 0; cast unclamped, it would become a huge length.
  out.append(static_cast<std::size_t>(std::max(indent, 0)), ' ');
  out += label;
  out += value;
  out += '\n';
}

namespace {

const char* branchName(std::int32_t branch) {
  switch (branch) {
    case BRANCH_UNKNOWN:
      return "BRANCH_UNKNOWN";
    case BRANCH_SYSTEM:
      return "BRANCH_SYSTEM";
    case BRANCH_SIMULATION:
      return "BRANCH_SIMULATION";
    case BRANCH_REMOTE:
      return "BRANCH_REMOTE";
    default:
      return "";
  }
}

}  // namespace

void RootItem::dump(std::string& out, int indent) const {
  dumpLine(out, indent, "branch: ", branchName(branch_));
  dumpLine(out, indent, "sim: ", simulation_ ? "1" : "0");
}

// Leaves the root without children and with a single row, the one formatSystemReport fills, so
// board rows appended afterwards follow it.
void RootItem::reset() {
  while (!getChildren().empty()) removeChild(getChildren().back());
  reportRows_.clear();
  formatSystemReport(reportRows_.emplace_back());
}

// The index counts enclosures only, not child positions: with children orphan, enclosure,
// enclosure, index 1 gives the third child. A negative index or one past the last enclosure gives
// null.
std::shared_ptr<EnclosureItem> RootItem::getEnclosure(int index) const {
  int position = 0;
  for (const SystemTreeItemPtr& child : getChildren()) {
    if (child->getType() != 2) continue;
    if (position++ == index) return std::dynamic_pointer_cast<EnclosureItem>(child);
  }
  return nullptr;
}

void EnclosureItem::dump(std::string& out, int indent) const {
  dumpLine(out, indent, "enc_id : ", std::to_string(encId_));
  dumpLine(out, indent, "display_name: ", displayName_);
  // Printed unsigned, so a count of -1 would show as 4294967295.
  dumpLine(out, indent, "slot_count: ", std::to_string(static_cast<std::uint32_t>(slotCount_)));
  dumpLine(out, indent, "slot_offset: ", std::to_string(slotOffset_));
}

std::shared_ptr<SlotItem> EnclosureItem::findSlot(std::int32_t slot) const {
  for (const SystemTreeItemPtr& child : getChildren()) {
    auto slotItem = std::dynamic_pointer_cast<SlotItem>(child);
    if (slotItem && slotItem->getSlot() == slot) return slotItem;
  }
  return nullptr;
}

// Starts from 0, so an enclosure without slots answers 0 and negative slot numbers never show.
std::int32_t EnclosureItem::getHighestSlot() const {
  std::int32_t highest = 0;
  for (const SystemTreeItemPtr& child : getChildren())
    if (const auto* slot = dynamic_cast<const SlotItem*>(child.get())) highest = std::max(highest, slot->getSlot());
  return highest;
}

std::int32_t EnclosureItem::getLowestSlot() const {
  // Starting from the highest slot gives the minimum a real upper bound: slots 2, 3 and 5 start at
  // 5 and end at 2. Without slots the answer is 0.
  std::int32_t lowest = getHighestSlot();
  for (const SystemTreeItemPtr& child : getChildren())
    if (const auto* slot = dynamic_cast<const SlotItem*>(child.get())) lowest = std::min(lowest, slot->getSlot());
  return lowest;
}

void SlotItem::dump(std::string& out, int indent) const { dumpLine(out, indent, "slot: ", std::to_string(slot_)); }

void DeviceItem::dump(std::string& out, int indent) const {
  // Eight hex digits, padded with zeros: 0x1A2B prints as 00001A2B.
  dumpLine(out, indent, "base_name: ", fmt::format("{:08X}", static_cast<std::uint32_t>(baseModel_)));
  dumpLine(out, indent, "serial no: ", serialNumber_);
}

// A kind never set answers 0, which a caller cannot tell from a stored 0.
std::int32_t DeviceItem::getEepromStatus(std::int32_t kind) const {
  for (const auto& [entryKind, status] : eepromStatus_)
    if (entryKind == kind) return status;
  return 0;
}

// Overwrites an existing entry before it would append, so this setter keeps one entry per kind and
// the getter's first match is the current one.
void DeviceItem::setEepromStatus(std::int32_t kind, std::int32_t status) {
  for (auto& entry : eepromStatus_)
    if (entry.first == kind) {
      entry.second = status;
      return;
    }
  eepromStatus_.emplace_back(kind, status);
}

std::string DeviceItem::getKeyedText(std::int32_t kind) const {
  for (const BoardFirmwareStatus& status : firmware_)
    if (status.kind == kind) return status.information;
  return {};
}

std::string DeviceItem::getFirmwareRevision(std::int32_t kind) const {
  for (const auto& [entryKind, revision] : firmwareRevisions_)
    if (entryKind == kind) return revision;
  return {};
}

void DeviceItem::setFirmwareRevision(std::int32_t kind, const std::string& revision) {
  for (auto& entry : firmwareRevisions_)
    if (entry.first == kind) {
      entry.second = revision;
      return;
    }
  firmwareRevisions_.emplace_back(kind, revision);
}

void ControllerItem::dump(std::string& out, int indent) const {
  dumpLine(out, indent, "segmentid: ", std::to_string(segmentId_));
}

void InfoItem::dump(std::string& out, int indent) const {
  if (!unit_.empty()) dumpLine(out, indent, "unit: ", unit_);
}

namespace {

// Codes 12 and 13 are refused. The covered slot's 12 is therefore reached through setType on an
// existing slot, as buildBoardItem does, not through createSlotItem.
bool isItemType(std::int32_t type) { return (type >= 1 && type <= 11) || type == 14 || type == 15; }

// Gives null for a refused type, which the callers must check. An empty name leaves the name the
// constructor gave.
template <typename Item>
std::shared_ptr<Item> makeItem(std::int32_t type, const std::string& name) {
  if (!isItemType(type)) return nullptr;
  auto item = std::make_shared<Item>(type);
  if (!name.empty()) item->setName(name);
  return item;
}

// With a null parent the item is still made and returned unattached, and the caller's pointer is
// then its only owner.
template <typename Item>
SystemTreeItemPtr makeChild(std::int32_t type, SystemTreeItem* parent, const std::string& name) {
  SystemTreeItemPtr item = makeItem<Item>(type, name);
  if (item && parent) parent->appendChild(item);
  return item;
}

}  // namespace

SystemTreeItemPtr createErrorItem(std::int32_t type, const SystemTreeItemPtr& parent, const std::string& name) {
  return makeChild<ErrorItem>(type, parent.get(), name);
}

SystemTreeItemPtr createInfoItem(std::int32_t type, const SystemTreeItemPtr& parent, const std::string& name) {
  return makeChild<InfoItem>(type, parent.get(), name);
}

SystemTreeItemPtr createInfoItem(std::int32_t type, SystemTreeItem* parent, const std::string& name) {
  return makeChild<InfoItem>(type, parent, name);
}

SystemTreeItemPtr createInfoItemWithTexts(std::int32_t type, const SystemTreeItemPtr& parent, const std::string& name,
                                          const std::vector<std::string>& texts) {
  SystemTreeItemPtr item = makeChild<InfoItem>(type, parent.get(), name);
  // The item already hangs below its parent here; the check covers a refused type code.
  if (item) item->setTexts(texts);
  return item;
}

SystemTreeItemPtr createSlotItem(std::int32_t type, const SystemTreeItemPtr& parent, const std::string& name) {
  return makeChild<SlotItem>(type, parent.get(), name);
}

SystemTreeItemPtr createRootItem(std::int32_t type, const std::string& name) { return makeItem<RootItem>(type, name); }

}  // namespace exq
