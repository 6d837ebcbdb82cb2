// The server's start-up, settings, device-library binding, relay module,
// versions and orderly end.
#include "korva_cal/korva_cal_application.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <algorithm>
#include <boost/program_options.hpp>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "crash_monitor/crash_monitor.h"
#include "korva_cal/cal_logger.h"
#include "korva_cal/cal_measurement.h"
#include "korva_cal/calibration_worker.h"
#include "korva_cal/display_check.h"
#include "korva_cal/korva_access.h"
#include "korva_cal/pickering_pil.h"
#include "korva_cal/server_files.h"
#include "plat/console.h"
#include "sp_serial_port/serial_port.h"

namespace korva_cal {
namespace {
namespace po = boost::program_options;

// Brings the calibration server up, keeps its device objects in step while it runs and takes them
// down in a fixed order. run() goes from paths to settings store, command line, window, worker and
// device system, since later steps read what earlier ones stored. Commands enter through the
// execute functions, which hold settingsGate_ and forward to the executor of the moment. That
// executor is built from the library access, relay, measurement, versions and paths, so a change
// to these ends in a new one swapped in under executorMutex_. Settings pass through the same gate,
// so boards are not reopened in the middle of a command.
constexpr std::int32_t kNoExecutor = 100010;  // ERR_INTERNAL_ERROR
// Between two tries of accepted settings at the boards while a command runs.
constexpr std::chrono::milliseconds kSettingsRetry{20};

// The application of the program, in command-line mode on Qt's off-screen
// platform.
std::unique_ptr<QApplication> makeApplication(int& argc, char** argv) {
  // Has to come before the constructor below: Qt picks its platform plugin while QApplication is
  // being built.
  chooseCommandLinePlatform(argc, argv);
  return std::make_unique<QApplication>(argc, argv);
}

// An empty name and exactly "Off" select the local library; any other interface name selects the
// network one.
bool usesNetwork(const WindowSettings& record) {
  return !record.networkInterface.empty() && record.networkInterface != "Off";
}

}  // namespace

// Ordering for std::sort: names without digits first, then names whose tail is a plain number, by
// that number, then the rest as text. "COM2" comes before "COM10" because 2 < 10, where a text
// comparison would put "COM10" first. The part before the digits counts only on a tie, so "ttyS1"
// precedes "COM2".
bool comparePortNames(const std::string& a, const std::string& b) {
  // Index of the first digit, or the name's length when there is none. The characters are taken as
  // unsigned char because isdigit is undefined for negative values.
  const auto digitAt = [](const std::string& name) {
    return std::find_if(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }) - name.begin();
  };
  // The number of the tail from the first digit, -1 when that tail is not
  // a plain number (or too long to be one).
  const auto numberOf = [](const std::string& tail) -> long long {
    // Any 18-digit number fits into long long, so std::stoll below cannot throw for range. A tail
    // such as "3-A" gives -1.
    if (tail.empty() || tail.size() > 18 ||
        !std::all_of(tail.begin(), tail.end(), [](unsigned char c) { return std::isdigit(c); }))
      return -1;
    return std::stoll(tail);
  };
  const std::size_t da = static_cast<std::size_t>(digitAt(a));
  const std::size_t db = static_cast<std::size_t>(digitAt(b));
  const bool aDigitless = da == a.size();
  const bool bDigitless = db == b.size();
  // With one digitless name, that one sorts first; with two, their text decides. Past this line
  // both names have a digit.
  if (aDigitless || bDigitless) return aDigitless && bDigitless ? a < b : aDigitless;
  const long long na = numberOf(a.substr(da));
  const long long nb = numberOf(b.substr(db));
  // Exactly one tail is a plain number, and that name goes first. Without this line the -1 of the
  // other would win the numeric comparison.
  if ((na < 0) != (nb < 0)) return na >= 0;
  if (na != nb) return na < nb;
  // Reached with equal numbers or two tails of -1. "COM01" and "COM1" both give 1, and the text
  // puts "COM01" first, so different names never compare as equal.
  return a < b;
}

const std::vector<int>& acceptedBaudRates() {
  static const std::vector<int> rates = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                         19200, 38400, 56000, 57600, 115200, 128000, 256000};
  return rates;
}

// An unknown key gives an empty string, not an error; run() relies on this to fall back when
// "CalServerPath" is not set.
std::string KorvaCalApplicationData::path(const std::string& key) const {
  const auto found = paths_.find(key);
  return found == paths_.end() ? std::string() : found->second;
}

// Lists the ports afresh at each call, so a newly plugged port appears on the next one. The model
// is a member of this object: the caller must not delete it, and attached views see the new list.
QStringListModel* KorvaCalApplicationData::portNameModel() {
  std::vector<std::string> names = sp::listSerialPorts();
  std::sort(names.begin(), names.end(), comparePortNames);
  QStringList list;
  for (const std::string& name : names) list << QString::fromStdString(name);
  portNames_.setStringList(list);
  return &portNames_;
}

QStringListModel* KorvaCalApplicationData::baudRateModel() {
  QStringList list;
  for (int rate : acceptedBaudRates()) list << QString::number(rate);
  baudRates_.setStringList(list);
  return &baudRates_;
}

// The access object is ignored, so the measurement made here gets no library access from this
// factory.
std::shared_ptr<IfCalMeasurement> pendingMeasurementFactory(std::shared_ptr<KorvaAccess>) {
  return std::make_shared<PendingCalMeasurement>();
}

KorvaCalApplication::KorvaCalApplication(int& argc, char** argv, WindowFactory windowFactory,
                                         MeasurementFactory measurementFactory)
    // A host that runs its own application object (a test under its X
    // server) keeps it; there can be only one.
    : application_(QCoreApplication::instance() ? nullptr : makeApplication(argc, argv)),
      windowFactory_(std::move(windowFactory)),
      measurementFactory_(std::move(measurementFactory)) {
  // These setters are static, so they also rename the application object of a host that brought
  // its own.
  QApplication::setApplicationName("VELMARIS KORVACAL");
  QApplication::setOrganizationDomain("velmaris.com");
  QApplication::setOrganizationName("VELMARIS");
}

// The worker stops first so that no command runs while the objects go. Pointers may still be null
// after a start that ended early, and resetting those does nothing.
KorvaCalApplication::~KorvaCalApplication() {
  if (worker_) worker_->stop();
  if (crashReports_) crash_monitor::uninstallCrashMonitor();
  // The console handler was installed with the raw window pointer, so it has to forget it before
  // the window is destroyed.
  forgetConsoleWindow();
  // The window was created with a reference to *data_ and goes before it.
  window_.reset();
  delete data_;
  data_ = nullptr;
  {
    std::lock_guard lock(executorMutex_);
    executor_.reset();
  }
  relay_.reset();
  worker_.reset();
  access_.reset();
  measurement_.reset();
  logBuffer_.reset();
  // Widgets must not outlive the QApplication, so it goes after the window. It is null here when
  // the host owns the application object.
  application_.reset();
  settings_.reset();
}

// Returns the event loop's exit code, or -1 when the command line, the window's init or show, or,
// in command-line mode, the Ctrl-C handler fails. A device system that does not open is reported
// but does not end the start.
int KorvaCalApplication::run(int argc, char** argv) {
  openConsoleLog();
  CAL_LOG(info) << "Application start";
  if (!data_) data_ = new KorvaCalApplicationData(this);
  PathsMap paths;
  setupPaths(paths);
  data_->setPaths(paths);

  const std::string serverFolder = data_->path("CalServerPath");
  if (crashReports_) {
    crash_monitor::installCrashMonitor(serverFolder.empty() ? std::string("Velmaris/KORVA_CAL") : serverFolder);
    crash_monitor::CrashMonitor::instance().addFile("KORVACAL.log", "Application Log File");
  }
  // Without a server folder the settings go to Qt's native store for this organization, otherwise
  // to settings.ini in that folder.
  settings_ = serverFolder.empty() ? std::make_shared<QSettings>("VELMARIS", "VELMARIS KORVACAL")
                                   : std::make_shared<QSettings>(QString::fromStdString(serverFolder + "/settings.ini"),
                                                                 QSettings::IniFormat);

  // Needs settings_, which it writes to, and runs before readSettings() so that the command line
  // wins: with -p COM7, "SerialPort" is stored as COM7 and then read back into data_.
  if (parseCommandLine(argc, argv) != 0) {
    CAL_LOG(error) << "KORVA_CAL initialization failed...";
    return -1;
  }
  window_ = windowFactory_(*this, *data_);
  if (readSettings_) readSettings();
  // The worker and the relay status messages write into the window's own buffer, so they show up
  // in one log.
  logBuffer_ = window_->logBuffer();
  worker_ = std::make_shared<CalibrationWorker>(logBuffer_);
  // Queued, so listenerStopped runs from this object's event loop even when the worker signals
  // from another thread.
  connect(worker_.get(), &CalibrationWorker::stopped, this, &KorvaCalApplication::listenerStopped,
          Qt::QueuedConnection);

  // The console stays when asked to be kept, and is left otherwise.
  if (!settings_->value("KeepConsole", false).toBool()) plat::FreeConsole();

  if (!window_->init()) {
    CAL_LOG(error) << "KORVA_CAL initialization failed...";
    return -1;
  }
  // The choice of back end reads the window's settings record, so the window is set up first; the
  // board and version displays are refreshed after the boards were opened.
  initKorvaSystem();
  window_->refreshBoards();
  window_->refreshVersions();
  // Connected after the first opening, so a settingsUpdated signal sent during the window's init
  // does not open the boards a second time.
  connect(window_.get(), &KorvaCalWindow::quitApplication, this, &KorvaCalApplication::quitApplication);
  connect(window_.get(), &KorvaCalWindow::settingsUpdated, this, &KorvaCalApplication::settingsUpdated);

  // Ctrl-C ends the server as Quit does, with or without the window.
  const bool consoleHandler = installConsoleHandler(window_.get()) == 0;
  if (settings_->value("CommandLineMode", false).toBool()) {
    if (!consoleHandler) {
      CAL_LOG(info) << "Installation of Ctrl-C handler failed";
      return -1;
    }
    CAL_LOG(info) << "Ctrl-C handler installed successfully";
    CAL_LOG(info) << "Autostarting KORVA_CAL";
    CAL_LOG(info) << "KORVA_CAL autostarted successfully";
  } else {
    if (!consoleHandler)
      CAL_LOG(warning) << "Installation of Ctrl-C handler failed: Ctrl-C ends KORVA_CAL without its quit";
    if (!window_->show()) {
      CAL_LOG(error) << "KORVA_CAL window cannot be shown: start KORVA_CAL with -c (command line mode)";
      return -1;
    }
  }
  if (settings_->value("StartServer", false).toBool()) {
    CAL_LOG(info) << "Automatically starting server";
    // The zero timer fires once exec() runs, so the automatic start takes the same path as a click
    // and finds a live event loop. If the window is gone by then, the call is dropped.
    QTimer::singleShot(0, window_.get(), &KorvaCalWindow::btStartStopClicked);
  }
  return QApplication::exec();
}

// Turns the arguments into stored settings. Returns 0, or -1 for a line that cannot be parsed.
// Help also returns 0, so the server goes on starting after printing it.
int KorvaCalApplication::parseCommandLine(int argc, char** argv) {
  po::options_description options("KORVA_CAL command line arguments");
  bool keepConsole = false, commandLine = false, skipIni = true;
  // clang-format off
  options.add_options()
      ("help,h", "Produces this help message")
      ("keep_console,k", po::bool_switch(&keepConsole)->default_value(false), "Keep console alive even if using GUI")
      ("command_line,c", po::bool_switch(&commandLine)->default_value(false),
       "Starts KORVA_CAL in command line mode (no GUI)")
      ("skip_ini_file,i", po::bool_switch(&skipIni)->default_value(true),
       "Skip reading parameters from settings.ini file")
      ("port_name,p", po::value<std::string>(), "Sets the desired communication port")
      ("baud_rate,b", po::value<int>(), "Sets the desired communication port speed")
      ("start_server,s", po::value<bool>(),
       "Start/Dont start server [-s 1, -s 0]. Setting is stored in settings.ini")
      ("enable_pickering,e", po::value<bool>(),
       "Enable/disable Pickering PXI relay module support [-e 1, -e 0]. Off by default because loading the "
       "Pickering driver can take a very noticeable amount of time - only turn it on if this PC actually has a "
       "Pickering module. Setting is stored in settings.ini");
  // clang-format on
  po::variables_map values;
  try {
    po::store(po::command_line_parser(argc, argv)
                  .options(options)
                  .style(po::command_line_style::default_style | po::command_line_style::case_insensitive)
                  .run(),
              values);
    // The switch variables receive their parsed values here, not in store().
    po::notify(values);
    // A rate below zero is no rate the settings can keep.
    if (values.count("baud_rate") && values["baud_rate"].as<int>() < 0) throw po::error("negative baud rate");
  } catch (const po::error&) {
    std::cout << "Unknown command line argument\nPlease use KORVA_CAL -h for a list of available arguments\n"
              << std::flush;
    // Nothing has been written to settings_ yet, so a bad command line leaves the stored settings
    // as they were.
    return -1;
  }
  // Switches always have a value, so these two are rewritten at every start: without -k, an
  // earlier "KeepConsole" of true becomes false. The options below are stored only when given and
  // otherwise keep their last value.
  settings_->setValue("KeepConsole", keepConsole);
  settings_->setValue("CommandLineMode", commandLine);
  readSettings_ = skipIni;
  if (values.count("port_name"))
    settings_->setValue("SerialPort", QString::fromStdString(values["port_name"].as<std::string>()));
  if (values.count("baud_rate")) settings_->setValue("BaudRate", values["baud_rate"].as<int>());
  if (values.count("start_server")) settings_->setValue("StartServer", values["start_server"].as<bool>());
  if (values.count("enable_pickering")) settings_->setValue("EnablePickering", values["enable_pickering"].as<bool>());
  settings_->sync();
  if (values.count("help")) {
    std::ostringstream description;
    description << options;
    std::cout << description.str() << std::endl;
    // Not modal: a start from a script or a service goes on while it shows.
    auto* box = new QMessageBox(QMessageBox::Information, "KORVACAL", QString::fromStdString(description.str()),
                                QMessageBox::Ok);
    // Nobody keeps a pointer to the box; Qt deletes it when it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName("helpBox");
    box->show();
  }
  return 0;
}

// Copies the stored values into data_ and the window, with COM1 and 115200 for missing keys. Needs
// window_, so it runs after the window was created.
void KorvaCalApplication::readSettings() {
  if (!settings_->contains("LogVisible")) settings_->setValue("LogVisible", false);
  data_->setPortName(settings_->value("SerialPort", "COM1").toString());
  data_->setBaudRate(settings_->value("BaudRate", 115200u).toUInt());
  data_->setStartServer(settings_->value("StartServer", false).toBool());
  window_->setLogVisible(settings_->value("LogVisible", false).toBool());
}

// Creates the access object, the measurement on top of it and, through updateVersionInfo(), the
// executor. At the first start access_ is still null during initRelayModule(), so the rebuild in
// there does nothing.
void KorvaCalApplication::initKorvaSystem() {
  initRelayModule();
  access_ = std::make_shared<KorvaAccess>();
  selectApiBackend();
  if (measurement_) measurement_->stopBoards();
  measurement_ = measurementFactory_(access_);
  // A failure is logged and shown, but the steps below still run, so an executor exists afterwards
  // and commands get its answer instead of kNoExecutor.
  if (openKorvaSystem() != 0) {
    CAL_LOG(info) << "ERROR: Korva system initialization failed";
    window_->showError("Korva system initialization failed");
  } else {
    CAL_LOG(info) << "Korva system initialization successfull";
  }
  access_->logBoardOverview();
  updateVersionInfo();
}

// Follows the "EnablePickering" setting. It can be called again: an existing relay object is kept
// and its init() is not repeated, so the driver's load time is paid once while the support stays
// on.
void KorvaCalApplication::initRelayModule() {
  relaySupport_ = settings_ && settings_->value("EnablePickering", false).toBool();
  std::string status;
  if (!relaySupport_) {
    relay_.reset();
    status = kRelayDisabledText;
  } else {
    if (!relay_) {
      relay_ = std::make_shared<pickering_pil::PickeringPilInterface>();
      relay_->init();
    }
    status = relay_->infoText();
  }
  CAL_LOG(info) << status;
  if (logBuffer_) logBuffer_->add(std::make_shared<logging::StatusLogObject>(status));
  // The executor receives relay_ and relaySupport_ when it is built, so a change to either needs a
  // new one.
  rebuildExecutor();
}

// Only selects the back end; openKorvaSystem() loads it. Without access or window the selection
// stays as it is.
void KorvaCalApplication::selectApiBackend() {
  if (!access_ || !window_) return;
  access_->setBackend(usesNetwork(window_->settingsRecord()) ? KorvaAccess::Network : KorvaAccess::Local);
}

void KorvaCalApplication::applyNetworkConfig() {
  if (!access_ || !window_) return;
  // One copy of the record, so the interface check and both addresses come from the same state.
  const WindowSettings record = window_->settingsRecord();
  if (!usesNetwork(record)) return;
  access_->setParamStruct_Str("korvanetapi/config", "Network/IPV4/LocalIP", record.ipAddress);
  access_->setParamStruct_Str("korvanetapi/config", "Network/IPV4/NetMask", record.subnetMask);
}

// The library is loaded first, then given its network addresses, then opened, so the addresses are
// set before the open call. Also handed to the executor as its system opener. With no access
// object there is nothing to open and the result is 0.
std::int32_t KorvaCalApplication::openKorvaSystem() {
  if (!access_) return 0;
  access_->loadBackend();
  applyNetworkConfig();
  return access_->openSystemForMeasurement();
}

void KorvaCalApplication::updateVersionInfo() {
  VersionInfo versions;
  versions.server = "8.3.1 [c]";
  if (access_) {
    access_->getAPIVersion(versions.api);
    access_->getDriverVersion(versions.driver);
  }
  // Stored before the rebuild, because rebuildExecutor() reads the versions from data_.
  data_->setVersionInfo(versions);
  rebuildExecutor();
}

// Applies the settings at once when no command holds the gate, otherwise retries by timer. During
// a long command the first call logs the wait, the retries every 20 ms stay silent, and the one
// that succeeds logs the end. Settings applied without a wait are not announced here.
void KorvaCalApplication::settingsUpdated() {
  // The boards are opened anew only between two commands: a command that
  // runs (a start waiting for its results, a long wait, the command a stop
  // waits for) ends first, and the window stays live meanwhile.
  const SettingsGate::Outcome outcome = settingsGate_.tryApply([this] { applySettings(); });
  if (outcome == SettingsGate::Outcome::WaitBegun || outcome == SettingsGate::Outcome::StillWaiting) {
    if (outcome == SettingsGate::Outcome::WaitBegun) {
      const std::string text = "Settings wait for the running command to end: the boards are opened anew after it";
      CAL_LOG(info) << text;
      if (logBuffer_) logBuffer_->add(std::make_shared<logging::StatusLogObject>(text));
      Q_EMIT settingsStateChanged();
    }
    if (!settingsTimer_) {
      settingsTimer_ = new QTimer(this);
      settingsTimer_->setSingleShot(true);
      settingsTimer_->setInterval(static_cast<int>(kSettingsRetry.count()));
      connect(settingsTimer_, &QTimer::timeout, this, &KorvaCalApplication::settingsUpdated);
    }
    // Starting a timer that already runs restarts it, so several updates during one wait share a
    // single pending retry.
    settingsTimer_->start();
    return;
  }
  if (outcome == SettingsGate::Outcome::AppliedAfterWait) {
    const std::string text = "Settings applied after the running command: the boards are opened anew";
    CAL_LOG(info) << text;
    if (logBuffer_) logBuffer_->add(std::make_shared<logging::StatusLogObject>(text));
    Q_EMIT settingsStateChanged();
  }
}

// Stops every reader of the library, switches the back end, opens the boards again and then brings
// versions, executor and window up to date.
void KorvaCalApplication::applySettings() {
  // The choice of the back end lets the library go: before it nothing may
  // read it. No command runs (the gate applies settings between two), and
  // the measurement stops its boards and its thread here.
  if (access_) {
    if (measurement_) measurement_->stopBoards();
    // The boards are opened anew, as by a library reload.
    if (const auto e = executor()) e->withdrawResults();
  }
  initRelayModule();
  selectApiBackend();
  if (access_) {
    openKorvaSystem();
    access_->logBoardOverview();
    updateVersionInfo();
  }
  window_->refreshBoards();
  window_->refreshVersions();
}

// The steps run from the callers down to the library: timers and gate, worker, boards, then the
// back end itself. Releasing the library earlier would leave a command or the measurement thread
// using it.
void KorvaCalApplication::quitApplication() {
  // No command runs on against a library that is being unloaded, and no
  // measurement reads it.
  serverRun_ = false;
  if (reopenTimer_) reopenTimer_->stop();
  // Settings that wait for a command are not applied any more: the worker
  // would wait for them.
  if (settingsTimer_) settingsTimer_->stop();
  settingsGate_.giveUp();
  // The window waited for the worker's run to end; a quit that did not
  // waits here, before the library goes.
  if (worker_) {
    worker_->stop();
    worker_->clearTask();
  }
  stopPending_ = false;
  if (measurement_) measurement_->stopBoards();
  if (access_) access_->releaseBackend();
  // Port, rate and server choice come from data_, so changes made while running become the next
  // start's values.
  settings_->setValue("SerialPort", data_->portName());
  settings_->setValue("BaudRate", data_->baudRate());
  settings_->setValue("StartServer", data_->startServer());
  settings_->sync();
  endSessionLog();
}

// Builds the new executor outside the lock and takes the lock only for the swap. Does nothing
// until both access_ and data_ exist.
void KorvaCalApplication::rebuildExecutor() {
  if (!access_ || !data_) return;
  auto executor = std::make_shared<KorvaCalCommandExecutor>(access_, relay_, relaySupport_, measurement_,
                                                            data_->versionInfo(), data_->paths());
  // The callback captures this, so an executor must not be used after the application object is
  // gone.
  executor->setSystemOpener([this] { return openKorvaSystem(); });
  std::lock_guard lock(executorMutex_);
  // The withdrawn mark moves to the successor. applySettings() marks the old executor and then
  // rebuilds twice, through the relay module and the versions; without this line the mark would be
  // lost at the first swap.
  if (executor_ && executor_->resultsWithdrawn()) executor->withdrawResults();
  executor_ = std::move(executor);
}

// Returns a shared pointer copied under the lock, so a command keeps its executor alive even if
// another one is swapped in meanwhile.
std::shared_ptr<KorvaCalCommandExecutor> KorvaCalApplication::executor() const {
  std::lock_guard lock(executorMutex_);
  return executor_;
}

// The worker's calls reach the executor of the moment; before the device
// system was set up there is none.
std::int32_t KorvaCalApplication::executeSimpleCommand(commands::CMD cmd, std::string& answer) {
  // Taken before the executor is fetched, so no settings are applied between fetching and calling.
  // Declared first, it is also destroyed last, after the executor pointer was let go.
  const auto hold = settingsGate_.holdForCommand();
  const auto e = executor();
  return e ? e->executeSimpleCommand(cmd, answer) : kNoExecutor;
}
std::int32_t KorvaCalApplication::executeCommandArg1(commands::CMD cmd, std::int32_t arg, std::string& answer) {
  const auto hold = settingsGate_.holdForCommand();
  const auto e = executor();
  return e ? e->executeCommandArg1(cmd, arg, answer) : kNoExecutor;
}
std::int32_t KorvaCalApplication::executeSetIntCommand32(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                                         std::int32_t value) {
  const auto hold = settingsGate_.holdForCommand();
  const auto e = executor();
  return e ? e->executeSetIntCommand32(cmd, board, id, value) : kNoExecutor;
}
std::int32_t KorvaCalApplication::executeSetIntCommand64(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                                         std::int64_t value) {
  const auto hold = settingsGate_.holdForCommand();
  const auto e = executor();
  return e ? e->executeSetIntCommand64(cmd, board, id, value) : kNoExecutor;
}
std::int32_t KorvaCalApplication::executeGetIntCommand32(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                                         std::string& answer) {
  // Queries need the hold as well, since applying settings lets go of the library they read.
  const auto hold = settingsGate_.holdForCommand();
  const auto e = executor();
  return e ? e->executeGetIntCommand32(cmd, board, id, answer) : kNoExecutor;
}
std::int32_t KorvaCalApplication::executeGetIntCommand64(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                                         std::string& answer) {
  const auto hold = settingsGate_.holdForCommand();
  const auto e = executor();
  return e ? e->executeGetIntCommand64(cmd, board, id, answer) : kNoExecutor;
}
std::int32_t KorvaCalApplication::executeSetStrCommand(commands::CMD cmd, const std::string& target,
                                                       const std::string& item, const std::string& value) {
  const auto hold = settingsGate_.holdForCommand();
  const auto e = executor();
  return e ? e->executeSetStrCommand(cmd, target, item, value) : kNoExecutor;
}
std::int32_t KorvaCalApplication::executeGetStrCommand(commands::CMD cmd, const std::string& target,
                                                       const std::string& item, const std::string& arg,
                                                       std::string& answer) {
  const auto hold = settingsGate_.holdForCommand();
  const auto e = executor();
  // Without an executor the answer stays as the caller passed it, and only the return code tells.
  return e ? e->executeGetStrCommand(cmd, target, item, arg, answer) : kNoExecutor;
}

}  // namespace korva_cal
