// The remote branch: what the selected networked node is (name, software
// versions with their warnings, network settings, access state), what to
// check when it cannot be reached, and its enclosures and boards, from the
// node's own answers or, when it gives none, from what it announced.
#include <algorithm>

#include "exq/enclosure_item_builder.h"
#include "exq/korva_node.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/system_model.h"
#include "exq/version_heads.h"
#include "exq_logger.h"
#include "korvanet_api/client_node.h"
#include "vmpxi_api_codes.h"

namespace exq {
namespace {

constexpr std::int32_t kNodeInfoItem = 7;
constexpr std::int32_t kNodeNameItem = 10;
constexpr std::int32_t kProblemItem = 11;
constexpr std::int32_t kWarningState = 2;
constexpr std::int32_t kMismatchState = 3;
constexpr std::int32_t kMissing = 6;
constexpr const char* kMismatchText = "WARNING versions mismatch";
constexpr const char* kOlderText = "\t[older software version]";

bool isComplete(const KORVANode& record) {
  return !record.enclosures.empty() && record.enclosures[0].properties && record.enclosures[0].key;
}

// The connection states in which the explorer has no working connection.
bool isUnreachable(const KORVANode& record) { return record.connectionState == 0 || record.connectionState == 1; }

void addInfo(std::int32_t type, const SystemTreeItemPtr& parent, const std::string& name, const std::string& text,
             std::int32_t state = 0) {
  const SystemTreeItemPtr item = createInfoItem(type, parent, name);
  if (!text.empty()) item->setText(text);
  item->setState(state);
}

}  // namespace

std::int32_t SystemModel::buildRemoteTree(KORVANode* record) {
  currentNodeRecord_ = record;
  // The boards of the node shown before are not this node's.
  remoteBoardCount_ = 0;
  if (!record) {
    UNI_LOG(EXQ, error) << "buildRemoteTree: no node record";
    return kMissing;
  }
  if (describeNodeProblem(record, remoteRoot_))
    return buildAnnouncedEnclosures(record, static_cast<std::int32_t>(record->enclosures.size()));
  if (!isComplete(*record)) refreshNodeRecord(record);
  // Counted after the refresh: a record made from discovery alone knows no
  // enclosure until the node told its own on connect.
  const std::int32_t count = static_cast<std::int32_t>(record->enclosures.size());
  addNodeInformation(remoteRoot_, record);
  if (!isComplete(*record)) {
    const std::int32_t result = buildAnnouncedEnclosures(record, count);
    if (result != 0) remoteRoot_->reset();
    return result;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    const KORVAEnclosureRecord& enclosure = record->enclosures[static_cast<std::size_t>(i)];
    const std::int32_t result = addEnclosureItem(remoteRoot_, i, enclosure.properties, enclosure.key,
                                                 getEnclosureOptionMgr(), record->simulation);
    if (result != 0) {
      UNI_LOG(EXQ, error) << "buildRemoteTree: enclosure " << i << " of node '" << record->name << "' failed ("
                          << result << ")";
      remoteRoot_->reset();
      return result;
    }
  }
  remoteBoardCount_ = static_cast<std::int32_t>(record->boardDocuments.size());
  for (std::size_t board = 0; board < record->boardDocuments.size(); ++board) {
    // A board whose text was no document still shows, as a board without
    // a place.
    const XmlDocumentPtr& document = record->boardDocuments[board];
    buildBoard(static_cast<std::int32_t>(board), BRANCH_REMOTE, remoteRoot_,
               document ? document : std::make_shared<pugi::xml_document>());
  }
  return 0;
}

std::int32_t SystemModel::buildAnnouncedEnclosures(const KORVANode* record, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    if (!record || !remoteRoot_) return kMissing;
    auto item = std::make_shared<EnclosureItem>(item_type::kEnclosure);
    remoteRoot_->appendChild(item);
    if (const std::int32_t result = fillEnclosureFromRecord(item, i, record); result != 0) return result;
  }
  return 0;
}

bool SystemModel::describeNodeProblem(const KORVANode* record, const SystemTreeItemPtr& root) {
  if (!record || !isUnreachable(*record)) return false;
  const SystemTreeItemPtr problem = createInfoItem(kProblemItem, root, "Communication problem");
  problem->setText("possible IP mismatch or firewall restrictions");
  problem->setState(kWarningState);
  // Without a bound node (a selection that named none) the record's own
  // addresses are all there is to show.
  const korvanet_api::KORVANetClientNode* node = currentRemoteNode_.get();
  addInfo(kProblemItem, problem, "KORVANet IP address", "\t" + (node ? node->getIpAddress() : record->ipAddress));
  addInfo(kProblemItem, problem, "KORVANet net mask", "\t" + (node ? node->getNetMask() : record->netMask));
  addInfo(kProblemItem, problem, "Local IP address", "\t" + (node ? node->getLocalIpAddress() : std::string()));
  addInfo(kProblemItem, problem, "Local net mask", "\t" + (node ? node->getLocalNetMask() : std::string()));
  addInfo(kProblemItem, problem,
          "Please check your local system network and firewall settings, and make sure your device is reachable.", "",
          kWarningState);
  addInfo(kProblemItem, problem, "'Change Node IP' can be used to fix the devices address.", "", kWarningState);
  return true;
}

void SystemModel::refreshNodeRecord(KORVANode* record) {
  const std::shared_ptr<korvanet_api::KORVANetClientNode> node = currentRemoteNode_;
  if (!node || !record) return;
  // Opening and resetting the boards of a node another client holds would
  // reset that client's measurement: such a node is shown as recorded.
  if (record->occupied || node->getState() == korvanet_api::KORVANetClientNode::Occupied) {
    UNI_LOG(EXQ, info) << "refreshNodeRecord: node '" << record->name << "' is occupied; not asked";
    record->occupied = true;
    return;
  }
  if (!node->isConnected()) {
    if (node->connect() != 0) return;
    node->setInUse();
    currentLayer_->setAttached(true);
  }
  node->setParam_i32(0, CMD_OPEN_BOARD_ALL, 0);
  node->setParam_i32(0, CMD_RESET_BOARD_ALL, 0);

  const std::int32_t enclosures = node->getNrEnclosures();
  if (enclosures > 0 && record->enclosures.size() < static_cast<std::size_t>(enclosures))
    record->enclosures.resize(static_cast<std::size_t>(enclosures));
  for (std::int32_t i = 0; i < enclosures; ++i) {
    std::string properties, key;
    currentLayer_->getEnclosureProperties(i, properties);
    currentLayer_->getEnclosureKey(i, key);
    XmlDocumentPtr document = properties.empty() ? nullptr : parseXmlDocument(properties);
    if (!document) continue;
    KORVAEnclosureRecord& enclosure = record->enclosures[static_cast<std::size_t>(i)];
    enclosure.properties = std::move(document);
    enclosure.key = parseXmlDocument(key);
    if (enclosure.slotCount > 0 && enclosure.slotRecords.size() < static_cast<std::size_t>(enclosure.slotCount))
      enclosure.slotRecords.resize(static_cast<std::size_t>(enclosure.slotCount));
  }

  record->ipAddress = node->getIpAddress();
  record->netMask = node->getNetMask();
  record->syncState = static_cast<std::int32_t>(node->getSyncState());
  record->simulation = node->isSimulated() != 0;
  record->occupied = false;
  record->name = node->getName();
  record->firmwareVersion = node->getFirmwareVersion();
  record->serverVersion = node->getServerVersion();
  // Replaced, not appended to: a refresh of a record that stayed
  // incomplete would list every board again.
  record->boardDocuments.clear();
  const std::int32_t boards = node->getNrBoards();
  for (std::int32_t board = 0; board < boards; ++board)
    record->boardDocuments.push_back(parseXmlDocument(node->getBoardPropertyText(static_cast<std::uint32_t>(board))));
}

std::int32_t SystemModel::addNodeInformation(const SystemTreeItemPtr& parent, const KORVANode* record) {
  if (!parent) return 0;
  if (!record) return static_cast<std::int32_t>(parent->getChildren().size());
  createInfoItemWithTexts(kNodeNameItem, parent, "Node Name", {record->name});
  const SystemTreeItemPtr info = createInfoItem(kNodeInfoItem, parent, "Node Info");
  std::string status;
  const auto warn = [&](const std::string& text, bool mismatchState) {
    createErrorItem(item_type::kError, info, text);
    if (mismatchState) info->setState(kMismatchState);
    status = kMismatchText;
  };
  if (compareVersionHeads(record->serverVersion, record->apiVersion) != 0)
    warn("WARNING: KORVANet Server and KORVA Api version mismatch", true);
  const bool serverOlder = compareVersionHeads(kExplorerVersion, record->serverVersion) < 0;
  if (serverOlder) warn("WARNING: KORVANet Server version old: " + record->serverVersion, true);
  const bool apiOlder = compareVersionHeads(kExplorerVersion, record->apiVersion) < 0;
  if (apiOlder) warn("WARNING: KORVA API version old: " + record->apiVersion, true);
  const bool driverOlder = compareVersionHeads(kExplorerVersion, record->driverVersion) < 0;
  const bool driverUnknown = record->driverVersion.empty();
  if (driverOlder)
    warn(driverUnknown ? std::string("WARNING: KORVA Driver version unknown")
                       : "WARNING: KORVA Driver version old : " + record->driverVersion,
         false);
  if (!status.empty()) info->addText(status);

  const auto add = [&](const char* name, const std::string& text) {
    createInfoItemWithTexts(kNodeInfoItem, info, name, {text});
  };
  add("Server", record->serverVersion + (serverOlder ? kOlderText : ""));
  if (!record->firmwareVersion.empty()) add("Firmware", record->firmwareVersion);
  add("API", record->apiVersion + (apiOlder ? kOlderText : ""));
  if (!driverOlder)
    add("Driver", record->driverVersion);
  else
    add("Driver", driverUnknown ? std::string("\t[unknown software version]") : record->driverVersion + kOlderText);
  add("IP Version", "IPv4");
  add("IP Mode", nodeIpMode_);
  add("IP Address", record->ipAddress);
  add("Net Mask", record->netMask);
  if (!record->macAddress.empty()) add("MAC Address", record->macAddress);
  add("Access State", record->occupied ? "Occupied" : "Free");
  return static_cast<std::int32_t>(parent->getChildren().size());
}

std::int32_t SystemModel::fillEnclosureFromRecord(const SystemTreeItemPtr& item, std::int32_t index,
                                                  const KORVANode* record) {
  const auto enclosure = std::dynamic_pointer_cast<EnclosureItem>(item);
  if (!enclosure || !record) return kMissing;
  enclosure->setEncId(index);
  enclosure->clearTexts();
  enclosure->setNoActions(true);
  if (index < 0 || static_cast<std::size_t>(index) >= record->enclosures.size()) return 0;
  const KORVAEnclosureRecord& announced = record->enclosures[static_cast<std::size_t>(index)];
  enclosure->addText(announced.name);
  enclosure->setSlotCount(announced.slotCount);
  enclosure->setSerialNumber(announced.serialNumber);
  createInfoItem(item_type::kInfo, enclosure, "SerialNumber")->setText(announced.serialNumber);
  // The count comes from the node: an enclosure has no more slots than
  // the tree shows for any.
  const std::int32_t slots = std::min(announced.slotCount, kEnclosureSlotItems);
  if (announced.slotCount > slots)
    UNI_LOG(EXQ, warning) << "fillEnclosureFromRecord: " << announced.slotCount << " slots announced; " << slots
                          << " shown";
  for (std::int32_t k = 0; k < slots; ++k) {
    auto board = std::make_shared<DeviceItem>(item_type::kBoard);
    enclosure->appendChild(board);
    board->setSlot(k + 1);
    board->setNoActions(true);
    if (static_cast<std::size_t>(k) >= announced.slotRecords.size()) continue;
    const KORVASlotRecord& slot = announced.slotRecords[static_cast<std::size_t>(k)];
    if (slot.boardName.empty()) continue;
    board->addText(slot.boardName);
    createInfoItem(item_type::kInfo, board, "SerialNumber")->setText(slot.boardSerial);
  }
  return 0;
}

bool SystemModel::nodeServerAtLeast4() {
  return currentNodeRecord_ && compareVersionHeads("4.0.0", currentNodeRecord_->serverVersion) >= 0;
}

bool SystemModel::apiVersionAtLeast() {
  return currentNodeRecord_ && compareVersionHeads("4.0.0", currentNodeRecord_->apiVersion) >= 0;
}

}  // namespace exq
