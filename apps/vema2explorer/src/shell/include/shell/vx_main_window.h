// The explorer's main window: its form with the themed icons, the log dock
// fed from every thread that logs, the splash screen of the start-up, the
// switches of language and colour theme, and the demo tab's models and
// picker, with every widget and action of the form wired to its slot. The
// application data outlives the window.
#pragma once
#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>

#include "exq/system_tree_item.h"
#include "shell/main_window_form.h"
#include "uni/log.h"
#include "widgets/vx_icon_theme.h"

class CListViewModel;
class CTreeViewModel;
class QAction;
class VxAppData;
class VxLogView;
class VxSplashScreen;

class VxMainWindow : public QMainWindow, public VxIconTheme {
  Q_OBJECT

 public:
  // The form with the window's title and icons, the log dock, the stored
  // geometry and state, centred on its screen.
  explicit VxMainWindow(VxAppData& appData, QWidget* parent = nullptr);
  // Removes the log sink before the dock it feeds goes.
  ~VxMainWindow() override;

  // ":/icons/res/<theme>/<name>"; the theme "default" reads as "light".
  QIcon themeIcon(const QString& name) const override;
  // Nothing without a splash screen.
  void setSplashMessage(const QString& text);

  MainWindowForm& form() { return ui_; }
  const VxAppData& appData() const { return appData_; }
  VxLogView* logView() const { return logView_; }
  VxSplashScreen* splashScreen() const { return splash_; }

  // --- The demo tab: its models, pictures and the picker's state ---
  // What a click in the demo tree recorded last. The enclosure is only
  // looked at, never kept alive: an item removed meanwhile reads as none.
  struct DemoSelection {
    std::int32_t branch = 2;
    std::int32_t kind = 2;  // the picker kind updatePickerState reads
    std::weak_ptr<exq::SystemTreeItem> enclosure;
  };
  DemoSelection& demoSelection() { return demoSelection_; }
  CTreeViewModel* demoTreeModel() const { return demoTreeModel_.get(); }
  CListViewModel* pickerListModel() const { return pickerListModel_.get(); }
  // Enclosure pictures by picture id: the window's own and one per row of
  // the enclosure table.
  const std::map<std::int32_t, QPixmap>& enclosurePictures() const { return enclosurePictures_; }
  // Kinds 1 and 4 offer "Add", 2 and 3 "Replace"; only these four kinds
  // enable the picker's buttons, filter and list.
  void updatePickerState();
  // The item's row of the demo tree rebuilt from the item and repainted;
  // nothing for an item the tree does not show.
  void refreshDemoTreeItem(const exq::SystemTreeItemPtr& item);

 public slots:
  void showSplashScreen();
  // The application's start behind the splash screen, queued by
  // showSplashScreen. Until it lands it answers 100011 and ends a running
  // event loop with that code.
  int onAppInit();
  void updateIconTheme();
  void selectLanguage(const QString& language);
  void selectColorTheme(const QString& theme);
  void onLogActionToggled(bool checked);

  // --- Slots of the form's widgets and actions that later parts of the
  // window fill. Until then each answers 100011 and logs its name.
  int hdl_TabSelected();
  int hdl_DemoTreeClicked();
  int hdl_HWTreeClicked();
  int execFirmwareUpdate();
  int execFirmwareUpdatePro();
  int execNetProperties();
  int execSelfTest(bool factory_test);
  int execSetEeprom();
  int execSetConEeprom();
  int execSetPeripheralEeprom();
  int execEnclosureData();
  int execShowPowerModules();
  int execShowSysReport();
  int execSaveSysReport();
  int execBaseEepromBackup();
  int execBaseEepromRestore();
  int execConEepromBackup();
  int execConEepromRestore();
  int execBaseEepromRestoreAuto();
  int execConEepromRestoreAuto();
  int execUpdateTemperatures();
  int execChangeNetNodeIP();
  int execChangeDateTime();
  int execUpdateSystem();
  int execRebootSystem();
  int execRestartSystem();
  int execRenameNode();
  int dblClickedNodeInfo();
  int hdl_FilterSelectionChanged();
  int hdl_ListSelectionChanged();
  int hdl_ListDoubleClicked();
  int hdl_ButtonClicked_Add();
  int hdl_ButtonClicked_Remove();
  int hdl_SaveConfiguration();
  int hdl_SaveDemo();
  int hdl_LoadDemo();
  int hdl_SaveSystem();
  int hdl_ImportSystem();
  int hdl_FileQuit();
  int hdl_HelpAbout();
  int hdl_HelpAboutQt();
  int hdl_HelpVersions();
  int hdl_HardwareLogging();
  int hdl_HardwareSettings();
  int demoContextMenu(const QPoint& pos);
  int deviceContextMenu(const QPoint& pos);
  int hdl_ButtonClicked_Collect();
  int hdl_SetSimGenAuto();
  int hdl_SetSimGenPreInit();
  int channelModuleChanged();

 private:
  void widenNodeListForLargeFonts();
  void centreOnScreen();

  VxAppData& appData_;
  MainWindowForm ui_;
  VxLogView* logView_;
  uni::log::ForwarderSinkHandle logSink_;
  VxSplashScreen* splash_ = nullptr;

  // --- The demo tab and the form's connections (vx_main_window_slots.cpp) ---
  void createConnectorBlockActions();
  void loadEnclosurePictures();
  void createDemoModels();
  void connectFormSignals();
  // Logs "<name> is pending (100011)" and answers that code.
  static int pendingSlot(const char* name);

  // The demo context menu's connector-block choices; children of the window.
  QAction* setConnectorBlockXK27R_ = nullptr;
  QAction* setConnectorBlockYK27R_ = nullptr;
  QAction* clearConnectorBlock_ = nullptr;
  std::map<std::int32_t, QPixmap> enclosurePictures_;
  DemoSelection demoSelection_;
  std::unique_ptr<CTreeViewModel> demoTreeModel_;
  std::unique_ptr<CListViewModel> pickerListModel_;
};
