// What the window does with the networked node chosen in the node list: its
// options, network settings, reboot and server restart with the reconnection
// after them, and its web page. The node requests are synchronous calls of
// the system model's node util on the GUI thread.
#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <chrono>
#include <thread>

#include "dialogs/ip_settings_check.h"
#include "dialogs/net_actions_dialog.h"
#include "exq/system_model.h"
#include "korvanet_api/client_node.h"
#include "shell/maintenance_dialogs.h"
#include "shell/tree_item_index.h"
#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"
#include "support/shell_loggers.h"
#include "views/tree_view_model.h"

namespace {

// The node serves its software update page here.
constexpr int kNodeWebPort = 8080;
// A restarting node is given this long before the window starts over.
constexpr std::chrono::milliseconds kRestartPause{1000};

}  // namespace

void VxMainWindow::changeNodeIpSettings(exq::SystemTreeItemPtr item) {
  setNodeActionBusy(true);
  if (!item) item = itemAtIndex(remoteTreeModel_->index(0, 0));
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  const bool applied = model && maintenance_->editIpSettings(this, *model, item);
  if (applied && selectedNode_.valid && client_) {
    if (korvanet_api::KORVANetClientNode* node = client_->findNode(selectedNode_.nodeId, false)) {
      const std::uint32_t id = selectedNode_.nodeId;
      node->disconnect();
      emit ctrlNodeRemoved(id);
    }
  }
  setNodeActionBusy(false);
}

int VxMainWindow::reconnectAfterNodeRestart() {
  if (!selectedNode_.valid || !client_) return 0;
  korvanet_api::KORVANetClientNode* node = client_->findNode(selectedNode_.nodeId, false);
  if (!node) return 0;
  const std::uint32_t id = selectedNode_.nodeId;
  node->disconnect();
  // Bounded; the node needs the moment before it can be asked again.
  std::this_thread::sleep_for(kRestartPause);
  selectLocalSystemLocked();
  resetKorvaNetNodes();
  emit ctrlNodeRemoved(id);
  return 0;
}

int VxMainWindow::execNetProperties() {
  const exq::SystemTreeItemPtr item = itemAtIndex(remoteTreeModel_->index(0, 0));
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (!item || !model) return 0;
  switch (maintenance_->chooseNodeAction(this, *model)) {
    case CNetActionsDialog::kRename:
      renameNode(item);
      break;
    case CNetActionsDialog::kRebootSystem:
      if (maintenance_->restartSystem(this, *model)) reconnectAfterNodeRestart();
      break;
    case CNetActionsDialog::kRestartServer:
      if (maintenance_->restartServer(this, *model)) reconnectAfterNodeRestart();
      break;
    case CNetActionsDialog::kChangeIP:
      changeNodeIpSettings(item);
      break;
    case CNetActionsDialog::kUpdateNode:
      execUpdateSystem();
      break;
    default:
      break;
  }
  return 0;
}

int VxMainWindow::execChangeNetNodeIP() {
  changeNodeIpSettings(currentHardwareItem());
  return 0;
}

int VxMainWindow::execUpdateSystem() {
  exq::SystemTreeItemPtr item = currentHardwareItem();
  if (!item) item = itemAtIndex(remoteTreeModel_->index(0, 0));
  if (!item) return 0;
  const exq::SystemTreeItem* root = item->getRootItem();
  if (!root) root = item->getTopItem();
  const exq::SystemTreeItemPtr address = root ? root->findChild("IP Address") : nullptr;
  if (!address || address->hasNoText()) return 0;
  const std::string text = address->getFirstText();
  // The text comes from the node: anything but an address would let it
  // choose the page, or the scheme, the desktop opens.
  if (!node_dialogs::isDottedIpv4(text)) {
    UNI_LOG(olv, error) << "execUpdateSystem: the node's address '" << text << "' is no IPv4 address; nothing opened";
    return 0;
  }
  QDesktopServices::openUrl(QUrl(QString("http://%1:%2").arg(QString::fromStdString(text)).arg(kNodeWebPort)));
  return 0;
}

int VxMainWindow::execRebootSystem() {
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (model && maintenance_->restartSystem(this, *model)) reconnectAfterNodeRestart();
  return 0;
}

int VxMainWindow::execRestartSystem() {
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (model && maintenance_->restartServer(this, *model)) reconnectAfterNodeRestart();
  return 0;
}
