// The main window's start behind the splash screen, its network client, the
// window's thread that turns the client's events into queued node signals,
// the node slots on the GUI thread and the close with its question about
// unsaved changes.
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "exq/branch_boards.h"
#include "exq/korva_cfg_handler.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/system_model.h"
#include "korvanet_api/client.h"
#include "korvanet_api/client_node.h"
#include "shell/gui_wait.h"
#include "shell/node_list_delegate.h"
#include "shell/tree_item_index.h"
#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"
#include "shell/vx_node_list_item.h"
#include "shell/vx_splash_screen.h"
#include "support/app_paths.h"
#include "support/shell_loggers.h"
#include "support/status_texts.h"
#include "support/translation_manager.h"
#include "uni/event_queue.h"
#include "uni/network_interfaces.h"
#include "uni/replace_file.h"
#include "views/list_view_model.h"
#include "views/tree_icons.h"
#include "views/tree_view_model.h"
#include "widgets/message_dialogs.h"

namespace {

constexpr int kSettleMs = 6 * 20;
constexpr int kInitialisingMs = 200;
// The status codes of the local start that the user is told about.
constexpr std::int32_t kHardwareInUse = exq::model_result::kHardwareUnusable;
constexpr std::int32_t kLibraryMissing = exq::model_result::kLibraryNotLoaded;
// The program's exit code after the missing library's message.
constexpr int kLibraryMissingExit = 1;
constexpr int kCancelled = 1;
constexpr int kSave = 3;
constexpr int kRedTypeLine = Qt::red;
constexpr int kBlackTypeLine = Qt::black;

const char* eventName(std::int32_t id) {
  using korvanet_api::KORVANetClient;
  switch (id) {
    case KORVANetClient::EVENT_NOP:
      return "EVENT_GOV_NODE_NOP";
    case KORVANetClient::EVENT_ADDED:
      return "EVENT_GOV_NODE_ADDED";
    case KORVANetClient::EVENT_REMOVED:
      return "EVENT_GOV_NODE_REMOVED";
    case KORVANetClient::EVENT_TAINTED:
      return "EVENT_GOV_NODE_TAINTED";
    case KORVANetClient::EVENT_SYNC_CHANGED:
      return "EVENT_GOV_NODE_SYNC_CHANGED";
    case KORVANetClient::EVENT_DISCOVERED:
      return "EVENT_GOV_NODE_DISCOVERED";
    case KORVANetClient::EVENT_STATE_CHANGED:
      return "EVENT_GOV_NODE_STATE_CHANGED";
    case KORVANetClient::EVENT_LOG_MSG:
      return "EVENT_GOV_LOG_MSG";
    case KORVANetClient::EVENT_LOCNODE_SCAN_FINISHED:
      return "EVENT_GOV_LOCNODE_SCAN_FINISHED";
    default:
      return "(unknown event)";
  }
}

// The boards the branch's tree holds: the root's own (orphans) and its
// enclosures'.
std::int32_t boardsInTree(const exq::SystemTreeItemPtr& root) {
  return root ? static_cast<std::int32_t>(exq::branchBoards(*root).size()) : 0;
}

// Logs the first paint of a view, where the window's first showing can be
// timed; it goes after it.
class FirstPaintLog : public QObject {
 public:
  explicit FirstPaintLog(QWidget* view) : QObject(view) { view->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    watched->removeEventFilter(this);
    UNI_LOG(olv, info) << "The hardware tree paints for the first time";
    // Posted now, handled once this paint is done.
    QTimer::singleShot(0, [] { UNI_LOG(olv, info) << "The hardware tree is painted"; });
    deleteLater();
    return false;
  }
};

}  // namespace

void VxMainWindow::onAppInit() {
  // A second splash queues a second start; the systems come up once.
  if (appInitStarted_) return;
  appInitStarted_ = true;
  UNI_LOG(olv, info) << "Log Path:  " << vema2explorer::resolveAppPath(vema2explorer::AppPathKind::Log).string();
  UNI_LOG(olv, info) << "Lang Path: " << appData_.translationManager()->folder();
  UNI_LOG(olv, info) << "UNI Network interfaces";
  for (const uni::NetworkInterface& itf : uni::getNetworkInterfaces()) {
    UNI_LOG(olv, info) << "ITF: " << itf.name << "  '" << itf.description << "' "
                       << "  MAC: " << uni::macToString(itf);
    for (const uni::NetworkInterfaceAddress& address : itf.addresses)
      UNI_LOG(olv, info) << "  IP: " << address.address << "  MASK: " << address.netmask
                         << "  BROADCAST: " << address.broadcast;
  }
  initApplication();
  new FirstPaintLog(ui_.m_Tree_HardwareView->viewport());
  show();
  UNI_LOG(olv, info) << "The main window is shown";
  if (splash_) {
    splash_->close();
    delete splash_;
    splash_ = nullptr;
  }
  vema2explorer::waitWithEvents(kSettleMs);
  // A message may end the program (status 2): the list is emptied first.
  const auto messages = std::move(pendingStatusMessages_);
  pendingStatusMessages_.clear();
  for (const auto& [title, code] : messages) showLocalStatus(title, code);
}

void VxMainWindow::showLocalStatus(const QString& title, std::int32_t code) {
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  const std::string refusal = code == kHardwareInUse && model ? model->hardwareRefusal() : std::string();
  if (refusal.empty())
    vema2explorer::showStatusMessage(title.toStdString(), code, this);
  else
    vema2explorer::showNotifyMessage(
        title.toStdString(),
        refusal + "\r\n" + tr("VELMARIS Explorer will not be able to display local KORVA boards.").toStdString(), this);
  // Without the device library nothing works; the program ends once the
  // user has read why.
  if (code == kLibraryMissing) QCoreApplication::exit(kLibraryMissingExit);
}

void VxMainWindow::initApplication() {
  setSplashMessage(tr("Initializing"));
  // The text stands its time beside the library's start, which begins at
  // once instead of after it.
  accessLocalDevices(kInitialisingMs);
  startEventThread();
}

void VxMainWindow::startEventThread() {
  qRegisterMetaType<exq::KORVANode*>("KORVANode*");
  qRegisterMetaType<korvanet_api::KORVANetSyncState>("korvanet_api::KORVANetSyncState");
  qRegisterMetaType<exq::SystemTreeItemPtr>("SystemTreeItemPtr");
  connect(this, &VxMainWindow::ctrlNodeAdded, this, &VxMainWindow::onEventNodeAdded, Qt::QueuedConnection);
  connect(this, &VxMainWindow::ctrlNodeRemoved, this, &VxMainWindow::onEventNodeRemoved, Qt::QueuedConnection);
  connect(this, &VxMainWindow::ctrlNodeSyncChanged, this, &VxMainWindow::onEventNodeSyncChanged, Qt::QueuedConnection);
  connect(this, &VxMainWindow::ctrlNodeUpdated, this, &VxMainWindow::onEventNodeUpdated, Qt::QueuedConnection);
  // Events the client posted before wait in the queue.
  start();
}

void VxMainWindow::accessLocalDevices(int initialisingMs) {
  {
    std::lock_guard<std::mutex> lock(nodeListMutex_);
    while (ui_.m_nodelist->count() > 0) delete ui_.m_nodelist->takeItem(0);
    ui_.m_nodelist->clear();
    lastNodeRow_ = -1;
    remoteNodeShown_ = 0;
    selectedNode_.valid = false;
  }
  // The views let go of the old model's items before the model goes.
  ui_.m_Tree_HardwareView->setModel(localTreeModel_.get());
  if (appData_.systemModel()) remoteTreeModel_->clearBranch(appData_.systemModel(), exq::BRANCH_REMOTE);
  // The previous model ends beside the window's events too: closing its
  // boards and leaving the library took the GUI thread 90 to 140 ms.
  std::shared_ptr<exq::SystemModel> previous = appData_.createSystemModel();
  // The picker's rows point into the previous model's pickers, which end
  // with it: the picker is empty again, as after the first start, until a
  // click in the new demo tree fills it.
  pickerListModel_->setItems({});
  demoSelection_ = DemoSelection{};
  {
    const QSignalBlocker quiet(ui_.m_Combo_SystemFilter);
    ui_.m_Combo_SystemFilter->clear();
  }
  // The start's own text follows "Initializing" once that has stood its
  // time, also when the start is quicker.
  QTimer accessing;
  accessing.setSingleShot(true);
  connect(&accessing, &QTimer::timeout, this, [this] { setSplashMessage(tr("Accessing KORVA devices")); });
  if (initialisingMs > 0)
    accessing.start(initialisingMs);
  else
    setSplashMessage(tr("Accessing KORVA devices"));
  // The library's start runs beside the window's events: the splash
  // repaints and the window system's requests are answered meanwhile. The
  // window takes no input until the new model is up.
  // The rows of both trees are made there too; the views get them after.
  std::int32_t status = 0;
  std::unique_ptr<TreeModelEntry> demoRows, localRows;
  std::vector<TreeModelEntry*> opened;
  getTreeIcon(TREE_ICON_SYSTEM);  // the icon table made here, by the GUI thread
  const bool wasEnabled = isEnabled();
  setEnabled(false);
  localStartRunning_ = true;
  vema2explorer::runBesideEvents([this, &previous, &status, &demoRows, &localRows, &opened] {
    previous.reset();
    const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
    // The demo tree's rows are made while the library starts the local
    // system; a start that ends before the demo tree stands makes them
    // after it, from what there is.
    std::future<std::unique_ptr<TreeModelEntry>> demoPrepared;
    status = appData_.initLocalSystem([&demoPrepared, model] {
      demoPrepared = std::async(std::launch::async,
                                [model] { return CTreeViewModel::prepareBranch(model, exq::BRANCH_SIMULATION); });
    });
    // What saves ended mid-write left beside the configuration, the
    // explorer's folder of the files it saves.
    const std::string dataFolder = model->getConfigFolder();
    if (const int removed = uni::removeStaleTemporaries(dataFolder); removed > 0)
      UNI_LOG(olv, info) << "Removed " << removed << " temporaries of ended saves from " << dataFolder;
    if (status != kHardwareInUse) localRows = CTreeViewModel::prepareBranch(model, exq::BRANCH_SYSTEM);
    if (localRows) opened = entriesOpenedInHardwareTree(*localRows);
    demoRows = demoPrepared.valid() ? demoPrepared.get() : CTreeViewModel::prepareBranch(model, exq::BRANCH_SIMULATION);
    UNI_LOG(olv, info) << "The rows of the trees are prepared";
  });
  if (accessing.isActive()) {
    QEventLoop shown;
    connect(&accessing, &QTimer::timeout, &shown, &QEventLoop::quit);
    shown.exec();
  }
  localStartRunning_ = false;
  setEnabled(wasEnabled);
  localSystemReady_ = true;
  if (status == kHardwareInUse || status == kLibraryMissing) {
    const QString title = status == kHardwareInUse ? "Warning" : "Error";
    if (isVisible())
      showLocalStatus(title, status);
    else
      queueStatusMessage(title, status);
    localSystemReady_ = false;
  }
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  demoTreeModel_->installBranch(std::move(demoRows));
  ui_.m_Tree_DemoView->expandToDepth(1);
  if (status != kHardwareInUse && localTreeModel_->installBranch(std::move(localRows))) {
    ui_.m_Tree_HardwareView->expandToDepth(1);
    for (TreeModelEntry* entry : opened) ui_.m_Tree_HardwareView->expand(localTreeModel_->indexOfEntry(entry));
  } else {
    // The tree kept its rows (the hardware in use): opened as they are.
    expandHardwareTree(ui_.m_Tree_HardwareView, localTreeModel_.get());
  }
  UNI_LOG(olv, info) << "The rows of the trees are installed";
  UNI_LOG(olv, info) << "Local system: " << boardsInTree(model->getRootItem(exq::BRANCH_SYSTEM))
                     << " boards, demo system: " << boardsInTree(model->getRootItem(exq::BRANCH_SIMULATION))
                     << " boards";

  takeLoggerSnapshot();
  ui_.m_MainTabWindow->setCurrentIndex(0);
  ui_.m_MainStatus->showMessage(model->getCommandLayer()->getNrBoards() != 0 ? tr("Local KORVA hardware found.")
                                                                             : tr("Local system is in demo mode."));

  QString name;
  localSystemName(name);
  auto* local = new VxNodeListItem(nullptr, QListWidgetItem::UserType);
  local->setData(NodeListPicture, QIcon(nodePicture(name)));
  local->setData(NodeListName, VxNodeListItem::kLocalSystem);
  local->setData(NodeListType, QCoreApplication::translate("Devices", name.toUtf8().constData()));
  local->setData(NodeListSelection, "selected");
  {
    std::lock_guard<std::mutex> lock(nodeListMutex_);
    ui_.m_nodelist->addItem(local);
    ui_.m_nodelist->setCurrentRow(0);
    ui_.m_nodelist->setFocus();
  }
  resetKorvaNetNodes();
  setSplashMessage(tr("Finalizing"));
  // After what called the start (the settings' Ok) is done too.
  if (std::exchange(closeAfterStart_, false)) QTimer::singleShot(0, this, [this] { close(); });
}

void VxMainWindow::takeLoggerSnapshot() {
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  const exq::LoggerSettings* logger = model ? model->getLoggerSettings() : nullptr;
  if (!logger) return;
  // Each size from its own: both from the command log's would make a
  // configuration whose sizes differ count as changed on every close.
  loggerSettingsSnapshot_ = {logger->cmdLogFile,
                             logger->logLevel,
                             logger->logType,
                             logger->logAppend,
                             logger->logFileRotationSize,
                             logger->cmdLogFileRotationSize};
}

void VxMainWindow::queueStatusMessage(const QString& title, std::int32_t code) {
  pendingStatusMessages_.emplace_back(title, code);
}

void VxMainWindow::resetKorvaNetNodes() {
  removeRemoteNodeEntries();
  const korvanet_api::KORVANetClientParameters parameters = nodeClientParameters(appData_.networkSettings());

  std::unique_ptr<VxNodeClient> fresh = clientFactory_ ? clientFactory_(parameters) : makeNetworkClient(parameters);
  // A switch still under way ends first: client_ is the client it starts.
  finishClientSwitch();
  {
    std::lock_guard<std::mutex> lock(clientLock_);
    std::swap(client_, fresh);
  }
  selectedNode_.client = client_.get();
  client_->attachEventQueue(eventQueue_.get());
  client_->acceptIdentifications(true);
  if (!fresh) {
    client_->startClient();
    return;
  }
  // The old client goes after the new one took its place, outside the lock
  // the window's thread takes for every event, and on a thread of its own:
  // stopping its threads took the GUI thread 100 to 200 ms. The new one
  // starts once the old one let go of its ports.
  clientSwitch_ = std::thread([old = std::move(fresh), started = client_.get()]() mutable {
    old.reset();
    started->startClient();
  });
}

void VxMainWindow::finishClientSwitch() {
  if (clientSwitch_.joinable()) clientSwitch_.join();
}

void VxMainWindow::removeRemoteNodeEntries() {
  std::lock_guard<std::mutex> lock(nodeListMutex_);
  for (int row = ui_.m_nodelist->count() - 1; row >= 0; --row) {
    if (!nodeRecordOf(ui_.m_nodelist->item(row))) continue;
    // The shown node goes: the selection, the attached node and the tree
    // return to the local system, as when the node leaves by itself.
    if (row == ui_.m_nodelist->currentRow()) selectLocalSystem();
    delete ui_.m_nodelist->takeItem(row);
  }
}

void VxMainWindow::showHardwareTree() {
  ui_.m_Tree_HardwareView->setModel(localTreeModel_.get());
  ui_.m_Tree_HardwareView->expandToDepth(1);
}

std::unique_ptr<exq::KORVANode> VxMainWindow::nodeRecordFromClient(std::uint32_t id) {
  std::lock_guard<std::mutex> lock(clientLock_);
  korvanet_api::KORVANetClientNode* node = client_ ? client_->getNode(id) : nullptr;
  if (!node) return nullptr;
  auto record = std::make_unique<exq::KORVANode>();
  record->nodeId = id;
  record->simulation = node->isSimulated() != 0;
  record->occupied = node->getState() == korvanet_api::KORVANetClientNode::Occupied;
  record->syncState = node->getSyncState();
  record->name = node->getName();
  record->ipAddress = node->getIpAddress();
  record->netMask = node->getNetMask();
  record->macAddress = node->getHwAddress();
  record->serverVersion = node->getServerVersion();
  record->firmwareVersion = node->getFirmwareVersion();
  record->connectionState = node->getState();
  record->enclosures.resize(static_cast<std::size_t>(std::max(node->getNrEnclosures(), 0)));
  return record;
}

void VxMainWindow::run() {
  stopRequested_ = false;
  while (!stopRequested_) {
    std::int32_t id = 0;
    std::uint32_t length = 0;
    if (eventQueue_->waitEvent(id, length, -1) < 0) return;
    std::uint32_t nodeId = 0;
    if (length > 0) eventQueue_->readEventData(&nodeId, sizeof nodeId);
    eventQueue_->releaseEvent(0);
    if (id == -1 && stopRequested_) return;
    UNI_LOG(olv, info) << "Event: " << eventName(id);
    switch (id) {
      case korvanet_api::KORVANetClient::EVENT_ADDED:
      case korvanet_api::KORVANetClient::EVENT_DISCOVERED:
        if (std::unique_ptr<exq::KORVANode> record = nodeRecordFromClient(nodeId)) {
          exq::KORVANode* sent = record.release();
          {
            std::lock_guard<std::mutex> lock(emittedLock_);
            emitted_.insert(sent);
          }
          emit ctrlNodeAdded(sent);
        }
        break;
      case korvanet_api::KORVANetClient::EVENT_REMOVED:
      case korvanet_api::KORVANetClient::EVENT_TAINTED:
        emit ctrlNodeRemoved(nodeId);
        break;
      case korvanet_api::KORVANetClient::EVENT_SYNC_CHANGED: {
        std::unique_lock<std::mutex> lock(clientLock_);
        korvanet_api::KORVANetClientNode* node = client_ ? client_->getNode(nodeId) : nullptr;
        if (!node) break;
        const korvanet_api::KORVANetSyncState state = node->getSyncState();
        lock.unlock();
        emit ctrlNodeSyncChanged(nodeId, state);
        break;
      }
      default:
        break;
    }
  }
}

std::unique_ptr<exq::KORVANode> VxMainWindow::takeEmitted(exq::KORVANode* record) {
  std::lock_guard<std::mutex> lock(emittedLock_);
  // A record the window did not emit (a caller of the slot's own) is the
  // slot's all the same.
  emitted_.erase(record);
  return std::unique_ptr<exq::KORVANode>(record);
}

bool VxMainWindow::handleNowOrLater(std::function<void()> later) {
  if (!nodeActionBusy_) return true;
  deferredNodeEvents_.push_back(std::move(later));
  return false;
}

void VxMainWindow::setNodeActionBusy(bool busy) {
  nodeActionBusy_ = busy;
  // The kept events in their order; one of them may raise the flag again.
  while (!nodeActionBusy_ && !deferredNodeEvents_.empty()) {
    std::function<void()> next = std::move(deferredNodeEvents_.front());
    deferredNodeEvents_.erase(deferredNodeEvents_.begin());
    next();
  }
}

void VxMainWindow::onEventNodeAdded(exq::KORVANode* meas_node) {
  std::unique_ptr<exq::KORVANode> record = takeEmitted(meas_node);
  if (!record) return;
  if (nodeActionBusy_) {
    std::shared_ptr<exq::KORVANode> kept(record.release());
    handleNowOrLater([this, kept] { addNodeEntry(std::make_unique<exq::KORVANode>(*kept)); });
    return;
  }
  addNodeEntry(std::move(record));
}

void VxMainWindow::addNodeEntry(std::unique_ptr<exq::KORVANode> record) {
  korvanet_api::KORVANetClientNode* node = client_ ? client_->findNode(record->nodeId, false) : nullptr;
  if (!node) return;

  QString name = QString::fromStdString(node->getName());
  if (name.isEmpty()) name = QString("Remote System %1").arg(record->nodeId);
  QString type = record->enclosures.empty() ? name : QString::fromStdString(record->enclosures.front().name);
  if (type.isEmpty()) type = "Unknown enclosure";
  QString typeLine = type;
  int typeColour = kBlackTypeLine;
  if (node->getState() == korvanet_api::KORVANetClientNode::Starting) {
    typeLine = tr("Communication problem");
    typeColour = kRedTypeLine;
  }
  QString address = tr("IP:\t%1").arg(QString::fromStdString(node->getIpAddress()));
  if (node->isSimulated()) address += tr("[SIM]");
  const QIcon picture(nodePicture(type));

  std::lock_guard<std::mutex> lock(nodeListMutex_);
  VxNodeListItem* entry = nullptr;
  for (int row = 1; row < ui_.m_nodelist->count() && !entry; ++row) {
    const exq::KORVANode* held = nodeRecordOf(ui_.m_nodelist->item(row));
    if (held && held->nodeId == record->nodeId) entry = static_cast<VxNodeListItem*>(ui_.m_nodelist->item(row));
  }
  const bool fresh = entry == nullptr;
  if (fresh) entry = new VxNodeListItem(nullptr, QListWidgetItem::UserType);
  entry->setData(NodeListPicture, picture);
  entry->setData(NodeListName, name);
  entry->setData(NodeListType, QCoreApplication::translate("Devices", typeLine.toUtf8().constData()));
  entry->setData(NodeListAddress, address);
  entry->setData(NodeListSelection, "unselected");
  entry->setData(NodeListSyncState, record->syncState);
  entry->setData(NodeListTypeColour, typeColour);
  entry->setRecord(std::make_unique<exq::KORVANode>(std::move(*record)));
  if (fresh) {
    entry->setCheckState(Qt::Unchecked);
    ui_.m_nodelist->addItem(entry);
    ui_.m_nodelist->sortItems(Qt::AscendingOrder);
  }
}

void VxMainWindow::onEventNodeRemoved(uint node_id) {
  if (!handleNowOrLater([this, node_id] { onEventNodeRemoved(node_id); })) return;
  std::lock_guard<std::mutex> lock(nodeListMutex_);
  for (int row = 0; row < ui_.m_nodelist->count(); ++row) {
    const exq::KORVANode* held = nodeRecordOf(ui_.m_nodelist->item(row));
    if (!held || held->nodeId != node_id) continue;
    if (row == ui_.m_nodelist->currentRow()) selectLocalSystem();
    delete ui_.m_nodelist->takeItem(row);
    return;
  }
}

void VxMainWindow::onEventNodeSyncChanged(uint node_id, korvanet_api::KORVANetSyncState state) {
  if (!handleNowOrLater([this, node_id, state] { onEventNodeSyncChanged(node_id, state); })) return;
  std::lock_guard<std::mutex> lock(nodeListMutex_);
  for (int row = 0; row < ui_.m_nodelist->count(); ++row) {
    exq::KORVANode* held = nodeRecordOf(ui_.m_nodelist->item(row));
    if (!held || held->nodeId != node_id) continue;
    held->syncState = state;
    ui_.m_nodelist->item(row)->setData(NodeListSyncState, static_cast<int>(state));
  }
}

void VxMainWindow::onEventNodeUpdated(uint node_id, exq::SystemTreeItemPtr pItem) {
  if (!pItem) return;
  if (!handleNowOrLater([this, node_id, pItem] { onEventNodeUpdated(node_id, pItem); })) return;
  std::lock_guard<std::mutex> lock(nodeListMutex_);
  for (int row = 0; row < ui_.m_nodelist->count(); ++row) {
    exq::KORVANode* held = nodeRecordOf(ui_.m_nodelist->item(row));
    if (!held || held->nodeId != node_id) continue;
    held->name = pItem->name();
    ui_.m_nodelist->item(row)->setData(NodeListName, QString::fromStdString(held->name));
    selectNodeRow(true);
    return;
  }
}

void VxMainWindow::closeEvent(QCloseEvent* event) {
  // The model is the start's until it is up: the close, question and all,
  // waits for its end.
  if (localStartRunning_) {
    closeAfterStart_ = true;
    event->ignore();
    return;
  }
  quit(event);
}

bool VxMainWindow::hasUnsavedChanges() const {
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  const exq::LoggerSettings* logger = model ? model->getLoggerSettings() : nullptr;
  const LoggerSettingsSnapshot& kept = loggerSettingsSnapshot_;
  const bool loggerChanged = logger && (kept.cmdLogFile != logger->cmdLogFile || kept.logLevel != logger->logLevel ||
                                        kept.logType != logger->logType || kept.logAppend != logger->logAppend ||
                                        kept.logFileRotationSize != logger->logFileRotationSize ||
                                        kept.cmdLogFileRotationSize != logger->cmdLogFileRotationSize);
  return loggerChanged || configurationChanged_ || (model && model->isDemoModified());
}

bool VxMainWindow::settleUnsavedChanges() {
  if (!hasUnsavedChanges()) return true;
  CDecisionDialog question("", "There are unsaved changes.\n\rDo you want to save the configuration?", true, this);
  question.exec();
  const int answer = question.getResultCode();
  if (answer == kCancelled) return false;
  // A save that did not happen (declined or failed, and told) keeps the
  // window where it was, the changes still marked; without a system model
  // there is nothing to write.
  return answer != kSave || !appData_.systemModel() || saveApiConfigurationInPlace();
}

void VxMainWindow::quit(QCloseEvent* ev) {
  ui_.m_Tree_DemoView->repaint();
  if (!settleUnsavedChanges()) {
    if (ev) ev->ignore();
    return;
  }
  if (ev) ev->accept();
  appData_.setWindowGeometry(saveGeometry());
  appData_.setWindowState(saveState());
  appData_.saveWindowSettings();
  appData_.saveNetworkSettings();
  writeSettings();
  disconnectSelectedNode();
  QCoreApplication::quit();
}

// File/Exit closes as the window's own close does, question included.
int VxMainWindow::hdl_FileQuit() {
  QCloseEvent event;
  quit(&event);
  return 0;
}
