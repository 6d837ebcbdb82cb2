// The main window's wiring under a real X server (gui_test_support.h): every
// widget and action of the form reaches its slot as a user drives it, the
// slots still to be filled say so, the demo picker's state follows the
// picker kind, one demo tree row is found and patched in place, and the
// window's enclosure pictures. The process's fonts and settings folder are
// those window_test.cpp prepares.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "exq/model_pickers.h"
#include "exq/system_model.h"
#include "korva_test/plat_root.h"
#include "shell/tree_item_index.h"
#include "shell/vx_app_data.h"
#include "shell/vx_log_view.h"
#include "shell/vx_main_window.h"
#include "support/enclosure_table.h"
#include "support/translation_manager.h"
#include "uni/log.h"
#include "views/list_view_model.h"
#include "views/tree_view_model.h"

namespace {

class WindowSlotsTest : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    ASSERT_TRUE(uni::log::prepareLogging());
    appData_ = std::make_unique<VxAppData>();
    appData_->translationManager()->setFolder(KORVA_EXPLORER_TRANSLATIONS);
    window_ = std::make_unique<VxMainWindow>(*appData_);
  }
  void TearDown() override {
    window_.reset();
    appData_.reset();
    PlatRootFixture::TearDown();
  }
  MainWindowForm& ui() { return window_->form(); }
  void showWindow() {
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  // The names of the slots that logged their pending line since the last
  // call, in order; the log view is emptied.
  std::vector<std::string> pendingSlotsLogged() {
    for (int round = 0; round < 5; ++round) QApplication::processEvents();
    QTextEdit* text = window_->logView()->textEdit();
    std::vector<std::string> names;
    const QRegularExpression line("olv: (\\S+) is pending \\(100011\\)");
    for (auto found = line.globalMatch(text->toPlainText()); found.hasNext();)
      names.push_back(found.next().captured(1).toStdString());
    text->clear();
    return names;
  }

  std::shared_ptr<exq::SystemModel> system_ = std::make_shared<exq::SystemModel>(false);
  std::unique_ptr<VxAppData> appData_;
  std::unique_ptr<VxMainWindow> window_;
};

void clickRow(QAbstractItemView* view, int row, bool twice = false) {
  const QModelIndex at = view->model()->index(row, 0, view->rootIndex());
  ASSERT_TRUE(at.isValid());
  const QPoint centre = view->visualRect(at).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  if (!twice) return;
  // A widget's double click event alone; the press before it was the click.
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

// A menu that opens is closed again, as a user does who chooses nothing.
void requestContextMenu(QAbstractItemView* view) {
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  closer.start(20);
  const QPoint at(5, 5);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->viewport(), &event);
}

std::set<std::string> pendingList() {
  std::ifstream file(SHELL_PENDING_LIST);
  EXPECT_TRUE(file.is_open()) << SHELL_PENDING_LIST;
  std::set<std::string> names;
  for (std::string line; std::getline(file, line);)
    if (!line.empty() && line[0] != '#') names.insert(line);
  return names;
}

TEST_F(WindowSlotsTest, EveryWidgetAndActionReachesItsSlot) {
  // Rows to click in both trees and in the picker, and a filter to change.
  system_->getRootItem(exq::BRANCH_SIMULATION)->appendChild(std::make_shared<exq::EnclosureItem>());
  ASSERT_TRUE(window_->demoTreeModel()->resetBranch(system_, exq::BRANCH_SIMULATION));
  CTreeViewModel hardware;
  ASSERT_TRUE(hardware.resetBranch(system_, exq::BRANCH_SYSTEM));
  ui().m_Tree_HardwareView->setModel(&hardware);
  exq::EnclosureListItem first{"VEMA3-D5", nullptr}, second{"VEMA3-D9", nullptr};
  ASSERT_TRUE(window_->pickerListModel()->setItems({&first, &second}));
  ui().m_Combo_SystemFilter->addItems({"All", "Desktop"});
  showWindow();
  pendingSlotsLogged();

  QTabBar* tabs = ui().m_MainTabWindow->tabBar();
  struct Row {
    const char* object;
    const char* gesture;
    std::function<void()> drive;
    std::vector<std::string> reached;  // what the gesture reaches, in order
  };
  // The Demo tab is current at first; the tab row leads to the Hardware tab.
  const Row rows[] = {
      {"m_Tree_DemoView", "click", [this] { clickRow(ui().m_Tree_DemoView, 0); }, {"hdl_DemoTreeClicked"}},
      {"m_Tree_DemoView", "context menu", [this] { requestContextMenu(ui().m_Tree_DemoView); }, {"demoContextMenu"}},
      {"m_Combo_SystemFilter",
       "key down",
       [this] { QTest::keyClick(ui().m_Combo_SystemFilter, Qt::Key_Down); },
       {"hdl_FilterSelectionChanged"}},
      {"m_Butt_SystemAdd",
       "click",
       [this] { QTest::mouseClick(ui().m_Butt_SystemAdd, Qt::LeftButton); },
       {"hdl_ButtonClicked_Add"}},
      {"m_Butt_SystemRemove",
       "click",
       [this] { QTest::mouseClick(ui().m_Butt_SystemRemove, Qt::LeftButton); },
       {"hdl_ButtonClicked_Remove"}},
      {"m_List_SystemItems", "click", [this] { clickRow(ui().m_List_SystemItems, 1); }, {"hdl_ListSelectionChanged"}},
      // On the row already selected: no change of the selection.
      {"m_List_SystemItems",
       "double click",
       [this] { clickRow(ui().m_List_SystemItems, 1, true); },
       {"hdl_ListDoubleClicked"}},
      {"m_MainTabWindow",
       "click on the first tab",
       [tabs] { QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center()); },
       {"hdl_TabSelected"}},
      {"m_Tree_HardwareView", "click", [this] { clickRow(ui().m_Tree_HardwareView, 0); }, {"hdl_HWTreeClicked"}},
      // A double click is a click first.
      {"m_Tree_HardwareView",
       "double click",
       [this] { clickRow(ui().m_Tree_HardwareView, 0, true); },
       {"hdl_HWTreeClicked", "dblClickedNodeInfo"}},
      {"m_Tree_HardwareView",
       "context menu",
       [this] { requestContextMenu(ui().m_Tree_HardwareView); },
       {"deviceContextMenu"}},
  };
  // Each action triggered as its menu entry or tool button does, hidden or
  // not.
  const std::pair<const char*, const char*> actions[] = {
      {"action_Save_Configuration", "hdl_SaveConfiguration"},
      {"action_Save_Demo_System_to_File", "hdl_SaveDemo"},
      {"action_Load_Demo_System_from_File", "hdl_LoadDemo"},
      {"action_Save_Your_System_to_Demo_File", "hdl_SaveSystem"},
      {"action_Use_Your_System_as_Demo", "hdl_ImportSystem"},
      {"action_About", "hdl_HelpAbout"},
      {"action_About_Qt", "hdl_HelpAboutQt"},
      {"action_Logging", "hdl_HardwareLogging"},
      {"action_settings", "hdl_HardwareSettings"},
      {"action_Versions", "hdl_HelpVersions"},
      {"action_set_sim_gen_auto", "hdl_SetSimGenAuto"},
      {"action_set_sim_gen_pre_initialized", "hdl_SetSimGenPreInit"},
      {"action_firmware_update", "execFirmwareUpdate"},
      {"action_firmware_update_pro", "execFirmwareUpdatePro"},
      {"action_node_options", "execNetProperties"},
      {"action_self_test", "execSelfTest"},
      {"action_factory_self_test", "execSelfTest"},
      {"action_set_eeprom", "execSetEeprom"},
      {"action_set_con_eeprom", "execSetConEeprom"},
      {"action_set_peripheral_eeprom", "execSetPeripheralEeprom"},
      {"action_show_power_modules", "execShowPowerModules"},
      {"action_enclosure_data", "execEnclosureData"},
      {"action_show_sys_report", "execShowSysReport"},
      {"action_save_sys_report", "execSaveSysReport"},
      {"action_base_backup", "execBaseEepromBackup"},
      {"action_base_restore", "execBaseEepromRestore"},
      {"action_panel_backup", "execConEepromBackup"},
      {"action_panel_restore", "execConEepromRestore"},
      {"action_auto_restore_base", "execBaseEepromRestoreAuto"},
      {"action_auto_restore_con", "execConEepromRestoreAuto"},
      {"action_update_temperatures", "execUpdateTemperatures"},
      {"action_change_IP_settings", "execChangeNetNodeIP"},
      {"action_change_datetime", "execChangeDateTime"},
      {"action_update_system", "execUpdateSystem"},
      {"action_reboot_system", "execRebootSystem"},
      {"action_restart_server", "execRestartSystem"},
      {"action_rename_node", "execRenameNode"},
  };
  // A slot on the list says it is pending; a filled one says nothing, and
  // with nothing selected it has nothing to do (its own tests show it).
  const std::set<std::string> pending = pendingList();
  const auto check = [&](const std::vector<std::string>& reached) {
    std::vector<std::string> listed;
    for (const std::string& slot : reached)
      if (pending.count(slot)) listed.push_back(slot);
    EXPECT_EQ(pendingSlotsLogged(), listed);
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.object) + ", " + row.gesture);
    row.drive();
    check(row.reached);
  }
  ui().m_Tree_HardwareView->setCurrentIndex(QModelIndex());
  ui().m_Tree_DemoView->setCurrentIndex(QModelIndex());
  // The date and time need no selection: the user closes what opens.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  closer.start(20);
  for (const auto& [name, slot] : actions) {
    SCOPED_TRACE(name);
    auto* action = window_->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr);
    action->trigger();
    check({slot});
  }
  EXPECT_EQ(ui().m_MainTabWindow->currentIndex(), 0);

  // What nothing of the form reaches: the channel modules dialog's signal
  // (the report package's button is tried with its own tests). A pending
  // one says so; a filled one answers 0 and logs no pending line.
  for (const char* name : {"channelModuleChanged"}) {
    SCOPED_TRACE(name);
    int answer = -1;
    ASSERT_TRUE(QMetaObject::invokeMethod(window_.get(), name, Q_RETURN_ARG(int, answer)));
    const bool listed = pending.count(name) != 0;
    EXPECT_EQ(answer, listed ? 100011 : 0);
    EXPECT_EQ(pendingSlotsLogged(), listed ? std::vector<std::string>{name} : std::vector<std::string>{});
  }
  ui().m_Tree_HardwareView->setModel(nullptr);
}

TEST_F(WindowSlotsTest, ConstructionState) {
  // The connector choices: the window's own actions, in its context.
  const struct {
    const char* name;
    const char* text;
  } connectors[] = {{"action_Set_Connector_Block_XK27R", "XK27R"},
                    {"action_Set_Connector_Block_YK27R", "TOLVA-27R"},
                    {"action_Clear_Connector_Block", "None"}};
  for (const auto& c : connectors) {
    auto* action = window_->findChild<QAction*>(c.name);
    ASSERT_NE(action, nullptr) << c.name;
    EXPECT_EQ(action->parent(), window_.get());
    EXPECT_EQ(action->text(), c.text);
  }
  // Three actions hidden (which Qt also disables), every other one shown
  // and enabled.
  const std::set<QAction*> hidden{ui().action_node_options, ui().action_self_test, ui().action_firmware_update};
  for (QAction* action : window_->findChildren<QAction*>()) {
    SCOPED_TRACE(action->objectName().toStdString() + " " + action->text().toStdString());
    EXPECT_EQ(action->isVisible(), !hidden.count(action));
    if (!hidden.count(action)) {
      EXPECT_TRUE(action->isEnabled());
    }
  }

  VxMainWindow::DemoSelection& selection = window_->demoSelection();
  EXPECT_EQ(selection.branch, 2);
  EXPECT_EQ(selection.kind, 2);
  EXPECT_TRUE(selection.enclosure.expired());

  EXPECT_EQ(ui().m_Tree_DemoView->model(), window_->demoTreeModel());
  EXPECT_EQ(ui().m_List_SystemItems->model(), window_->pickerListModel());
  for (QWidget* view : std::initializer_list<QWidget*>{ui().m_Tree_DemoView, ui().m_Tree_HardwareView, ui().m_nodelist})
    EXPECT_EQ(view->contextMenuPolicy(), Qt::CustomContextMenu) << view->objectName().toStdString();
  // Section 0 sized to its contents, also on a model the hardware tree gets
  // later.
  ASSERT_TRUE(window_->demoTreeModel()->resetBranch(system_, exq::BRANCH_SIMULATION));
  CTreeViewModel hardware;
  ASSERT_TRUE(hardware.resetBranch(system_, exq::BRANCH_SYSTEM));
  ui().m_Tree_HardwareView->setModel(&hardware);
  for (QTreeView* tree : {ui().m_Tree_DemoView, ui().m_Tree_HardwareView}) {
    SCOPED_TRACE(tree->objectName().toStdString());
    ASSERT_EQ(tree->header()->count(), 1);
    EXPECT_EQ(tree->header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    EXPECT_FALSE(tree->header()->stretchLastSection());
  }
  ui().m_Tree_HardwareView->setModel(nullptr);
}

TEST_F(WindowSlotsTest, PickerStateFollowsTheKind) {
  const struct {
    std::int32_t kind;
    const char* text;  // "unchanged": the text before stays
    bool offered;
  } cases[] = {
      {-1, "unchanged", false}, {0, "unchanged", false}, {1, "Add", true},        {2, "Replace", true},
      {3, "Replace", true},     {4, "Add", true},        {5, "unchanged", false}, {6, "unchanged", false},
  };
  QWidget* const picker[] = {ui().m_Butt_SystemAdd, ui().m_Butt_SystemRemove, ui().m_Combo_SystemFilter,
                             ui().m_List_SystemItems};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The opposite state first, so that a state left alone shows.
    ui().m_Butt_SystemAdd->setText("unchanged");
    for (QWidget* widget : picker) widget->setEnabled(!c.offered);
    window_->demoSelection().kind = c.kind;
    window_->updatePickerState();
    EXPECT_EQ(ui().m_Butt_SystemAdd->text(), c.text);
    for (QWidget* widget : picker) EXPECT_EQ(widget->isEnabled(), c.offered) << widget->objectName().toStdString();
  }
  // In another language the button reads as the form's own text does.
  window_->selectLanguage("de");
  const QString add = ui().m_Butt_SystemAdd->text();
  EXPECT_NE(add, "Add");
  window_->demoSelection().kind = 2;
  window_->updatePickerState();
  window_->demoSelection().kind = 4;
  window_->updatePickerState();
  EXPECT_EQ(ui().m_Butt_SystemAdd->text(), add);
}

TEST_F(WindowSlotsTest, RefreshDemoTreeItemPatchesOnlyAShownItem) {
  // Demo System > Enclosure > two boards; the second is patched.
  auto enclosure = std::make_shared<exq::EnclosureItem>();
  enclosure->setEncId(1);
  enclosure->setText("VEMA3-D5");
  std::shared_ptr<exq::DeviceItem> boards[2];
  for (int at = 0; at < 2; ++at) {
    boards[at] = std::make_shared<exq::DeviceItem>();
    boards[at]->setSlot(at + 2);
    boards[at]->setTexts({"KORVA-4130"});
    enclosure->appendChild(boards[at]);
  }
  system_->getRootItem(exq::BRANCH_SIMULATION)->appendChild(enclosure);
  CTreeViewModel* model = window_->demoTreeModel();
  ASSERT_TRUE(model->resetBranch(system_, exq::BRANCH_SIMULATION));
  const QModelIndex enclosureRow = model->index(0, 0, model->index(0, 0));
  ASSERT_EQ(model->rowCount(enclosureRow), 2);
  const QModelIndex second = model->index(1, 0, enclosureRow);
  const QString firstText = model->index(0, 0, enclosureRow).data().toString();
  ASSERT_TRUE(second.data().toString().endsWith("KORVA-4130"));

  QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
  boards[1]->setTexts({"KORVA-4160"});
  window_->refreshDemoTreeItem(boards[1]);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toModelIndex(), second);
  EXPECT_TRUE(second.data().toString().endsWith("KORVA-4160")) << second.data().toString().toStdString();
  EXPECT_EQ(model->index(0, 0, enclosureRow).data().toString(), firstText);

  // An item the tree does not show, or none: nothing changes, nothing is
  // announced.
  auto elsewhere = std::make_shared<exq::DeviceItem>();
  elsewhere->setSlot(2);
  elsewhere->setTexts({"KORVA-9999"});
  QSignalSpy reset(model, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
  for (const exq::SystemTreeItemPtr& item : {exq::SystemTreeItemPtr(elsewhere), exq::SystemTreeItemPtr()})
    window_->refreshDemoTreeItem(item);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(reset.count() + inserted.count() + removed.count(), 0);
  EXPECT_EQ(model->index(0, 0, enclosureRow).data().toString(), firstText);
  EXPECT_TRUE(second.data().toString().endsWith("KORVA-4160"));
}

// A tree model that says of one row that it never has children.
class ChildlessRowModel : public CTreeViewModel {
 public:
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags flags = CTreeViewModel::flags(index);
    if (index.isValid() && childless &&
        static_cast<const TreeModelEntry*>(index.internalPointer())->getItem() == childless)
      flags |= Qt::ItemNeverHasChildren;
    return flags;
  }
  exq::SystemTreeItemPtr childless;
};

TEST_F(WindowSlotsTest, TheIndexFinderSkipsRowsWithoutChildren) {
  auto enclosure = std::make_shared<exq::EnclosureItem>();
  auto board = std::make_shared<exq::DeviceItem>();
  board->setSlot(1);
  enclosure->appendChild(board);
  const exq::SystemTreeItemPtr root = system_->getRootItem(exq::BRANCH_SIMULATION);
  root->appendChild(enclosure);
  ChildlessRowModel model;
  ASSERT_TRUE(model.resetBranch(system_, exq::BRANCH_SIMULATION));
  const QModelIndex enclosureRow = model.index(0, 0, model.index(0, 0));
  EXPECT_EQ(findModelIndexOfItem(model, QModelIndex(), root), model.index(0, 0));
  EXPECT_EQ(findModelIndexOfItem(model, QModelIndex(), board), model.index(0, 0, enclosureRow));
  // Below another root: only what lies below it.
  EXPECT_EQ(findModelIndexOfItem(model, enclosureRow, board), model.index(0, 0, enclosureRow));
  EXPECT_FALSE(findModelIndexOfItem(model, enclosureRow, enclosure).isValid());
  model.childless = enclosure;
  EXPECT_EQ(findModelIndexOfItem(model, QModelIndex(), enclosure), enclosureRow);
  EXPECT_FALSE(findModelIndexOfItem(model, QModelIndex(), board).isValid());
}

QImage pixelsOf(const QPixmap& picture) { return picture.toImage().convertToFormat(QImage::Format_ARGB32); }
QImage pixelsOf(const QString& path) { return QImage(path).convertToFormat(QImage::Format_ARGB32); }

TEST_F(WindowSlotsTest, EnclosurePicturesOfTheWindowAndTheTable) {
  const std::map<std::int32_t, QPixmap>& pictures = window_->enclosurePictures();
  // Where each id's picture comes from first.
  std::map<std::int32_t, QString> sources{{0, ":/enc_icons/res/enclosure_blank.png"},
                                          {15, ":/enc_icons/res/enclosure_standard.png"},
                                          {16, ":/enc_icons/res/enclosure_korvanet.png"},
                                          {17, ":/icons/res/laptop.png"}};
  for (const vema2explorer::EnclosureTableEntry& row : vema2explorer::enclosureTableEntries())
    sources.try_emplace(row.pictureId, row.picturePath);
  std::set<std::int32_t> expected, held;
  for (const auto& [id, path] : sources) expected.insert(id);
  for (const auto& [id, picture] : pictures) held.insert(id);
  EXPECT_EQ(held, expected);
  for (const auto& [id, path] : sources) {
    SCOPED_TRACE(id);
    const auto found = pictures.find(id);
    ASSERT_NE(found, pictures.end());
    ASSERT_FALSE(found->second.isNull()) << path.toStdString() << " is no picture of the resources";
    EXPECT_EQ(pixelsOf(found->second), pixelsOf(path)) << path.toStdString();
  }
  // Four pictures of their own: the blank one shows nothing.
  const QImage blank = pixelsOf(pictures.at(0));
  for (int y = 0; y < blank.height(); ++y)
    for (int x = 0; x < blank.width(); ++x) ASSERT_EQ(qAlpha(blank.pixel(x, y)), 0) << x << "," << y;
  EXPECT_NE(pixelsOf(pictures.at(15)), pixelsOf(pictures.at(17)));
}

}  // namespace
