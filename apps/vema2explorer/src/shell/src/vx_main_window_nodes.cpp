// The main window's node list: the selection that switches the hardware
// tree between the local system and a remote node, the node actions it
// offers, the node's rename and the list's context menu.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QTreeView>
#include <vector>

#include "exq/system_model.h"
#include "korvanet_api/client_node.h"
#include "shell/maintenance_dialogs.h"
#include "shell/node_list_delegate.h"
#include "shell/tree_item_index.h"
#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"
#include "shell/vx_node_list_item.h"
#include "support/enclosure_table.h"
#include "support/status_texts.h"
#include "views/tree_view_model.h"

namespace {

constexpr int kLocalRow = 0;
constexpr int kListPictureWidth = 50;
constexpr int kPickerPictureWidth = 160;
const char* const kHostPc = "Host PC";

}  // namespace

void VxMainWindow::connectNodeList() {
  ui_.m_Tree_HardwareView->setModel(localTreeModel_.get());
  ui_.m_nodelist->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ui_.m_nodelist, SIGNAL(clicked(QModelIndex)), this, SLOT(nodeListClicked()));
  connect(ui_.m_nodelist, SIGNAL(customContextMenuRequested(const QPoint&)), this,
          SLOT(sysViewContextMenu(const QPoint&)));
}

QPixmap VxMainWindow::enclosurePicture(const QString& typeName) {
  QPixmap picture;
  vema2explorer::findEnclosurePicture(typeName.toStdString(), enclosurePictures_, picture);
  return picture;
}

QPixmap VxMainWindow::nodePicture(const QString& typeName) {
  const QPixmap picture = enclosurePicture(typeName);
  return picture.isNull() ? picture : picture.scaledToWidth(kListPictureWidth, Qt::SmoothTransformation);
}

void VxMainWindow::updateHwTreeModel() {
  localTreeModel_->resetBranch(appData_.systemModel(), exq::BRANCH_SYSTEM);
  remoteTreeModel_->resetBranch(appData_.systemModel(), exq::BRANCH_REMOTE);
  ui_.m_Tree_HardwareView->expandToDepth(1);
}

void VxMainWindow::expandHardwareTree(QTreeView* view, CTreeViewModel* model) {
  if (!view || !model) return;
  // Every row of the model, walked by index: a search through the rows'
  // shown texts would translate each of thousands of rows of a large
  // system on the GUI thread.
  std::vector<QModelIndex> pending;
  for (int row = model->rowCount(); row-- > 0;) pending.push_back(model->index(row, 0));
  while (!pending.empty()) {
    const QModelIndex index = pending.back();
    pending.pop_back();
    for (int row = model->rowCount(index); row-- > 0;) pending.push_back(model->index(row, 0, index));
    const exq::SystemTreeItemPtr item = itemAtIndex(index);
    if (item && opensInHardwareTree(*item)) view->expand(index);
  }
}

QString VxMainWindow::enclosureNameOf(const std::string& answer) {
  const std::size_t open = answer.find("<Name>");
  const std::size_t close = answer.find("</Name>");
  // An answer without both tags, or with them the wrong way round, names
  // no enclosure.
  if (open == std::string::npos || close == std::string::npos || close < open + 6) return kHostPc;
  return QString::fromStdString(answer.substr(open + 6, close - open - 6));
}

void VxMainWindow::localSystemName(QString& name) {
  std::string text;
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  name = model && model->getEnclosureProperties(text) == 0 ? enclosureNameOf(text) : QString(kHostPc);
}

void VxMainWindow::disconnectSelectedNode() {
  if (!selectedNode_.valid || !selectedNode_.client) return;
  korvanet_api::KORVANetClientNode* node = selectedNode_.client->findNode(selectedNode_.nodeId, false);
  if (node && node->isConnected()) node->disconnect();
}

void VxMainWindow::updateNodeActions(int row) {
  ui_.action_self_test->setVisible(false);
  ui_.action_firmware_update->setVisible(false);
  const bool local = row == kLocalRow;
  if (local) {
    ui_.action_node_options->setVisible(false);
  } else if (selectedNode_.valid && client_) {
    if (korvanet_api::KORVANetClientNode* node = client_->findNode(selectedNode_.nodeId, false)) {
      const std::int32_t state = node->getState();
      ui_.action_node_options->setVisible(state == korvanet_api::KORVANetClientNode::Starting ||
                                          state == korvanet_api::KORVANetClientNode::Ready);
      node->release();
    }
  }
  ui_.menuOption->setEnabled(local);
  ui_.menuDemo->setEnabled(local);
}

void VxMainWindow::nodeListClicked() { selectNodeRowLocked(false); }

void VxMainWindow::selectNodeRowLocked(bool force) {
  std::lock_guard<std::mutex> lock(nodeListMutex_);
  selectNodeRow(force);
}

void VxMainWindow::selectNodeRow(bool force) {
  const int row = ui_.m_nodelist->currentRow();
  if (row == -1 || (!force && row == lastNodeRow_)) return;
  lastNodeRow_ = row;
  disconnectSelectedNode();
  markNodeSelection();
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (localSystemReady_ && row == kLocalRow) {
    remoteNodeShown_ = 0;
    model->selectNode(nullptr, nullptr, 0);
    showHardwareTree();
    selectedNode_.valid = false;
  } else {
    remoteNodeShown_ = 1;
    QListWidgetItem* entry = ui_.m_nodelist->item(row);
    exq::KORVANode* record = nodeRecordOf(entry);
    if (!record) return;
    entry->setCheckState(Qt::Checked);
    selectedNode_.nodeId = record->nodeId;
    selectedNode_.valid = true;
    std::shared_ptr<korvanet_api::KORVANetClientNode> node =
        client_ ? client_->shareNode(record->nodeId, false) : nullptr;
    if (!node) return;
    remoteTreeModel_->clearBranch(model, exq::BRANCH_REMOTE);
    model->selectNode(node, record, 1);
    model->buildRemoteTree(record);
    remoteTreeModel_->resetBranch(model, exq::BRANCH_REMOTE);
    ui_.m_Tree_HardwareView->setModel(remoteTreeModel_.get());
    expandHardwareTree(ui_.m_Tree_HardwareView, remoteTreeModel_.get());
  }
  updateNodeActions(row);
}

void VxMainWindow::markNodeSelection() {
  for (int row = 0; row < ui_.m_nodelist->count(); ++row) {
    QListWidgetItem* entry = ui_.m_nodelist->item(row);
    entry->setCheckState(Qt::Unchecked);
    entry->setData(NodeListSelection, "unselected");
  }
  if (QListWidgetItem* current = ui_.m_nodelist->currentItem()) current->setData(NodeListSelection, "selected");
}

void VxMainWindow::selectLocalSystem() {
  if (ui_.m_nodelist->currentRow() == kLocalRow) return;
  if (QListWidgetItem* local = ui_.m_nodelist->item(kLocalRow)) local->setData(NodeListSelection, "selected");
  ui_.m_nodelist->setCurrentRow(kLocalRow);
  ui_.m_nodelist->setFocus(Qt::OtherFocusReason);
  lastNodeRow_ = kLocalRow;
  remoteNodeShown_ = 0;
  disconnectSelectedNode();
  markNodeSelection();
  for (QAction* action : {ui_.action_self_test, ui_.action_firmware_update, ui_.action_node_options})
    action->setVisible(false);
  ui_.menuOption->setEnabled(true);
  ui_.menuDemo->setEnabled(true);
  if (const std::shared_ptr<exq::SystemModel> model = appData_.systemModel()) model->selectNode(nullptr, nullptr, 0);
  showHardwareTree();
  selectedNode_.valid = false;
}

void VxMainWindow::selectLocalSystemLocked() {
  std::lock_guard<std::mutex> lock(nodeListMutex_);
  selectLocalSystem();
}

void VxMainWindow::renameNode(exq::SystemTreeItemPtr item) {
  if (!item) {
    const QModelIndex first = remoteTreeModel_->index(0, 0);
    item = itemAtIndex(first);
  }
  if (!selectedNode_.valid || !client_) return;
  korvanet_api::KORVANetClientNode* node = client_->findNode(selectedNode_.nodeId, false);
  if (!node) return;
  const bool wasConnected = node->isConnected();
  std::string current;
  if (node->connect() == 0) current = node->getName();

  const std::string wanted = maintenance_->askNodeName(this, current);
  if (wanted != current) {
    const std::int32_t result = node->setName(wanted);
    if (result != 0) {
      vema2explorer::showErrorMessage(
          "Error Information", "Rename Net Node Failed.  [" + vema2explorer::uniOsalErrorName(result) + "]    ", this);
    } else if (item) {
      item->setName(wanted);
      emit ctrlNodeUpdated(selectedNode_.nodeId, item);
    }
  }
  if (!wasConnected) node->disconnect();
}

void VxMainWindow::showEnclosurePicture(const QString& typeName) {
  const QPixmap picture = enclosurePicture(typeName);
  ui_.m_LBL_SystemEncPic->setPixmap(
      picture.isNull() ? picture : picture.scaledToWidth(kPickerPictureWidth, Qt::SmoothTransformation));
}

void VxMainWindow::sysViewContextMenu(const QPoint& pos) {
  QMenu menu;
  selectNodeRowLocked(false);
  if (selectedNode_.valid && client_) {
    korvanet_api::KORVANetClientNode* node = client_->findNode(selectedNode_.nodeId, false);
    if (node && node->getState() == korvanet_api::KORVANetClientNode::Occupied) return;
  }
  QListWidgetItem* current = ui_.m_nodelist->currentItem();
  if (ui_.m_nodelist->currentRow() == kLocalRow || !ui_.m_nodelist->indexAt(pos).isValid() || !current ||
      current->checkState() != Qt::Checked)
    return;
  for (QAction* action : {ui_.action_rename_node, ui_.action_change_IP_settings, ui_.action_change_datetime,
                          ui_.action_restart_server, ui_.action_reboot_system, ui_.action_update_system})
    menu.addAction(action);
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  ui_.action_update_system->setEnabled(model && model->apiVersionAtLeast());
  menu.exec(ui_.m_nodelist->mapToGlobal(pos));
}
