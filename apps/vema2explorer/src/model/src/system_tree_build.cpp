// The system trees as the device library answers them: enclosures with
// their slots, boards in their slots, controllers below their enclosure,
// and every board without a valid place directly below the root, where
// the user still sees it.
#include <algorithm>
#include <pugixml.hpp>

#include "exq/board_item_builder.h"
#include "exq/enclosure_item_builder.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/number_text.h"
#include "exq/system_model.h"
#include "exq/system_report_rows.h"
#include "exq_logger.h"
#include "xpugi/text.h"

namespace exq {
namespace {

constexpr std::int32_t kOrphanSlot = 6;
constexpr std::int32_t kCoveredSlot = 12;
constexpr std::int32_t kErrorState = 3;
constexpr std::int32_t kUnknownBranch = 1;
constexpr std::int32_t kNotPlaced = 1;

// -1 for a missing element and for a text that is not wholly a number.
std::int32_t readPlacementValue(const pugi::xml_document& document, const char* path) {
  const pugi::xml_node node = document.first_element_by_path(path);
  return node ? readSignedNumber(xpugi::getChildText(node), -1) : -1;
}

XmlDocumentPtr loadDocument(const std::string& text) {
  auto document = std::make_shared<pugi::xml_document>();
  document->load_string(text.c_str());
  return document;
}

BoardPlacement orphan() {
  BoardPlacement placement;
  placement.orphan = true;
  return placement;
}

// The rows of that board (its board row and the module rows after it).
bool rowOfBoard(const SystemReportRow& row, std::int32_t board) { return row.board == board; }

}  // namespace

std::int32_t SystemModel::buildSystemTree(std::int32_t branch) {
  const std::int32_t enclosureCount = currentLayer_->getEnclosureCount();
  const std::int32_t boardCount = currentLayer_->getNrBoards();
  const auto root = std::dynamic_pointer_cast<RootItem>(getRootItem(branch));
  if (!root) return kUnknownBranch;
  if (branch == BRANCH_SYSTEM) root->reset();
  boardCountOf(branch) = boardCount;

  for (std::int32_t enclosure = 0; enclosure < enclosureCount; ++enclosure) {
    std::string properties;
    std::int32_t result = currentLayer_->getEnclosureProperties(enclosure, properties);
    std::string key;
    if (result == 0) {
      currentLayer_->getEnclosureKey(enclosure, key);
      result = addEnclosureItem(root, enclosure, parseXmlDocument(properties), parseXmlDocument(key), enclosureOptions_,
                                false);
    }
    if (result != 0) {
      UNI_LOG(EXQ, error) << "buildSystemTree: enclosure " << enclosure << " of branch " << branch << " failed ("
                          << result << ")";
      root->reset();
      return result;
    }
  }

  // A board the device library could not describe still shows, as an
  // orphan holding the code, and the others are kept: the user sees every
  // board the library counted.
  std::int32_t firstFailure = 0;
  for (std::int32_t board = 0; board < boardCount; ++board) {
    std::string text;
    const std::int32_t result = currentLayer_->getBoardProperties(board, text);
    if (result == 0) {
      buildBoard(board, branch, root, loadDocument(text));
      continue;
    }
    UNI_LOG(EXQ, error) << "buildSystemTree: the properties of board " << board << " failed (" << result << ")";
    if (firstFailure == 0) firstFailure = result;
    SystemTreeItemPtr item;
    buildBoardItem(board, root, std::make_shared<pugi::xml_document>(), &item);
    if (item) createErrorItem(item_type::kError, item, "")->setText(std::to_string(result));
  }
  return firstFailure;
}

std::int32_t SystemModel::buildBoard(std::int32_t board, std::int32_t branch, const SystemTreeItemPtr& root,
                                     const XmlDocumentPtr& properties) {
  (void)branch;
  return buildBoardItem(board, root, properties, nullptr);
}

std::int32_t SystemModel::buildBoardItem(std::int32_t board, const SystemTreeItemPtr& root,
                                         const XmlDocumentPtr& properties, SystemTreeItemPtr* made) {
  std::string keyText;
  currentLayer_->getBoardKey(board, keyText);
  const XmlDocumentPtr key = loadDocument(keyText);
  const auto temperatures = currentLayer_->getTemperatures(board);
  std::string baseRevision, conRevision;
  currentLayer_->getEepromRevisions(board, baseRevision, conRevision);
  std::int32_t enclosureId = -1, slotNumber = -1, segmentNumber = -1;
  readBoardPlacement(properties, enclosureId, slotNumber, segmentNumber);

  BoardPlacement placement = placeBoard(root, enclosureId, slotNumber, segmentNumber);
  if (placement.orphan) {
    placement.slot = createSlotItem(kOrphanSlot, root, "");
    std::static_pointer_cast<SlotItem>(placement.slot)->setSlot(slotNumber);
  }
  if (!placement.slot) return kNotPlaced;

  const auto firmware = getBoardFirmwareStatus(currentLayer_, board);
  const std::int32_t placedSlot = std::static_pointer_cast<SlotItem>(placement.slot)->getSlot();
  // An orphan shows as a board whatever segment it names: there is no
  // controller to put it below.
  const std::int32_t segment = placement.orphan ? -1 : segmentNumber;
  const SystemTreeItemPtr item =
      makeBoardItem(board, placement.slot, {segment, placedSlot}, {key, properties}, temperatures, firmware);
  if (made) *made = item;
  auto* rootItem = dynamic_cast<RootItem*>(root.get());
  const std::int32_t result =
      rootItem ? appendBoardReportRows(properties, baseRevision, conRevision, item, rootItem->getReportRows()) : 0;
  const auto device = std::static_pointer_cast<DeviceItem>(item);
  if (placement.nextSlot && device->getIntAttribute() > 1 && placement.nextSlot->getType() == item_type::kSlot)
    placement.nextSlot->setType(kCoveredSlot);
  return result;
}

std::int32_t SystemModel::readBoardPlacement(const XmlDocumentPtr& properties, std::int32_t& enclosureId,
                                             std::int32_t& slotNumber, std::int32_t& segmentNumber) {
  if (!properties) return 0;
  enclosureId = readPlacementValue(*properties, "/Properties/SystemInfo/EnclosureInfo/EnclosureID");
  slotNumber = readPlacementValue(*properties, "/Properties/SystemInfo/SlotNo");
  segmentNumber = readPlacementValue(*properties, "/Properties/SystemInfo/InternalSegmentNo");
  return 0;
}

BoardPlacement SystemModel::placeBoard(const SystemTreeItemPtr& root, std::int32_t enclosureId, std::int32_t slotNumber,
                                       std::int32_t segmentNumber) {
  const auto* rootItem = dynamic_cast<const RootItem*>(root.get());
  if (enclosureId == -1 || !rootItem) return orphan();
  // An enclosure id past the branch's enclosures is real hardware all the
  // same: it shows as an orphan rather than not at all.
  const std::shared_ptr<EnclosureItem> enclosure = rootItem->getEnclosure(enclosureId);
  if (slotNumber != -1 && slotNumber != 0) {
    if (!enclosure) return orphan();
    BoardPlacement placement;
    placement.slot = enclosure->findSlot(slotNumber);
    placement.nextSlot = enclosure->findSlot(slotNumber + 1);
    placement.orphan = !placement.slot;
    return placement;
  }
  if (segmentNumber == -1 || !enclosure) return orphan();
  SystemTreeItemPtr parent = enclosure->findChild("KORVA3 Controller");
  if (!parent) parent = enclosure;
  BoardPlacement placement;
  placement.slot = createSlotItem(item_type::kSlot, parent, "");
  return placement;
}

SystemTreeItemPtr SystemModel::makeBoardItem(std::int32_t board, const SystemTreeItemPtr& slot,
                                             std::pair<std::int32_t, std::int32_t> segmentAndSlot,
                                             std::pair<XmlDocumentPtr, XmlDocumentPtr> keyAndProperties,
                                             const std::vector<std::pair<std::string, std::string>>& temperatures,
                                             const std::vector<BoardFirmwareStatus>& firmware) {
  const auto [segment, slotNumber] = segmentAndSlot;
  const auto& [key, properties] = keyAndProperties;
  std::shared_ptr<DeviceItem> item;
  if (segment == -1) {
    item = std::make_shared<DeviceItem>(item_type::kBoard);
    if (slot && slot->getType() == kOrphanSlot) item->setType(kOrphanSlot);
    item->setSlot(slotNumber);
  } else {
    auto controller = std::make_shared<ControllerItem>();
    controller->setSegmentId(segment);
    item = controller;
  }
  item->setBoardId(board);
  if (slot) slot->replaceWith(item);
  item->setPropertyDocument(properties);
  item->setTemperatures(temperatures);
  item->setKeyedTexts(firmware);
  const pugi::xml_node width = key ? key->document_element().child("NumSlots") : pugi::xml_node();
  item->setIntAttribute(width ? readSignedNumber(xpugi::getChildText(width), 1) : 1);
  ChannelModuleMap modules;
  readChannelModules(board, properties, modules);
  describeBoard(item, properties, key, modules);
  // A board without a valid place shows as an error whatever its own
  // warnings (an old firmware, say) made of its state.
  if (item->getType() == kOrphanSlot) item->setState(kErrorState);
  return item;
}

std::int32_t SystemModel::readChannelModules(std::int32_t board, const XmlDocumentPtr& properties,
                                             ChannelModuleMap& modules) {
  if (!properties) return 0;
  for (const pugi::xpath_node& found : properties->select_nodes("Properties/ChannelProperties/*[ChannelModule]")) {
    const std::string name = found.node().name();
    if (name.rfind("AI", 0) != 0) continue;
    // A name like "AIx" names no channel the library could be asked about.
    const std::int32_t channel = readSignedNumber(name.substr(2), -1);
    if (channel < 0) continue;
    std::string chain;
    if (currentLayer_->readTedsChain(board, "AI", channel, chain) != 0) continue;
    modules[name] = {xpugi::getChildText(found.node().child("ChannelModule")), chain};
  }
  return 0;
}

std::int32_t SystemModel::refreshBoardItem(const SystemTreeItemPtr& item) {
  const auto device = std::dynamic_pointer_cast<DeviceItem>(item);
  if (!device) return kNotPlaced;
  const std::int32_t board = device->getBoardId();
  std::string text;
  currentLayer_->getBoardProperties(board, text);
  const XmlDocumentPtr properties = parseXmlDocument(text);
  const std::int32_t branch = item->getBranch();
  const auto root = std::dynamic_pointer_cast<RootItem>(getRootItem(branch));
  if (!root) return kUnknownBranch;

  if (item->getType() == item_type::kBoard) {
    auto slot = std::make_shared<SlotItem>(item_type::kSlot);
    slot->setSlot(device->getSlot());
    item->replaceWith(slot);
  } else if ((item->getType() == item_type::kController || item->getType() == kOrphanSlot) && item->getParent()) {
    // An orphan's new build appends a new orphan: the old one goes, or the
    // board would show twice.
    item->getParent()->removeChild(item);
  }

  // The board's rows of the earlier build give way to the new ones, which
  // take their place: the saved report lists every board once.
  auto& rows = root->getReportRows();
  const auto first = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return rowOfBoard(row, board); });
  const std::size_t position = static_cast<std::size_t>(first - rows.begin());
  rows.erase(std::remove_if(first, rows.end(), [&](const auto& row) { return rowOfBoard(row, board); }), rows.end());
  const std::size_t before = rows.size();
  const std::int32_t result = buildBoard(board, branch, root, properties ? properties : loadDocument(""));
  std::rotate(rows.begin() + static_cast<std::ptrdiff_t>(std::min(position, before)),
              rows.begin() + static_cast<std::ptrdiff_t>(before), rows.end());
  return result;
}

}  // namespace exq
