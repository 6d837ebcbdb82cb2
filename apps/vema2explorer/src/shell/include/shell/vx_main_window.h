// The explorer's main window: its form with the themed icons, the log dock
// fed from every thread that logs, the splash screen of the start-up, and
// the switches of language and colour theme. The application data outlives
// the window. Its own thread ("VELMARIS Explorer") turns the network
// client's events into queued node signals; the node list shows the local
// system and every node the client knows.
#pragma once
#include <QMainWindow>
#include <QMetaType>
#include <QPixmap>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "exq/korva_node.h"
#include "exq/system_tree_item.h"
#include "korvanet_api/sync_state.h"
#include "shell/main_window_form.h"
#include "shell/vx_node_client.h"
#include "uni/log.h"
#include "uni/thread.h"
#include "widgets/vx_icon_theme.h"

class CTreeViewModel;
class QCloseEvent;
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
  void accessLocalDevices();
  void removeRemoteNodeEntries();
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
  void showEnclosurePicture(const QString& typeName);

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

 private:
  void widenNodeListForLargeFonts();
  void centreOnScreen();

  VxAppData& appData_;
  MainWindowForm ui_;
  VxLogView* logView_;
  uni::log::ForwarderSinkHandle logSink_;
  VxSplashScreen* splash_ = nullptr;

  // ---- Start and node events ----
  bool appInitStarted_ = false;
  std::uint32_t remoteNodeShown_ = 0;
  SelectedNodeRef selectedNode_;
  VxNodeClientFactory clientFactory_;
  // Read by the window's thread under clientLock_; replaced on the GUI
  // thread under it.
  std::unique_ptr<VxNodeClient> client_;
  std::mutex clientLock_;
  std::unique_ptr<uni::EventQueue> eventQueue_;
  std::unique_ptr<CTreeViewModel> demoTreeModel_;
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
  // By picture id: the three own pictures and the enclosure table's.
  std::map<std::int32_t, QPixmap> nodePictures_;
};

// What travels with the node signals through queued connections.
Q_DECLARE_METATYPE(exq::KORVANode*)
Q_DECLARE_METATYPE(korvanet_api::KORVANetSyncState)
Q_DECLARE_METATYPE(exq::SystemTreeItemPtr)
