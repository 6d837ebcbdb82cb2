// Server and script runs: the serial-port task or the script task on the
// application's one worker, and the session log opened by the first start
// after a stop.
#include <fstream>

#include "korva_cal/cal_logger.h"
#include "korva_cal/calibration_worker.h"
#include "korva_cal/korva_cal_application.h"
#include "korva_cal/protocol_parser.h"
#include "korva_cal/server_files.h"
#include "sp_serial_port/serial_port.h"

namespace korva_cal {

void KorvaCalApplication::openSessionLogOnce() {
  if (sessionLogOpen_) return;
  sessionLogOpen_ = true;
  const PathsMap paths = data_->paths();
  const auto logs = paths.find("LogPath");
  if (!openSessionLog(logs == paths.end() ? std::string() : logs->second)) CAL_LOG(info) << "-> LOGGING INIT FAILED";
}

void KorvaCalApplication::endSessionLog() {
  closeSessionLog();
  openConsoleLog();
}

bool KorvaCalApplication::startStopServer(bool start) {
  if (!worker_) {
    if (logBuffer_) logBuffer_->add(std::make_shared<logging::StatusLogObject>("Start/Stop Server failed"));
    return false;
  }
  if (!start) {
    CAL_LOG(info) << "Stopping Cal Server listener";
    endSessionLog();
    worker_->stop();
    worker_->clearTask();
    sessionLogOpen_ = false;
    return true;
  }
  if (worker_->state() != uni::Thread::Stopped) return false;
  openSessionLogOnce();
  const std::string port = data_->portName().toStdString();
  CAL_LOG(info) << "Starting KORVA_CAL listening on port " << port << " at " << data_->baudRate();
  sp::SerialPortSettings line;
  line.baudRate = static_cast<std::int32_t>(data_->baudRate());
  line.parity = 0;
  line.dataBits = 8;
  line.flowControl = 0;
  line.stopBits = 0;
  auto serial = std::make_shared<sp::SerialPortPosix>(port, line);
  if (!serial->open()) {
    logBuffer_->add(std::make_shared<logging::ErrorLogObject>("Could not open serial port " + port));
    CAL_LOG(error) << "Could not open ort " << port << " at " << data_->baudRate();
    return false;
  }
  worker_->setExecutor(this);
  worker_->setTask(std::make_shared<CalCommTask>(std::move(serial)));
  worker_->start();
  return true;
}

bool KorvaCalApplication::startStopCalibration(bool start) {
  if (!worker_) {
    if (logBuffer_) logBuffer_->add(std::make_shared<logging::StatusLogObject>("Start/Stop Calibration failed"));
    return false;
  }
  if (start) {
    if (worker_->state() != uni::Thread::Stopped) return false;
    openSessionLogOnce();
    logBuffer_->add(std::make_shared<logging::StatusLogObject>("Start ..."));
    return true;
  }
  logBuffer_->add(std::make_shared<logging::StatusLogObject>("Stop ..."));
  endSessionLog();
  worker_->stop();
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
  if (!worker_ || worker_->state() != uni::Thread::Stopped) return false;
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
