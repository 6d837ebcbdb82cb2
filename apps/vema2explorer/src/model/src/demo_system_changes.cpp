// Changes of the demo system besides adding: removing and replacing its
// enclosures and boards, copying the selected system's hardware into it, the model
// pickers of the selected item and a board's temperatures.
#include <algorithm>

#include "exq/branch_boards.h"
#include "exq/enclosure_item_builder.h"
#include "exq/korva_cfg_handler.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/system_model.h"
#include "exq/virtual_device_keys.h"
#include "exq_logger.h"
#include "xpugi/serialize.h"

namespace exq {
namespace {

// The enclosures of a root in their order, as the configuration counts them.
std::vector<const EnclosureItem*> enclosuresOf(const SystemTreeItem& root) {
  std::vector<const EnclosureItem*> enclosures;
  for (const SystemTreeItemPtr& child : root.getChildren())
    if (const auto* enclosure = dynamic_cast<const EnclosureItem*>(child.get())) enclosures.push_back(enclosure);
  return enclosures;
}

// The boards of `source` that have no board in their place in `made` (the
// same enclosure by position, the same slot counted from the enclosure's
// first, in a slot or below the root as in `source`), named for the user.
std::vector<std::string> boardsNotMade(const SystemTreeItem& source, const SystemTreeItem& made) {
  const std::vector<const EnclosureItem*> from = enclosuresOf(source);
  const std::vector<BranchBoard> there = branchBoards(made);
  std::vector<std::string> missing;
  for (const BranchBoard& board : branchBoards(source)) {
    const bool found = std::any_of(there.begin(), there.end(), [&](const BranchBoard& other) {
      return other.enclosure == board.enclosure && other.slot == board.slot && other.placed == board.placed;
    });
    if (found) continue;
    const std::string text = board.board->getFirstText().empty() ? board.board->name() : board.board->getFirstText();
    const std::string named = text + " in slot " + std::to_string(board.board->getSlot());
    missing.push_back(board.placed ? named + " of " + from[static_cast<std::size_t>(board.enclosure)]->getFirstText()
                                   : named);
  }
  return missing;
}

}  // namespace

std::int32_t SystemModel::importLocalSystem() {
  notImported_.clear();
  // The system the user selected: a remote node's boards are no less a
  // system to copy than this computer's.
  const SystemTreeItemPtr source = getSelectedRootItem();
  if (!source || source->getChildren().empty()) return model_result::kNothingToImport;
  // Built aside, as a loaded demo file: the demo system and the
  // configuration's simulated system change only when a board came in.
  const std::unique_ptr<pugi::xml_document> kept = configHandler_->keepSimulationSection();
  const std::shared_ptr<RootItem> staged = makeStagedDemoRoot();
  configHandler_->storeSimulatedSystem(source);
  configHandler_->buildSimulatedEnclosures(staged, enclosureOptions_);
  createSimulatedEnclosures(staged);
  configHandler_->buildSimulatedBoards(staged);
  // An import brings boards into slots of the demo system: one that finds
  // no slot there is named below as not imported, not made an orphan.
  for (const BranchBoard& board : branchBoards(*staged))
    if (!board.placed) staged->removeChild(board.board);
  std::vector<SystemTreeItemPtr> failed;
  createSimulatedBoards(staged, &failed);
  // A board the library could not make (a model its listing does not
  // know) leaves its slot empty.
  for (const SystemTreeItemPtr& board : failed) {
    auto slot = std::make_shared<SlotItem>(item_type::kSlot);
    slot->setSlot(static_cast<const SlotItem&>(*board).getSlot());
    board->replaceWith(slot);
  }
  notImported_ = boardsNotMade(*source, *staged);
  for (const std::string& board : notImported_) UNI_LOG(EXQ, warning) << "importLocalSystem: " << board << " not made";
  if (branchBoards(*staged).empty()) {
    configHandler_->restoreSimulationSection(*kept);
    return model_result::kNothingToImport;
  }
  // The configuration holds what the demo system holds, and no entry of a
  // board that was not made.
  if (!notImported_.empty()) configHandler_->storeSimulatedSystem(staged);
  takeStagedDemoSystem(staged);
  return 0;
}

std::int32_t SystemModel::createSimulatedEnclosures(const SystemTreeItemPtr& root) {
  if (!root) return 0;
  std::int32_t result = 0;
  const std::vector<SystemTreeItemPtr> children = root->getChildren();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const auto enclosure = std::dynamic_pointer_cast<EnclosureItem>(children[i]);
    if (!enclosure) continue;
    const XmlDocumentPtr key = makeVirtualEnclosureKeyFromItem(enclosure);
    std::string answer;
    localLayer_->getVirtualEnclosureProperties(key ? xpugi::documentToString(*key, false) : std::string(), answer);
    // The library's description brings the slot row again: the one the
    // configuration made goes first, or every slot would show twice.
    for (const SystemTreeItemPtr& child : std::vector<SystemTreeItemPtr>(enclosure->getChildren()))
      enclosure->removeChild(child);
    result = describeEnclosure(enclosure, static_cast<std::int32_t>(i), parseXmlDocument(answer),
                               enclosure->getDescription(), nullptr);
    if (result != 0)
      UNI_LOG(EXQ, warning) << "createSimulatedEnclosures: enclosure " << i << " was not described (" << result << ")";
  }
  return result;
}

std::int32_t SystemModel::createSimulatedBoards(const SystemTreeItemPtr& root, std::vector<SystemTreeItemPtr>* failed) {
  if (!root) return 0;
  for (const SystemTreeItemPtr& child : root->getChildren()) {
    if (child->getType() != item_type::kEnclosure) continue;
    // Every board item in child order, whatever slot it is in: the usable
    // slots are numbered from the slot offset on, not from 0.
    for (const SystemTreeItemPtr& slot : std::vector<SystemTreeItemPtr>(child->getChildren())) {
      const auto board = std::dynamic_pointer_cast<DeviceItem>(slot);
      if (!board || slot->getType() != item_type::kBoard) continue;
      const XmlDocumentPtr document = board->getBoardDocument();
      SystemTreeItemPtr made;
      addSimulatedBoard(made, slot, slot->name(), document ? xpugi::documentToString(*document, false) : std::string());
      if (made) {
        // The library describes the model; the simulation values are the
        // entry's.
        keepSimulationValues(*board, made);
        continue;
      }
      UNI_LOG(EXQ, warning) << "createSimulatedBoards: the board in slot " << board->getSlot() << " failed";
      if (failed) failed->push_back(slot);
    }
  }
  return 0;
}

std::int32_t SystemModel::removeSimulatedEnclosure(const SystemTreeItemPtr& root, const SystemTreeItemPtr& enclosure) {
  if (!enclosure) {
    if (auto* rootItem = dynamic_cast<RootItem*>(root.get())) rootItem->reset();
    demoBoardCount_ = 0;
    return 0;
  }
  if (!root || enclosure->getParent() != root.get()) return 0;
  const std::int32_t boards = countBoardItems(enclosure);
  root->removeChild(enclosure);
  demoBoardCount_ = std::max(0, demoBoardCount_ - boards);
  return 0;
}

SystemTreeItemPtr SystemModel::replaceSimulatedEnclosure(const SystemTreeItemPtr& oldEnclosure,
                                                         const EnclosureListItem& picked) {
  const auto old = std::dynamic_pointer_cast<EnclosureItem>(oldEnclosure);
  if (!old || !old->getParent()) return nullptr;
  auto enclosure = std::make_shared<EnclosureItem>(item_type::kEnclosure);
  enclosure->addText(picked.name());
  // The replacement is the same enclosure of the system to the user.
  enclosure->setEncId(old->getEncId());
  enclosure->setSlotCount(picked.slotCount);
  enclosure->setSlotOffset(picked.slotOffset);
  enclosure->setDescription(picked.description());
  old->replaceWith(enclosure);
  describeSimulatedEnclosure(enclosure);
  recountDemoBoards();
  return enclosure;
}

std::int32_t SystemModel::readBoardTemperatures(const SystemTreeItemPtr& item,
                                                std::vector<std::pair<std::string, std::string>>& temperatures) {
  const auto board = std::dynamic_pointer_cast<DeviceItem>(item);
  temperatures =
      board ? currentLayer_->getTemperatures(board->getBoardId()) : std::vector<std::pair<std::string, std::string>>();
  return 0;
}

std::int32_t SystemModel::getModelListing(std::int32_t kind) {
  modelPickers_.clear();
  std::string text;
  switch (kind) {
    case item_type::kRoot:
    case item_type::kEnclosure:
      localLayer_->getEnclosureKey2Name(text);
      return fillEnclosurePickers(&modelPickers_, &pickerGroups_, parseXmlDocument(text));
    case item_type::kBoard:
    case item_type::kSlot:
      localLayer_->getBoardKey2Name(text);
      return fillBoardPickers(&modelPickers_, &pickerGroups_, text);
    default:
      return 0;
  }
}

}  // namespace exq
