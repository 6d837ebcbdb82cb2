// Server and script runs: the serial-port task or the script task on the
// application's one worker, and the session log opened by the first start
// after a stop.
#include <QtCore/QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>

#include "korva_cal/cal_logger.h"
#include "korva_cal/calibration_worker.h"
#include "korva_cal/korva_cal_application.h"
#include "korva_cal/protocol_parser.h"
#include "korva_cal/server_files.h"
#include "sp_serial_port/serial_port.h"

namespace korva_cal {
namespace {

// Between two tries at a port that failed or did not open, and between two
// reports of a port that is still missing.
constexpr std::chrono::milliseconds kReopenPause{1000};
constexpr std::chrono::seconds kPortReportPause{60};

bool rateTaken(unsigned rate) {
  const std::vector<int>& rates = acceptedBaudRates();
  return std::any_of(rates.begin(), rates.end(), [&](int taken) { return static_cast<unsigned>(taken) == rate; });
}

std::string rateList() {
  std::string list = "the port takes";
  for (int rate : acceptedBaudRates()) list += " " + std::to_string(rate);
  return list;
}

}  // namespace

void KorvaCalApplication::openSessionLogOnce() {
  if (sessionLogOpen_) return;
  sessionLogOpen_ = true;
  const PathsMap paths = data_->paths();
  const auto logs = paths.find("LogPath");
  // While the session log is open the log goes there alone; standard
  // error has it again after the stop, or when no session log opens.
  closeConsoleLog();
  if (!openSessionLog(logs == paths.end() ? std::string() : logs->second)) {
    openConsoleLog();
    CAL_LOG(info) << "-> LOGGING INIT FAILED";
  }
}

void KorvaCalApplication::endSessionLog() {
  closeSessionLog();
  openConsoleLog();
}

bool KorvaCalApplication::commandLineMode() const {
  return settings_ && settings_->value("CommandLineMode", false).toBool();
}

bool KorvaCalApplication::startStopServer(bool start) {
  if (!worker_) {
    if (logBuffer_) logBuffer_->add(std::make_shared<logging::StatusLogObject>("Start/Stop Server failed"));
    return false;
  }
  if (!start) {
    CAL_LOG(info) << "Stopping Cal Server listener";
    serverRun_ = false;
    if (reopenTimer_) reopenTimer_->stop();
    endSessionLog();
    stopWorker();
    sessionLogOpen_ = false;
    return true;
  }
  if (stopPending_) finishStop();
  if (worker_->state() != uni::Thread::Stopped) return false;
  openSessionLogOnce();
  CAL_LOG(info) << "Starting KORVA_CAL listening on port " << data_->portName().toStdString() << " at "
                << data_->baudRate();
  if (listenOnPort(false)) {
    serverRun_ = true;
    return true;
  }
  if (!commandLineMode()) return false;
  // A rate the port never takes would be waited for in vain: the start
  // ends, and with it the program.
  if (!rateTaken(data_->baudRate())) {
    CAL_LOG(error) << "KORVA_CAL cannot serve port " << data_->portName().toStdString() << " at " << data_->baudRate()
                   << ": not a baud rate of the serial port";
    QCoreApplication::exit(1);
    return false;
  }
  // Without a window nobody could start the server again: it waits for
  // its port instead of serving nothing.
  serverRun_ = true;
  waitForPort();
  return true;
}

bool KorvaCalApplication::listenOnPort(bool quiet) {
  const std::string port = data_->portName().toStdString();
  const unsigned rate = data_->baudRate();
  const auto refuse = [&](const std::string& reason) {
    if (quiet) return false;
    logBuffer_->add(std::make_shared<logging::ErrorLogObject>("Could not open serial port " + port));
    CAL_LOG(error) << "Could not open port " << port << " at " << rate << reason;
    return false;
  };
  if (!rateTaken(rate)) return refuse(": baud rate not supported (" + rateList() + ")");
  sp::SerialPortSettings line;
  line.baudRate = static_cast<std::int32_t>(rate);
  line.parity = 0;
  line.dataBits = 8;
  line.flowControl = 0;
  line.stopBits = 0;
  auto serial = std::make_shared<sp::SerialPortPosix>(port, line);
  // Quiet only while trying: a port that opened reports its failures.
  serial->setQuiet(quiet);
  if (!serial->open()) return refuse("");
  serial->setQuiet(false);
  worker_->setExecutor(this);
  worker_->setTask(std::make_shared<CalCommTask>(std::move(serial)));
  worker_->start();
  return true;
}

void KorvaCalApplication::waitForPort() {
  const std::string text = "Waiting for serial port " + data_->portName().toStdString() + ": trying again every " +
                           std::to_string(kReopenPause.count()) + " ms";
  CAL_LOG(info) << text;
  logBuffer_->add(std::make_shared<logging::StatusLogObject>(text));
  // Gone now, and said so: the tries that follow report once a minute.
  lastPortReport_ = std::chrono::steady_clock::now();
  if (!reopenTimer_) {
    reopenTimer_ = new QTimer(this);
    reopenTimer_->setInterval(static_cast<int>(kReopenPause.count()));
    connect(reopenTimer_, &QTimer::timeout, this, &KorvaCalApplication::reopenServerPort);
  }
  reopenTimer_->start();
}

bool KorvaCalApplication::stopWorker() {
  if (!worker_) return false;
  if (stopPending_) return true;
  if (worker_->state() == uni::Thread::Stopped) {
    // A run that ended by itself: the stop only joins its thread.
    worker_->stop();
    worker_->clearTask();
    return false;
  }
  // The window goes on answering while the running command (a wait of up
  // to ten minutes) ends; listenerStopped finishes the stop.
  worker_->requestStop();
  stopPending_ = true;
  return true;
}

void KorvaCalApplication::finishStop() {
  // The run a stop asked to end: once its loop has ended the stop only
  // joins; a start that comes first waits for it here.
  stopPending_ = false;
  worker_->stop();
  worker_->clearTask();
  Q_EMIT workerEnded();
}

void KorvaCalApplication::reopenServerPort() {
  if (!serverRun_ || stopPending_ || !worker_ || worker_->state() != uni::Thread::Stopped) {
    reopenTimer_->stop();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  const bool report = now - lastPortReport_ >= kPortReportPause;
  if (!listenOnPort(!report)) {
    if (report) lastPortReport_ = now;
    return;
  }
  reopenTimer_->stop();
  const std::string text = "Serial port " + data_->portName().toStdString() + " open again";
  CAL_LOG(info) << text;
  logBuffer_->add(std::make_shared<logging::StatusLogObject>(text));
}

void KorvaCalApplication::listenerStopped() {
  if (!worker_) return;
  if (stopPending_) {
    finishStop();
    return;
  }
  // A script run's end is no failure.
  if (!serverRun_ || !worker_->endedOnLineError()) return;
  // The loop has ended: the stop only joins its thread.
  worker_->stop();
  worker_->clearTask();
  const std::string text = "Serial port " + data_->portName().toStdString() + " failed: communication exception";
  CAL_LOG(error) << text;
  logBuffer_->add(std::make_shared<logging::ErrorLogObject>(text));
  if (commandLineMode()) {
    waitForPort();
    return;
  }
  serverRun_ = false;
  endSessionLog();
  sessionLogOpen_ = false;
  if (window_) window_->serverEnded();
}

bool KorvaCalApplication::startStopCalibration(bool start) {
  if (!worker_) {
    if (logBuffer_) logBuffer_->add(std::make_shared<logging::StatusLogObject>("Start/Stop Calibration failed"));
    return false;
  }
  if (start) {
    if (stopPending_) finishStop();
    if (worker_->state() != uni::Thread::Stopped) return false;
    openSessionLogOnce();
    logBuffer_->add(std::make_shared<logging::StatusLogObject>("Start ..."));
    return true;
  }
  logBuffer_->add(std::make_shared<logging::StatusLogObject>("Stop ..."));
  endSessionLog();
  stopWorker();
  sessionLogOpen_ = false;
  return true;
}

bool KorvaCalApplication::readScript(const std::string& path, bool rejectUnknown,
                                     std::vector<CalCommand>& lines) const {
  std::ifstream in(path);
  if (!in) return false;
  const KorvaCalProtocolParser parser;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    CalCommand command = parser.parse(line);
    if (std::holds_alternative<commands::NoCommand>(command.command) ||
        (rejectUnknown && std::holds_alternative<commands::UnknownCommand>(command.command)))
      throw ParseError(line, number);
    lines.push_back(std::move(command));
  }
  return true;
}

bool KorvaCalApplication::runScriptFile(const std::string& path) {
  if (!worker_) return false;
  if (stopPending_) finishStop();
  if (worker_->state() != uni::Thread::Stopped) return false;
  std::vector<CalCommand> lines;
  if (!readScript(path, false, lines)) return false;
  if (lines.empty()) return true;
  worker_->setExecutor(this);
  worker_->setTask(std::make_shared<CalScriptTask>(std::move(lines)));
  worker_->start();
  return true;
}

bool KorvaCalApplication::validateScriptFile(const std::string& path) {
  std::vector<CalCommand> lines;
  return readScript(path, true, lines);
}

}  // namespace korva_cal
