// The window's maintenance actions: each picks the item current in one of
// its trees, runs one maintenance dialog and tells the outcome; and which
// board actions the hardware tree's item and the tab offer. A slot whose
// selection is missing does nothing. The slots answer 0 once they ran.
#include <QAction>
#include <QTabWidget>
#include <QTreeView>

#include "dialogs/eeprom_entry_dialog.h"
#include "exq/korva_node_util_wrapper.h"
#include "exq/system_model.h"
#include "korvanet_api/client_node.h"
#include "shell/eeprom_backup_helper.h"
#include "shell/maintenance_dialogs.h"
#include "shell/tree_item_index.h"
#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"
#include "support/status_texts.h"
#include "views/tree_view_model.h"

namespace {

// The demo tab's index in the main tab widget.
constexpr int kDemoTab = 1;
// Stored, but the firmware write protection could not be set again.
constexpr std::int32_t kWriteProtectionNotRestored = 260106;

// Enclosures, board slots, boards without a slot of their own and
// controllers carry boards to test and update.
bool carriesBoards(const exq::SystemTreeItem& item) {
  const std::int32_t kind = item.getType();
  return kind == 2 || kind == 3 || kind == 6 || kind == 14;
}

}  // namespace

struct VxMainWindow::EepromEntryFlow {
  std::int32_t (MaintenanceDialogs::*edit)(QWidget*, exq::IfSystemModel&, const exq::SystemTreeItemPtr&) const;
  const char* stored;
  const char* failed;
  // The connector model shows in the tree, which is rebuilt at once.
  bool rebuildsTree;
  bool base;
};

void VxMainWindow::setMaintenanceDialogs(std::unique_ptr<MaintenanceDialogs> dialogs) {
  if (dialogs) maintenance_ = std::move(dialogs);
}

exq::SystemTreeItemPtr VxMainWindow::currentHardwareItem() const {
  return itemAtIndex(ui_.m_Tree_HardwareView->currentIndex());
}

exq::SystemTreeItemPtr VxMainWindow::currentDemoItem() const {
  return itemAtIndex(ui_.m_Tree_DemoView->currentIndex());
}

int VxMainWindow::runEepromEntry(const EepromEntryFlow& flow) {
  const exq::SystemTreeItemPtr item = currentHardwareItem();
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (!item || !model) return 0;
  const std::int32_t result = ((*maintenance_).*flow.edit)(this, *model, item);
  if (result == EepromEntryDialog::kCancelled) return 0;
  if (result == EepromEntryDialog::kWritten) {
    if (flow.rebuildsTree) {
      updateHwTreeModel();
      update();
      repaint();
    }
    vema2explorer::showNotifyMessage("Information", flow.stored, this);
    return 0;
  }
  const std::string name = vema2explorer::uniOsalErrorName(result);
  if (flow.base && result == kWriteProtectionNotRestored)
    vema2explorer::showErrorMessage(
        "Error Information",
        "Base EEPROM Configuration passed.\nSetting Firmware-writeprotection failed. [" + name + "] ", this);
  else
    vema2explorer::showErrorMessage("Error Information", flow.failed + name + "] ", this);
  return 0;
}

int VxMainWindow::execSetEeprom() {
  static const EepromEntryFlow base = {&MaintenanceDialogs::editBaseEeprom,
                                       "Base EEPROM Configuration finished successfully!",
                                       "Base EEPROM Configuration Failed. [", false, true};
  return runEepromEntry(base);
}

int VxMainWindow::execSetConEeprom() {
  static const EepromEntryFlow connector = {&MaintenanceDialogs::editConEeprom,
                                            "ConEEPROM Configuration finished successfully!",
                                            "ConEEPROM Configuration Failed. [", true, false};
  return runEepromEntry(connector);
}

int VxMainWindow::execSetPeripheralEeprom() {
  static const EepromEntryFlow peripheral = {&MaintenanceDialogs::editPeripheralEeprom,
                                             "Peripheral EEPROM Configuration finished successfully!",
                                             "Peripheral EEPROM Configuration Failed. [", false, false};
  return runEepromEntry(peripheral);
}

int VxMainWindow::execFirmwareUpdate() {
  const exq::SystemTreeItemPtr item = currentHardwareItem();
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (item && model && carriesBoards(*item)) maintenance_->runFirmwareUpdate(this, *model, item);
  return 0;
}

int VxMainWindow::execFirmwareUpdatePro() {
  const exq::SystemTreeItemPtr item = currentHardwareItem();
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (item && model) maintenance_->runFirmwareUpdatePro(this, *model, item);
  return 0;
}

int VxMainWindow::execSelfTest(bool factory_test) {
  const exq::SystemTreeItemPtr item = currentHardwareItem();
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (item && model && carriesBoards(*item)) maintenance_->runSelfTest(this, *model, item, factory_test);
  return 0;
}

int VxMainWindow::execEnclosureData() {
  const exq::SystemTreeItemPtr item = currentHardwareItem();
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (!item || !model) return 0;
  const int outcome = maintenance_->editEnclosureData(this, *model, item);
  if (outcome == 0) {
    model->buildSystemTree(exq::BRANCH_SYSTEM);
    updateHwTreeModel();
  } else if (outcome == 1) {
    // The node reads its enclosure data when its server starts; whether it
    // took the restart shows in the reconnection.
    if (const std::shared_ptr<exq::KorvaNodeUtilWrapper> util = model->getCommandLayer()) util->restartServer();
    reconnectAfterNodeRestart();
  }
  return 0;
}

int VxMainWindow::runEepromBackup(int mode) {
  const exq::SystemTreeItemPtr item = currentHardwareItem();
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (item && model) appData_.eepromBackupHelper().runEepromBackup(this, item, mode, *model);
  return 0;
}

int VxMainWindow::runEepromRestore(int mode) {
  const exq::SystemTreeItemPtr item = currentHardwareItem();
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  if (item && model) appData_.eepromBackupHelper().runEepromRestore(this, item, mode, *model);
  return 0;
}

int VxMainWindow::execBaseEepromBackup() { return runEepromBackup(EepromBackupHelper::kBackupBase); }
int VxMainWindow::execConEepromBackup() { return runEepromBackup(EepromBackupHelper::kBackupConnector); }
int VxMainWindow::execBaseEepromRestore() { return runEepromRestore(EepromBackupHelper::kRestoreBaseFromFile); }
int VxMainWindow::execConEepromRestore() { return runEepromRestore(EepromBackupHelper::kRestoreConnectorFromFile); }
int VxMainWindow::execBaseEepromRestoreAuto() { return runEepromRestore(EepromBackupHelper::kAutoRestoreBase); }
int VxMainWindow::execConEepromRestoreAuto() { return runEepromRestore(EepromBackupHelper::kAutoRestoreConnector); }

int VxMainWindow::execChangeDateTime() {
  if (const std::shared_ptr<exq::SystemModel> model = appData_.systemModel()) maintenance_->editDateTime(this, *model);
  return 0;
}

int VxMainWindow::execRenameNode() {
  renameNode(currentHardwareItem());
  return 0;
}

int VxMainWindow::execShowPowerModules() {
  const exq::SystemTreeItemPtr item = currentDemoItem();
  if (!item) return 0;
  maintenance_->editChannelModules(this, item, [this] { channelModuleChanged(); });
  return 0;
}

int VxMainWindow::hdl_HWTreeClicked() {
  const exq::SystemTreeItemPtr item = currentHardwareItem();
  if (!item) return 0;
  const exq::RootItem* root = item->getRootItem();
  // A simulated system keeps the actions as they are.
  if (root && root->isSimulation()) return 0;
  const std::int32_t kind = item->getType();
  const bool offered = kind == 2 || kind == 3 || kind == 14;
  ui_.action_self_test->setVisible(offered);
  ui_.action_firmware_update->setVisible(offered);
  return 0;
}

int VxMainWindow::hdl_TabSelected() {
  if (ui_.m_MainTabWindow->currentIndex() == kDemoTab) {
    for (QAction* action : {ui_.action_self_test, ui_.action_firmware_update, ui_.action_node_options})
      action->setVisible(false);
    return 0;
  }
  if (!selectedNode_.valid || !client_) return 0;
  const korvanet_api::KORVANetClientNode* node = client_->findNode(selectedNode_.nodeId, false);
  ui_.action_node_options->setVisible(node && node->getState() == korvanet_api::KORVANetClientNode::Ready);
  return 0;
}
