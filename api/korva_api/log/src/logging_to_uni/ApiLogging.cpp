// The device library's loggers: settings, building and taking down the
// loggers, the preamble, the level mappings and the command result line.
#include <plat/system.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiLogSettings.h"
#include "BuildInfo.h"
#include "CommandCodes.h"
#include "LogInternals.h"
#include "LogResultCodes.h"
#include "RepeatedLogLines.h"
#include "line_repeats/line_repeats.h"

static_assert(static_cast<int>(SpdLevel::trace) == spdlog::level::trace);
static_assert(static_cast<int>(SpdLevel::debug) == spdlog::level::debug);
static_assert(static_cast<int>(SpdLevel::info) == spdlog::level::info);
static_assert(static_cast<int>(SpdLevel::warn) == spdlog::level::warn);
static_assert(static_cast<int>(SpdLevel::err) == spdlog::level::err);
static_assert(static_cast<int>(SpdLevel::critical) == spdlog::level::critical);
static_assert(static_cast<int>(SpdLevel::off) == spdlog::level::off);

namespace korva_log_detail {
// Level 0, logging not active.
std::atomic<std::int64_t> g_levelAndActive{kLoggingInactive};

void storeApiLogLevel(int level) noexcept {
  std::int64_t word = g_levelAndActive.load(std::memory_order_relaxed);
  while (!g_levelAndActive.compare_exchange_weak(word, (activeInWord(word) ? 0 : kLoggingInactive) + level,
                                                 std::memory_order_acq_rel, std::memory_order_relaxed)) {
  }
}

void storeLoggingActive(bool active) noexcept {
  std::int64_t word = g_levelAndActive.load(std::memory_order_relaxed);
  while (!g_levelAndActive.compare_exchange_weak(word, (active ? 0 : kLoggingInactive) + levelInWord(word),
                                                 std::memory_order_acq_rel, std::memory_order_relaxed)) {
  }
}
}  // namespace korva_log_detail

namespace {

using korva_log_detail::storeLoggingActive;

constexpr const char* kLinePattern = "%Y-%m-%d %H:%M:%S.%f %t %n [%L] [%s:%#] %v";
constexpr std::size_t kQueueSize = 0x8000;
constexpr const char* kDefaultCmdLog = "VeMaKorva.log";
constexpr const char* kDefaultDevLog = "VeMaKorva_Dev.log";

LoggerHandle& commandLogger() {
  static LoggerHandle handle("T");
  return handle;
}

// Flushes the loggers it was given at a fixed period until stopped.
class PeriodicFlusher {
 public:
  PeriodicFlusher(std::chrono::milliseconds period, std::vector<std::shared_ptr<spdlog::logger>> loggers)
      : loggers_(std::move(loggers)), thread_([this, period] { run(period); }) {}
  ~PeriodicFlusher() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  void run(std::chrono::milliseconds period) {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, period, [this] { return stop_; })) {
      for (const auto& logger : loggers_) logger->flush();
    }
  }

  std::mutex mutex_;  // guards stop_
  std::condition_variable wake_;
  bool stop_ = false;
  std::vector<std::shared_ptr<spdlog::logger>> loggers_;
  std::thread thread_;
};

// What a handle holds: the logger together with the writer thread pool of
// the asynchronous types, so a logger in use never outlives its pool.
struct BoundLogger {
  std::shared_ptr<spdlog::details::thread_pool> pool;
  std::shared_ptr<spdlog::logger> logger;
};

// A sink that writes nothing and counts the flushes the writer thread has
// carried out on it: the end mark of a drain.
class DrainMarkSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::uint64_t flushesSeen() {
    std::lock_guard lock(seenMutex_);
    return seen_;
  }
  void waitForFlushesPast(std::uint64_t count) {
    std::unique_lock lock(seenMutex_);
    seenChanged_.wait(lock, [this, count] { return seen_ > count; });
  }

 private:
  void sink_it_(const spdlog::details::log_msg&) override {}
  void flush_() override {
    {
      std::lock_guard lock(seenMutex_);
      ++seen_;
    }
    seenChanged_.notify_all();
  }

  std::mutex seenMutex_;  // guards seen_
  std::condition_variable seenChanged_;
  std::uint64_t seen_ = 0;
};

// The writer thread pool of the asynchronous types. Its queue of 32,768
// records costs more to build and take down than the whole rest of a
// logger build, so one pool serves every build of the process and goes with
// the library. Taking loggers down drains it instead: a flush queued behind
// every record already queued returns once the single writer thread has
// written them all, so the files are complete and the records release the
// loggers they hold.
class WriterPool {
 public:
  const std::shared_ptr<spdlog::details::thread_pool>& pool() {
    if (!pool_) {
      pool_ = std::make_shared<spdlog::details::thread_pool>(kQueueSize, 1, [] {});
      mark_ = std::make_shared<DrainMarkSink>();
      marker_ = std::make_shared<spdlog::async_logger>("drain", mark_, pool_, spdlog::async_overflow_policy::block);
    }
    return pool_;
  }
  // Returns once every record queued before the call has been written.
  void drain() {
    if (!pool_) return;
    const std::uint64_t before = mark_->flushesSeen();
    marker_->flush();
    mark_->waitForFlushesPast(before);
  }

 private:
  // The pool is declared last so that it goes first: its destructor joins
  // the writer thread, which then no longer uses the mark.
  std::shared_ptr<DrainMarkSink> mark_;
  std::shared_ptr<spdlog::logger> marker_;
  std::shared_ptr<spdlog::details::thread_pool> pool_;
};

struct LogState {
  // Settings (guarded by control).
  int type = LogTypeNormal;
  bool append = true;
  std::string cmdPath = kDefaultCmdLog;
  std::string devPath = kDefaultDevLog;
  std::uint64_t cmdRotation = 0;
  std::uint64_t devRotation = 0;
  bool started = false;
  // A log file of the last build could not be opened; the next start
  // tries the files again.
  bool fileMissing = false;
  std::chrono::milliseconds flushPeriod{1000};

  // The built loggers (changed only under control and the exclusive gate).
  WriterPool writer;
  std::shared_ptr<spdlog::details::thread_pool> pool;  // of the current build; null when synchronous
  std::vector<std::shared_ptr<spdlog::logger>> loggers;
  std::unique_ptr<PeriodicFlusher> flusher;
};

std::mutex& control() {
  static std::mutex m;  // serialises start, stop, rebuild and the setters
  return m;
}

LogState& state() {
  static LogState s;  // guarded by control()
  return s;
}

// Keeps the write gate closed for its lifetime: no record is being written
// into the loggers while they are taken down or built.
class ExclusiveGate {
 public:
  ExclusiveGate() { korva_log_detail::writeGate().close(); }
  ~ExclusiveGate() { korva_log_detail::writeGate().open(); }
  ExclusiveGate(const ExclusiveGate&) = delete;
  ExclusiveGate& operator=(const ExclusiveGate&) = delete;
};

// Drops the loggers. The pool is drained first: what is still queued is
// written, so the files are complete and the loggers and sinks are no
// longer used by the writer thread when they go.
void dropLoggersLocked(LogState& s) {
  uni::log_internal::UniSpdLogRegistry::instance().detachLoggerHandles();
  s.flusher.reset();
  if (s.pool) s.writer.drain();
  s.pool.reset();
  s.loggers.clear();
}

void shutdownLocked(LogState& s) {
  if (!s.started) return;
  storeLoggingActive(false);
  {
    ExclusiveGate gate;
    for (const auto& logger : s.loggers) {
      try {
        logger->flush();
      } catch (...) {
      }
    }
    dropLoggersLocked(s);
  }
  s.started = false;
}

}  // namespace

void flushAllLogs() noexcept {
  try {
    std::lock_guard lock(control());
    LogState& s = state();
    if (!s.started) return;
    for (const auto& logger : s.loggers) logger->flush();
  } catch (...) {
    // A log that cannot be flushed keeps its records for the next flush.
  }
}

namespace {

// Deletes a log file before an overwriting build. Only full paths are
// deleted: the initial bare names were never opened.
bool deleteLogFile(const std::string& path) {
  if (path.empty() || !std::filesystem::path(path).is_absolute()) return true;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return !ec;
}

std::shared_ptr<spdlog::sinks::sink> makeFileSink(const std::string& path, std::uint64_t rotation, int& result) {
  try {
    if (rotation != 0) {
      return std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, static_cast<std::size_t>(rotation), 0);
    }
    return std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false);
  } catch (const std::exception& e) {
    std::cerr << "spdlog err: " << e.what() << std::endl;
    result = korva_log_detail::kCouldNotCreatePath;
    return nullptr;
  }
}

// Builds "T", "A" and "D" on the given files and binds the handles.
int createApiLoggersLocked(LogState& s, const std::string& cmdPath, std::uint64_t cmdRotation,
                           const std::string& devPath, std::uint64_t devRotation) {
  int result = 0;
  const bool async = s.type != LogTypeCrashsafe;
  ExclusiveGate gate;
  dropLoggersLocked(s);

  if (async) s.pool = s.writer.pool();

  if (!s.append) {
    // The paths stored before this build; a failure ends the deleting.
    if (deleteLogFile(s.cmdPath)) deleteLogFile(s.devPath);
  }

  std::vector<spdlog::sink_ptr> cmdSinks;
  std::vector<spdlog::sink_ptr> devSinks;
  if (!cmdPath.empty()) {
    s.cmdPath = cmdPath;
    s.cmdRotation = cmdRotation;
    if (auto sink = makeFileSink(cmdPath, cmdRotation, result)) cmdSinks.push_back(std::move(sink));
  }
  if (!devPath.empty()) {
    s.devPath = devPath;
    s.devRotation = devRotation;
    if (auto sink = makeFileSink(devPath, devRotation, result)) devSinks.push_back(std::move(sink));
  }
  s.fileMissing = result != 0;
  std::vector<spdlog::sink_ptr> allSinks = cmdSinks;
  allSinks.insert(allSinks.end(), devSinks.begin(), devSinks.end());

  auto& registry = uni::log_internal::UniSpdLogRegistry::instance();
  const std::pair<const char*, const std::vector<spdlog::sink_ptr>*> channels[] = {
      {"T", &cmdSinks}, {"A", &allSinks}, {"D", &devSinks}};
  for (const auto& [name, sinks] : channels) {
    std::shared_ptr<spdlog::logger> logger;
    if (async) {
      logger = std::make_shared<spdlog::async_logger>(name, sinks->begin(), sinks->end(), s.pool,
                                                      spdlog::async_overflow_policy::block);
    } else {
      logger = std::make_shared<spdlog::logger>(name, sinks->begin(), sinks->end());
    }
    logger->set_level(spdlog::level::trace);
    logger->set_error_handler([](const std::string& message) { std::cerr << "spdlog err: " << message << std::endl; });
    auto bound = std::make_shared<BoundLogger>(BoundLogger{s.pool, logger});
    registry.bindLoggerHandles(name, std::shared_ptr<spdlog::logger>(bound, bound->logger.get()));
    s.loggers.push_back(std::move(logger));
  }

  for (const auto& logger : s.loggers) {
    if (s.type == LogTypeCrashsafe)
      logger->flush_on(spdlog::level::trace);
    else
      logger->flush_on(spdlog::level::off);
    logger->set_formatter(
        std::make_unique<spdlog::pattern_formatter>(kLinePattern, spdlog::pattern_time_type::local, "\r\n"));
  }
  if (s.type == LogTypeFailsafe) s.flusher = std::make_unique<PeriodicFlusher>(s.flushPeriod, s.loggers);
  return result;
}

int rebuildLocked(LogState& s) {
  storeLoggingActive(false);
  shutdownLocked(s);
  s.started = true;
  const int result = createApiLoggersLocked(s, s.cmdPath, s.cmdRotation, s.devPath, s.devRotation);
  storeLoggingActive(true);
  return result;
}

}  // namespace

LoggerHandle& korva_log_detail::makeDevLogger() {
  static LoggerHandle handle("D");
  return handle;
}

LoggerHandle& getCommonLogger() {
  static LoggerHandle handle("A");
  return handle;
}

namespace {
// The three handles exist from the moment the library is loaded.
[[maybe_unused]] const bool handlesRegistered = (commandLogger(), getCommonLogger(), getDevLogger(), true);
}  // namespace

// ---- level mappings ------------------------------------------------------

LogSeverity toLogSeverity(int messageLevel) noexcept {
  switch (messageLevel) {
    case 0:
      return LogSeverity::Fatal;
    case 1:
      return LogSeverity::Error;
    case 2:
    case 3:
      return LogSeverity::Scope;
    case 4:
      return LogSeverity::Debug;
    case 5:
      return LogSeverity::Trace;
    case 6:
      return LogSeverity::Warning;
    case 7:
      return LogSeverity::Error;
    case 255:
      return LogSeverity::Scope;
    case 256:
      return LogSeverity::Fatal;
    default:
      return LogSeverity::Error;
  }
}

SpdLevel toSpdlogLevel(int severity) noexcept {
  switch (severity) {
    case 0:
      return SpdLevel::critical;
    case 1:
      return SpdLevel::debug;
    case 2:
      return SpdLevel::trace;
    case 3:
    case 4:
      return SpdLevel::info;
    case 5:
      return SpdLevel::warn;
    case 6:
      return SpdLevel::err;
    case 7:
      return SpdLevel::critical;
    default:
      return SpdLevel::err;
  }
}

SpdLevel toSpdlogLevel(LogSeverity severity) noexcept { return toSpdlogLevel(static_cast<int>(severity)); }

void writeDevLog(int messageLevel, const LogSource& where, std::string_view text) noexcept {
  if (!isLogWritten(messageLevel)) return;
  getDevLogger().logWithSource(where, toSpdlogLevel(toLogSeverity(messageLevel)), text);
}

void writeWithSeverity(const LoggerHandle& handle, LogSeverity severity, const LogSource& where,
                       std::string_view text) noexcept {
  if (!isLoggingActive()) return;
  handle.logWithSource(where, toSpdlogLevel(severity), text);
}

std::string_view logSafeText(std::string_view text, std::size_t maxLength) noexcept {
  const std::size_t lineBreak = text.find_first_of("\r\n");
  if (lineBreak != std::string_view::npos) text = text.substr(0, lineBreak);
  return text.substr(0, std::min(text.size(), maxLength));
}

std::string_view logSafeText(const char* text, std::size_t maxLength) noexcept {
  return text == nullptr ? std::string_view() : logSafeText(std::string_view(text), maxLength);
}

// ---- start, stop, settings -----------------------------------------------

int initApiLogging() {
  int result = 0;
  {
    std::lock_guard lock(control());
    LogState& s = state();
    if (!s.started) {
      s.started = true;
      std::string cmdPath;
      std::string devPath;
      const int cmdResult = generateFilename(kDefaultCmdLog, "Api", cmdPath);
      const int devResult = generateFilename(kDefaultDevLog, "ApiDev", devPath);
      result = cmdResult != 0 ? cmdResult : devResult;
      // A file that cannot be opened has been reported on the standard
      // error stream; the start goes on with the logs that could be opened.
      createApiLoggersLocked(s, cmdPath, 0, devPath, 0);
      storeLoggingActive(true);
    } else if (s.fileMissing) {
      rebuildLocked(s);
    }
  }
  logPreamble();
  return result;
}

namespace {
// The counts of repeated lines not written yet (defined with the command
// result line).
void flushRepeatedResults() noexcept;
}  // namespace

void shutdownApiLogging() {
  flushRepeatedResults();
  std::lock_guard lock(control());
  shutdownLocked(state());
}

int rebuildApiLoggers() {
  std::lock_guard lock(control());
  return rebuildLocked(state());
}

bool isLoggingStarted() {
  std::lock_guard lock(control());
  return state().started;
}

void logPreamble() {
  if (!isLoggingActive()) return;
  char process[255] = {};
  plat::GetModuleFileNameA(nullptr, process, sizeof process);
  const std::string rule(51, '=');
  const std::string lines[] = {
      rule,
      std::string("Version:        ") + BuildInfo::fullVersion,
      std::string("BuildDate:      ") + BuildInfo::compileDate,
      std::string("BuildTime:      ") + BuildInfo::compileTime,
      std::string("Configuration:  ") + BuildInfo::configuration,
      std::string("Revision:       ") + BuildInfo::revision,
      std::string("Process:        ") + process,
      std::string("Changeset:      ") + BuildInfo::changeset,
      rule,
  };
  for (const std::string& line : lines) getCommonLogger().logWithSource(KORVA_LOG_SOURCE, SpdLevel::info, line);
}

void setLogLevel(int level) {
  switch (level) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 255:
      break;
    default:
      level = LogOff;
  }
  korva_log_detail::storeApiLogLevel(level);
}

int getLogLevel() { return getApiLogLevel(); }

int setLogType(int type) {
  if (type != LogTypeFailsafe && type != LogTypeCrashsafe) type = LogTypeNormal;
  std::lock_guard lock(control());
  LogState& s = state();
  if (s.type == type) return 0;
  s.type = type;
  return s.started ? rebuildLocked(s) : 0;
}

int getLogType() {
  std::lock_guard lock(control());
  return state().type;
}

int setLogAppend(bool append) {
  std::lock_guard lock(control());
  LogState& s = state();
  if (s.append == append) return 0;
  s.append = append;
  return s.started ? rebuildLocked(s) : 0;
}

bool getLogAppend() {
  std::lock_guard lock(control());
  return state().append;
}

namespace {
int setLocation(const std::string& text, const char* loggerName, std::string LogState::*stored) {
  std::string path;
  // The folder is made before the lock: nothing here writes a record.
  if (const int rc = generateFilename(text, loggerName, path); rc != 0) return rc;
  std::lock_guard lock(control());
  LogState& s = state();
  if (s.*stored == path) return 0;
  s.*stored = path;
  return s.started ? rebuildLocked(s) : 0;
}

int setRotation(std::uint64_t size, std::uint64_t LogState::*stored) {
  std::lock_guard lock(control());
  LogState& s = state();
  if (s.*stored == size) return 0;
  s.*stored = size;
  return s.started ? rebuildLocked(s) : 0;
}
}  // namespace

int setCmdLogFileLocation(const std::string& text) { return setLocation(text, "Api", &LogState::cmdPath); }
int setLogFileLocation(const std::string& text) { return setLocation(text, "ApiDev", &LogState::devPath); }

std::string getCmdLogFileLocation() {
  std::lock_guard lock(control());
  return state().cmdPath;
}

std::string getLogFileLocation() {
  std::lock_guard lock(control());
  return state().devPath;
}

int setCmdLogFileRotationSize(std::uint64_t size) { return setRotation(size, &LogState::cmdRotation); }
int setLogFileRotationSize(std::uint64_t size) { return setRotation(size, &LogState::devRotation); }

std::uint64_t getCmdLogFileRotationSize() {
  std::lock_guard lock(control());
  return state().cmdRotation;
}

std::uint64_t getLogFileRotationSize() {
  std::lock_guard lock(control());
  return state().devRotation;
}

void korva_log_testing::setFailsafeFlushPeriod(std::chrono::milliseconds period) {
  std::lock_guard lock(control());
  state().flushPeriod = period;
}

// ---- command result line ---------------------------------------------------

namespace {

// The repeated lines of one log, counted by their kind (line_repeats.h):
// the first line of a kind is written, the lines of that kind within a
// second after it are counted, and a count line "<the latest line>
// (repeated N times)" is written at most once a second while they go on
// and at the end of the logs.
class RepeatedLines {
 public:
  explicit RepeatedLines(LoggerHandle& (*handle)()) : handle_(handle) {}

  // Whether `text` is counted instead of written; writes the count lines
  // that are due. Its kind is its text from `from` on, numbers and all: the
  // library's lines name the registers, values and calls they are about.
  bool counted(SpdLevel level, std::string_view text, std::size_t from = 0) {
    // A line end of the line's own form goes behind the count.
    const bool lineEnd = text.size() >= 2 && text.substr(text.size() - 2) == "\r\n";
    const std::string_view line = lineEnd ? text.substr(0, text.size() - 2) : text;
    const std::string_view kindText = line.substr(std::min(from, line.size()));
    const std::uint64_t kind = line_repeats::kindOfText(0, kindText.data(), kindText.size());
    const auto now = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    line_repeats::Outcome outcome;
    {
      std::lock_guard lock(mutex_);
      table_.take(kind, static_cast<std::uint32_t>(level), line.data(), line.size(), now, &outcome);
    }
    for (std::uint32_t i = 0; i < outcome.counts; ++i) write(outcome.count[i], lineEnd);
    return !outcome.writeLine;
  }
  void forget() {
    std::lock_guard lock(mutex_);
    table_ = line_repeats::Table{};
  }
  // The counts not written yet; the next line of each kind is written.
  void flush() {
    for (;;) {
      line_repeats::CountLine count;
      {
        std::lock_guard lock(mutex_);
        if (!table_.takeCount(&count)) return;
      }
      write(count, false);
    }
  }

 private:
  void write(const line_repeats::CountLine& count, bool lineEnd) {
    char text[line_repeats::kLineBytes + 64];
    std::size_t n = line_repeats::formatCountLine(count, text, sizeof text - 2);
    if (lineEnd) {
      std::memcpy(text + n, "\r\n", 3);
      n += 2;
    }
    handle_().logWithSource(KORVA_LOG_SOURCE, static_cast<SpdLevel>(count.level), std::string_view(text, n));
  }

  LoggerHandle& (*handle_)();
  std::mutex mutex_;  // guards table_
  line_repeats::Table table_;
};

// The command log counts the lines of failed and warned calls; the
// developer log the lines that trace scopes write for a message of their
// function (countedTraceLine).
RepeatedLines& repeatedResults() {
  static RepeatedLines results(&commandLogger);
  return results;
}
RepeatedLines& repeatedTraceLines() {
  static RepeatedLines lines(&getDevLogger);
  return lines;
}

void flushRepeatedResults() noexcept {
  try {
    repeatedResults().flush();
    repeatedTraceLines().flush();
  } catch (...) {
    // Logging never fails a call.
  }
}

}  // namespace

void korva_log_testing::forgetRepeatedLines() {
  repeatedResults().forget();
  repeatedTraceLines().forget();
}

void korva_log_testing::writeRepeatedCounts() { flushRepeatedResults(); }

bool korva_log_detail::countedTraceLine(SpdLevel level, std::string_view text) noexcept {
  try {
    return repeatedTraceLines().counted(level, text);
  } catch (...) {
    return false;  // written, as without the count
  }
}

void korva_log_detail::writeCommandResultLine(int result, std::uint32_t startTick, const char* operation, int board,
                                              int command, int value, const char* target, const char* item,
                                              const char* valueText) noexcept {
  try {
    const char kind = result < 0 ? 'W' : (result == 0 ? '-' : 'E');
    const int duration = static_cast<int>(plat::timeGetTime() - startTick);
    const char* resultText = getErrorConstantText(result);
    if (resultText == nullptr || *resultText == '\0') resultText = "ERR_NONE (0)";
    if (operation == nullptr) operation = "";

    char line[2048];
    if (command != 0) {
      const std::string name = getCommandName(static_cast<std::uint32_t>(command));
      std::snprintf(line, sizeof line, " (d: % 5dms), %c, %16s, BoardId%02d, %s, %d (0x%8.8x), %s", duration, kind,
                    operation, board, name.c_str(), value, static_cast<unsigned>(value), resultText);
    } else if (target != nullptr && *target != '\0') {
      // Host texts end at their first line break, so they cannot forge lines.
      const std::string_view targetText = logSafeText(target, sizeof line);
      const std::string_view itemText = logSafeText(item, sizeof line);
      const std::string_view valueLine = logSafeText(valueText, 512);
      std::snprintf(line, sizeof line, " (d: % 5dms), %c, %16s, %.*s, %.*s, %-.*s, %s", duration, kind, operation,
                    static_cast<int>(targetText.size()), targetText.data(), static_cast<int>(itemText.size()),
                    itemText.data(), static_cast<int>(valueLine.size()), valueLine.data(), resultText);
    } else {
      std::snprintf(line, sizeof line, " (d: % 5dms), %c, %16s, BoardId%02d, %s\r\n", duration, kind, operation, board,
                    resultText);
    }
    // The duration prefix " (d: % 5dms), " ends at the first ", ": lines
    // that differ in it alone are one kind.
    const char* answer = std::strstr(line, "), ");
    const std::size_t prefix = answer ? static_cast<std::size_t>(answer - line) + 3 : 0;
    if (kind != '-' && repeatedResults().counted(SpdLevel::info, line, prefix)) return;
    commandLogger().logWithSource(KORVA_LOG_SOURCE, SpdLevel::info, line);
  } catch (...) {
    // Logging never fails a call.
  }
}
