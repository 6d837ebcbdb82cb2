// The hardware tree's context menu and double click: the maintenance
// actions that fit the clicked item (the extended board set with Shift
// held), and the node's name and address items opening their dialogs. The
// menu holds the window's shared actions; their own slots do the work.
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QTabWidget>
#include <QTreeView>

#include "exq/system_tree_item.h"
#include "korvanet_api/client_node.h"
#include "shell/tree_item_index.h"
#include "shell/vx_main_window.h"
#include "views/tree_view_model.h"

namespace {

// The item kinds the menu knows.
enum MenuKind {
  kRoot = 1,
  kEnclosure = 2,
  kBoardSlot = 3,
  kBoardWithoutSlot = 6,
  kNodeProperty = 7,
  kTemperature = 8,
  kNodeName = 10,
  kController = 14,
};

// The node property items whose double click opens the IP settings.
bool namesIpSetting(const std::string& name) {
  return name == "IP Address" || name == "IP Version" || name == "IP Mode" || name == "Net Mask";
}

}  // namespace

int VxMainWindow::deviceContextMenu(const QPoint& pos) {
  // A node whose hardware another client holds offers nothing.
  if (selectedNode_.valid && client_) {
    const korvanet_api::KORVANetClientNode* node = client_->findNode(selectedNode_.nodeId, false);
    if (node && node->getState() == korvanet_api::KORVANetClientNode::Occupied) return 0;
  }
  const bool extended = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
  QTreeView* tree = ui_.m_MainTabWindow->currentIndex() == 0 ? ui_.m_Tree_HardwareView : ui_.m_Tree_DemoView;
  const exq::SystemTreeItemPtr item = itemAtIndex(tree->indexAt(pos));
  if (!item) return 0;
  QMenu menu(this);
  ui_.action_auto_restore_base->setEnabled(false);
  ui_.action_auto_restore_con->setEnabled(false);
  fillDeviceContextMenu(menu, item, extended);
  menu.exec(tree->viewport()->mapToGlobal(pos));
  return 0;
}

void VxMainWindow::fillDeviceContextMenu(QMenu& menu, const exq::SystemTreeItemPtr& item, bool extended) {
  // Shown only in a board's extended menu; the menu owns it either way.
  auto* eeprom = new QMenu(tr("EEPROM Management"), &menu);
  eeprom->setIcon(QIcon(":/icons/res/eeprom.png"));
  QMenu* backup = eeprom->addMenu(tr("Backup"));
  backup->addActions({ui_.action_base_backup, ui_.action_panel_backup});
  QMenu* restore = eeprom->addMenu(tr("Restore"));
  restore->addActions(
      {ui_.action_auto_restore_base, ui_.action_auto_restore_con, ui_.action_base_restore, ui_.action_panel_restore});

  // The boards of a networked node's board list are looked at only.
  if (item->hasNoActions()) return;
  switch (item->getType()) {
    case kRoot:
      menu.addActions({ui_.action_Use_Your_System_as_Demo, ui_.action_Save_Your_System_to_Demo_File,
                       ui_.action_show_sys_report, ui_.action_save_sys_report});
      break;
    case kEnclosure:
      ui_.action_self_test->setVisible(true);
      ui_.action_firmware_update->setVisible(true);
      menu.addActions({ui_.action_self_test, ui_.action_firmware_update});
      if (extended) {
        ui_.action_enclosure_data->setVisible(true);
        menu.addAction(ui_.action_enclosure_data);
      }
      menu.addAction(ui_.action_show_sys_report);
      break;
    case kBoardSlot:
    case kBoardWithoutSlot:
    case kController: {
      ui_.action_self_test->setVisible(true);
      ui_.action_firmware_update->setVisible(true);
      if (const auto* board = dynamic_cast<const exq::DeviceItem*>(item.get())) {
        ui_.action_auto_restore_base->setEnabled(board->getEepromStatus(0) == 2);
        ui_.action_auto_restore_con->setEnabled(board->getEepromStatus(1) == 2);
      }
      if (extended) {
        menu.addActions({ui_.action_set_eeprom, ui_.action_set_con_eeprom, ui_.action_firmware_update_pro,
                         ui_.action_factory_self_test});
        menu.addMenu(eeprom);
      } else {
        menu.addActions({ui_.action_self_test, ui_.action_firmware_update});
      }
      break;
    }
    case kNodeProperty:
      menu.addActions({ui_.action_rename_node, ui_.action_change_IP_settings, ui_.action_change_datetime,
                       ui_.action_restart_server, ui_.action_reboot_system, ui_.action_update_system});
      break;
    case kTemperature:
      menu.addAction(ui_.action_update_temperatures);
      break;
    case kNodeName:
      menu.addAction(ui_.action_rename_node);
      break;
    default:
      break;
  }
}

int VxMainWindow::dblClickedNodeInfo() {
  const exq::SystemTreeItemPtr item = currentHardwareItem();
  if (!item || item->getBranch() == exq::BRANCH_SIMULATION) return 0;
  if (item->name() == "Node Name")
    renameNode(item);
  else if (namesIpSetting(item->name()))
    changeNodeIpSettings(item);
  return 0;
}
