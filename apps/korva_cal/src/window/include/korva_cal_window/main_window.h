// The calibration server's window: the two modes, the serial port and
// script controls, the versions and boards, the communication log fed from
// the shared log buffer, the settings with their themes, the about boxes
// and the quit sequence that leaves "STOPPED" in the server's state file.
// The application drives it; in command-line mode it is never shown, and
// its log pump and quit still run.
#pragma once
#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QSettings>
#include <QtCore/QStringListModel>
#include <QtCore/QTimer>
#include <QtWidgets/QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "korva_cal/log_buffer.h"
#include "korva_cal_window/dlg_settings.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace korva_cal {
class KorvaCalApplication;
class KorvaCalApplicationData;
}  // namespace korva_cal

enum class WindowMode { Server = 0, Calibration = 1 };

// The window's current choices of the settings dialog.
struct WindowSettings {
  QString colorTheme;
  QString selectedNetwork;
  NetInterface netInterface;
  bool enablePickering = false;
};

// The file dialogs the window opens: caption, starting folder and filter
// in, the chosen path out (empty when cancelled). Tests answer them.
struct FileChooser {
  std::function<QString(QWidget*, const QString&, const QString&, const QString&)> openFile;
  std::function<QString(QWidget*, const QString&, const QString&, const QString&)> saveFile;
};
// The platform's own dialogs.
FileChooser nativeFileChooser();

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow(korva_cal::KorvaCalApplication* app, korva_cal::KorvaCalApplicationData* appData,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  void setLogVisible(bool visible) { m_log_visible = visible; }
  std::shared_ptr<korva_cal::logging::LogBuffer> logBuffer() const { return m_log_buffer; }
  bool initialize();
  NetInterface selectedNetInterface() const { return m_window_settings.netInterface; }
  // A critical box titled "Error"; in command-line mode the application
  // log gets the text instead.
  void showError(const QString& text);
  bool updateSystemInfo();
  void updateVersions();
  void updateBoardTable();
  // Prints the shut-down line and queues `quit` to the window's thread;
  // any thread may call it, and the quit runs once however often.
  void requestShutdown();
  // The server's listener ended by itself: the controls go back to idle.
  void serverEnded();

  void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
  // The local time of the quick save's file name.
  void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

 Q_SIGNALS:
  void quitApplication();
  void settingsUpdated();

 public Q_SLOTS:
  void selectColorTheme(const QString& color_theme);
  void selectNetworkInterface(const NetInterface& net_if);
  void selectPickeringEnabled(bool enabled);
  void btBrowseLogsClicked();
  void btOpenScriptFileClicked();
  void btRunScriptFileClicked();
  void btStartStopClicked();
  void clearLogWindow();
  void cmbBaudRateChanged(const QString& current_text);
  void cmbLogFilterChanged(int current);
  void cmbPortNameChanged(const QString& current_text);
  void copyLogWindowToClipboard();
  void quickSaveLog();
  void quit();
  void rebuildLogContent();
  void saveLogAs();
  void tbtCalModeClicked();
  void tbtServerModeClicked();
  void toggleLog();
  void updateLog();
  void customMenuRequested(const QPoint& pos);
  void copyFromBoardList(bool checked);
  void selectAllFromBoardList(bool checked);
  void appSettings();
  void appQuit();
  void helpAbout();
  void helpAboutQt();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private Q_SLOTS:
  // The run a stop asked to end has ended: the controls follow, and a quit
  // that waited for it goes on.
  void workerEnded();

 private:
  void setupForm();
  void connectSignals();
  void disconnectSignals();
  void updateControls();
  void loadSettings();
  void addStatus(const std::string& text);
  // The entry's row as the prefix choice shows it.
  QString logLine(const korva_cal::logging::LogObject& entry) const;
  void appendLogLines(const QStringList& lines);
  // Moves the lines waiting for the view into it: all of them, or as many
  // as fit in what is left of the pump's slice.
  void flushLogView();
  void flushLogView(const QElapsedTimer& slice, qint64 sliceMs);
  void scrollLogIfAuto();
  // Keeps the newest LogBuffer::kMaxEntries entries and rows (in and on
  // their way to the view); the session log holds every line.
  void trimLog();
  void saveLogToFile(const QString& path);
  QString logFolder() const;
  bool commandLineMode() const;

  // The form.
  QWidget* m_central_widget = nullptr;
  QPushButton* m_tbt_server_mode = nullptr;
  QPushButton* m_tbt_cal_mode = nullptr;
  QLabel* m_lbl_chooser = nullptr;
  QComboBox* m_cmb_portname = nullptr;
  QToolButton* m_btn_open_file = nullptr;
  QComboBox* m_cmb_baudrate = nullptr;
  QPushButton* m_btn_run_file = nullptr;
  QLabel* m_lbl_script_file = nullptr;
  QPushButton* m_btn_start_stop = nullptr;
  QLabel* m_lbl_status = nullptr;
  QListView* m_lst_versions = nullptr;
  QTableWidget* m_lst_board_list = nullptr;
  QWidget* m_layout_comm = nullptr;
  QCheckBox* m_ckb_auto_scroll = nullptr;
  QCheckBox* m_ckb_show_prefix = nullptr;
  QComboBox* m_cmb_log_type_filter = nullptr;
  QListView* m_lst_com_log = nullptr;
  QPushButton* m_btn_browse_logs = nullptr;
  QToolButton* m_btn_save_log = nullptr;
  QPushButton* m_btn_save_as = nullptr;
  QPushButton* m_btn_copy_log_to_clipboard = nullptr;
  QPushButton* m_btn_clear_log = nullptr;
  QLabel* m_lbl_comm_log_below = nullptr;
  QPushButton* m_btn_toggle_log = nullptr;
  QPushButton* m_btn_quit = nullptr;
  QAction* actionSettings = nullptr;
  QAction* actionExit = nullptr;
  QAction* actionAbout = nullptr;
  QAction* actionAbout_Qt = nullptr;

  QMenu* m_board_menu = nullptr;
  QAction* m_act_copy = nullptr;
  QAction* m_act_select_all = nullptr;
  korva_cal::KorvaCalApplication* m_app;
  korva_cal::KorvaCalApplicationData* m_app_data;
  WindowMode m_mode = WindowMode::Server;
  bool m_running = false;
  QStringListModel* m_log_model = nullptr;
  QStringListModel* m_versions_model = nullptr;
  std::shared_ptr<korva_cal::logging::LogBuffer> m_log_buffer;
  QList<std::shared_ptr<const korva_cal::logging::LogObject>> m_log_entries;
  int m_log_filter = 0;
  QTimer* m_log_timer = nullptr;
  // The shown lines not yet in the view, and the time since the view last
  // took lines (GUI thread only). One tick of the pump spends at most
  // kPumpSliceMs on the log, in chunks of kPumpChunk entries.
  static constexpr qint64 kViewPauseMs = 100;
  static constexpr qint64 kPumpSliceMs = 12;
  static constexpr int kPumpChunk = 128;
  QStringList m_pending_lines;
  QElapsedTimer m_view_clock;
  // Lines were left over when the last slice ended.
  bool m_view_behind = false;
  std::string m_script_file;
  bool m_script_valid = false;
  bool m_log_visible = false;
  // False in command-line mode: the log is never shown, the pump drops it.
  bool m_keep_log = true;
  QSettings m_settings;
  WindowSettings m_window_settings;
  WindowSettings m_saved_settings;
  QList<QMetaObject::Connection> m_connections;
  FileChooser m_chooser = nativeFileChooser();
  std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
  bool m_quit_done = false;     // GUI thread only
  bool m_quit_pending = false;  // a quit waits for the worker's run to end
};
