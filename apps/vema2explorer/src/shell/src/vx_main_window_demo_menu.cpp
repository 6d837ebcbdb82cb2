// The demo tree's context menu: the demo files and reports on the root,
// Remove on enclosures and boards, the channel modules of a board, and the
// property editors of a board's data file and connector block items; and
// the simulation type written into every board and controller of a subtree.
#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QTreeView>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <locale>
#include <pugixml.hpp>
#include <string>

#include "exq/system_model.h"
#include "shell/maintenance_dialogs.h"
#include "shell/tree_item_index.h"
#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"
#include "views/tree_view_model.h"
#include "xpugi/text.h"
#include "xpugi/xpath.h"

namespace {

constexpr const char* kChannelModuleSupport = "/Properties/BoardFeatures/ChannelModuleSupport";

// The library's board properties say "True" in the feature element itself;
// a document that nests the flag one element deeper says it there.
bool supportsChannelModules(const exq::SystemTreeItem& item) {
  const auto* board = dynamic_cast<const exq::DeviceItem*>(&item);
  const exq::XmlDocumentPtr properties = board ? board->getPropertyDocument() : nullptr;
  if (!properties) return false;
  const pugi::xpath_node found = xpugi::selectNode(*properties, kChannelModuleSupport);
  if (!found) return false;
  pugi::xml_node flag = found.node();
  if (const pugi::xml_node nested = flag.child("ChannelModuleSupport")) flag = nested;
  return boost::algorithm::iequals(boost::algorithm::trim_copy(std::string(flag.child_value())), "true",
                                   std::locale::classic());
}

// The menu's own entries, found again by the chosen action.
struct OwnEntries {
  QAction* remove = nullptr;
  QAction* simAuto = nullptr;
  QAction* simPreInitialized = nullptr;
};

}  // namespace

void VxMainWindow::fillDemoContextMenu(QMenu& menu, const exq::SystemTreeItemPtr& item) {
  if (!item || item->getBranch() != exq::BRANCH_SIMULATION) return;
  const std::int32_t kind = item->getType();
  const std::string& name = item->name();
  const auto addRemove = [this, &menu] {
    QAction* remove = menu.addAction(tr("Remove"));
    remove->setObjectName("demo_menu_remove");
    remove->setShortcut(QKeySequence());
    connect(remove, &QAction::triggered, this, &VxMainWindow::hdl_ButtonClicked_Remove);
  };
  if (kind == exq::item_type::kRoot) {
    menu.addAction(ui_.action_Load_Demo_System_from_File);
    menu.addAction(ui_.action_Save_Demo_System_to_File);
    menu.addAction(ui_.action_show_sys_report);
    menu.addAction(ui_.action_save_sys_report);
    QMenu* simType = menu.addMenu(tr("Set SimType"));
    simType->setObjectName("demo_menu_sim_type");
    simType->addAction(tr("Auto"))->setObjectName("demo_menu_sim_auto");
    simType->addAction(tr("Pre-Initialized"))->setObjectName("demo_menu_sim_pre_initialized");
  } else if (kind == exq::item_type::kEnclosure) {
    addRemove();
  } else if (kind == exq::item_type::kBoard) {
    if (supportsChannelModules(*item)) menu.addAction(ui_.action_show_power_modules);
    addRemove();
  } else if (kind == exq::item_type::kInfo && name == "ChannelModule") {
    menu.addAction(ui_.action_show_power_modules);
  } else if (kind == exq::item_type::kInfo && name == "CANDataFile") {
    menu.addAction(ui_.action_Select_CAN_Data);
    menu.addAction(ui_.action_Clear_CAN_Data);
  } else if (kind == exq::item_type::kInfo && name == "NMEADataFile") {
    menu.addAction(ui_.action_Select_NMEA_Data);
    menu.addAction(ui_.action_Clear_NMEA_Data);
  } else if (kind == exq::item_type::kInfo && name == "ConnectorBlock") {
    menu.addAction(setConnectorBlockXK27R_);
    menu.addAction(setConnectorBlockYK27R_);
    menu.addAction(clearConnectorBlock_);
  }
}

int VxMainWindow::demoContextMenu(const QPoint& pos) {
  QTreeView* tree = ui_.m_MainTabWindow->currentIndex() == 0 ? ui_.m_Tree_HardwareView : ui_.m_Tree_DemoView;
  const QModelIndex at = tree->indexAt(pos);
  if (!at.isValid()) return 0;
  const exq::SystemTreeItemPtr item = itemAtIndex(at);
  QMenu menu;
  fillDemoContextMenu(menu, item);
  if (menu.isEmpty()) return 0;
  // The entries act on the current row: it is the row the menu belongs to.
  tree->setCurrentIndex(at);
  QAction* chosen = menu.exec(tree->viewport()->mapToGlobal(pos));
  if (!chosen || !item) return 0;
  const std::string objectName = chosen->objectName().toStdString();
  if (objectName == "demo_menu_sim_auto") {
    applySimTypeToSubtree(item, "Auto");
    return 0;
  }
  if (objectName == "demo_menu_sim_pre_initialized") {
    applySimTypeToSubtree(item, "Pre-initialized");
    return 0;
  }
  const std::shared_ptr<exq::SystemModel> model = appData_.systemModel();
  bool edited = true;
  if (chosen == ui_.action_Select_CAN_Data)
    maintenance_->selectCanDataFile(this, item);
  else if (chosen == ui_.action_Select_NMEA_Data)
    maintenance_->selectNmeaDataFile(this, item);
  else if (chosen == ui_.action_Clear_CAN_Data || chosen == ui_.action_Clear_NMEA_Data ||
           chosen == clearConnectorBlock_)
    maintenance_->clearItemTexts(item);
  else if (chosen == setConnectorBlockXK27R_ || chosen == setConnectorBlockYK27R_)
    maintenance_->setConnectorBlock(item, chosen->text().toStdString());
  else
    edited = false;
  if (!edited) return 0;
  // Also after a cancelled dialog, as the user may expect the item saved.
  refreshCurrentDemoItem();
  if (model) model->markDemoModified();
  return 0;
}

void VxMainWindow::refreshCurrentDemoItem() {
  const QModelIndex at = ui_.m_Tree_DemoView->currentIndex();
  if (const exq::SystemTreeItemPtr item = itemAtIndex(at)) demoTreeModel_->updateItem(at, item);
  ui_.m_Tree_DemoView->viewport()->update();
}

void VxMainWindow::applySimTypeToSubtree(const exq::SystemTreeItemPtr& item, const std::string& value) {
  if (!item) return;
  setItemSimType(item, value);
  // A copy: a repaint must not see the list change under the walk.
  const std::vector<exq::SystemTreeItemPtr> children = item->getChildren();
  for (const exq::SystemTreeItemPtr& child : children) applySimTypeToSubtree(child, value);
}

void VxMainWindow::setItemSimType(const exq::SystemTreeItemPtr& item, const std::string& value) {
  const std::int32_t kind = item->getType();
  if (kind != exq::item_type::kBoard && kind != exq::item_type::kController) return;
  const exq::SystemTreeItemPtr simType = item->findChild("SimType");
  if (!simType || simType->getFirstText() == value) return;
  simType->setText(value);
  refreshDemoTreeItem(simType);
  if (const std::shared_ptr<exq::SystemModel> model = appData_.systemModel()) model->markDemoModified();
}

int VxMainWindow::hdl_SetSimGenAuto() {
  setDemoSampleGenerator("Auto");
  return 0;
}

int VxMainWindow::hdl_SetSimGenPreInit() {
  setDemoSampleGenerator("Pre-initialized");
  return 0;
}
