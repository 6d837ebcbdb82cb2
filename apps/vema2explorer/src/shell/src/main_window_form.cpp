// The form as data: one row per action with its texts and icon, set up and
// translated from the same table.
#include "shell/main_window_form.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "views/tree_icons.h"
#include "widgets/window_icon.h"

namespace {

// The tool tip repeats the text.
const char* const kSame = "";

// One row drives both passes over the table: setupUi creates the action, names it and gives it its
// icon, and retranslateUi sets its text and tool tip. A new action needs a member in the form and
// a row here; without the row neither pass assigns the member, and a menu line that uses it would
// work on a pointer nobody set.
struct ActionRow {
  // A pointer to member, not to an action: the table is constant and shared by all forms, and
  // this->*row.member picks the field of the form at hand.
  QAction* MainWindowForm::*member;
  const char* objectName;
  // The untranslated source text. QT_TRANSLATE_NOOP only marks it for the translation tools; the
  // lookup happens in translated(), which must use the same context, "MainWindow", or the text
  // stays untranslated.
  const char* text;
  const char* toolTip;  // null: none; kSame: the text
  const char* icon;     // null: none; "window": the window icon
};

// setupUi recognises this value by its address, not by its characters, so a row that wants the
// window icon has to name this constant. Any other non-null pointer is taken as the path of an
// icon to load.
constexpr const char* kWindowIcon = "window";

// clang-format off
const ActionRow kActions[] = {
  {&MainWindowForm::action_About, "action_About", QT_TRANSLATE_NOOP("MainWindow", "About"), nullptr, kWindowIcon},
  {&MainWindowForm::action_About_Qt, "action_About_Qt", QT_TRANSLATE_NOOP("MainWindow", "About Qt"), nullptr, ":/icons/res/qt-logo.png"},
  {&MainWindowForm::action_exit, "action_exit", QT_TRANSLATE_NOOP("MainWindow", "Exit"), nullptr, ":/icons/res/light/power-off.png"},
  {&MainWindowForm::action_Save_Configuration, "action_Save_Configuration", QT_TRANSLATE_NOOP("MainWindow", "Save Configuration"), nullptr, ":/icons/res/save.png"},
  {&MainWindowForm::action_Save_Demo_System_to_File, "action_Save_Demo_System_to_File", QT_TRANSLATE_NOOP("MainWindow", "Save Demo System to File"), nullptr, nullptr},
  {&MainWindowForm::action_Load_Demo_System_from_File, "action_Load_Demo_System_from_File", QT_TRANSLATE_NOOP("MainWindow", "Load Demo System from File"), nullptr, nullptr},
  {&MainWindowForm::action_Use_Your_System_as_Demo, "action_Use_Your_System_as_Demo", QT_TRANSLATE_NOOP("MainWindow", "Use Selected System as Demo"), nullptr, nullptr},
  {&MainWindowForm::action_Save_Your_System_to_Demo_File, "action_Save_Your_System_to_Demo_File", QT_TRANSLATE_NOOP("MainWindow", "Save Selected System to Demo File"), kSame, nullptr},
  {&MainWindowForm::action_firmware_update_pro, "action_firmware_update_pro", QT_TRANSLATE_NOOP("MainWindow", "Firmware Update PRO"), nullptr, ":/icons/res/light/updatefw.png"},
  {&MainWindowForm::action_enclosure_data, "action_enclosure_data", QT_TRANSLATE_NOOP("MainWindow", "Enclosure Data"), nullptr, ":/icons/res/light/settings.png"},
  {&MainWindowForm::action_show_sys_report, "action_show_sys_report", QT_TRANSLATE_NOOP("MainWindow", "Show system report"), nullptr, ":/icons/res/light/info.png"},
  {&MainWindowForm::action_save_sys_report, "action_save_sys_report", QT_TRANSLATE_NOOP("MainWindow", "Save system report to file"), nullptr, nullptr},
  {&MainWindowForm::action_base_backup, "action_base_backup", QT_TRANSLATE_NOOP("MainWindow", "Backup Base"), QT_TRANSLATE_NOOP("MainWindow", "Backup the contents of the base EEPROM to file"), nullptr},
  {&MainWindowForm::action_panel_backup, "action_panel_backup", QT_TRANSLATE_NOOP("MainWindow", "Backup Panel"), QT_TRANSLATE_NOOP("MainWindow", "Backup the contents of the connector panel EEPROM to file"), nullptr},
  {&MainWindowForm::action_base_restore, "action_base_restore", QT_TRANSLATE_NOOP("MainWindow", "File Restore Base"), QT_TRANSLATE_NOOP("MainWindow", "Restore the contents of the base EEPROM from file"), nullptr},
  {&MainWindowForm::action_panel_restore, "action_panel_restore", QT_TRANSLATE_NOOP("MainWindow", "File Restore Panel"), QT_TRANSLATE_NOOP("MainWindow", "Restore the contents of the connector panel EEPROM from file"), nullptr},
  {&MainWindowForm::action_settings, "action_settings", QT_TRANSLATE_NOOP("MainWindow", "Settings"), kSame, ":/icons/res/light/settings.png"},
  {&MainWindowForm::action_Versions, "action_Versions", QT_TRANSLATE_NOOP("MainWindow", "Software Versions"), nullptr, kWindowIcon},
  {&MainWindowForm::action_Logging, "action_Logging", QT_TRANSLATE_NOOP("MainWindow", "Logging Configuration"), kSame, ":/icons/res/light/log.png"},
  {&MainWindowForm::action_update_temperatures, "action_update_temperatures", QT_TRANSLATE_NOOP("MainWindow", "Update Temperatures"), kSame, ":/icons/res/temperature.png"},
  {&MainWindowForm::action_change_IP_settings, "action_change_IP_settings", QT_TRANSLATE_NOOP("MainWindow", "Change Node IP"), kSame, nullptr},
  {&MainWindowForm::action_reboot_system, "action_reboot_system", QT_TRANSLATE_NOOP("MainWindow", "Reboot Node (CR)"), kSame, ":/icons/res/reboot.png"},
  {&MainWindowForm::action_update_system, "action_update_system", QT_TRANSLATE_NOOP("MainWindow", "Software Update"), kSame, ":/icons/res/swupdate.png"},
  {&MainWindowForm::action_factory_self_test, "action_factory_self_test", QT_TRANSLATE_NOOP("MainWindow", "Factory Self Test"), QT_TRANSLATE_NOOP("MainWindow", "Selftest with relaxed limits"), ":/icons/res/light/selftest.png"},
  {&MainWindowForm::action_restart_server, "action_restart_server", QT_TRANSLATE_NOOP("MainWindow", "Restart Node (WR)"), kSame, ":/icons/res/restart.png"},
  {&MainWindowForm::action_rename_node, "action_rename_node", QT_TRANSLATE_NOOP("MainWindow", "Rename Node"), kSame, ":/icons/res/edit.png"},
  {&MainWindowForm::action_NetSettings, "action_NetSettings", QT_TRANSLATE_NOOP("MainWindow", "Net Settings"), nullptr, ":/icons/res/settings.png"},
  {&MainWindowForm::action_ALLEEPROM, "action_ALLEEPROM", QT_TRANSLATE_NOOP("MainWindow", "EEPROM"), kSame, ":/icons/res/eeprom.png"},
  {&MainWindowForm::action_node_options, "action_node_options", QT_TRANSLATE_NOOP("MainWindow", "Node Options"), kSame, ":/icons/res/light/network_view.png"},
  {&MainWindowForm::action_self_test, "action_self_test", QT_TRANSLATE_NOOP("MainWindow", "Self Test"), nullptr, ":/icons/res/light/selftest.png"},
  {&MainWindowForm::action_firmware_update, "action_firmware_update", QT_TRANSLATE_NOOP("MainWindow", "Firmware Update"), nullptr, ":/icons/res/light/updatefw.png"},
  {&MainWindowForm::action_set_eeprom, "action_set_eeprom", QT_TRANSLATE_NOOP("MainWindow", "Configure Base EEPROM"), kSame, ":/icons/res/eeprom.png"},
  {&MainWindowForm::action_set_peripheral_eeprom, "action_set_peripheral_eeprom", QT_TRANSLATE_NOOP("MainWindow", "Configure Peripheral EEPROM"), kSame, ":/icons/res/eeprom.png"},
  {&MainWindowForm::action_auto_restore_base, "action_auto_restore_base", QT_TRANSLATE_NOOP("MainWindow", "Auto Restore Base"), QT_TRANSLATE_NOOP("MainWindow", "Automatically restores  Base Board EEPROM"), nullptr},
  {&MainWindowForm::action_auto_restore_con, "action_auto_restore_con", QT_TRANSLATE_NOOP("MainWindow", "Auto Restore Con"), QT_TRANSLATE_NOOP("MainWindow", "Automatically restores Con-Panel EEPROM"), nullptr},
  {&MainWindowForm::action_show_power_modules, "action_show_power_modules", QT_TRANSLATE_NOOP("MainWindow", "Channel Modules"), nullptr, ":/icons/res/wheel.png"},
  {&MainWindowForm::action_set_con_eeprom, "action_set_con_eeprom", QT_TRANSLATE_NOOP("MainWindow", "Configure Con EEPROM"), kSame, ":/icons/res/eeprom.png"},
  {&MainWindowForm::action_Select_CAN_Data, "action_Select_CAN_Data", QT_TRANSLATE_NOOP("MainWindow", "Select CAN Data ..."), nullptr, ":/icons/res/wheel.png"},
  {&MainWindowForm::action_Clear_CAN_Data, "action_Clear_CAN_Data", QT_TRANSLATE_NOOP("MainWindow", "Clear CAN Data"), nullptr, ":/icons/res/wheel.png"},
  {&MainWindowForm::action_Select_NMEA_Data, "action_Select_NMEA_Data", QT_TRANSLATE_NOOP("MainWindow", "Select NMEA Data File"), nullptr, nullptr},
  {&MainWindowForm::action_Clear_NMEA_Data, "action_Clear_NMEA_Data", QT_TRANSLATE_NOOP("MainWindow", "Clear NMEA Data File"), nullptr, nullptr},
  {&MainWindowForm::action_Set_NMEA_Start_Time, "action_Set_NMEA_Start_Time", QT_TRANSLATE_NOOP("MainWindow", "Set NMEA Start Time"), kSame, nullptr},
  {&MainWindowForm::action_set_all_children_sim_type_auto, "action_set_all_children_sim_type_auto", QT_TRANSLATE_NOOP("MainWindow", "Auto"), nullptr, nullptr},
  {&MainWindowForm::action_set_all_children_sim_type_preinit, "action_set_all_children_sim_type_preinit", QT_TRANSLATE_NOOP("MainWindow", "Pre-Initialized"), nullptr, nullptr},
  {&MainWindowForm::action_set_all_children_sim_type_preinit_marker, "action_set_all_children_sim_type_preinit_marker", QT_TRANSLATE_NOOP("MainWindow", "Pre-initialized with wraparound marker"), nullptr, nullptr},
  {&MainWindowForm::action_set_sim_gen_auto, "action_set_sim_gen_auto", QT_TRANSLATE_NOOP("MainWindow", "Auto"), nullptr, nullptr},
  {&MainWindowForm::action_set_sim_gen_pre_initialized, "action_set_sim_gen_pre_initialized", QT_TRANSLATE_NOOP("MainWindow", "Pre-initialized"), nullptr, nullptr},
  {&MainWindowForm::action_change_datetime, "action_change_datetime", QT_TRANSLATE_NOOP("MainWindow", "Set Date&Time"), kSame, ":/icons/res/clock.png"},
  {&MainWindowForm::action_log, "action_log", QT_TRANSLATE_NOOP("MainWindow", "Log"), nullptr, nullptr},
};
// clang-format on

QString translated(const char* text) { return QCoreApplication::translate("MainWindow", text); }

// Holds what the hardware tree and the demo tree have in common; setupUi adds the differences
// afterwards. The parent owns the view.
QTreeView* treeView(QWidget* parent, const char* name) {
  auto* view = new QTreeView(parent);
  view->setObjectName(name);
  view->setHeaderHidden(true);
  // The header is hidden but still decides the column widths. With the stretch off, the last
  // column keeps its own width instead of being tied to the width of the view.
  view->header()->setStretchLastSection(false);
  // Every row is one line of text beside a tree icon. Without this the view
  // asks each row above for its height whenever it places one: End in a
  // tree of 128 opened boards took a third of a second.
  view->setUniformRowHeights(true);
  return view;
}

// The button is made without a text; retranslateUi supplies it, so that a change of language
// reaches it too.
QPushButton* button(QWidget* parent, const char* name) {
  auto* push = new QPushButton(parent);
  push->setObjectName(name);
  return push;
}

}  // namespace

// Builds the whole window in an order that matters: the actions first, since the menus and the
// tool bar take them from the members, then the two pages, the bars, and the texts last. The
// widgets end up owned by the window through their parents, and the form keeps plain pointers,
// which are valid only as long as the window lives. A second call would build a second set and
// overwrite the pointers to the first.
void MainWindowForm::setupUi(QMainWindow* window) {
  // A name the caller has already given the window is kept.
  if (window->objectName().isEmpty()) window->setObjectName("MainWindow");
  window->resize(833, 631);
  window->setWindowIcon(createWindowIcon());

  // Creates each action as a child of the window, which deletes it in the end. The texts are left
  // out on purpose of the split: retranslateUi walks the same table for them at the end of this
  // method.
  for (const ActionRow& row : kActions) {
    auto* action = new QAction(window);
    action->setObjectName(row.objectName);
    // Three cases: the shared constant gets the drawn window icon, another non-null value is
    // loaded as an icon path, and null leaves the action without an icon. About takes the first
    // way, Exit the second and Log the third.
    if (row.icon == kWindowIcon)
      action->setIcon(createWindowIcon());
    else if (row.icon)
      action->setIcon(QIcon(row.icon));
    // From here on the member can be used; the named uses below, such as action_log, rely on this
    // loop having finished.
    this->*row.member = action;
  }
  // Makes Log a switch: triggering it flips its checked state, which the View menu shows as a
  // check mark.
  action_log->setCheckable(true);
  // The network picture of the system trees, from their icon table.
  if (const QIcon* network = getTreeIcon(TREE_ICON_NETWORK)) action_change_IP_settings->setIcon(*network);

  centralwidget = new QWidget(window);
  centralwidget->setObjectName("centralwidget");
  verticalLayout_2 = new QVBoxLayout(centralwidget);
  verticalLayout_2->setObjectName("verticalLayout_2");
  // No spacing and no margins here, so the tab widget fills the central area to its edges; the 5
  // pixel border is added inside each page by that page's own layout.
  verticalLayout_2->setSpacing(0);
  verticalLayout_2->setContentsMargins(0, 0, 0, 0);
  m_MainTabWindow = new QTabWidget(centralwidget);
  m_MainTabWindow->setObjectName("m_MainTabWindow");

  // Made without a parent, because addTab below hands the page over to the tab widget, which then
  // owns it.
  tab = new QWidget();
  tab->setObjectName("tab");
  verticalLayout = new QVBoxLayout(tab);
  verticalLayout->setObjectName("verticalLayout");
  verticalLayout->setContentsMargins(5, 5, 5, 5);
  splitter = new QSplitter(Qt::Horizontal, tab);
  splitter->setObjectName("splitter");
  // Dragging the handle stops at a pane's minimum size instead of folding the pane away, so
  // neither the node list nor the tree can vanish by accident.
  splitter->setChildrenCollapsible(false);
  m_nodelist = new QListWidget(splitter);
  m_nodelist->setObjectName("m_nodelist");
  m_nodelist->setEnabled(true);
  m_nodelist->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // The list may vary only between 220 and 250 pixels. When the window grows beyond that, the tree
  // gets the extra width.
  m_nodelist->setMinimumWidth(220);
  m_nodelist->setMaximumWidth(250);
  splitter->addWidget(m_nodelist);
  m_Tree_HardwareView = treeView(splitter, "m_Tree_HardwareView");
  m_Tree_HardwareView->header()->setDefaultSectionSize(57);
  splitter->addWidget(m_Tree_HardwareView);
  verticalLayout->addWidget(splitter);
  // The title stays empty until retranslateUi finds the page by its pointer and names it. This
  // page is added first and so has index 0.
  m_MainTabWindow->addTab(tab, QString());

  tab_2 = new QWidget();
  tab_2->setObjectName("tab_2");
  verticalLayout_4 = new QVBoxLayout(tab_2);
  verticalLayout_4->setObjectName("verticalLayout_4");
  verticalLayout_4->setContentsMargins(5, 5, 5, 5);
  // Has no parent until verticalLayout_4 takes it in further down. The widgets put into it name
  // tab_2 as their parent themselves, so their ownership does not wait for that step.
  horizontalLayout_2 = new QHBoxLayout();
  horizontalLayout_2->setObjectName("horizontalLayout_2");
  horizontalLayout_2->setSpacing(10);
  m_Tree_DemoView = treeView(tab_2, "m_Tree_DemoView");
  m_Tree_DemoView->setMinimumWidth(250);
  // Scrolls by pixels rather than by whole rows. Together with the switched-off eliding on the
  // next line, a text wider than the view is not shortened with dots but can be reached by
  // scrolling.
  m_Tree_DemoView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_Tree_DemoView->setTextElideMode(Qt::ElideNone);
  m_Tree_DemoView->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  m_Tree_DemoView->setMidLineWidth(1);
  horizontalLayout_2->addWidget(m_Tree_DemoView);

  verticalLayout_3 = new QVBoxLayout();
  verticalLayout_3->setObjectName("verticalLayout_3");
  verticalLayout_3->setSpacing(10);
  horizontalLayout = new QHBoxLayout();
  horizontalLayout->setObjectName("horizontalLayout");
  horizontalLayout->setSpacing(0);
  horizontalLayout->setSizeConstraint(QLayout::SetFixedSize);
  m_Butt_SystemAdd = button(tab_2, "m_Butt_SystemAdd");
  m_Butt_SystemAdd->setMinimumSize(110, 30);
  m_Butt_SystemAdd->setMaximumHeight(110);
  horizontalLayout->addWidget(m_Butt_SystemAdd);
  // The row adds up to 110 + 28 + 110 = 248 pixels at its smallest, which just fits the 250 pixels
  // of the filter, the list and the picture under it. Widening a button or the gap by more than 2
  // pixels would make the row wider than the rest of the column.
  horizontalSpacer = new QSpacerItem(28, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
  horizontalLayout->addItem(horizontalSpacer);
  m_Butt_SystemRemove = button(tab_2, "m_Butt_SystemRemove");
  m_Butt_SystemRemove->setFixedSize(110, 30);
  horizontalLayout->addWidget(m_Butt_SystemRemove);
  verticalLayout_3->addLayout(horizontalLayout);
  m_Combo_SystemFilter = new QComboBox(tab_2);
  m_Combo_SystemFilter->setObjectName("m_Combo_SystemFilter");
  m_Combo_SystemFilter->setFixedSize(250, 30);
  verticalLayout_3->addWidget(m_Combo_SystemFilter);
  m_List_SystemItems = new QListView(tab_2);
  m_List_SystemItems->setObjectName("m_List_SystemItems");
  m_List_SystemItems->setMinimumSize(250, 150);
  m_List_SystemItems->setMaximumWidth(250);
  // The list is the only entry of this column with a stretch factor, so it takes the spare height
  // when the window grows, while the filter keeps its 30 pixels and the picture its 130.
  verticalLayout_3->addWidget(m_List_SystemItems, 1);
  m_LBL_SystemEncPic = new QLabel(tab_2);
  m_LBL_SystemEncPic->setObjectName("m_LBL_SystemEncPic");
  m_LBL_SystemEncPic->setFixedSize(250, 130);
  // A copy of the label's palette; changing it has no effect until setPalette puts it back. All
  // three colour groups are set, because with one left out the background would change when the
  // window loses the focus or the label is disabled.
  QPalette white = m_LBL_SystemEncPic->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    white.setColor(group, QPalette::Window, Qt::white);
  m_LBL_SystemEncPic->setPalette(white);
  // A label does not paint its own background by default; without this the white of the palette
  // would not show around a picture smaller than the label.
  m_LBL_SystemEncPic->setAutoFillBackground(true);
  m_LBL_SystemEncPic->setFrameShape(QFrame::Panel);
  m_LBL_SystemEncPic->setFrameShadow(QFrame::Plain);
  m_LBL_SystemEncPic->setLineWidth(1);
  m_LBL_SystemEncPic->setAlignment(Qt::AlignCenter);
  verticalLayout_3->addWidget(m_LBL_SystemEncPic);
  horizontalLayout_2->addLayout(verticalLayout_3);
  verticalLayout_4->addLayout(horizontalLayout_2);
  // Added second, which makes it index 1; the last line of setupUi relies on that number.
  m_MainTabWindow->addTab(tab_2, QString());

  verticalLayout_2->addWidget(m_MainTabWindow);
  window->setCentralWidget(centralwidget);

  menubar = new QMenuBar(window);
  menubar->setObjectName("menubar");
  menubar->setGeometry(0, 0, 833, 33);
  // Being a child of the menu bar settles only who deletes the menu. It appears in the bar when
  // its menuAction is added, which the loop below does once all menus exist.
  auto menu = [this](const char* name) {
    auto* created = new QMenu(menubar);
    created->setObjectName(name);
    return created;
  };
  menuFile = menu("menuFile");
  menuOption = menu("menuOption");
  menuDemo = menu("menuDemo");
  // A submenu, so its parent is the Demo menu rather than the bar; it is missing from the loop
  // over the bar's menus and is put into the Demo menu through its own menuAction.
  menuSample_Generator = new QMenu(menuDemo);
  menuSample_Generator->setObjectName("menuSample_Generator");
  menuView = menu("menuView");
  menuHelp = menu("menuHelp");
  window->setMenuBar(menubar);
  m_MainStatus = new QStatusBar(window);
  m_MainStatus->setObjectName("m_MainStatus");
  window->setStatusBar(m_MainStatus);
  toolBar = new QToolBar(window);
  toolBar->setObjectName("toolBar");
  toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // Keeps a right click on the tool bar from reaching the main window, whose standard popup would
  // let the user hide the bar.
  toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
  window->addToolBar(Qt::TopToolBarArea, toolBar);

  // The order of this list is the order in the bar, whatever the order of creation above.
  for (QMenu* entry : {menuFile, menuOption, menuDemo, menuView, menuHelp}) menubar->addAction(entry->menuAction());
  // The menus and the tool bar place just a part of the table's actions. The rest, such as
  // action_rename_node, exist as members with their text and icon but are not shown by anything
  // built here.
  menuFile->addAction(action_exit);
  menuFile->addSeparator();
  menuFile->addAction(action_settings);
  menuOption->addAction(action_Save_Configuration);
  menuOption->addSeparator();
  menuOption->addAction(action_Logging);
  menuDemo->addAction(action_Load_Demo_System_from_File);
  menuDemo->addAction(action_Save_Demo_System_to_File);
  menuDemo->addSeparator();
  menuDemo->addAction(action_Use_Your_System_as_Demo);
  menuDemo->addAction(action_Save_Your_System_to_Demo_File);
  menuDemo->addSeparator();
  menuDemo->addAction(menuSample_Generator->menuAction());
  menuSample_Generator->addAction(action_set_sim_gen_auto);
  menuSample_Generator->addAction(action_set_sim_gen_pre_initialized);
  menuView->addAction(action_log);
  menuHelp->addAction(action_Versions);
  menuHelp->addSeparator();
  menuHelp->addAction(action_About);
  menuHelp->addAction(action_About_Qt);
  toolBar->addAction(action_exit);
  toolBar->addSeparator();
  // These are the same action objects the menus use, not copies: action_settings is also in the
  // File menu, so disabling it or changing its text affects both places.
  for (QAction* action :
       {action_settings, action_node_options, action_self_test, action_firmware_update, action_show_sys_report})
    toolBar->addAction(action);
  // Hidden on the action itself, so the tool bar starts with just the exit, settings and system
  // report buttons. The hidden three keep their places and show up there after setVisible(true);
  // until then they stay invisible in any other menu they are added to as well.
  for (QAction* action : {action_node_options, action_self_test, action_firmware_update}) action->setVisible(false);

  // Comes after everything is built, because it goes through all the table's actions, both pages,
  // the buttons and the menus without checking the pointers.
  retranslateUi(window);
  // Opens on the Demo page. The number follows the order of the addTab calls: Hardware is 0 and
  // Demo is 1, so a page inserted before them would change what the user sees first.
  m_MainTabWindow->setCurrentIndex(1);
}

// Sets texts only and creates nothing, so it can be called again after the language has changed.
// It needs a finished setupUi, as it uses the members that method fills.
void MainWindowForm::retranslateUi(QMainWindow* window) {
  window->setWindowTitle(translated("MainWindow"));
  for (const ActionRow& row : kActions) {
    QAction* action = this->*row.member;
    action->setText(translated(row.text));
    // Compared by address, like the window icon, so a row has to name kSame itself. The Settings
    // row repeats its text as the tip, the Factory Self Test row shows "Selftest with relaxed
    // limits", and the About row, with null, sets no tip and leaves Qt's default. An explicit tip
    // does not follow the action's text, so it has to be set anew at each translation.
    if (row.toolTip == kSame)
      action->setToolTip(translated(row.text));
    else if (row.toolTip)
      action->setToolTip(translated(row.toolTip));
  }
  // The page is looked up by its pointer instead of a fixed index, so the titles stay with the
  // right pages if the tabs are reordered.
  m_MainTabWindow->setTabText(m_MainTabWindow->indexOf(tab), translated("Hardware"));
  m_MainTabWindow->setTabText(m_MainTabWindow->indexOf(tab_2), translated("Demo"));
  m_Butt_SystemAdd->setText(translated("Add"));
  m_Butt_SystemRemove->setText(translated("Remove"));
  m_LBL_SystemEncPic->setText(QString());
  menuFile->setTitle(translated("File"));
  menuOption->setTitle(translated("Local Hardware"));
  menuHelp->setTitle(translated("Help"));
  menuDemo->setTitle(translated("Demo"));
  menuSample_Generator->setTitle(translated("Sample-Generator"));
  menuView->setTitle(translated("View"));
  toolBar->setWindowTitle(translated("toolBar"));
}
