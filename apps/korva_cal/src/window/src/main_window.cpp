// The server window's form, modes, start/stop, script controls, versions
// and board table.
#include "korva_cal_window/main_window.h"

#include <QtCore/QFileInfo>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <filesystem>

#include "korva_cal/cal_logger.h"
#include "korva_cal/calibration_worker.h"
#include "korva_cal/korva_access.h"
#include "korva_cal/korva_cal_application.h"
#include "log_list_view.h"
#include "window_widgets.h"

// Builds the window's widgets, connects them to its slots and keeps what they show in step with
// the window's state. The constructor only lays out the form; initialize() then applies the
// settings, attaches the models and connects the signals, in that order. Button slots change
// m_mode, m_running or the script fields, hand work to m_app, and call updateControls(), which
// sets the controls from those fields and the worker's state. Status messages go through
// addStatus() into m_log_buffer, while a timer drives updateLog(). A stop or a quit may have to
// wait for a running command, whose end arrives through workerEnded().
static void registerWindowResources() { Q_INIT_RESOURCE(korva_cal_window); }

namespace {

// Starts from the application's default font, so the family stays the same and only size and
// weight differ.
QFont pointFont(int points, bool bold = false) {
  QFont font;
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

using korva_cal_window::named;
using korva_cal_window::showBox;

// The script line as the log shows any received line: control bytes escaped.
std::string scriptErrorText(const korva_cal::ParseError& error) {
  return "Script error: Error in file " + korva_cal::printableLogText(error.line()) + ":" +
         std::to_string(error.number());
}

}  // namespace

// The real file dialogs as two callables, so that the code that asks for a file need not name
// QFileDialog. Both return an empty string when the user cancels, which btOpenScriptFileClicked()
// takes as no choice.
FileChooser nativeFileChooser() {
  return {[](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
            return QFileDialog::getOpenFileName(parent, caption, folder, filter);
          },
          [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
            return QFileDialog::getSaveFileName(parent, caption, folder, filter);
          }};
}

// The models and the timer are children of the window and are deleted with it. The views have no
// models and the buttons do nothing until initialize() has run.
MainWindow::MainWindow(korva_cal::KorvaCalApplication* app, korva_cal::KorvaCalApplicationData* appData,
                       QWidget* parent)
    : QMainWindow(parent),
      m_app(app),
      m_app_data(appData),
      m_log_model(new QStringListModel(this)),
      m_versions_model(new QStringListModel(this)),
      m_log_buffer(std::make_shared<korva_cal::logging::LogBuffer>()),
      m_log_timer(new QTimer(this)),
      m_settings(QSettings::NativeFormat, QSettings::UserScope, "VELMARIS", "KORVACAL") {
  // Makes the ":/" paths usable even where the resources are linked in from a static library;
  // initialize() loads the window icon from one. The macro does not work inside a namespace, hence
  // the function of its own above the unnamed one.
  registerWindowResources();
  // Registered by name so that Qt can carry the type at run time, for instance as the argument of
  // a queued signal.
  qRegisterMetaType<NetInterface>("NetInterface");
  setupForm();
}

// Disconnects first, so that a signal sent while the members and child widgets are being destroyed
// does not reach a slot of a window half gone.
MainWindow::~MainWindow() { disconnectSignals(); }

void MainWindow::setupForm() {
  setObjectName("MainWindow");
  resize(820, 797);
  setMinimumSize(820, 720);
  setWindowTitle(tr("VELMARIS KORVACAL"));
  setWindowIcon(QIcon("korva_cal.png"));
  m_central_widget = named(new QWidget(this), "m_central_widget");
  auto* grid = new QGridLayout(m_central_widget);
  grid->setSpacing(6);
  grid->setContentsMargins(11, 11, 11, 11);

  // This layout and those put into it have no parent yet. Their widgets get the central widget as
  // parent when addLayout() joins them to grid; a layout left out of that chain would leave its
  // widgets unseen and without an owner.
  auto* upper = new QVBoxLayout;
  auto* controls = new QGridLayout;
  auto* setup = named(new QLabel(tr("Setup")), "label");
  setup->setFont(pointFont(12));
  controls->addWidget(setup, 0, 0);
  m_tbt_server_mode = named(new QPushButton(tr("Server Mode")), "m_tbt_server_mode");
  m_tbt_cal_mode = named(new QPushButton(tr("Calibration Mode")), "m_tbt_cal_mode");
  for (QPushButton* mode : {m_tbt_server_mode, m_tbt_cal_mode}) {
    mode->setCheckable(true);
    mode->setFont(pointFont(10, true));
    mode->setMinimumSize(130, 40);
  }
  m_tbt_server_mode->setChecked(true);
  controls->addWidget(m_tbt_server_mode, 0, 1);
  controls->addWidget(m_tbt_cal_mode, 0, 2);
  m_lbl_chooser = named(new QLabel(tr("Serial Port")), "m_lbl_chooser");
  m_lbl_chooser->setFixedSize(80, 23);
  controls->addWidget(m_lbl_chooser, 1, 0);
  m_cmb_portname = named(new QComboBox, "m_cmb_portname");
  m_cmb_portname->setMinimumWidth(130);
  m_btn_open_file = named(new QToolButton, "m_btn_open_file");
  m_btn_open_file->setText(tr("Open File"));
  m_btn_open_file->setFont(pointFont(QFont().pointSize(), true));
  m_btn_open_file->setArrowType(Qt::UpArrow);
  m_btn_open_file->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The port box and the file button share this cell, as the rate box and the run button share the
  // next one. updateControls() shows the boxes in server mode and the buttons in calibration mode.
  auto* portRow = new QHBoxLayout;
  portRow->addWidget(m_cmb_portname);
  portRow->addWidget(m_btn_open_file);
  controls->addLayout(portRow, 1, 1);
  m_cmb_baudrate = named(new QComboBox, "m_cmb_baudrate");
  m_cmb_baudrate->setMinimumWidth(130);
  m_btn_run_file = named(new QPushButton(tr("Run File")), "m_btn_run_file");
  m_btn_run_file->setFont(pointFont(QFont().pointSize(), true));
  auto* rateRow = new QHBoxLayout;
  rateRow->addWidget(m_cmb_baudrate);
  rateRow->addWidget(m_btn_run_file);
  controls->addLayout(rateRow, 1, 2);
  m_lbl_script_file = named(new QLabel, "m_lbl_script_file");
  controls->addWidget(m_lbl_script_file, 1, 3);
  controls->setColumnStretch(3, 1);
  m_btn_start_stop = named(new QPushButton(tr("Start Server")), "m_btn_start_stop");
  m_btn_start_stop->setFont(pointFont(10, true));
  m_btn_start_stop->setMinimumSize(160, 40);
  m_btn_start_stop->setCheckable(false);
  m_btn_start_stop->setDefault(false);
  controls->addWidget(m_btn_start_stop, 1, 4);
  upper->addLayout(controls);

  m_lbl_status = named(new QLabel("..."), "m_lbl_status");
  m_lbl_status->setFont(pointFont(10));
  // A label guesses its format from the text by default; plain text keeps any markup characters as
  // they are.
  m_lbl_status->setTextFormat(Qt::PlainText);
  m_lbl_status->setFrameShape(QFrame::NoFrame);
  m_lbl_status->setMinimumWidth(300);
  upper->addWidget(m_lbl_status);
  auto* info = named(new QLabel(tr("Info")), "m_lbl_info");
  info->setFont(pointFont(12));
  upper->addWidget(info);
  m_lst_versions = named(new QListView, "m_lst_versions");
  m_lst_versions->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Room for the three lines that updateVersions() writes: a font 15 high gives 3 * 15 + 12 = 57.
  m_lst_versions->setMaximumHeight(3 * m_lst_versions->fontMetrics().height() + 12);
  upper->addWidget(m_lst_versions);
  auto* boards = named(new QLabel(tr("Boards")), "m_lbl_board_list");
  boards->setFont(pointFont(12));
  upper->addWidget(boards);
  // The seven columns and their order must match the cells array in updateBoardTable(), which
  // fills them by position.
  m_lst_board_list = named(new QTableWidget(0, 7), "m_lst_board_list");
  m_lst_board_list->setHorizontalHeaderLabels({tr("Enclosure"), tr("Enclosure Id"), tr("Slot"), tr("BoardId"),
                                               tr("Name"), tr("Board Serial"), tr("Connector Panel Serial")});
  m_lst_board_list->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_lst_board_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_lst_board_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_lst_board_list->setSortingEnabled(true);
  m_lst_board_list->horizontalHeader()->setSortIndicatorShown(true);
  m_lst_board_list->horizontalHeader()->setStretchLastSection(true);
  m_lst_board_list->setContextMenuPolicy(Qt::CustomContextMenu);
  m_lst_board_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_lst_board_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_lst_board_list->setFont(pointFont(8));
  m_lst_board_list->setMinimumHeight(160);
  upper->addWidget(m_lst_board_list);
  grid->addLayout(upper, 0, 0);

  auto* lower = new QVBoxLayout;
  // The log, its header and its buttons sit in one widget so that toggleLog() can hide them
  // together. The label below then takes the header's place.
  m_layout_comm = named(new QWidget, "m_layout_comm");
  auto* comm = new QGridLayout(m_layout_comm);
  comm->setContentsMargins(0, 0, 0, 0);
  auto* header = new QHBoxLayout;
  auto* above = named(new QLabel(tr("Communication Log")), "m_lbl_comm_log_above");
  above->setFont(pointFont(12));
  above->setFixedHeight(20);
  header->addWidget(above);
  m_ckb_auto_scroll = named(new QCheckBox(tr("Auto scroll")), "m_ckb_auto_scroll");
  m_ckb_auto_scroll->setChecked(true);
  header->addWidget(m_ckb_auto_scroll);
  m_ckb_show_prefix = named(new QCheckBox(tr("Show Prefix")), "m_ckb_show_prefix");
  header->addWidget(m_ckb_show_prefix);
  header->addStretch();
  m_cmb_log_type_filter = named(new QComboBox, "m_cmb_log_type_filter");
  // cmbLogFilterChanged() receives the position in this list and not the text, so moving or
  // inserting an entry changes the number that the entries after it send.
  m_cmb_log_type_filter->addItems({tr("All"), tr("Communication"), tr("Incoming"), tr("Outgoing"), tr("Commands [IN]"),
                                   tr("Comments [IN]"), tr("Results [OUT]"), tr("Status"), tr("Errors")});
  header->addWidget(m_cmb_log_type_filter);
  comm->addLayout(header, 0, 0, 1, 2);
  m_lst_com_log = named(new LogListView, "m_lst_com_log");
  m_lst_com_log->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_lst_com_log->setFont(pointFont(8));
  m_lst_com_log->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // LogListView reads the scroll bar values as pixels, so the view has to scroll by pixels and not
  // by items.
  m_lst_com_log->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Rows of one height, one line each, laid out by arithmetic: a new line
  // costs the same however long the log is (see LogListView).
  m_lst_com_log->setSpacing(2);
  m_lst_com_log->setModelColumn(0);
  m_lst_com_log->setMinimumHeight(150);
  comm->addWidget(m_lst_com_log, 1, 0);
  auto* buttons = new QVBoxLayout;
  m_btn_browse_logs = named(new QPushButton(tr("Browse")), "m_btn_browse_logs");
  m_btn_save_log = named(new QToolButton, "m_btn_save_log");
  m_btn_save_log->setText(tr("Quick save"));
  m_btn_save_log->setArrowType(Qt::DownArrow);
  m_btn_save_log->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_btn_save_as = named(new QPushButton(tr("Save As")), "m_btn_save_as");
  m_btn_copy_log_to_clipboard = named(new QPushButton(tr("Copy Items")), "m_btn_copy_log_to_clipboard");
  m_btn_clear_log = named(new QPushButton(tr("Clear")), "m_btn_clear_log");
  // The list's type is spelled out because the buttons are of two classes, from which no common
  // element type can be deduced.
  for (QWidget* button :
       std::initializer_list<QWidget*>{m_btn_browse_logs, m_btn_save_log, m_btn_copy_log_to_clipboard, m_btn_clear_log})
    button->setFixedSize(110, 23);
  m_btn_save_as->setMinimumSize(85, 23);
  m_btn_save_as->setMaximumSize(110, 23);
  buttons->addWidget(m_btn_browse_logs);
  buttons->addWidget(m_btn_save_log);
  buttons->addWidget(m_btn_save_as);
  buttons->addWidget(m_btn_copy_log_to_clipboard);
  buttons->addStretch();
  buttons->addWidget(m_btn_clear_log);
  comm->addLayout(buttons, 1, 1);
  lower->addWidget(m_layout_comm);
  auto* bottom = new QHBoxLayout;
  m_lbl_comm_log_below = named(new QLabel(tr("Communication Log")), "m_lbl_comm_log_below");
  m_lbl_comm_log_below->setFont(pointFont(12));
  bottom->addWidget(m_lbl_comm_log_below);
  bottom->addStretch();
  m_btn_toggle_log = named(new QPushButton(tr("Show")), "m_btn_toggle_log");
  m_btn_quit = named(new QPushButton(tr("Quit")), "m_btn_quit");
  m_btn_toggle_log->setFixedSize(85, 23);
  m_btn_quit->setFixedSize(85, 23);
  bottom->addWidget(m_btn_toggle_log);
  bottom->addWidget(m_btn_quit);
  lower->addLayout(bottom);
  grid->addLayout(lower, 1, 0);
  // The lower part takes the height gained when the window grows, so a larger window shows more of
  // the log.
  grid->setRowStretch(1, 1);
  setCentralWidget(m_central_widget);

  QMenu* file = named(menuBar()->addMenu(tr("File")), "menuFile");
  actionSettings = named(file->addAction(tr("Settings")), "actionSettings");
  file->addSeparator();
  actionExit = named(file->addAction(tr("Exit")), "actionExit");
  QMenu* help = named(menuBar()->addMenu(tr("Help")), "menuHelp");
  actionAbout = named(help->addAction(tr("About")), "actionAbout");
  actionAbout_Qt = named(help->addAction(tr("About Qt")), "actionAbout_Qt");
  m_board_menu = new QMenu(this);
}

// To be called once, after the constructor: a second call would add the menu actions and make the
// connections again, and each click would then run its slot twice.
bool MainWindow::initialize() {
  CAL_LOG(info) << "-> Initializing Cal Server";
  loadSettings();
  selectColorTheme(m_window_settings.colorTheme);
  m_act_copy = new QAction(tr("&Copy"), this);
  m_act_copy->setShortcut(QKeySequence::Copy);
  m_act_select_all = new QAction(tr("Select &All"), this);
  connect(m_act_copy, &QAction::triggered, this, &MainWindow::copyFromBoardList);
  connect(m_act_select_all, &QAction::triggered, this, &MainWindow::selectAllFromBoardList);
  m_board_menu->addAction(m_act_copy);
  m_board_menu->addAction(m_act_select_all);
  // An action found only in a popup menu does not answer to its shortcut while the menu is closed.
  // Adding it to the table makes the copy key work there.
  m_lst_board_list->addAction(m_act_copy);
  setWindowIcon(QIcon(":/korva_cal.png"));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = geometry();
    // A window of 820 by 797 on a screen of 1920 by 1080 at the origin moves to 550, 141. Without
    // a primary screen it stays where it is.
    frame.moveCenter(screen->geometry().center());
    move(frame.topLeft());
  }
  m_mode = WindowMode::Server;
  updateControls();
  m_running = false;
  updateControls();
  m_layout_comm->setVisible(m_log_visible);
  m_lbl_comm_log_below->setVisible(!m_log_visible);
  m_btn_toggle_log->setText(m_log_visible ? tr("Hide") : tr("Show"));

  // The boxes are filled and set before connectSignals(). Were they connected already, selecting
  // entry 0 here would run cmbPortNameChanged() and overwrite the stored port name before it is
  // read below.
  m_cmb_portname->setModel(m_app_data->portNameModel());
  m_cmb_portname->setCurrentIndex(0);
  m_cmb_baudrate->setModel(m_app_data->baudRateModel());
  const int rate = m_cmb_baudrate->findText(QString::number(m_app_data->baudRate()), Qt::MatchExactly);
  // A stored rate that the model does not list falls back to 115200. If that is missing too,
  // findText() gives -1 and nothing is selected.
  m_cmb_baudrate->setCurrentIndex(rate >= 0 ? rate : m_cmb_baudrate->findText("115200", Qt::MatchExactly));
  int port = m_cmb_portname->findText(m_app_data->portName(), Qt::MatchExactly);
  if (port < 0) port = m_cmb_portname->findText("COM1", Qt::MatchExactly);
  // The order is the stored port, then COM1, then the first entry, so a stored COM7 that is no
  // longer listed ends at COM1 if there is one.
  m_cmb_portname->setCurrentIndex(port >= 0 ? port : 0);

  m_lst_versions->setModel(m_versions_model);
  m_lst_com_log->setModel(m_log_model);
  m_keep_log = !commandLineMode();
  m_log_timer->setTimerType(Qt::PreciseTimer);
  // 20 milliseconds make up to 50 calls of updateLog() a second. New lines are thus shown in
  // batches at that pace and not one by one as they arrive.
  m_log_timer->start(20);
  connect(m_log_timer, &QTimer::timeout, this, &MainWindow::updateLog);
  connectSignals();
  return true;
}

void MainWindow::connectSignals() {
  // Generic over the button's class, since QPushButton and QToolButton both occur. The checked
  // flag that clicked() carries is dropped, as these slots take no argument.
  const auto clicked = [this](auto* button, void (MainWindow::*slot)()) {
    m_connections << connect(button, &std::remove_pointer_t<decltype(button)>::clicked, this, slot);
  };
  clicked(m_btn_browse_logs, &MainWindow::btBrowseLogsClicked);
  clicked(m_btn_open_file, &MainWindow::btOpenScriptFileClicked);
  clicked(m_btn_run_file, &MainWindow::btRunScriptFileClicked);
  clicked(m_btn_start_stop, &MainWindow::btStartStopClicked);
  clicked(m_btn_clear_log, &MainWindow::clearLogWindow);
  m_connections << connect(m_cmb_baudrate, &QComboBox::currentTextChanged, this, &MainWindow::cmbBaudRateChanged);
  // The signal has an int and a string overload in Qt 5, so the one meant must be named.
  m_connections << connect(m_cmb_log_type_filter, qOverload<int>(&QComboBox::currentIndexChanged), this,
                           &MainWindow::cmbLogFilterChanged);
  m_connections << connect(m_cmb_portname, &QComboBox::currentTextChanged, this, &MainWindow::cmbPortNameChanged);
  clicked(m_btn_copy_log_to_clipboard, &MainWindow::copyLogWindowToClipboard);
  clicked(m_btn_save_log, &MainWindow::quickSaveLog);
  clicked(m_btn_quit, &MainWindow::quit);
  m_connections << connect(m_ckb_show_prefix, &QCheckBox::stateChanged, this, &MainWindow::rebuildLogContent);
  clicked(m_btn_save_as, &MainWindow::saveLogAs);
  clicked(m_tbt_cal_mode, &MainWindow::tbtCalModeClicked);
  clicked(m_tbt_server_mode, &MainWindow::tbtServerModeClicked);
  clicked(m_btn_toggle_log, &MainWindow::toggleLog);
  m_connections << connect(m_lst_board_list, &QWidget::customContextMenuRequested, this,
                           &MainWindow::customMenuRequested);
  m_connections << connect(actionSettings, &QAction::triggered, this, &MainWindow::appSettings);
  m_connections << connect(actionExit, &QAction::triggered, this, &MainWindow::appQuit);
  m_connections << connect(actionAbout, &QAction::triggered, this, &MainWindow::helpAbout);
  m_connections << connect(actionAbout_Qt, &QAction::triggered, this, &MainWindow::helpAboutQt);
  // A window without an application object gets no worker or settings signals; commandLineMode()
  // and updateControls() allow for the null pointer too.
  if (m_app) {
    m_connections << connect(m_app, &korva_cal::KorvaCalApplication::workerEnded, this, &MainWindow::workerEnded);
    m_connections << connect(m_app, &korva_cal::KorvaCalApplication::settingsStateChanged, this,
                             &MainWindow::updateControls);
  }
}

// Works from the handles that connectSignals() stored, so a connection made without adding it to
// m_connections is not undone here.
void MainWindow::disconnectSignals() {
  for (const QMetaObject::Connection& connection : m_connections) disconnect(connection);
  m_connections.clear();
}

// False when there is no application object, no settings or no such key, so the window then
// behaves as one with a user in front of it.
bool MainWindow::commandLineMode() const {
  return m_app && m_app->settings() && m_app->settings()->value("CommandLineMode", false).toBool();
}

void MainWindow::addStatus(const std::string& text) { m_log_buffer->addLogEntry(3, text); }

// Sets the controls anew from the current state and changes none of it, so it can be called at any
// time and has to be called after any change to m_mode, m_running, the script fields or
// m_quit_pending.
void MainWindow::updateControls() {
  const bool server = m_mode == WindowMode::Server;
  m_tbt_server_mode->setEnabled(!m_running);
  m_tbt_server_mode->setChecked(server);
  m_tbt_cal_mode->setEnabled(!m_running);
  m_tbt_cal_mode->setChecked(!server);
  for (QComboBox* box : {m_cmb_portname, m_cmb_baudrate}) {
    box->setVisible(server);
    box->setEnabled(!m_running);
  }
  m_btn_open_file->setVisible(!server);
  m_btn_open_file->setEnabled(m_running);
  m_btn_run_file->setVisible(!server);
  // A script runs only within a started calibration, and only if the file picked last passed its
  // check.
  m_btn_run_file->setEnabled(m_running && !m_script_file.empty() && m_script_valid);
  // Until the worker's last command has ended no run can start.
  const bool ending = m_app && m_app->workerEnding();
  m_btn_start_stop->setEnabled(!ending);
  m_lbl_script_file->setVisible(!server);
  // Only the file name is shown; the full path stays in m_script_file.
  m_lbl_script_file->setText(m_script_file.empty() ? tr("Select a script")
                                                   : QFileInfo(QString::fromStdString(m_script_file)).fileName());
  m_lbl_script_file->setStyleSheet(m_script_valid ? "QLabel { color : black; }" : "QLabel { color : red; }");
  m_lbl_chooser->setText(server ? tr("Serial Port:") : tr("Cal File:"));
  if (server) {
    m_btn_start_stop->setText(m_running ? tr("Stop Server") : tr("Start Server"));
    m_lbl_status->setText(m_running ? tr("KORVA_CAL server started, listening ...")
                                    : tr("KORVA_CAL server ready to start ..."));
  } else {
    m_btn_start_stop->setText(m_running ? tr("Stop Calibration") : tr("Start Calibration"));
    m_lbl_status->setText(m_running ? tr("KORVA_CAL calibration started, listening ...")
                                    : tr("KORVA_CAL calibration mode ready to start ..."));
  }
  // Accepted settings wait for the running command: no second change
  // until they took effect.
  const bool settingsWait = m_app && m_app->settingsWaiting();
  actionSettings->setEnabled(!settingsWait);
  if (settingsWait)
    m_lbl_status->setText(tr("KORVA_CAL settings: the boards are opened anew once the running command has ended ..."));
  // The status texts are set in rising order of weight, the last one winning: a pending quit
  // covers a stop, a stop covers waiting settings, and those cover the text of the mode.
  if (ending) m_lbl_status->setText(tr("KORVA_CAL stopping: the running command ends first ..."));
  // A quit taken waits for the running command: there is none to take.
  m_btn_quit->setEnabled(!m_quit_pending);
  if (m_quit_pending)
    m_lbl_status->setText(tr("KORVA_CAL quitting: the program ends once the running command has ended ..."));
}

void MainWindow::btStartStopClicked() {
  // Flipped before the call so that the controls show the new state while it runs, and flipped
  // back if it fails: a start that returns false leaves m_running false, a failed stop leaves it
  // true.
  m_running = !m_running;
  updateControls();
  // Cleared before the start, so that the messages of the start itself remain in the log.
  if (m_running) clearLogWindow();
  const bool done =
      m_mode == WindowMode::Calibration ? m_app->startStopCalibration(m_running) : m_app->startStopServer(m_running);
  if (!done) m_running = !m_running;
  updateControls();
}

void MainWindow::workerEnded() {
  updateControls();
  // A quit put off because a command was still running is taken up again here, now that the worker
  // has ended.
  if (m_quit_pending) quit();
}

// Takes note of a server that has already ended: the state changes without a call to
// startStopServer(), which btStartStopClicked() would make.
void MainWindow::serverEnded() {
  m_running = false;
  updateControls();
}

void MainWindow::tbtServerModeClicked() {
  m_mode = WindowMode::Server;
  // A checkable button unchecks itself when clicked while checked. updateControls() sets the marks
  // from m_mode, so a click on the active mode leaves it checked. It also disables both mode
  // buttons during a run, so the mode cannot be switched by a click then.
  updateControls();
  addStatus("Server Mode");
}

void MainWindow::tbtCalModeClicked() {
  m_mode = WindowMode::Calibration;
  updateControls();
  addStatus("Calibration Mode");
}

void MainWindow::cmbPortNameChanged(const QString& current_text) {
  m_app_data->setPortName(current_text);
  addStatus("Serial port changed to: " + current_text.toStdString());
}

void MainWindow::cmbBaudRateChanged(const QString& current_text) {
  // toUInt() gives 0 for a text that is not a number, an empty one included.
  m_app_data->setBaudRate(current_text.toUInt());
  addStatus("Serial baud rate changed to: " + current_text.toStdString());
}

void MainWindow::btOpenScriptFileClicked() {
  const QString path = m_chooser.openFile(this, tr("Open Cal Script"), "tmp",
                                          tr("Files (*.txt *.korvacal);;KORVACAL Files (*.korvacal)"));
  // A cancelled dialog keeps the script chosen before, along with the result of its check.
  if (path.isEmpty()) return;
  // Stored before the check and kept if it fails: the label then shows the name in red and the run
  // button stays disabled.
  m_script_file = path.toStdString();
  CAL_LOG(info) << "-----------------------------";
  CAL_LOG(info) << "Selected Script File: " << m_script_file;
  addStatus("Selected script file: " + m_script_file);
  std::string outcome;
  try {
    m_script_valid = m_app->validateScriptFile(m_script_file);
    outcome = m_script_valid ? m_script_file + " is valid" : "Script error: Unknown error";
  } catch (const korva_cal::ParseError& error) {
    // The exception skips the assignment above, so without this line the result for the previous
    // file, perhaps true, would count for the new one.
    m_script_valid = false;
    outcome = scriptErrorText(error);
  }
  // The outcome goes to the program's own log and, through addStatus(), to the window's.
  CAL_LOG(info) << outcome;
  addStatus(outcome);
  updateControls();
}

void MainWindow::btRunScriptFileClicked() {
  if (m_script_file.empty()) {
    addStatus("No script file selected!");
    return;
  }
  // The file passed its check when it was picked; it may have gone since.
  std::error_code ec;
  // The overload with an error code does not throw: a path that cannot be examined counts as not a
  // file and is reported like a missing one.
  if (!std::filesystem::is_regular_file(m_script_file, ec)) {
    CAL_LOG(info) << "Script error: file not found: " << m_script_file;
    addStatus("Script error: file not found: " + m_script_file);
    return;
  }
  addStatus("Starting script file: " + m_script_file);
  std::string failure;
  try {
    // A run still going (or still ending) takes no second one.
    const auto worker = m_app->worker();
    // updateControls() does not look at a running script when it enables the run button, so a
    // second click does get here. Every state of the worker other than Stopped counts as busy.
    if (m_app->workerEnding() || (worker && worker->state() != uni::Thread::Stopped))
      failure = "Script error: a script is running";
    else if (!m_app->runScriptFile(m_script_file))
      failure = "Script error: Unknown error";
  } catch (const korva_cal::ParseError& error) {
    // A script that no longer parses is reported with its line and number, in the same form as
    // when it was picked.
    failure = scriptErrorText(error);
  }
  if (failure.empty()) return;
  CAL_LOG(info) << failure;
  addStatus(failure);
}

void MainWindow::toggleLog() {
  const bool show = !m_layout_comm->isVisible();
  // Showing the widget brings on LogListView::showEvent(), which measures the rows that came in
  // while hidden and sets the scroll ranges. Scrolling to the end has to come after that.
  m_layout_comm->setVisible(show);
  m_lbl_comm_log_below->setVisible(!show);
  m_btn_toggle_log->setText(show ? tr("Hide") : tr("Show"));
  // While hidden the view was not scrolled.
  if (show) scrollLogIfAuto();
}

void MainWindow::showError(const QString& text) {
  // Logged in either mode; in command-line mode, where no box is shown, this is the only report.
  CAL_LOG(error) << "Error: " << text.toStdString();
  if (!commandLineMode()) showBox(this, QMessageBox::Critical, tr("Error"), text);
}

bool MainWindow::updateSystemInfo() {
  updateVersions();
  updateBoardTable();
  return true;
}

void MainWindow::updateVersions() {
  m_versions_model->setStringList({});
  const QString name = m_window_settings.netInterface.name;
  // An empty name and "Off" both mean that no network interface is chosen, and the local library
  // is then named.
  const QString library = name.isEmpty() || name == "Off" ? QString("KORVA Api") : QString("KORVANet Api");
  const korva_cal::VersionInfo& versions = m_app_data->versionInfo();
  // Both values go into one arg() call, which replaces the places in a single pass, so a percent
  // sign with a digit in the version text is not taken for a place.
  m_versions_model->setStringList(
      {tr("KORVA_CAL version: %1 using %2").arg(QString::fromStdString(versions.server), library),
       tr("KORVA API version: %1").arg(QString::fromStdString(versions.api)),
       tr("KORVA System Driver version: %1").arg(QString::fromStdString(versions.driver))});
}

void MainWindow::updateBoardTable() {
  // Rows filled while sorted would move under the loop.
  m_lst_board_list->setSortingEnabled(false);
  m_lst_board_list->clearContents();
  // The shared pointer keeps the access object alive until the table is filled, even if the
  // application lets go of it meanwhile. A null one counts as no boards.
  const std::shared_ptr<KorvaAccess> access = m_app->korvaAccess();
  const int count = access ? access->getBoardCount() : 0;
  m_lst_board_list->setRowCount(count);
  for (int board = 0; board < count; ++board) {
    BOARD_DATA data;
    access->getBoardData(&data, board);
    // In the order of the column headers set in setupForm(). The fourth cell is the board's index,
    // the one cell not taken from its data.
    const std::string cells[] = {data.chassisName, data.chassisNumber, data.slotNumber,     std::to_string(board),
                                 data.boardName,   data.serialNumber,  data.conSerialNumber};
    for (int column = 0; column < 7; ++column)
      m_lst_board_list->setItem(board, column, new QTableWidgetItem(QString::fromStdString(cells[column])));
  }
  // Switching sorting on sorts at once, so from here on a row's number need not be the board's
  // index; the BoardId column still tells it.
  m_lst_board_list->setSortingEnabled(true);
  if (count == 0) {
    CAL_LOG(warning) << "No Korva boards detected";
    if (!commandLineMode()) showBox(this, QMessageBox::Warning, tr("Warning"), tr("No Korva boards detected"));
  }
  m_lst_board_list->resizeColumnsToContents();
}

void MainWindow::customMenuRequested(const QPoint& pos) {
  // The signal of a scrolling widget gives the position in its viewport, so it is the viewport
  // that maps it to the screen. A click beside the cells opens no menu.
  if (m_lst_board_list->indexAt(pos).isValid()) m_board_menu->popup(m_lst_board_list->viewport()->mapToGlobal(pos));
}

void MainWindow::selectAllFromBoardList(bool) { m_lst_board_list->selectAll(); }

// Cells of one row are joined by semicolons and a change of row starts a new line: A and B in one
// row and C in the next give "A;B", a line break and "C". Starting from the first item's row
// avoids a leading line break. With nothing selected the clipboard gets an empty text.
void MainWindow::copyFromBoardList(bool) {
  const QList<QTableWidgetItem*> items = m_lst_board_list->selectedItems();
  QString text;
  int row = items.isEmpty() ? 0 : items.front()->row();
  for (const QTableWidgetItem* item : items) {
    if (item->row() != row) {
      text += '\n';
      row = item->row();
    } else if (!text.isEmpty()) {
      text += ';';
    }
    text += item->text();
  }
  QGuiApplication::clipboard()->setText(text);
}
