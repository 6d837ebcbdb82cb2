// The simulated system section of the configuration document: written from a
// branch of the system tree, and the demo branch built back from it.
#include <cctype>
#include <climits>
#include <cstdio>
#include <functional>
#include <string_view>

#include "exq/branch_boards.h"
#include "exq/enclosure_item_builder.h"
#include "exq/korva_cfg_handler.h"
#include "exq/number_text.h"
#include "exq/sim_type.h"
#include "exq_logger.h"
#include "xpugi/copy.h"
#include "xpugi/serialize.h"
#include "xpugi/text.h"

namespace exq {
namespace {

// Slots 0 and 1 of an enclosure's row are never a user's.
constexpr std::int32_t kFirstUserSlot = 2;
// The model and version of a board's missing connector, as the library
// writes them.
constexpr const char* kNoConnector = "FFFFFFFF";
// The enclosures without a synchronisation line.
constexpr std::int32_t kNoSyncModels[] = {0x40000000, 0x40000100};
// A board's simulation values, as its entry and its "SimulationInfo" item
// name them, in the order they are written.
constexpr const char* kSimulationValues[] = {"CANDataFile", "NMEADataFile", "ConnectorBlock", "SimType"};

pugi::xml_node simulationSection(pugi::xml_document& document, const char* name) {
  return document.child("vmpxi_api_config").child("Configuration").child("Simulation").child(name);
}

std::string hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A new child holding the text as its one character-data node (none for an
// empty text).
void appendValue(pugi::xml_node parent, const char* name, const std::string& text) {
  pugi::xml_node child = parent.append_child(name);
  if (!text.empty()) child.append_child(pugi::node_pcdata).set_value(text.c_str());
}

// The document as the library would read it back: its raw text parsed with
// the default options, so comments and declarations stay behind.
void appendDocumentCopy(pugi::xml_node entry, const XmlDocumentPtr& document) {
  if (!document) return;
  pugi::xml_document reparsed;
  if (reparsed.load_string(xpugi::documentToString(*document, false).c_str()))
    xpugi::appendChildCopies(entry, reparsed, true);
}

XmlDocumentPtr documentOf(const pugi::xml_node& element) {
  auto document = std::make_shared<pugi::xml_document>();
  if (!document->load_string(xpugi::toString(element, false).c_str())) return nullptr;
  return document;
}

// The enclosure key children the check requires, where a key copied from a
// listing lacks them.
void completeEnclosureKey(pugi::xml_node key, const EnclosureItem& enclosure) {
  if (!key) return;
  const std::pair<const char*, std::string> required[] = {
      {"StarHubSlot", "0"},
      {"SubVersion", "0"},
      {"UserSlotCnt", std::to_string(enclosure.getSlotCount())},
      {"SlotNoOffset", std::to_string(enclosure.getSlotOffset())},
      {"SystemInfo", ""},
  };
  for (const auto& [name, value] : required)
    if (!key.child(name)) appendValue(key, name, value);
}

// What the check requires of a board key and a listing's key of a board
// without connector lacks: the connector's model and version (none) and its
// build variant.
void completeBoardKey(pugi::xml_node key) {
  if (!key) return;
  for (const char* attribute : {"ConModel", "ConVersion"})
    if (xpugi::getAttributeValue(key, attribute).empty()) xpugi::setAttribute(key, attribute, kNoConnector);
  if (!key.child("ConBv")) key.append_child("ConBv");
}

std::int32_t keyCount(const pugi::xml_node& key, const char* name) {
  std::int32_t value = 0;
  return readCfgInteger(xpugi::getChildText(key.child(name)), value) ? value : 0;
}

// The entry of the same enclosure or board written as every other one (one
// of the short form the library takes, a KEY and a place, becomes whole);
// what else it held (elements of other names) stays.
void rewriteKeepingTheRest(pugi::xml_node entry, const std::function<void()>& write) {
  pugi::xml_document kept;
  kept.append_copy(entry);
  write();
  for (const pugi::xml_node& child : kept.first_child().children())
    if (child.type() == pugi::node_element && !entry.child(child.name())) entry.append_copy(child);
}

// As the store reads a board's values: direct children only.
SystemTreeItemPtr directChild(const SystemTreeItem& item, std::string_view name) {
  for (const SystemTreeItemPtr& child : item.getChildren())
    if (child->name() == name) return child;
  return nullptr;
}

bool isEntry(const pugi::xml_node& node) {
  return node.type() == pugi::node_element && std::string_view(node.name()).substr(0, 2) == "ID";
}

// The entry's simulation values and channel modules as the items a board
// described by the library holds them, so that the next store writes them
// again: an orphan is described by nobody else, and a board in a slot
// hands them on to its description (keepSimulationValues).
void holdEntryValues(DeviceItem& board, const pugi::xml_node& entry) {
  SystemTreeItemPtr info;
  for (const char* name : kSimulationValues) {
    const pugi::xml_node value = entry.child(name);
    if (!value) continue;
    if (!info) info = createInfoItem(item_type::kInfo, &board, "SimulationInfo");
    const std::string text = xpugi::getChildText(value);
    createInfoItem(item_type::kInfo, info, name)
        ->addText(std::string_view(name) == "SimType" ? simTypeDisplayName(text) : text);
  }
  SystemTreeItemPtr properties;
  for (const pugi::xml_node& channel : entry.child("ChannelModules").children()) {
    if (channel.type() != pugi::node_element) continue;
    if (!properties) properties = createInfoItem(item_type::kInfo, &board, "ChannelProperties");
    createInfoItem(item_type::kInfo, createInfoItem(item_type::kInfo, properties, channel.name()), "ChannelModule")
        ->addText(xpugi::getChildText(channel));
  }
}

// The board's model from the entry's KEY (made whole by `resolve` when it
// has the short form), its channel modules and its name; a board id from
// `next` once it has a KEY.
void describeBoardEntry(DeviceItem& device, const pugi::xml_node& entry,
                        const KorvaCfgHandler::ShortKeyResolver& resolve, std::int32_t& next) {
  const pugi::xml_node given = entry.child("KEY");
  if (!given) return;
  XmlDocumentPtr document = given.first_child() || !resolve ? nullptr : resolve(given);
  if (!document) document = documentOf(given);
  device.setBoardDocument(document);
  if (pugi::xml_node modules = entry.child("ChannelModules")) device.setChannelModules(xpugi::toString(modules, false));
  const pugi::xml_node key = document ? document->document_element() : given;
  std::string name = xpugi::getChildText(key.child("FamilyName"));
  const std::string type = xpugi::getChildText(key.child("Type"));
  const std::string conBv = xpugi::getChildText(key.child("ConBv"));
  if (!type.empty()) name += "-" + type;
  if (!conBv.empty()) name += "." + conBv;
  if (const std::string display = xpugi::getChildText(key.child("DisplayName")); !display.empty()) name = display;
  device.addText(name);
  device.setBoardId(next++);
}

}  // namespace

void keepSimulationValues(const SystemTreeItem& held, const SystemTreeItemPtr& described) {
  const SystemTreeItemPtr given = directChild(held, "SimulationInfo");
  if (!given || !described) return;
  SystemTreeItemPtr info = directChild(*described, "SimulationInfo");
  for (const char* name : kSimulationValues) {
    const SystemTreeItemPtr value = directChild(*given, name);
    if (!value) continue;
    if (!info) info = createInfoItem(item_type::kInfo, described, "SimulationInfo");
    if (const SystemTreeItemPtr own = directChild(*info, name))
      own->setTexts(value->getTexts());
    else
      createInfoItemWithTexts(item_type::kInfo, info, name, value->getTexts());
  }
}

bool KorvaCfgHandler::storeSimulatedSystem(const SystemTreeItemPtr& root) {
  unwritten_.clear();
  keptUnlisted_.clear();
  if (!root) return true;
  pugi::xml_node enclosures = simulationSection(document_, "SimulatedEnclosures");
  pugi::xml_node boards = simulationSection(document_, "SimulatedBoards");
  if (!enclosures || !boards) {
    UNI_LOG(EXQ, warning) << "storeSimulatedSystem: the configuration has no simulated system section";
    return true;
  }
  // Every board of the branch, the orphans too: an orphan is written in the
  // enclosure and slot the library reported, as the file had it.
  const std::vector<BranchBoard> placed = branchBoards(*root);
  // A board that names no enclosure has no place an entry could give it:
  // the store is refused before anything of the document changes.
  for (const BranchBoard& board : placed)
    if (board.enclosure < 0) unwritten_.push_back(describeBranchBoard(board));
  if (!unwritten_.empty()) {
    problem_ = "these boards name no enclosure, and a simulated board needs one: ";
    for (std::size_t i = 0; i < unwritten_.size(); ++i) problem_ += (i ? ", " : "") + unwritten_[i];
    UNI_LOG(EXQ, error) << "storeSimulatedSystem: " << problem_;
    return false;
  }
  std::set<std::string> keepEnclosures;
  std::set<std::string> keepBoards;
  std::int32_t n = 0;
  const auto writeBoard = [&](const BranchBoard& placedBoard) {
    DeviceItem& device = *placedBoard.board;
    const std::string boardName = "ID" + std::to_string(n);
    keepBoards.insert(boardName);
    pugi::xml_node board = boards.child(boardName.c_str());
    if (!board) {
      board = boards.append_child(boardName.c_str());
      writeBoardEntry(board, device, placedBoard.enclosure, placedBoard.slot, n);
    } else if (matchesBoardEntry(board, device, placedBoard.slot)) {
      rewriteKeepingTheRest(board, [&] { writeBoardEntry(board, device, placedBoard.enclosure, placedBoard.slot, n); });
    } else {
      writeBoardEntry(board, device, placedBoard.enclosure, placedBoard.slot, n);
    }
    writeChannelModules(board, device);
    for (const char* value : kSimulationValues) writeSimulationValue(board, device, value);
    if (!placedBoard.placed) keptUnlisted_.push_back(describeBranchBoard(placedBoard));
    ++n;
  };
  std::int32_t d = 0;
  for (const SystemTreeItemPtr& child : root->getChildren()) {
    auto* enclosure = dynamic_cast<EnclosureItem*>(child.get());
    // Only enclosures have entries; their position counts enclosures only,
    // as the builders count them back.
    if (!enclosure) continue;
    const std::string name = "ID" + std::to_string(d);
    pugi::xml_node entry = enclosures.child(name.c_str());
    if (!entry) {
      writeEnclosureEntry(enclosures.append_child(name.c_str()), *enclosure);
    } else if (!enclosure->getUnlistedEntry() &&
               !equalIgnoringCase(entry.child("KEY").attribute("EncName").value(),
                                  hex8(static_cast<std::uint32_t>(enclosure->getModelCode())))) {
      writeEnclosureEntry(entry, *enclosure);
    } else {
      rewriteKeepingTheRest(entry, [&] { writeEnclosureEntry(entry, *enclosure); });
    }
    if (const XmlDocumentPtr unlisted = enclosure->getUnlistedEntry())
      keptUnlisted_.push_back("enclosure " + std::to_string(d) + " (" +
                              unlisted->document_element().child("KEY").attribute("EncName").value() + ")");
    keepEnclosures.insert(name);
    for (const BranchBoard& board : placed)
      if (board.enclosure == d) writeBoard(board);
    // The entries of later enclosures go here and are written afresh when
    // their enclosure comes.
    removeStaleEntries(enclosures, keepEnclosures);
    removeStaleEntries(boards, keepBoards);
    ++d;
  }
  // Orphans of an enclosure past the branch's keep the one they name.
  for (const BranchBoard& board : placed)
    if (board.enclosure >= d) writeBoard(board);
  removeStaleEntries(enclosures, keepEnclosures);
  removeStaleEntries(boards, keepBoards);
  checkAfterChange("storeSimulatedSystem");
  for (const std::string& board : keptUnlisted_)
    UNI_LOG(EXQ, warning) << "storeSimulatedSystem: " << board << " is unknown to the installed listing; kept as given";
  return true;
}

void KorvaCfgHandler::noteUnlistedEnclosures(const SystemTreeItemPtr& root) {
  if (!root) return;
  const pugi::xml_node section = simulationSection(document_, "SimulatedEnclosures");
  std::vector<pugi::xml_node> entries;
  for (pugi::xml_node entry : section.children())
    if (isEntry(entry)) entries.push_back(entry);
  std::size_t d = 0;
  for (const SystemTreeItemPtr& child : root->getChildren()) {
    auto* enclosure = dynamic_cast<EnclosureItem*>(child.get());
    if (!enclosure) continue;
    const pugi::xml_node entry = d < entries.size() ? entries[d] : pugi::xml_node();
    ++d;
    const std::string named = entry.child("KEY").attribute("EncName").value();
    if (enclosure->getModelCode() != kUnlistedEnclosureModel || named.empty() ||
        equalIgnoringCase(named, hex8(static_cast<std::uint32_t>(kUnlistedEnclosureModel))))
      continue;
    auto kept = std::make_shared<pugi::xml_document>();
    kept->append_copy(entry);
    enclosure->setUnlistedEntry(kept);
    UNI_LOG(EXQ, warning) << "The installed listing does not know enclosure " << (d - 1) << " (" << named
                          << "); its entry is kept as the configuration has it";
  }
}

void KorvaCfgHandler::removeStaleEntries(pugi::xml_node section, const std::set<std::string>& keep) {
  std::vector<pugi::xml_node> stale;
  for (pugi::xml_node child : section.children())
    if (isEntry(child) && keep.count(child.name()) == 0) stale.push_back(child);
  for (const pugi::xml_node& child : stale) section.remove_child(child);
}

void KorvaCfgHandler::writeEnclosureEntry(pugi::xml_node entry, EnclosureItem& enclosure) {
  xpugi::removeChildren(entry);
  if (const XmlDocumentPtr unlisted = enclosure.getUnlistedEntry()) {
    for (const pugi::xml_node& child : unlisted->document_element().children()) entry.append_copy(child);
    return;
  }
  appendDocumentCopy(entry, enclosure.getDescription());
  completeEnclosureKey(entry.child("KEY"), enclosure);
  // The check requires a serial number; a demo enclosure made from a model
  // picker has none.
  const std::string& serial = enclosure.getSerialNumber();
  appendValue(entry, "SerialNumber", serial.empty() ? std::string("00000000") : serial);
  appendValue(entry, "UserData", enclosure.getUserData());
  enclosure.setEncType(1);
  enclosure.setEncVersion(2);
  appendValue(entry, "EncType", "1");
  appendValue(entry, "EncVersion", "2");
  bool sync = true;
  for (std::int32_t model : kNoSyncModels) sync = sync && enclosure.getModelCode() != model;
  appendValue(entry, "Sync", sync ? "SYNC I/O" : "");
  for (const EnclosureOption& option : enclosure.getOptions()) {
    // A tag is a path into the enclosure data; only a plain name can be an
    // element of its own.
    pugi::xml_document probe;
    if (option.tag.empty() || !probe.load_string(("<" + option.tag + "/>").c_str())) {
      UNI_LOG(EXQ, warning) << "storeSimulatedSystem: option tag '" << option.tag << "' is no element name";
      continue;
    }
    appendValue(entry, option.tag.c_str(), option.value);
  }
}

void KorvaCfgHandler::writeBoardEntry(pugi::xml_node entry, DeviceItem& device, std::int32_t enclosure,
                                      std::int32_t slot, std::int32_t board) {
  xpugi::removeChildren(entry);
  appendDocumentCopy(entry, device.getBoardDocument());
  completeBoardKey(entry.child("KEY"));
  appendValue(entry, "EncNumber", std::to_string(enclosure));
  appendValue(entry, "SlotNumber", std::to_string(slot));
  // The check requires a revision; a simulated board without one reports
  // none.
  const std::string revision = device.getFirmwareRevision(0);
  appendValue(entry, "FWRevision", revision.empty() ? std::string("0000") : revision);
  const std::string& serial = device.getSerialNumber();
  appendValue(entry, "SerialNumber", serial.empty() ? hex8(static_cast<std::uint32_t>(board)) : serial);
  const std::string& conSerial = device.getConSerialNumber();
  appendValue(entry, "ConSerialNumber", conSerial.empty() ? std::string("00000000") : conSerial);
}

bool KorvaCfgHandler::matchesBoardEntry(const pugi::xml_node& entry, DeviceItem& device, std::int32_t slot) const {
  const pugi::xml_node key = entry.child("KEY");
  const XmlDocumentPtr document = device.getBoardDocument();
  const pugi::xml_node described = document ? document->document_element() : pugi::xml_node();
  for (const char* attribute : {"BaseModel", "BaseVersion", "ConModel", "ConVersion", "FeatureSet"})
    if (!equalIgnoringCase(key.attribute(attribute).value(), described.attribute(attribute).value())) return false;
  if (pugi::xml_node given = entry.child("SlotNumber")) {
    std::int32_t number = 0;
    if (!readCfgInteger(xpugi::getChildText(given), number)) return false;
    return number == slot;
  }
  return true;
}

bool KorvaCfgHandler::writeChannelModules(pugi::xml_node entry, const DeviceItem& device) {
  if (pugi::xml_node old = entry.child("ChannelModules")) entry.remove_child(old);
  for (const SystemTreeItemPtr& properties : device.getChildren()) {
    if (properties->name() != "ChannelProperties") continue;
    for (const SystemTreeItemPtr& channel : properties->getChildren()) {
      for (const SystemTreeItemPtr& module : channel->getChildren()) {
        if (module->name() != "ChannelModule") continue;
        pugi::xml_node modules = entry.child("ChannelModules");
        if (!modules) modules = entry.append_child("ChannelModules");
        if (!modules) return false;
        pugi::xml_node named = modules.append_child(channel->name().c_str());
        if (!named) {
          UNI_LOG(EXQ, warning) << "storeSimulatedSystem: channel '" << channel->name() << "' is no element name";
          continue;
        }
        xpugi::setText(named, module->getLastText());
      }
    }
  }
  return true;
}

void KorvaCfgHandler::writeSimulationValue(pugi::xml_node entry, const DeviceItem& device, const std::string& name) {
  const SystemTreeItemPtr info = directChild(device, "SimulationInfo");
  const SystemTreeItemPtr item = info ? directChild(*info, name) : nullptr;
  if (!item) return;
  pugi::xml_node value = entry.child(name.c_str());
  if (!value) value = entry.append_child(name.c_str());
  std::string text = item->getFirstText();
  if (name == "SimType") text = simTypeKey(text);
  pugi::xml_node data = value.first_child();
  while (data && data.type() != pugi::node_pcdata) data = data.next_sibling();
  if (!data) data = value.append_child(pugi::node_pcdata);
  data.set_value(text.c_str());
}

bool KorvaCfgHandler::buildSimulatedEnclosures(const SystemTreeItemPtr& root,
                                               const std::shared_ptr<VxEnclosureOptionMgr>& options) {
  if (!root) return true;
  std::int32_t k = 0;
  for (pugi::xml_node entry : simulationSection(document_, "SimulatedEnclosures").children()) {
    if (!isEntry(entry)) continue;
    auto enclosure = std::make_shared<EnclosureItem>(item_type::kEnclosure);
    root->appendChild(enclosure);
    // Every entry is an enclosure of the library, with or without KEY: the
    // board entries count their EncNumber over all of them.
    enclosure->setEncId(k++);
    const pugi::xml_node key = entry.child("KEY");
    if (!key) continue;
    enclosure->setDescription(documentOf(key));
    enclosure->setSerialNumber(xpugi::getChildText(entry.child("SerialNumber")));
    enclosure->setUserData(xpugi::getChildText(entry.child("UserData")));
    enclosure->setModelCode(static_cast<std::int32_t>(readHexNumber(key.attribute("EncName").value())));
    const std::string name = xpugi::getChildText(key.child("Name"));
    if (!name.empty()) enclosure->setText(name);
    readEnclosureTypeAndOptions(enclosure, entry, options);
    // The slot row, so that the board entries find their slots.
    const std::int32_t slotCount = keyCount(key, "UserSlotCnt");
    const std::int32_t slotOffset = keyCount(key, "SlotNoOffset");
    enclosure->setSlotCount(slotCount);
    enclosure->setSlotOffset(slotOffset);
    const std::int64_t first = std::int64_t{slotOffset} + kFirstUserSlot;
    for (std::int32_t slot = 0; slotCount > 0 && slot < kEnclosureSlotItems; ++slot) {
      const SystemTreeItemPtr slotItem = createSlotItem(item_type::kSlot, enclosure, "");
      std::static_pointer_cast<SlotItem>(slotItem)->setSlot(slot);
      slotItem->setFlag(slot < first || slot >= first + slotCount);
    }
  }
  return true;
}

bool KorvaCfgHandler::buildSimulatedBoards(const SystemTreeItemPtr& root, const ShortKeyResolver& resolve) {
  auto* rootItem = dynamic_cast<RootItem*>(root.get());
  if (!rootItem) return true;
  bool complete = true;
  std::int32_t i = 0;
  for (pugi::xml_node entry : simulationSection(document_, "SimulatedBoards").children()) {
    if (!isEntry(entry)) continue;
    std::int32_t encNumber = 0;
    std::int32_t slotNumber = 0;
    if (!readCfgInteger(xpugi::getChildText(entry.child("EncNumber")), encNumber) ||
        !readCfgInteger(xpugi::getChildText(entry.child("SlotNumber")), slotNumber)) {
      UNI_LOG(EXQ, warning) << "buildSimulatedBoards: entry " << entry.name() << " names no enclosure and slot";
      complete = false;
      continue;
    }
    const std::shared_ptr<EnclosureItem> enclosure = encNumber < 0 ? nullptr : rootItem->getEnclosure(encNumber);
    if (!enclosure && encNumber >= 0) {
      // A board of an enclosure the file does not have: shown below the
      // root, as the start shows it, rather than lost with the next save.
      const std::shared_ptr<DeviceItem> orphan = makeOrphanBoard(encNumber, slotNumber);
      root->appendChild(orphan);
      holdEntryValues(*orphan, entry);
      describeBoardEntry(*orphan, entry, resolve, i);
      continue;
    }
    if (!enclosure) {
      UNI_LOG(EXQ, warning) << "buildSimulatedBoards: entry " << entry.name() << " names enclosure " << encNumber;
      complete = false;
      continue;
    }
    const std::int64_t slotInRow = std::int64_t{slotNumber} + enclosure->getSlotOffset();
    const std::shared_ptr<SlotItem> slot = (slotInRow < INT32_MIN || slotInRow > INT32_MAX)
                                               ? nullptr
                                               : enclosure->findSlot(static_cast<std::int32_t>(slotInRow));
    std::shared_ptr<DeviceItem> device;
    if (slot) {
      device = std::make_shared<DeviceItem>(item_type::kBoard);
      device->setSlot(slot->getSlot());
      slot->replaceWith(device);
      holdEntryValues(*device, entry);
    } else if (enclosure->getSlotCount() <= 0 && slotInRow >= INT32_MIN && slotInRow <= INT32_MAX) {
      // An enclosure the listing has no user slots for (one it does not
      // list): the board shows below the root, as the start shows it, and
      // keeps its place for the next save.
      device = makeOrphanBoard(encNumber, static_cast<std::int32_t>(slotInRow));
      root->appendChild(device);
      holdEntryValues(*device, entry);
    } else {
      UNI_LOG(EXQ, warning) << "buildSimulatedBoards: entry " << entry.name() << " names slot " << slotInRow
                            << ", which enclosure " << encNumber << " does not have";
      complete = false;
      continue;
    }
    describeBoardEntry(*device, entry, resolve, i);
  }
  return complete;
}

}  // namespace exq
