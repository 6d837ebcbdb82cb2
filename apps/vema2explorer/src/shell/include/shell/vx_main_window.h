// The explorer's main window: its form with the themed icons, the log dock
// fed from every thread that logs, the splash screen of the start-up, the
// switches of language and colour theme, and the demo tab's models and
// picker, with every widget and action of the form wired to its slot. The
// application data outlives the window. Its own thread ("VELMARIS Explorer") turns the network
// client's events into queued node signals; the node list shows the local
// system and every node the client knows.
#pragma once
#include <QMainWindow>
#include <QMetaType>
#include <QModelIndex>
#include <QPixmap>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "exq/korva_node.h"
#include "exq/model_pickers.h"
#include "exq/system_tree_item.h"
#include "korvanet_api/sync_state.h"
#include "shell/main_window_form.h"
#include "shell/vx_node_client.h"
#include "uni/thread.h"
#include "widgets/vx_icon_theme.h"

class CListViewModel;
class CTreeViewModel;
class TreeModelEntry;
class MaintenanceDialogs;
class QAction;
class QMenu;
class QCloseEvent;
class QMenu;
class QPoint;
class QTreeView;
class VxAppData;
class VxLogView;
class VxSplashScreen;

namespace uni {
class EventQueue;
}

// The remote node chosen in the node list; valid only while its row is.
struct SelectedNodeRef {
  VxNodeClient* client = nullptr;
  bool valid = false;
  std::uint32_t nodeId = 0;
};

class VxMainWindow : public QMainWindow, public VxIconTheme, public uni::Thread {
  Q_OBJECT

 public:
  // The form with the window's title and icons, the log dock, the stored
  // geometry and state, centred on its screen.
  explicit VxMainWindow(VxAppData& appData, QWidget* parent = nullptr);
  // Stops the window's thread before the client and queue it uses go, and
  // removes the log sink before the dock it feeds goes.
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
  // showSplashScreen: the local, demo and remote systems, the window's
  // thread, the window shown and the messages kept for it.
  void onAppInit();
  void updateIconTheme();
  void selectLanguage(const QString& language);
  void selectColorTheme(const QString& theme);
  void onLogActionToggled(bool checked);

  // --- Slots of the form's widgets and actions; each answers 0 once it
  // ran.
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
  // ---- Start and node events ----
 signals:
  // Emitted by the window's thread; the record belongs to the receiving
  // slot from then on.
  void ctrlNodeAdded(exq::KORVANode* meas_node);
  void ctrlNodeRemoved(uint node_id);
  void ctrlNodeSyncChanged(uint node_id, korvanet_api::KORVANetSyncState state);
  void ctrlNodeUpdated(uint node_id, exq::SystemTreeItemPtr pItem);

 public slots:
  void updateHwTreeModel();
  // Events that come while a node action is busy wait, in their order,
  // until setNodeActionBusy(false).
  void onEventNodeAdded(exq::KORVANode* meas_node);
  void onEventNodeRemoved(uint node_id);
  void onEventNodeSyncChanged(uint node_id, korvanet_api::KORVANetSyncState state);
  void onEventNodeUpdated(uint node_id, exq::SystemTreeItemPtr pItem);
  // The close: the question about unsaved changes, the settings written,
  // the event loop left; a cancelled question ignores the event.
  void quit(QCloseEvent* ev);
  void nodeListClicked();
  // A new network client in place of the old one, the remote entries gone.
  void resetKorvaNetNodes();
  void sysViewContextMenu(const QPoint& pos);

 public:
  void initApplication();
  // The last steps of initApplication: the node signals connected to their
  // slots, queued, and the window's thread started.
  void startEventThread();
  // initialisingMs: how long the splash's "Initializing" still stands,
  // the library already starting, before "Accessing KORVA devices" takes
  // its place (the window's start); 0 shows that at once.
  void accessLocalDevices(int initialisingMs = 0);
  void removeRemoteNodeEntries();
  // Waits until the client that resetKorvaNetNodes replaced has ended and
  // the new one has started.
  void finishClientSwitch();
  void queueStatusMessage(const QString& title, std::int32_t code);
  // Shown, and forgotten, once the window shows.
  const std::vector<std::pair<QString, std::int32_t>>& pendingStatusMessages() const { return pendingStatusMessages_; }
  void setNodeActionBusy(bool busy);
  bool nodeActionBusy() const { return nodeActionBusy_; }
  // How resetKorvaNetNodes makes its clients (the node library's unless
  // set); before onAppInit.
  void setNodeClientFactory(VxNodeClientFactory factory) { clientFactory_ = std::move(factory); }
  VxNodeClient* nodeClient() const { return client_.get(); }
  const SelectedNodeRef& selectedNode() const { return selectedNode_; }
  bool localSystemReady() const { return localSystemReady_; }
  bool remoteNodeShown() const { return remoteNodeShown_ != 0; }
  CTreeViewModel* localTreeModel() const { return localTreeModel_.get(); }
  CTreeViewModel* remoteTreeModel() const { return remoteTreeModel_.get(); }
  // The logger settings as the window will compare and save them.
  struct LoggerSettingsSnapshot {
    std::string cmdLogFile, logLevel, logType, logAppend;
    std::uint64_t logFileRotationSize = 0;
    std::uint64_t cmdLogFileRotationSize = 0;
  };
  LoggerSettingsSnapshot& loggerSettingsSnapshot() { return loggerSettingsSnapshot_; }
  // The system model's logger settings copied, each from its counterpart.
  void takeLoggerSnapshot();
  void setConfigurationChanged(bool changed) { configurationChanged_ = changed; }

  // ---- Node list and hardware tree ----
  void updateNodeActions(int row);
  void expandHardwareTree(QTreeView* view, CTreeViewModel* model);
  // The local enclosure's name, "Host PC" when it cannot be read.
  void localSystemName(QString& name);
  // The text between the first "<Name>" and the first "</Name>" of an
  // enclosure properties answer; "Host PC" when the answer lacks them.
  static QString enclosureNameOf(const std::string& answer);
  void disconnectSelectedNode();
  void selectNodeRowLocked(bool force);
  // The caller holds nodeListMutex.
  void selectNodeRow(bool force);
  void markNodeSelection();
  void selectLocalSystem();
  void selectLocalSystemLocked();
  void renameNode(exq::SystemTreeItemPtr item);
  // The dialogs the maintenance actions open: the window's own unless
  // replaced, as tests do to record what the window asks of them.
  void setMaintenanceDialogs(std::unique_ptr<MaintenanceDialogs> dialogs);
  // The item behind the hardware or demo tree's current index; empty
  // without one.
  exq::SystemTreeItemPtr currentHardwareItem() const;
  exq::SystemTreeItemPtr currentDemoItem() const;
  // After a node took a restart: the window lets it go, waits for it and
  // starts over with the local system.
  int reconnectAfterNodeRestart();
  // The node's network settings in their dialog (the remote system's top
  // item when none is given); node events wait meanwhile. Settings that
  // were applied take the node out of the list until discovery finds it
  // under its new address.
  void changeNodeIpSettings(exq::SystemTreeItemPtr item);
  // The hardware tree's menu for one item; the extended set is the one
  // that opens with Shift held.
  void fillDeviceContextMenu(QMenu& menu, const exq::SystemTreeItemPtr& item, bool extended);
  void showEnclosurePicture(const QString& typeName);

  // ---- Reports, settings and help ----
  // The overview records of the item's system in the system overview; with
  // no item those of the system the window shows (local or remote). Shift
  // held asks for the extended form.
  void showSystemReport(const exq::SystemTreeItemPtr& item);
  // The item's system's report written to a file the user picks.
  void saveSystemReport(const exq::SystemTreeItemPtr& item);
  // The board's temperature rows (the item is one of them) read again.
  void updateTemperatures(const exq::SystemTreeItemPtr& item);
  // Four numbers, the last the source revision; "Revision: <n>\nHash:
  // <hash>\n". Both from the build.
  static QString programVersion();
  static QString programBuildText();
  // ---- end of reports, settings and help ----
  // ---- Demo editing and configuration files ----
  // The demo system's structural changes, each one system-model call on a
  // worker thread behind the busy dialog "System"; a launcher returns after
  // the worker was joined, with the item the model made (null when none).
  // When no thread can be started, std::system_error (resource unavailable,
  // try again) and no dialog.
  exq::SystemTreeItemPtr addEnclosureInBackground(exq::SystemTreeItemPtr root, const exq::EnclosureListItem& picked);
  exq::SystemTreeItemPtr changeEnclosureTypeInBackground(exq::SystemTreeItemPtr enclosure,
                                                         const exq::EnclosureListItem& picked);
  exq::SystemTreeItemPtr addBoardInBackground(exq::SystemTreeItemPtr slot, const exq::BoardListItem& picked);
  // The empty slot left in the board's place.
  exq::SystemTreeItemPtr removeBoardInBackground(exq::SystemTreeItemPtr board);
  // Without an enclosure, every enclosure of the demo system.
  void removeEnclosureInBackground(exq::SystemTreeItemPtr root, exq::SystemTreeItemPtr enclosure);
  // The demo root's rows emptied and the demo board count reset (after a
  // failed hardware import).
  void clearDemoTree();
  // "Auto" or "Pre-initialized" for every board and controller of the demo
  // system.
  void setDemoSampleGenerator(const std::string& mode);
  // The "SimType" item of each board and controller at or below the item
  // set to the value, where it differs; each changed row repainted.
  void applySimTypeToSubtree(const exq::SystemTreeItemPtr& item, const std::string& value);
  // The picker: the model's filter names, then the entries the selected
  // enclosure and the filter let through.
  void fillPickerFilter();
  void fillPickerList();
  bool pickerEntryVisible(const exq::ModelPickerItem& entry) const;
  // The entries of the demo context menu for that item (none outside the
  // demo branch).
  void fillDemoContextMenu(QMenu& menu, const exq::SystemTreeItemPtr& item);
  void refreshCurrentDemoItem();
  bool configurationChanged() const { return configurationChanged_; }
  // Unsaved changes (logger settings, configuration, demo system): what
  // the close and a new start ask about.
  bool hasUnsavedChanges() const;
  // Runs on the worker of every demo change right before its model call
  // (tests slow the call down with it); set on the GUI thread while no
  // change runs.
  void setDemoEditHook(std::function<void()> hook) { demoEditHook_ = std::move(hook); }
  // ---- end of demo editing and configuration files ----

 protected:
  void closeEvent(QCloseEvent* event) override;
  void run() override;

 private:
  void connectNodeList();
  // The event thread's record of the client's node (null when it has none).
  std::unique_ptr<exq::KORVANode> nodeRecordFromClient(std::uint32_t id);
  // False when the event was kept for later because a node action is busy.
  bool handleNowOrLater(std::function<void()> later);
  // A record the window's thread emitted, taken by its slot.
  std::unique_ptr<exq::KORVANode> takeEmitted(exq::KORVANode* record);
  void showHardwareTree();
  // The picture of an enclosure type (the standard enclosure's for an
  // unknown one), and the same at the node list's width.
  QPixmap enclosurePicture(const QString& typeName);
  QPixmap nodePicture(const QString& typeName);
  // The local system's status 10 or 2 told; status 2 ends the program.
  void showLocalStatus(const QString& title, std::int32_t code);
  // A record the slot keeps, in a new or its node's entry.
  void addNodeEntry(std::unique_ptr<exq::KORVANode> record);
  // ---- end of the start and node list ----

  // ---- Demo editing and configuration files ----
  // The picker's entry at the list's current row; null without one.
  exq::ModelPickerItem* pickedEntry() const;
  // The demo tree's current index, row 0 made current when it has none;
  // invalid when the tree is empty.
  QModelIndex currentDemoIndex();
  void addOrReplaceAt(const QModelIndex& at, const exq::SystemTreeItemPtr& item, exq::ModelPickerItem& picked);
  void addBoardAt(const QModelIndex& at, const exq::SystemTreeItemPtr& slot, const exq::BoardListItem& picked);
  void removeBoardAt(const QModelIndex& at, const exq::SystemTreeItemPtr& board);
  // One change behind the busy dialog: `work` runs on the worker after the
  // test hook; the launcher returns after the join.
  void runDemoChange(const char* message, std::function<void()> work);
  // Load and import share their ending: the demo tree rebuilt on success,
  // its first row clicked, the configuration marked changed.
  // `rows`: the new demo branch's rows, made off the GUI thread (or null).
  void finishDemoReload(std::int32_t result, std::unique_ptr<TreeModelEntry> rows);
  int saveSimulationFile(bool hardware);
  // The API configuration saved in place with the window's logger
  // settings, after the question when it replaces a file that could not be
  // used. False when the user declined or the save failed; a failure is
  // told, naming the file and the cause, and the changes stay marked.
  bool saveApiConfigurationInPlace();
  // "There are unsaved changes." asked before they would be lost, and a
  // Save carried out: true when the step may go on (saved, discarded or
  // nothing to lose), false for Cancel or a save that failed.
  bool settleUnsavedChanges();
  // The application's settings written, a failure told with the file and
  // the cause.
  void writeSettings();
  void setItemSimType(const exq::SystemTreeItemPtr& item, const std::string& value);
  std::function<void()> demoEditHook_;
  // ---- end of demo editing and configuration files ----

 private:
  void widenNodeListForLargeFonts();
  void centreOnScreen();

  VxAppData& appData_;
  MainWindowForm ui_;
  VxLogView* logView_;
  // The log dock's forwarder sink, never null; its type lies in the source
  // so that the units of this header do not compile the sink frontends.
  struct LogSink;
  std::unique_ptr<LogSink> logSink_;
  VxSplashScreen* splash_ = nullptr;

  // --- The demo tab and the form's connections (vx_main_window_slots.cpp) ---
  void createConnectorBlockActions();
  void loadEnclosurePictures();
  void createDemoModels();
  void connectFormSignals();
  // The three EEPROM entries' common road: the dialog, then the outcome told.
  struct EepromEntryFlow;
  int runEepromEntry(const EepromEntryFlow& flow);
  // The board EEPROM backup and restore on the current hardware item.
  int runEepromBackup(int mode);
  int runEepromRestore(int mode);

  // The demo context menu's connector-block choices; children of the window.
  QAction* setConnectorBlockXK27R_ = nullptr;
  QAction* setConnectorBlockYK27R_ = nullptr;
  QAction* clearConnectorBlock_ = nullptr;
  std::map<std::int32_t, QPixmap> enclosurePictures_;
  DemoSelection demoSelection_;
  // Made before the models and freed before them.
  std::unique_ptr<MaintenanceDialogs> maintenance_;
  std::unique_ptr<CTreeViewModel> demoTreeModel_;
  std::unique_ptr<CListViewModel> pickerListModel_;
  // ---- Start and node events ----
  bool appInitStarted_ = false;
  // While the library starts on its own thread (accessLocalDevices).
  bool localStartRunning_ = false;
  // A close that came while it ran: carried out once the start is done.
  bool closeAfterStart_ = false;
  std::uint32_t remoteNodeShown_ = 0;
  SelectedNodeRef selectedNode_;
  VxNodeClientFactory clientFactory_;
  // Read by the window's thread under clientLock_; replaced on the GUI
  // thread under it.
  std::unique_ptr<VxNodeClient> client_;
  std::mutex clientLock_;
  // Ends the client that client_ replaced and then starts client_: its
  // threads stop off the GUI thread. Joined before the next replacement
  // and before the window goes.
  std::thread clientSwitch_;
  std::unique_ptr<uni::EventQueue> eventQueue_;
  std::unique_ptr<CTreeViewModel> localTreeModel_;
  std::unique_ptr<CTreeViewModel> remoteTreeModel_;
  std::atomic<bool> stopRequested_{false};
  bool configurationChanged_ = false;
  LoggerSettingsSnapshot loggerSettingsSnapshot_;
  int lastNodeRow_ = -1;
  bool localSystemReady_ = false;
  bool nodeActionBusy_ = false;
  // Guards the node list and its selection; GUI thread.
  std::mutex nodeListMutex_;
  std::vector<std::pair<QString, std::int32_t>> pendingStatusMessages_;
  // Node events kept while a node action is busy, in arrival order.
  std::vector<std::function<void()>> deferredNodeEvents_;
  // Records emitted and not yet taken by their slot; the window releases
  // what is left when it goes. Guarded by emittedLock_.
  std::set<exq::KORVANode*> emitted_;
  std::mutex emittedLock_;
};

// What travels with the node signals through queued connections.
Q_DECLARE_METATYPE(exq::KORVANode*)
Q_DECLARE_METATYPE(korvanet_api::KORVANetSyncState)
Q_DECLARE_METATYPE(exq::SystemTreeItemPtr)
