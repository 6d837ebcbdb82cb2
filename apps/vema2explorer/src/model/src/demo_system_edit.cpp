// The demo system editor: simulated enclosures and boards added in the
// local device library and built from its answers, an enclosure's default
// boards, and a saved demo system loaded back.
#include <algorithm>
#include <memory>
#include <pugixml.hpp>
#include <set>

#include "exq/branch_boards.h"
#include "exq/enclosure_item_builder.h"
#include "exq/korva_cfg_handler.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/number_text.h"
#include "exq/system_model.h"
#include "exq/virtual_device_keys.h"
#include "exq_logger.h"
#include "xpugi/serialize.h"
#include "xpugi/text.h"

namespace exq {
namespace {

constexpr std::int32_t kSlotCoveredByBoard = 12;
// Where the library builds the described board; nothing stays there after
// the description, so nothing is read from it that belongs to another
// board.
constexpr std::int32_t kVirtualBoardIndex = 128;

std::string keyDocumentText(const XmlDocumentPtr& document) {
  return document ? xpugi::documentToString(*document, false) : std::string();
}

// The lowest id no enclosure below the root but `except` has.
std::int32_t lowestFreeEnclosureId(const SystemTreeItemPtr& root, const SystemTreeItem* except) {
  std::set<std::int32_t> taken;
  for (const SystemTreeItemPtr& child : root->getChildren())
    if (const auto* enclosure = dynamic_cast<const EnclosureItem*>(child.get()); enclosure && enclosure != except)
      taken.insert(enclosure->getEncId());
  std::int32_t id = 0;
  while (taken.count(id) != 0) ++id;
  return id;
}

// The slots to the board's right it covers, of the enclosure that holds it.
std::vector<std::shared_ptr<SlotItem>> slotsRightOf(const EnclosureItem& enclosure, std::int32_t slot,
                                                    std::int32_t width) {
  std::vector<std::shared_ptr<SlotItem>> slots;
  for (std::int32_t i = 1; i < width; ++i) slots.push_back(enclosure.findSlot(slot + i));
  return slots;
}

void freeCoveredSlots(const EnclosureItem& enclosure, std::int32_t slot, std::int32_t width) {
  for (const std::shared_ptr<SlotItem>& covered : slotsRightOf(enclosure, slot, width)) {
    if (!covered || covered->getType() != kSlotCoveredByBoard) continue;
    covered->setType(item_type::kSlot);
    covered->clearTexts();
  }
}

std::int32_t widthOf(const SystemTreeItem& item) {
  const auto* board = dynamic_cast<const DeviceItem*>(&item);
  return board && item.getType() == item_type::kBoard ? std::max(board->getIntAttribute(), 1) : 1;
}

}  // namespace

std::int32_t countBoardItems(const SystemTreeItemPtr& item) {
  if (!item) return 0;
  std::int32_t count = 0;
  for (const SystemTreeItemPtr& child : item->getChildren())
    if (child->getType() == item_type::kBoard) ++count;
  return count;
}

void SystemModel::recountDemoBoards() {
  // The library simulates the orphans too: they count against its limit.
  demoBoardCount_ = static_cast<std::int32_t>(branchBoards(*demoRoot_).size());
}

std::int32_t SystemModel::describeSimulatedEnclosure(const SystemTreeItemPtr& item) {
  auto enclosure = std::static_pointer_cast<EnclosureItem>(item);
  const XmlDocumentPtr key = makeVirtualEnclosureKey(enclosure->getDescription(), "", "");
  std::string answer;
  if (const std::int32_t result = localLayer_->getVirtualEnclosureProperties(keyDocumentText(key), answer); result != 0)
    UNI_LOG(EXQ, warning) << "The library did not describe the simulated enclosure (" << result << ")";
  const std::int32_t result = describeEnclosure(enclosure, enclosure->getEncId(), parseXmlDocument(answer),
                                                enclosure->getDescription(), nullptr);
  if (result != 0) {
    // Shown on the enclosure: it has no slots to take boards.
    createErrorItem(item_type::kError, enclosure, "")->setText(std::to_string(result));
    return result;
  }
  setUpSimulatedBoards(key, enclosure);
  return 0;
}

void SystemModel::addSimulatedEnclosure(SystemTreeItemPtr& made, const SystemTreeItemPtr& parent,
                                        const EnclosureListItem& picked) {
  made.reset();
  if (!parent) {
    UNI_LOG(EXQ, warning) << "addSimulatedEnclosure: no parent";
    return;
  }
  auto enclosure = std::make_shared<EnclosureItem>(item_type::kEnclosure);
  enclosure->setEncId(lowestFreeEnclosureId(parent, nullptr));
  parent->appendChild(enclosure);
  made = enclosure;
  enclosure->addText(picked.name());
  enclosure->setSlotCount(picked.slotCount);
  enclosure->setSlotOffset(picked.slotOffset);
  enclosure->setDescription(picked.description());
  describeSimulatedEnclosure(enclosure);
}

void SystemModel::addSimulatedBoard(SystemTreeItemPtr& made, const SystemTreeItemPtr& slot, const std::string& key,
                                    const std::string& description) {
  made.reset();
  const auto slotItem = std::dynamic_pointer_cast<SlotItem>(slot);
  const auto* enclosure = slotItem ? dynamic_cast<const EnclosureItem*>(slotItem->getParent()) : nullptr;
  if (!enclosure) {
    UNI_LOG(EXQ, warning) << "addSimulatedBoard: '" << key << "' goes into a slot of an enclosure only";
    return;
  }
  const std::int32_t previousType = slotItem->getType();
  // A covered slot is part of the board beside it, a hidden one no user's.
  if ((previousType != item_type::kSlot && previousType != item_type::kBoard) || slotItem->getFlag()) {
    UNI_LOG(EXQ, info) << "addSimulatedBoard: slot " << slotItem->getSlot() << " takes no board";
    return;
  }
  const std::int32_t number = slotItem->getSlot();
  const std::int32_t width = readSlotWidth(description);
  const std::int32_t previousWidth = widthOf(*slotItem);
  const std::vector<std::shared_ptr<SlotItem>> needed = slotsRightOf(*enclosure, number, width);
  for (std::size_t i = 0; i < needed.size(); ++i) {
    const std::shared_ptr<SlotItem>& next = needed[i];
    // What the board replaces covers its own neighbours; nothing else may.
    const bool free = next && !next->getFlag() &&
                      (next->getType() == item_type::kSlot ||
                       (next->getType() == kSlotCoveredByBoard && static_cast<std::int32_t>(i) + 1 < previousWidth));
    if (!free) {
      UNI_LOG(EXQ, info) << "addSimulatedBoard: '" << key << "' takes " << width << " slots, which slot " << number
                         << " has not";
      return;
    }
  }

  const XmlDocumentPtr boardDocument = parseXmlDocument(description);
  const auto previous = std::dynamic_pointer_cast<DeviceItem>(slotItem);
  const std::string modules = previous ? previous->getChannelModules() : std::string();
  auto request = std::make_shared<DeviceItem>(item_type::kBoard);
  request->setBoardDocument(boardDocument);
  request->setSlot(number);
  request->setChannelModules(modules);
  std::string properties, configuration, firmware;
  if (const std::int32_t result = localLayer_->getVirtualBoardProperties(keyDocumentText(makeVirtualBoardKey(request)),
                                                                         properties, configuration, firmware);
      result != 0)
    UNI_LOG(EXQ, warning) << "addSimulatedBoard: the library did not describe '" << key << "' (" << result << ")";
  const XmlDocumentPtr propertyDocument = parseXmlDocument(properties);
  if (!propertyDocument) {
    UNI_LOG(EXQ, warning) << "addSimulatedBoard: no properties of '" << key << "'; nothing added";
    return;
  }

  freeCoveredSlots(*enclosure, number, previousWidth);
  const std::int32_t boardId = previous ? previous->getBoardId() : demoBoardCount_;
  const SystemTreeItemPtr item = makeBoardItem(kVirtualBoardIndex, slotItem, {-1, number},
                                               {boardDocument, propertyDocument}, {}, {{0, 0, "", firmware}});
  const auto board = std::static_pointer_cast<DeviceItem>(item);
  board->setBoardId(boardId);
  board->setChannelModules(modules);
  board->setIntAttribute(width);
  for (const std::shared_ptr<SlotItem>& next : needed) {
    next->setTexts(board->getTexts());
    next->setType(kSlotCoveredByBoard);
  }
  if (previousType != item_type::kBoard) ++demoBoardCount_;
  made = item;
}

SystemTreeItemPtr SystemModel::removeSimulatedBoard(const SystemTreeItemPtr& item) {
  const auto board = std::dynamic_pointer_cast<DeviceItem>(item);
  if (!board || item->getType() != item_type::kBoard) return nullptr;
  if (const EnclosureItem* enclosure = findEnclosureOf(item))
    freeCoveredSlots(*enclosure, board->getSlot(), widthOf(*board));
  auto slot = std::make_shared<SlotItem>(item_type::kSlot);
  slot->setSlot(board->getSlot());
  item->replaceWith(slot);
  // A count that came from elsewhere may hold fewer boards than the tree.
  if (demoBoardCount_ > 0) --demoBoardCount_;
  return slot;
}

void SystemModel::setUpSimulatedBoards(const XmlDocumentPtr& description, const SystemTreeItemPtr& item) {
  const auto enclosure = std::dynamic_pointer_cast<EnclosureItem>(item);
  if (!description || !enclosure || !description->document_element()) return;
  for (const pugi::xpath_node& found : description->document_element().select_nodes("*/KEY/SimSetup/Board")) {
    const pugi::xml_node element = found.node();
    try {
      const std::int32_t slotNumber = readSignedNumber(element.attribute("Slot").value(), 0);
      const std::string connectorBlock = element.attribute("ConnectorBlock").value();
      const std::string key = xpugi::getChildText(element);
      const auto entry = std::find_if(boardNames_.begin(), boardNames_.end(),
                                      [&](const BoardKeyEntry& name) { return name.displayName == key; });
      if (entry == boardNames_.end()) {
        UNI_LOG(EXQ, info) << "setUpSimulatedBoards: no board model '" << key << "'";
        continue;
      }
      const std::shared_ptr<SlotItem> slot = enclosure->findSlot(slotNumber - enclosure->getSlotOffset());
      if (!slot) continue;
      SystemTreeItemPtr made;
      addSimulatedBoard(made, slot, key, entry->keyText);
      if (!made || connectorBlock.empty()) continue;
      std::static_pointer_cast<DeviceItem>(made)->addConnector(connectorBlock);
      if (const SystemTreeItemPtr info = made->findChild("SimulationInfo"))
        if (const SystemTreeItemPtr block = info->findChild("ConnectorBlock")) block->setText(connectorBlock);
    } catch (const std::exception& error) {
      UNI_LOG(EXQ, warning) << "setUpSimulatedBoards: a default board failed: " << error.what();
    }
  }
}

XmlDocumentPtr SystemModel::resolveShortBoardKey(const pugi::xml_node& key) const {
  // As the library's start: the same base and connector model, the same
  // feature set (any for FFFFFFFF) and a base version of the same major and
  // minor number; failing that, feature set 0 and the name marked unknown.
  constexpr std::uint32_t kVersionBits = 0xFF000;
  constexpr std::uint32_t kAnyFeatureSet = 0xFFFFFFFF;
  const auto number = [&key](const char* name, std::uint32_t missing) {
    const pugi::xml_attribute attribute = key.attribute(name);
    return attribute ? readHexNumber(attribute.value()) : missing;
  };
  const std::uint32_t base = number("BaseModel", 0), version = number("BaseVersion", 0) & kVersionBits;
  const std::uint32_t connector = number("ConModel", kAnyFeatureSet), features = number("FeatureSet", 0);
  const auto find = [&](std::uint32_t featureSet) {
    return std::find_if(boardNames_.begin(), boardNames_.end(), [&](const BoardKeyEntry& entry) {
      return entry.baseModel == base && entry.conModel == connector &&
             (featureSet == kAnyFeatureSet || entry.featureSet == featureSet) &&
             (entry.baseVersion & kVersionBits) == version;
    });
  };
  auto found = find(features);
  const bool unknownFeatures = found == boardNames_.end();
  if (unknownFeatures) found = find(0);
  if (found == boardNames_.end()) {
    UNI_LOG(EXQ, warning) << "resolveShortBoardKey: the listing has no board " << xpugi::toString(key, false);
    return nullptr;
  }
  XmlDocumentPtr document = parseXmlDocument(found->keyText);
  pugi::xml_node whole = document ? document->document_element() : pugi::xml_node();
  if (!whole) return nullptr;
  for (const pugi::xml_attribute& attribute : key.attributes()) {
    pugi::xml_attribute own = whole.attribute(attribute.name());
    if (!own) own = whole.append_attribute(attribute.name());
    own.set_value(attribute.value());
  }
  constexpr const char* kUnknownSuffix = "-UNKNOWN";
  if (pugi::xml_node display = whole.child("DisplayName"); unknownFeatures && display) {
    const std::string text = xpugi::getChildText(display);
    if (text.find(kUnknownSuffix) == std::string::npos) xpugi::setText(display, text + kUnknownSuffix);
  }
  return document;
}

std::shared_ptr<RootItem> SystemModel::makeStagedDemoRoot() const {
  const auto staged = std::make_shared<RootItem>(item_type::kRoot);
  staged->setName(demoRoot_->name());
  staged->setBranch(BRANCH_SIMULATION);
  staged->reset();
  return staged;
}

void SystemModel::takeStagedDemoSystem(const std::shared_ptr<RootItem>& staged) {
  demoRoot_->reset();
  const std::vector<SystemTreeItemPtr> taken = staged->getChildren();
  for (const SystemTreeItemPtr& child : taken) demoRoot_->appendChild(child);
  demoRoot_->getReportRows() = staged->getReportRows();
  demoRoot_->setSimulation(staged->isSimulation());
  recountDemoBoards();
}

std::int32_t SystemModel::loadDemoConfiguration(const std::string& fileName) {
  // The file's system is built aside, below a root of its own, and takes
  // the demo system's place only when all of it could be used: a file that
  // fails leaves the demo tree, the configuration's simulated system and so
  // every later save as they were.
  const std::unique_ptr<pugi::xml_document> kept = configHandler_->keepSimulationSection();
  const std::shared_ptr<RootItem> staged = makeStagedDemoRoot();
  const auto giveUp = [&](const char* why) {
    UNI_LOG(EXQ, warning) << "loadDemoConfiguration: '" << fileName << "' " << why << "; the demo system stays";
    configHandler_->restoreSimulationSection(*kept);
    return model_result::kLoadFailed;
  };
  if (!configHandler_->loadSimulationConfig(fileName)) return giveUp("cannot be used");
  if (!configHandler_->buildSimulatedEnclosures(staged, enclosureOptions_)) return giveUp("names no usable enclosure");
  createSimulatedEnclosures(staged);
  if (!configHandler_->buildSimulatedBoards(staged,
                                            [this](const pugi::xml_node& key) { return resolveShortBoardKey(key); }))
    return giveUp("has boards without a place");
  createSimulatedBoards(staged);
  takeStagedDemoSystem(staged);
  return 0;
}

}  // namespace exq
