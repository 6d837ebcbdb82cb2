// The main window's form: its widget tree, actions, menus and tool bar,
// built without texts; retranslateUi sets every text in the language in
// force (translation context "MainWindow").
#pragma once

// Forward declarations are enough because the form holds only pointers; code that uses a member
// includes that member's Qt header itself.
class QAction;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QListView;
class QListWidget;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QSpacerItem;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QTreeView;
class QVBoxLayout;
class QWidget;

// A plain record of pointers; the window owns what they point at.
class MainWindowForm {
 public:
  // Has to run before any member is read: the pointers have no initialisers, so a
  // default-initialised form holds indeterminate values until they are assigned.
  void setupUi(QMainWindow* window);
  // Works on the objects setupUi made, so it comes after it, and again whenever the language
  // changes.
  void retranslateUi(QMainWindow* window);

  // One QAction can stand in several menus and the tool bar at once; enabling, renaming or
  // checking it shows in all of them.
  QAction* action_About;
  QAction* action_About_Qt;
  QAction* action_exit;
  QAction* action_Save_Configuration;
  QAction* action_Save_Demo_System_to_File;
  QAction* action_Load_Demo_System_from_File;
  QAction* action_Use_Your_System_as_Demo;
  QAction* action_Save_Your_System_to_Demo_File;
  QAction* action_firmware_update_pro;
  QAction* action_enclosure_data;
  QAction* action_show_sys_report;
  QAction* action_save_sys_report;
  QAction* action_base_backup;
  QAction* action_panel_backup;
  QAction* action_base_restore;
  QAction* action_panel_restore;
  QAction* action_settings;
  QAction* action_Versions;
  QAction* action_Logging;
  QAction* action_update_temperatures;
  QAction* action_change_IP_settings;
  QAction* action_reboot_system;
  QAction* action_update_system;
  QAction* action_factory_self_test;
  QAction* action_restart_server;
  QAction* action_rename_node;
  QAction* action_NetSettings;
  QAction* action_ALLEEPROM;
  QAction* action_node_options;
  QAction* action_self_test;
  QAction* action_firmware_update;
  QAction* action_set_eeprom;
  QAction* action_set_peripheral_eeprom;
  QAction* action_auto_restore_base;
  QAction* action_auto_restore_con;
  QAction* action_show_power_modules;
  QAction* action_set_con_eeprom;
  QAction* action_Select_CAN_Data;
  QAction* action_Clear_CAN_Data;
  QAction* action_Select_NMEA_Data;
  QAction* action_Clear_NMEA_Data;
  QAction* action_Set_NMEA_Start_Time;
  QAction* action_set_all_children_sim_type_auto;
  QAction* action_set_all_children_sim_type_preinit;
  QAction* action_set_all_children_sim_type_preinit_marker;
  QAction* action_set_sim_gen_auto;
  QAction* action_set_sim_gen_pre_initialized;
  QAction* action_change_datetime;
  QAction* action_log;

  // The form has no destructor that frees anything. Once the window is destroyed these pointers
  // dangle, so nothing may reach a widget through the form after that.
  QWidget* centralwidget;
  QVBoxLayout* verticalLayout_2;
  QTabWidget* m_MainTabWindow;
  QWidget* tab;
  QVBoxLayout* verticalLayout;
  QSplitter* splitter;
  // A QListWidget keeps its own items, whereas the QTreeView and QListView members show nothing
  // until a model is set, and they do not own that model.
  QListWidget* m_nodelist;
  QTreeView* m_Tree_HardwareView;
  QWidget* tab_2;
  QVBoxLayout* verticalLayout_4;
  QHBoxLayout* horizontalLayout_2;
  QTreeView* m_Tree_DemoView;
  QVBoxLayout* verticalLayout_3;
  QHBoxLayout* horizontalLayout;
  QPushButton* m_Butt_SystemAdd;
  // Not a QObject, unlike the other members: it has no parent, signals or object name, and belongs
  // to the layout it is added to.
  QSpacerItem* horizontalSpacer;
  QPushButton* m_Butt_SystemRemove;
  QComboBox* m_Combo_SystemFilter;
  QListView* m_List_SystemItems;
  QLabel* m_LBL_SystemEncPic;
  QMenuBar* menubar;
  // Adding an action to a menu does not hand over its ownership, so clearing a menu leaves alive
  // an action that has another parent.
  QMenu* menuFile;
  QMenu* menuOption;
  QMenu* menuDemo;
  QMenu* menuSample_Generator;
  QMenu* menuView;
  QMenu* menuHelp;
  QStatusBar* m_MainStatus;
  QToolBar* toolBar;
};
