// The server's command loop: a worker thread takes one line at a time from
// a task (the serial line or a script), has the executor run it and sends
// the answer line back; every line and answer also goes to the log buffer.
#pragma once
#include <QtCore/QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "korva_cal/cal_command.h"
#include "korva_cal/command_executor.h"
#include "korva_cal/log_buffer.h"
#include "uni/thread.h"

namespace sp {
class IfSerialPort;
}

namespace korva_cal {

class KorvaCalProtocolParser;

class CalTaskError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CalReadResult {
  CalCommand command;
  bool valid = false;  // false: no line this time
};

class IfCalTask {
 public:
  virtual ~IfCalTask() = default;
  virtual CalReadResult readCommand() = 0;
  virtual void writeResponse(const std::string& answer) = 0;
  virtual void close() = 0;
};

// The calibrator host on an open serial port. A line longer than
// kLongestLine bytes is cut there, the rest up to its end dropped, and the
// line answered as unknown.
class CalCommTask : public IfCalTask {
 public:
  static constexpr std::size_t kLongestLine = 64 * 1024;

  explicit CalCommTask(std::shared_ptr<sp::IfSerialPort> port);
  ~CalCommTask() override;
  // Throws CalTaskError "communication exception" on a read error.
  CalReadResult readCommand() override;
  // Adds a CR unless the answer ends with CR or LF; an empty one sends nothing.
  void writeResponse(const std::string& answer) override;
  void close() override;

 private:
  std::shared_ptr<sp::IfSerialPort> port_;
  std::shared_ptr<KorvaCalProtocolParser> parser_;
};

// The parsed lines of a script, then the end-of-script record for ever.
class CalScriptTask : public IfCalTask {
 public:
  explicit CalScriptTask(std::vector<CalCommand> lines) : lines_(std::move(lines)) {}
  CalReadResult readCommand() override;
  void writeResponse(const std::string&) override {}
  void close() override {}

 private:
  std::vector<CalCommand> lines_;
  std::size_t next_ = 0;
};

// The (code, text) of the record by its executor operation; (0, "") for
// the records that reach none.
std::pair<std::int32_t, std::string> dispatchCommand(IfKorvaCalCommandExecutor& executor, const CalCommand& command);

// Removes every sink from the logging core, which closes the session log
// file; later records reach no sink until logging is set up again.
void closeSessionLog();

class ResponseVisitor {
 public:
  // "!00; ", "!<board>; " or nothing, by the record.
  std::string statusPrefix(const CalCommand& command) const;
  // The answer line without its line end; empty for code -2.
  std::string buildResponse(const CalCommand& command, std::int32_t code, const std::string& text) const;
};

// The window follows the loop through started() and stopped(); both are
// emitted on the worker thread, so a receiver in another thread gets them
// queued.
class CalibrationWorker : public QObject, public uni::Thread {
  Q_OBJECT

 public:
  explicit CalibrationWorker(std::shared_ptr<logging::LogBuffer> logBuffer);
  ~CalibrationWorker() override;

  // Only while the worker is not running.
  void setExecutor(IfKorvaCalCommandExecutor* executor) { executor_ = executor; }
  void setTask(std::shared_ptr<IfCalTask> task) {
    task_ = std::move(task);
    stopAsked_.store(false);
  }
  void clearTask() {
    executor_ = nullptr;
    task_.reset();
  }
  // True when the last run ended because its line failed (a read error of
  // the serial task), until the next run starts.
  bool endedOnLineError() const { return lineFailed_.load(); }
  // Any thread, returns at once: the loop ends before its next read. The
  // command that runs (a long wait too) ends and is answered first; then
  // stopped() comes, and `stop` only joins. Holds until the next setTask.
  void requestStop() { stopAsked_.store(true); }

 Q_SIGNALS:
  void started();
  void stopped();

 protected:
  void run() override;

 private:
  // One line: read, executed, logged and answered; false ends the run.
  bool pass();

  std::shared_ptr<logging::LogBuffer> logBuffer_;
  IfKorvaCalCommandExecutor* executor_ = nullptr;
  std::shared_ptr<IfCalTask> task_;
  ResponseVisitor responseVisitor_;
  std::atomic<bool> lineFailed_{false};
  std::atomic<bool> stopAsked_{false};
};

}  // namespace korva_cal
