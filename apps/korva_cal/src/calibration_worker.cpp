// The command loop, its two tasks, the dispatch and the answer lines.
#include "korva_cal/calibration_worker.h"

#include <boost/log/core/core.hpp>
#include <chrono>
#include <thread>
#include <variant>

#include "korva_cal/cal_logger.h"
#include "korva_cal/korva_access.h"
#include "korva_cal/protocol_parser.h"
#include "sp_serial_port/serial_port.h"

namespace korva_cal {
namespace {

using namespace commands;

// Reads commands from a serial line or a script, runs them on the executor and sends back answer
// lines. run() repeats pass(): the task's readCommand() yields a record, dispatchCommand() turns
// it into a code and a text, the response visitor joins both into an answer, and the task writes
// it. The record kind decides whether an answer is sent and how it is logged. An exception, a stop
// request or the end-of-run code ends the loop, and the task is then closed.
constexpr std::uint32_t kByteTimeoutMs = 200;
// Time-outs before an idle read gives up (one more than this: 1.2 s), and
// before a line whose bytes stopped is dropped once bytes came (2.2 s).
constexpr int kIdlePatience = 5;
constexpr int kLinePatience = 10;
constexpr auto kPassPause = std::chrono::milliseconds(10);
// Must stay equal to the code the executor returns for ScriptEnd: buildResponse() stays silent on
// it and pass() ends the loop.
constexpr std::int32_t kEndOfRun = -2;

enum LogType { Command = 0, Result = 1, CommentEntry = 2, Status = 3, Error = 4 };

}  // namespace

CalCommTask::CalCommTask(std::shared_ptr<sp::IfSerialPort> port)
    : port_(std::move(port)), parser_(std::make_shared<KorvaCalProtocolParser>()) {}

CalCommTask::~CalCommTask() { close(); }

// Collects one line byte by byte. Running out of patience returns an invalid result and drops the
// partial line, which lives in this call alone; run() thereby gets to look at its stop flags
// again.
CalReadResult CalCommTask::readCommand() {
  std::string line;
  bool cut = false;
  int patience = kIdlePatience;
  for (;;) {
    char byte = 0;
    sp::ReadResult read;
    port_->read(&byte, 1, kByteTimeoutMs, read);
    if (read.status == sp::ReadResult::Timeout) {
      if (--patience < 0) return {};
      continue;
    }
    if (read.status != sp::ReadResult::Ok) throw CalTaskError("communication exception");
    // Refilled on each successful read, so the limit counts time-outs in a row and not the length
    // of the line.
    patience = kLinePatience;
    if (read.count == 0) continue;
    // Either byte ends a line, so a CR LF pair gives the line and then a second read with empty
    // text.
    if (byte == '\r' || byte == '\n') break;
    // Surplus bytes are read up to the line end but not kept, so the tail of an overlong line is
    // not taken for a new command.
    if (line.size() < kLongestLine)
      line.push_back(byte);
    else
      cut = true;
  }
  CAL_LOG(info) << printableLogText(line);
  if (cut) {
    CAL_LOG(info) << "Invalid command received: line longer than " << kLongestLine << " bytes";
    return {CalCommand{UnknownCommand{0}, line}, true};
  }
  return {parser_->parse(line), true};
}

void CalCommTask::writeResponse(const std::string& answer) {
  if (answer.empty() || !port_) return;
  std::string bytes = answer;
  if (bytes.back() != '\r' && bytes.back() != '\n') bytes.push_back('\r');
  port_->write(bytes.data(), bytes.size());
}

void CalCommTask::close() {
  // The port is dropped after closing, so a second close(), as when the destructor follows run(),
  // does nothing.
  if (!port_) return;
  port_->close();
  port_.reset();
}

CalReadResult CalScriptTask::readCommand() {
  if (next_ < lines_.size()) return {lines_[next_++], true};
  // Past the last line each further read gives ScriptEnd, which the executor answers with the
  // end-of-run code.
  return {CalCommand{SimpleCommand{ScriptEnd}, ""}, true};
}

// Picks the executor call from the record's type at compile time. The set commands have no text
// parameter, so their text stays empty. The kinds without a call (no command, empty line, comment,
// unknown) give 0, and pass() answers an unknown one with -1 itself.
std::pair<std::int32_t, std::string> dispatchCommand(IfKorvaCalCommandExecutor& executor, const CalCommand& command) {
  std::string text;
  const std::int32_t code = std::visit(
      [&](const auto& r) -> std::int32_t {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, SimpleCommand>) {
          return executor.executeSimpleCommand(r.cmd, text);
        } else if constexpr (std::is_same_v<R, CommandArg1<int>>) {
          return executor.executeCommandArg1(r.cmd, r.arg, text);
        } else if constexpr (std::is_same_v<R, KorvaSetIntCommand<int>>) {
          return executor.executeSetIntCommand32(r.cmd, r.board, r.id, r.value);
        } else if constexpr (std::is_same_v<R, KorvaSetIntCommand<std::int64_t>>) {
          return executor.executeSetIntCommand64(r.cmd, r.board, r.id, r.value);
        } else if constexpr (std::is_same_v<R, KorvaGetIntCommand<int>>) {
          return executor.executeGetIntCommand32(r.cmd, r.board, r.id, text);
        } else if constexpr (std::is_same_v<R, KorvaGetIntCommand<std::int64_t>>) {
          return executor.executeGetIntCommand64(r.cmd, r.board, r.id, text);
        } else if constexpr (std::is_same_v<R, KorvaSetStrCommand>) {
          return executor.executeSetStrCommand(r.cmd, r.target, r.item, r.value);
        } else if constexpr (std::is_same_v<R, KorvaGetStrCommand>) {
          return executor.executeGetStrCommand(r.cmd, r.target, r.item, r.arg, text);
        } else {
          return 0;
        }
      },
      command.command);
  return {code, text};
}

std::string ResponseVisitor::statusPrefix(const CalCommand& command) const {
  auto boardPrefix = [](std::int32_t board) {
    const std::string digits = std::to_string(board);
    return "!" + (digits.size() < 2 ? std::string(2 - digits.size(), '0') : "") + digits + "; ";
  };
  // The fields of a record choose its prefix: a board number is used directly, a target string
  // goes through parseBoardId(), and a record with neither, such as that of MS_WAIT, gets none.
  return std::visit(
      [&](const auto& r) -> std::string {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, UnknownCommand> || std::is_same_v<R, SimpleCommand>)
          return "!00; ";
        else if constexpr (requires { r.board; })
          return boardPrefix(r.board);
        else if constexpr (requires { r.target; })
          return boardPrefix(parseBoardId(r.target));
        else
          return "";
      },
      command.command);
}

// For a read on board 3 with code 0 and text "42" the answer is "!03; 0; 42".
std::string ResponseVisitor::buildResponse(const CalCommand& command, std::int32_t code,
                                           const std::string& text) const {
  if (code == kEndOfRun) return "";
  std::string answer = statusPrefix(command);
  // A line naming INTERNALTEST gets its failing code as a plain number, other lines get the
  // library's error text.
  if (code == 0)
    answer += "0";
  else if (command.text.find("INTERNALTEST") != std::string::npos)
    answer += std::to_string(code);
  else {
    // A code the library has no text for is still answered: by its number.
    const std::string error = KorvaAccess().toError(static_cast<std::uint32_t>(code));
    answer += error.empty() ? std::to_string(code) : error;
  }
  if (!text.empty()) answer += "; " + text;
  return answer;
}

void closeSessionLog() { boost::log::core::get()->remove_all_sinks(); }

CalibrationWorker::CalibrationWorker(std::shared_ptr<logging::LogBuffer> logBuffer)
    : uni::Thread("CalibrationWorker", false), logBuffer_(std::move(logBuffer)) {}

CalibrationWorker::~CalibrationWorker() { stop(); }

void CalibrationWorker::run() {
  lineFailed_.store(false);
  Q_EMIT started();
  CAL_LOG(info) << "KORVA_CAL listener started";
  logBuffer_->addLogEntry(Status, "KORVA_CAL listener started");
  try {
    // Both stop signals are checked before each pass; one raised during a read takes effect when
    // that pass ends.
    while (state() != Stopping && !stopAsked_.load() && pass()) {
    }
  } catch (const CalTaskError& e) {
    // Set for task errors alone; other exceptions are logged but leave the flag false.
    lineFailed_.store(true);
    logBuffer_->addLogEntry(Status, e.what());
  } catch (...) {
    logBuffer_->addLogEntry(Status, "Unknown task error");
  }
  // Reached after a normal end and after an exception alike, so the task is closed before
  // stopped() is emitted.
  if (task_) task_->close();
  CAL_LOG(info) << "KORVA_CAL listener stopped";
  logBuffer_->addLogEntry(Status, "KORVA_CAL listener stopped");
  Q_EMIT stopped();
}

bool CalibrationWorker::pass() {
  std::this_thread::sleep_for(kPassPause);
  if (!task_ || !executor_) throw CalTaskError("no task or executor");
  const CalReadResult read = task_->readCommand();
  if (!read.valid) return true;
  const CalCommand& command = read.command;
  const auto [code, text] = dispatchCommand(*executor_, command);
  if (std::holds_alternative<Comment>(command.command)) {
    logBuffer_->addLogEntry(CommentEntry, printableLogText(command.text));
  } else if (std::holds_alternative<UnknownCommand>(command.command)) {
    logBuffer_->addLogEntry(Command, printableLogText(command.text));
    const std::string answer = responseVisitor_.buildResponse(command, -1, "");
    task_->writeResponse(answer);
    logBuffer_->addLogEntry(Error, answer);
  } else if (!std::holds_alternative<NoCommand>(command.command) &&
             !std::holds_alternative<EmptyLine>(command.command)) {
    const std::string received = printableLogText(command.text);
    logBuffer_->addLogEntry(Command, received);
    const std::string answer = responseVisitor_.buildResponse(command, code, text);
    CAL_LOG(info) << answer << "; " << received;
    task_->writeResponse(answer);
    logBuffer_->addLogEntry(Result, answer);
  }
  return code != kEndOfRun;
}

}  // namespace korva_cal
