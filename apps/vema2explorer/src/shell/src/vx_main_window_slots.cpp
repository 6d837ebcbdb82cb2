// The main window's demo tab and the connections of its form: the connector
// choices, the enclosure pictures, the demo tree and picker models, the
// picker's Add/Replace state and the patching of one demo tree row.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <utility>
#include <vector>

#include "shell/tree_item_index.h"
#include "shell/vx_main_window.h"
#include "support/enclosure_table.h"
#include "support/shell_loggers.h"
#include "views/list_view_model.h"
#include "views/tree_view_model.h"

namespace {

// The rows beyond those in view whose texts the trees measure for their
// width.
constexpr int kRowsMeasuredForWidth = 100;

// Opens the row and every row below it that has rows of its own, the
// view's layout made once afterwards. (The view's own recursive opening
// also marks each of the many rows without children as opened, one
// persistent index each.)
void expandBranch(QTreeView& view, const QModelIndex& top) {
  // The current row opened with a layout pending: the others only noted.
  view.expandRecursively(top, 0);
  const QAbstractItemModel* model = view.model();
  std::vector<QModelIndex> open{top};
  while (!open.empty()) {
    const QModelIndex at = open.back();
    open.pop_back();
    for (int row = 0, rows = model->rowCount(at); row < rows; ++row) {
      const QModelIndex child = model->index(row, 0, at);
      if (!model->hasChildren(child)) continue;
      view.expand(child);
      open.push_back(child);
    }
  }
}

// The tree's own keys "*", "+" and "-" open all rows below the current one,
// open it and close it, as the view does, and stop there: the view would
// then look through every row for one whose text begins with that sign.
class TreeKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* view = qobject_cast<QTreeView*>(watched);
    if (!view || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() || !view->itemsExpandable()) return false;
    switch (key->key()) {
      case Qt::Key_Asterisk:
        expandBranch(*view, current);
        break;
      case Qt::Key_Plus:
        view->expand(current);
        break;
      case Qt::Key_Minus:
        view->collapse(current);
        break;
      default:
        return false;
    }
    key->accept();
    return true;
  }
};

// The window's own pictures, loaded before the enclosure table's rows: an
// id both name keeps the picture listed here.
const std::pair<std::int32_t, const char*> kOwnEnclosurePictures[] = {
    {vema2explorer::kBlankEnclosurePicture, ":/enc_icons/res/enclosure_blank.png"},
    {vema2explorer::kStandardEnclosurePicture, ":/enc_icons/res/enclosure_standard.png"},
    {vema2explorer::kNetworkedNodePicture, ":/enc_icons/res/enclosure_korvanet.png"},
    {vema2explorer::kLaptopPicture, ":/icons/res/laptop.png"},
};

}  // namespace

void VxMainWindow::createConnectorBlockActions() {
  const struct {
    QAction* VxMainWindow::*member;
    const char* name;
    const char* text;
  } actions[] = {
      {&VxMainWindow::setConnectorBlockXK27R_, "action_Set_Connector_Block_XK27R", QT_TR_NOOP("XK27R")},
      {&VxMainWindow::setConnectorBlockYK27R_, "action_Set_Connector_Block_YK27R", QT_TR_NOOP("TOLVA-27R")},
      {&VxMainWindow::clearConnectorBlock_, "action_Clear_Connector_Block", QT_TR_NOOP("None")},
  };
  for (const auto& row : actions) {
    auto* action = new QAction(tr(row.text), this);
    action->setObjectName(row.name);
    this->*row.member = action;
  }
}

void VxMainWindow::loadEnclosurePictures() {
  // The table's call registers the pictures' resources, the own ones too.
  const std::vector<vema2explorer::EnclosureTableEntry> rows = vema2explorer::enclosureTableEntries();
  for (const auto& [id, path] : kOwnEnclosurePictures) enclosurePictures_.try_emplace(id, QString(path));
  for (const vema2explorer::EnclosureTableEntry& row : rows)
    enclosurePictures_.try_emplace(row.pictureId, row.picturePath);
}

void VxMainWindow::createDemoModels() {
  demoTreeModel_ = std::make_unique<CTreeViewModel>();
  pickerListModel_ = std::make_unique<CListViewModel>();
}

void VxMainWindow::connectFormSignals() {
  ui_.m_Tree_DemoView->setModel(demoTreeModel_.get());
  // The list's selection model exists once the list has a model.
  ui_.m_List_SystemItems->setModel(pickerListModel_.get());
  for (QTreeView* tree : {ui_.m_Tree_DemoView, ui_.m_Tree_HardwareView}) {
    // For every section, not section 0 alone: a section's own mode is lost
    // when the hardware tree changes its model, and the models have one
    // column.
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->header()->setStretchLastSection(false);
    // The width fits the rows in view and this many around them; each
    // layout of the view measures their texts again (Qt's 1000 made opening
    // every row of 128 boards take a tenth of a second).
    tree->header()->setResizeContentsPrecision(kRowsMeasuredForWidth);
    tree->installEventFilter(new TreeKeys(tree));
  }
  for (QWidget* view : {static_cast<QWidget*>(ui_.m_Tree_DemoView), static_cast<QWidget*>(ui_.m_Tree_HardwareView),
                        static_cast<QWidget*>(ui_.m_nodelist)})
    view->setContextMenuPolicy(Qt::CustomContextMenu);

  struct ByName {
    QObject* sender;
    const char* signal;
    const char* slot;
  };
  const auto connectByName = [this](const ByName& row) {
    if (!connect(row.sender, row.signal, this, row.slot))
      UNI_LOG(olv, error) << "The window could not connect " << row.signal + 1 << " to " << row.slot + 1;
  };
  using Slot = int (VxMainWindow::*)();
  const auto connectAction = [this](QAction* action, Slot slot) { connect(action, &QAction::triggered, this, slot); };

  const ByName widgetRows[] = {
      {ui_.m_Tree_DemoView, SIGNAL(customContextMenuRequested(const QPoint&)), SLOT(demoContextMenu(const QPoint&))},
      {ui_.m_Tree_HardwareView, SIGNAL(customContextMenuRequested(const QPoint&)),
       SLOT(deviceContextMenu(const QPoint&))},
      {ui_.m_MainTabWindow, SIGNAL(currentChanged(int)), SLOT(hdl_TabSelected())},
      {ui_.m_Tree_HardwareView, SIGNAL(clicked(QModelIndex)), SLOT(hdl_HWTreeClicked())},
      {ui_.m_Tree_DemoView, SIGNAL(clicked(QModelIndex)), SLOT(hdl_DemoTreeClicked())},
      {ui_.m_Combo_SystemFilter, SIGNAL(currentIndexChanged(int)), SLOT(hdl_FilterSelectionChanged())},
      {ui_.m_Butt_SystemAdd, SIGNAL(clicked(bool)), SLOT(hdl_ButtonClicked_Add())},
      {ui_.m_Butt_SystemRemove, SIGNAL(clicked(bool)), SLOT(hdl_ButtonClicked_Remove())},
      {ui_.m_List_SystemItems->selectionModel(), SIGNAL(selectionChanged(QItemSelection, QItemSelection)),
       SLOT(hdl_ListSelectionChanged())},
      {ui_.m_List_SystemItems, SIGNAL(doubleClicked(QModelIndex)), SLOT(hdl_ListDoubleClicked())},
      {ui_.action_Save_Configuration, SIGNAL(triggered()), SLOT(hdl_SaveConfiguration())},
      {ui_.action_Save_Demo_System_to_File, SIGNAL(triggered()), SLOT(hdl_SaveDemo())},
      {ui_.action_Load_Demo_System_from_File, SIGNAL(triggered()), SLOT(hdl_LoadDemo())},
      {ui_.action_Save_Your_System_to_Demo_File, SIGNAL(triggered()), SLOT(hdl_SaveSystem())},
      {ui_.action_Use_Your_System_as_Demo, SIGNAL(triggered()), SLOT(hdl_ImportSystem())},
      {ui_.action_exit, SIGNAL(triggered()), SLOT(hdl_FileQuit())},
      {ui_.action_About, SIGNAL(triggered()), SLOT(hdl_HelpAbout())},
      {ui_.action_About_Qt, SIGNAL(triggered()), SLOT(hdl_HelpAboutQt())},
      {ui_.action_Logging, SIGNAL(triggered()), SLOT(hdl_HardwareLogging())},
      {ui_.action_settings, SIGNAL(triggered()), SLOT(hdl_HardwareSettings())},
      {ui_.action_Versions, SIGNAL(triggered()), SLOT(hdl_HelpVersions())},
      {ui_.action_set_sim_gen_auto, SIGNAL(triggered()), SLOT(hdl_SetSimGenAuto())},
      {ui_.action_set_sim_gen_pre_initialized, SIGNAL(triggered()), SLOT(hdl_SetSimGenPreInit())},
      {ui_.action_firmware_update, SIGNAL(triggered()), SLOT(execFirmwareUpdate())},
  };
  for (const ByName& row : widgetRows) connectByName(row);
  connectAction(ui_.action_firmware_update_pro, &VxMainWindow::execFirmwareUpdatePro);
  connectByName({ui_.action_node_options, SIGNAL(triggered()), SLOT(execNetProperties())});
  connect(ui_.action_self_test, &QAction::triggered, this, [this] { execSelfTest(false); });
  connect(ui_.action_factory_self_test, &QAction::triggered, this, [this] { execSelfTest(true); });

  const std::pair<QAction*, Slot> actionRows[] = {
      {ui_.action_set_eeprom, &VxMainWindow::execSetEeprom},
      {ui_.action_set_con_eeprom, &VxMainWindow::execSetConEeprom},
      {ui_.action_set_peripheral_eeprom, &VxMainWindow::execSetPeripheralEeprom},
      {ui_.action_show_power_modules, &VxMainWindow::execShowPowerModules},
      {ui_.action_enclosure_data, &VxMainWindow::execEnclosureData},
      {ui_.action_show_sys_report, &VxMainWindow::execShowSysReport},
      {ui_.action_save_sys_report, &VxMainWindow::execSaveSysReport},
      {ui_.action_base_backup, &VxMainWindow::execBaseEepromBackup},
      {ui_.action_base_restore, &VxMainWindow::execBaseEepromRestore},
      {ui_.action_panel_backup, &VxMainWindow::execConEepromBackup},
      {ui_.action_panel_restore, &VxMainWindow::execConEepromRestore},
      {ui_.action_auto_restore_base, &VxMainWindow::execBaseEepromRestoreAuto},
      {ui_.action_auto_restore_con, &VxMainWindow::execConEepromRestoreAuto},
      {ui_.action_update_temperatures, &VxMainWindow::execUpdateTemperatures},
      {ui_.action_change_IP_settings, &VxMainWindow::execChangeNetNodeIP},
      {ui_.action_change_datetime, &VxMainWindow::execChangeDateTime},
      {ui_.action_update_system, &VxMainWindow::execUpdateSystem},
      {ui_.action_reboot_system, &VxMainWindow::execRebootSystem},
      {ui_.action_restart_server, &VxMainWindow::execRestartSystem},
      {ui_.action_rename_node, &VxMainWindow::execRenameNode},
  };
  for (const auto& [action, slot] : actionRows) connectAction(action, slot);
  connectByName({ui_.m_Tree_HardwareView, SIGNAL(doubleClicked(const QModelIndex&)), SLOT(dblClickedNodeInfo())});
}

void VxMainWindow::updatePickerState() {
  const std::int32_t kind = demoSelection_.kind;
  // The form's context, where the button's "Add" is translated.
  if (kind == 1 || kind == 4)
    ui_.m_Butt_SystemAdd->setText(QCoreApplication::translate("MainWindow", "Add"));
  else if (kind == 2 || kind == 3)
    ui_.m_Butt_SystemAdd->setText(QCoreApplication::translate("MainWindow", "Replace"));
  const bool offered = kind >= 1 && kind <= 4;
  for (QWidget* widget :
       {static_cast<QWidget*>(ui_.m_Butt_SystemAdd), static_cast<QWidget*>(ui_.m_Butt_SystemRemove),
        static_cast<QWidget*>(ui_.m_Combo_SystemFilter), static_cast<QWidget*>(ui_.m_List_SystemItems)})
    widget->setEnabled(offered);
}

void VxMainWindow::refreshDemoTreeItem(const exq::SystemTreeItemPtr& item) {
  const QModelIndex at = findModelIndexOfItem(*demoTreeModel_, ui_.m_Tree_DemoView->rootIndex(), item);
  if (!at.isValid()) return;
  demoTreeModel_->updateItem(at, item);
  ui_.m_Tree_DemoView->viewport()->update();
}
