// The logging interface of the device library: what every module includes to
// write into the developer log and what the export frame uses to write the
// command result line.
//
// Two log files are written through three named channels:
//   "T"  the command log: one command result line per exported call
//        (LogCommandResult), nothing else;
//   "A"  both files: the preamble and the board discovery lines
//        (getCommonLogger);
//   "D"  the developer log: trace scopes and the messages of all modules
//        (getDevLogger, KORVA_LOG).
//
// Records are filtered where they are written, never in the loggers: a
// statement carries a message level N (2, 3, 4, 5, 6, 7 or 255) and writes
// only while logging is active and the API log level is at most N. The check
// (isLogWritten) reads one atomic and nothing else, so a statement that is
// filtered out costs no formatting, no allocation and no lock. Always check
// before formatting; KORVA_LOG does that for you.
//
// Writing through a LoggerHandle that is not bound (before the loggers are
// built, while they are rebuilt, after shutdown) does nothing. The loggers
// may be rebuilt at any time by a run-time change of the log type, append
// mode, a path or a rotation size; writers on other threads are safe against
// that: a record is either written into the current loggers or dropped,
// never into a logger that has been taken down.
//
// This header keeps spdlog out: the logger type is only forward declared.
// Starting, stopping and configuring the logs is in ApiLogSettings.h.
#pragma once
#include <fmt/core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <string_view>

namespace spdlog {
class logger;
}

// The API log level values, from most to least verbose. The level is a
// plain int: 0 and 255 are valid levels without a name (0 writes every
// message but no trace record and no command result line; 255 writes only
// messages of level 255 and every command result line).
enum ApiLogLevel : int {
  LogKernelCalls = 2,
  LogFuncCalls = 3,
  LogDeveloperDebug = 4,
  LogCommand = 5,
  LogOnWarning = 6,
  LogOnError = 7,
  LogAlways = 255,  // message level that writes at every API level but LogOff
  LogOff = 256,
};

// The log types: how records reach the files.
enum ApiLogType : int {
  LogTypeNormal = 0,     // asynchronous, no forced flush
  LogTypeFailsafe = 1,   // asynchronous, every logger flushed once a second
  LogTypeCrashsafe = 2,  // synchronous, every record flushed at once
};

// Internal severity of a record.
enum class LogSeverity : int {
  Scope = 0,
  Debug = 1,
  Trace = 2,
  Info = 3,
  Assert = 4,
  Warning = 5,
  Error = 6,
  Fatal = 7,
};

// The logging library's levels, with the same numbers as
// spdlog::level::level_enum. The letter in a log line is given in brackets.
enum class SpdLevel : int {
  trace = 0,     // [T]
  debug = 1,     // [D]
  info = 2,      // [I]
  warn = 3,      // [W]
  err = 4,       // [E]
  critical = 5,  // [C]
  off = 6,
};

// Message level -> severity: 0->Fatal, 1->Error, 2 and 3->Scope, 4->Debug,
// 5->Trace, 6->Warning, 7->Error, 255->Scope, 256->Fatal, anything else
// Error.
LogSeverity toLogSeverity(int messageLevel) noexcept;
// Severity -> spdlog level: Scope->critical, Debug->debug, Trace->trace,
// Info and Assert->info, Warning->warn, Error->err, Fatal->critical.
SpdLevel toSpdlogLevel(LogSeverity severity) noexcept;
SpdLevel toSpdlogLevel(int severity) noexcept;  // out of range -> err

// Where a record was written: the line shows the last component of `file`
// and `line`.
struct LogSource {
  const char* file = "";
  int line = 0;
  const char* function = "";

  static constexpr LogSource current(std::source_location where = std::source_location::current()) noexcept {
    return LogSource{where.file_name(), static_cast<int>(where.line()), where.function_name()};
  }
};

#define KORVA_LOG_SOURCE (::LogSource{__FILE__, __LINE__, __func__})

namespace korva_log_detail {
// The API log level and the "logging active" flag in one word, so that the
// check of a statement, of a trace scope or of a command result line reads a
// single atomic. The word is the level (sign-extended) while logging is
// active and the level plus kLoggingInactive while it is not: every
// inactive word is greater than any message level, so `word <= N` is the
// whole check of a statement of level N. Written by the settings functions
// only (and by test support).
inline constexpr std::int64_t kLoggingInactive = std::int64_t{1} << 40;
extern std::atomic<std::int64_t> g_levelAndActive;

constexpr int levelInWord(std::int64_t word) noexcept {
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(word)));
}
constexpr bool activeInWord(std::int64_t word) noexcept { return word < kLoggingInactive / 2; }

// Change one half of the word and keep the other.
void storeApiLogLevel(int level) noexcept;
void storeLoggingActive(bool active) noexcept;
}  // namespace korva_log_detail

// The level check of every statement: logging is active and the API log
// level is at most `messageLevel`. One load, no lock, no allocation.
inline bool isLogWritten(int messageLevel) noexcept {
  return korva_log_detail::g_levelAndActive.load(std::memory_order_acquire) <= messageLevel;
}

// The current API log level and the "logging active" flag (both lock free).
inline int getApiLogLevel() noexcept {
  return korva_log_detail::levelInWord(korva_log_detail::g_levelAndActive.load(std::memory_order_relaxed));
}
inline bool isLoggingActive() noexcept {
  return korva_log_detail::activeInWord(korva_log_detail::g_levelAndActive.load(std::memory_order_acquire));
}

// Whether the command result line of a call with `result` is written now:
// logging is active and the level lets it through (2, 3, 4, 5 and 255 every
// line, 6 a non-zero result, 7 a positive result, other levels none). One
// load; callers test it before they format, copy or time anything for the
// line.
inline bool isResultLineWritten(int result) noexcept {
  switch (korva_log_detail::g_levelAndActive.load(std::memory_order_acquire)) {
    case LogKernelCalls:
    case LogFuncCalls:
    case LogDeveloperDebug:
    case LogCommand:
    case LogAlways:
      return true;
    case LogOnWarning:
      return result != 0;
    case LogOnError:
      return result > 0;
    default:
      return false;  // another level, or logging not active
  }
}

// A named reference to the logger of the same name. Handles are process-wide
// objects (static storage) that register themselves when constructed; the
// logging start binds every empty handle of a channel name to the new
// logger, shutdown and rebuild empty them again. No logger is ever built
// for names other than "T", "A" and "D", so handles of other names stay
// empty and write nothing.
class LoggerHandle {
 public:
  explicit LoggerHandle(std::string name);
  ~LoggerHandle();
  LoggerHandle(const LoggerHandle&) = delete;
  LoggerHandle& operator=(const LoggerHandle&) = delete;

  const std::string& name() const noexcept { return name_; }
  bool isBound() const;

  // Writes one record with the given source location at the given spdlog
  // level when the handle is bound; does nothing otherwise. Does not look
  // at the API log level: check isLogWritten first. Never throws.
  void logWithSource(const LogSource& where, SpdLevel level, std::string_view text) const noexcept;

  // The bound logger, or null. The copy keeps the logger (and its writer
  // thread) alive; prefer logWithSource, which also waits out a rebuild.
  std::shared_ptr<spdlog::logger> lock() const;

  // Used by the handle registry only.
  void bind(std::shared_ptr<spdlog::logger> logger);
  void detach();

 private:
  const std::string name_;
  mutable std::mutex mutex_;  // guards logger_
  std::shared_ptr<spdlog::logger> logger_;
};

// The developer log handle ("D") and the handle of both logs ("A").
namespace korva_log_detail {
LoggerHandle& makeDevLogger();
}  // namespace korva_log_detail
// The developer handle is asked for by every trace site: its accessor is
// inline, so a site pays one test of a guard and no call.
inline LoggerHandle& getDevLogger() {
  static LoggerHandle& handle = korva_log_detail::makeDevLogger();
  return handle;
}
LoggerHandle& getCommonLogger();
// Flushes every log that is running, so what was written so far reaches
// the files. Never throws.
void flushAllLogs() noexcept;

// Writes `text` into the developer log at the spdlog level that the
// severity of `messageLevel` gives, when isLogWritten(messageLevel).
void writeDevLog(int messageLevel, const LogSource& where, std::string_view text) noexcept;

// Writes `text` through `handle` at the given severity when logging is
// active, without looking at the API log level (the caller has decided).
void writeWithSeverity(const LoggerHandle& handle, LogSeverity severity, const LogSource& where,
                       std::string_view text) noexcept;

// A developer-log statement: KORVA_LOG(LogOnError, "board {} failed: {}", n, text).
// Arguments are formatted only when the record is written.
#define KORVA_LOG(messageLevel, ...)                                               \
  do {                                                                             \
    if (::isLogWritten(messageLevel)) {                                            \
      ::writeDevLog((messageLevel), KORVA_LOG_SOURCE, ::fmt::format(__VA_ARGS__)); \
    }                                                                              \
  } while (0)

// A text from a host (target, item, value) made fit for one log line: cut at
// its first carriage return or line feed and after at most `maxLength`
// characters. Returns a view into `text`.
std::string_view logSafeText(std::string_view text, std::size_t maxLength = 512) noexcept;
std::string_view logSafeText(const char* text, std::size_t maxLength = 512) noexcept;  // null -> ""

namespace korva_log_detail {
// Formats and writes the command result line; the filter is the caller's.
void writeCommandResultLine(int result, std::uint32_t startTick, const char* operation, int board, int command,
                            int value, const char* target, const char* item, const char* valueText) noexcept;
}  // namespace korva_log_detail

// The command result line of an exported call, written into the command log
// at info level ("I"). `startTick` is plat::timeGetTime() taken by the caller
// before the call. The texts may be null. Filter by API log level: 2, 3, 4,
// 5 and 255 write every line, 6 lines with a non-zero result, 7 lines with a
// positive result, other levels nothing (isResultLineWritten, tested here
// before anything is formatted). Forms:
//   command != 0:  " (d: % 5dms), %c, %16s, BoardId%02d, %s, %d (0x%8.8x), %s"
//                  (duration, kind W/-/E, operation, board, command name,
//                   value, value in hex, result text)
//   command == 0 and a non-empty target:
//                  " (d: % 5dms), %c, %16s, %s, %s, %-.*s, %s"
//                  (target, item, value text; each cut at its first line
//                   break, the value text also after 512 characters)
//   otherwise:     " (d: % 5dms), %c, %16s, BoardId%02d, %s\r\n"
inline void LogCommandResult(int result, std::uint32_t startTick, const char* operation, int board, int command,
                             int value, const char* target = nullptr, const char* item = nullptr,
                             const char* valueText = nullptr) noexcept {
  if (isResultLineWritten(result)) {
    korva_log_detail::writeCommandResultLine(result, startTick, operation, board, command, value, target, item,
                                             valueText);
  }
}
