// The calibration server's application: the program's frame that owns
// every other object of the server, reads its command line and
// "settings.ini", binds the device library, keeps the relay module and
// the version texts, starts and stops server and script runs, and is the
// executor the worker hands each command to. Pulls in Qt Widgets: include
// it in the program and its tests only.
#pragma once
#include <QtCore/QObject>
#include <QtCore/QSettings>
#include <QtCore/QStringListModel>
#include <QtCore/QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "korva_cal/command_executor_impl.h"
#include "korva_cal/korva_cal_window.h"
#include "korva_cal/settings_gate.h"

class QApplication;
class KorvaAccess;
namespace pickering_pil {
class PickeringPilInterface;
}

namespace korva_cal {

class CalibrationWorker;
class IfCalMeasurement;

using PathsMap = std::map<std::string, std::string>;

// Names without a digit first, then by the number from the first digit to
// the end (COM3 before COM10); names whose tail is no plain number after
// those that have one, by text; equal numbers by text.
bool comparePortNames(const std::string& a, const std::string& b);

// The accepted rates of the serial port, as the baud-rate list offers them.
const std::vector<int>& acceptedBaudRates();

class KorvaCalApplicationData : public QObject {
  Q_OBJECT

 public:
  explicit KorvaCalApplicationData(QObject* parent) : QObject(parent) {}

  void setPaths(PathsMap paths) { paths_ = std::move(paths); }
  const PathsMap& paths() const { return paths_; }
  // The path of the key, "" when the map has none.
  std::string path(const std::string& key) const;

  // Filled anew on each call.
  QStringListModel* portNameModel();
  QStringListModel* baudRateModel();

  QString portName() const { return portName_; }
  void setPortName(const QString& name) { portName_ = name; }
  unsigned baudRate() const { return baudRate_; }
  void setBaudRate(unsigned rate) { baudRate_ = rate; }
  bool startServer() const { return startServer_; }
  void setStartServer(bool start) { startServer_ = start; }
  const VersionInfo& versionInfo() const { return versions_; }
  void setVersionInfo(VersionInfo versions) { versions_ = std::move(versions); }

 private:
  PathsMap paths_;
  QStringListModel portNames_;
  QStringListModel baudRates_;
  QString portName_ = "COM1";
  unsigned baudRate_ = 115200;
  bool startServer_ = false;
  VersionInfo versions_;
};

// A script line the server cannot use: "Error in file <line>:<number>".
class ParseError : public std::runtime_error {
 public:
  ParseError(const std::string& line, int number)
      : std::runtime_error("Error in file " + line + ":" + std::to_string(number)), line_(line), number_(number) {}
  const std::string& line() const { return line_; }
  int number() const { return number_; }

 private:
  std::string line_;
  int number_;
};

// The measurement the application runs over the device system it binds.
// The program gives the measurement of its own target; the pending form
// answers the measurement commands with their pending code.
using MeasurementFactory = std::function<std::shared_ptr<IfCalMeasurement>(std::shared_ptr<KorvaAccess>)>;
std::shared_ptr<IfCalMeasurement> pendingMeasurementFactory(std::shared_ptr<KorvaAccess> access);

class KorvaCalApplication : public QObject, public IfKorvaCalCommandExecutor {
  Q_OBJECT

 public:
  KorvaCalApplication(int& argc, char** argv, WindowFactory windowFactory,
                      MeasurementFactory measurementFactory = pendingMeasurementFactory);
  ~KorvaCalApplication() override;

  int run(int argc, char** argv);
  int parseCommandLine(int argc, char** argv);
  void readSettings();
  void initKorvaSystem();
  void initRelayModule();
  void selectApiBackend();
  void applyNetworkConfig();
  // Loads the library, writes the network configuration and opens the
  // boards with the server's acquisition settings: the start-up's, a
  // settings change's and the reload command's one way to the boards.
  std::int32_t openKorvaSystem();
  void updateVersionInfo();

  // A stop asks the worker to end and returns at once; the run's
  // command ends and is answered first, and workerEnded() follows. A start
  // before that waits for the end (the window offers none until then).
  bool startStopServer(bool start);
  bool startStopCalibration(bool start);
  // Asks the worker to end its run, at once. True while it still ends:
  // workerEnded() tells when it has (GUI thread only).
  bool stopWorker();
  bool workerEnding() const { return stopPending_; }
  // Accepted settings wait for the running command to end before the boards
  // are opened anew (GUI thread only); settingsStateChanged() tells when
  // this changes.
  bool settingsWaiting() const { return settingsGate_.waiting(); }
  // Both throw ParseError for a line the grammar cannot use.
  bool runScriptFile(const std::string& path);
  bool validateScriptFile(const std::string& path);

  std::shared_ptr<QSettings> settings() const { return settings_; }
  std::shared_ptr<KorvaAccess> korvaAccess() const { return access_; }
  KorvaCalApplicationData* data() const { return data_; }
  KorvaCalWindow* window() const { return window_.get(); }
  std::shared_ptr<logging::LogBuffer> logBuffer() const { return logBuffer_; }
  std::shared_ptr<CalibrationWorker> worker() const { return worker_; }

  std::int32_t executeSimpleCommand(commands::CMD cmd, std::string& answer) override;
  std::int32_t executeCommandArg1(commands::CMD cmd, std::int32_t arg, std::string& answer) override;
  std::int32_t executeSetIntCommand32(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                      std::int32_t value) override;
  std::int32_t executeSetIntCommand64(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                      std::int64_t value) override;
  std::int32_t executeGetIntCommand32(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                      std::string& answer) override;
  std::int32_t executeGetIntCommand64(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                      std::string& answer) override;
  std::int32_t executeSetStrCommand(commands::CMD cmd, const std::string& target, const std::string& item,
                                    const std::string& value) override;
  std::int32_t executeGetStrCommand(commands::CMD cmd, const std::string& target, const std::string& item,
                                    const std::string& arg, std::string& answer) override;

 Q_SIGNALS:
  // The worker's run that a stop asked to end has ended.
  void workerEnded();
  // Accepted settings began or ended their wait for the running command.
  void settingsStateChanged();

 public Q_SLOTS:
  void quitApplication();
  void settingsUpdated();

 private Q_SLOTS:
  // The worker's loop ended (queued from its thread): after a failed line
  // the window goes back to idle; without a window the server waits for
  // its port to work again.
  void listenerStopped();
  // One more try at the port while the server waits for it.
  void reopenServerPort();

 private:
  bool commandLineMode() const;
  // The settings' new binding, relay module and boards opened anew, with
  // no command running and the measurement stopped.
  void applySettings();
  // Opens the port of the settings and starts the worker on it; quiet: a
  // port that does not open is not reported (the repeated tries).
  bool listenOnPort(bool quiet);
  void waitForPort();
  // Joins the run a stop asked to end and tells the window.
  void finishStop();
  // The executor over the current binding, relay module and versions,
  // made anew whenever one of them changes.
  void rebuildExecutor();
  std::shared_ptr<KorvaCalCommandExecutor> executor() const;
  void openSessionLogOnce();
  // Closes the session log; the log goes to standard error again.
  void endSessionLog();
  // The lines of a script with their records; throws ParseError.
  bool readScript(const std::string& path, bool rejectUnknown, std::vector<CalCommand>& lines) const;

  std::shared_ptr<QSettings> settings_;
  std::unique_ptr<QApplication> application_;
  KorvaCalApplicationData* data_ = nullptr;  // a child of this object
  WindowFactory windowFactory_;
  MeasurementFactory measurementFactory_;
  std::shared_ptr<KorvaCalWindow> window_;
  std::shared_ptr<logging::LogBuffer> logBuffer_;
  std::shared_ptr<IfCalMeasurement> measurement_;
  std::shared_ptr<KorvaAccess> access_;
  std::shared_ptr<CalibrationWorker> worker_;
  std::shared_ptr<pickering_pil::PickeringPilInterface> relay_;
  bool relaySupport_ = false;
  bool crashReports_ = true;
  bool readSettings_ = true;
  bool sessionLogOpen_ = false;
  // A serial server run is on: set by its start, cleared by its stop (GUI
  // thread only).
  bool serverRun_ = false;
  // A stop was asked of the worker and its stopped() has not come yet
  // (GUI thread only).
  bool stopPending_ = false;
  QTimer* reopenTimer_ = nullptr;  // a child of this object
  // When a port that is waited for was last reported missing.
  std::chrono::steady_clock::time_point lastPortReport_;

  // Held by the worker for each command on the executor: the boards are
  // opened anew only between two commands.
  SettingsGate settingsGate_;
  QTimer* settingsTimer_ = nullptr;   // a child of this object; the next try of waiting settings
  mutable std::mutex executorMutex_;  // guards executor_; the worker reads it, the GUI thread replaces it
  std::shared_ptr<KorvaCalCommandExecutor> executor_;
};

}  // namespace korva_cal
