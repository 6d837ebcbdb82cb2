// Start, stop and settings of the device library's logs. The life cycle
// calls initApiLogging / shutdownApiLogging; the API-level log properties
// call the setters and getters. These run inside exported calls, which the
// export frame serialises; they are also safe against statements written on
// other threads meanwhile (see ApiLog.h).
//
// Result codes: 0 success; 100007 (ERR_PARAM_INVALID) for a log file name
// outside what is allowed; 260950 (ERROR_COULD_NOT_CREATE_PATH) when a log
// folder cannot be created or a log file cannot be opened; 100010
// (ERR_INTERNAL_ERROR) when the host program's path cannot be found for an
// automatic name. A log file that cannot be opened is also reported on the
// standard error stream as "spdlog err: " and the text; its logger then runs
// without that file.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ApiLog.h"

// Starts logging: when not started, builds the loggers on the default files
// "VeMaKorva.log" and "VeMaKorva_Dev.log" in the log-files data folder (no
// rotation) and marks logging active; always writes the preamble. A file
// that cannot be opened does not stop the start and is not reported to the
// caller: it is written to the standard error stream, the other log still
// runs, and the next start (even one while logging runs) tries the files
// again. The result reports only a log folder that cannot be had.
int initApiLogging();

// Ends logging: flushes and drops the loggers, empties the handles. All
// records written before are in the files when this returns. A later
// initApiLogging starts again on the default names; level, type and append
// keep their values.
void shutdownApiLogging();

// Closes and reopens both logs with the stored settings (deleting them first
// when append is off). Used by the setters below.
int rebuildApiLoggers();

// Nine records through "A" (so in both files): a rule, version, build date,
// build time, configuration, revision, process path, changeset, the rule.
void logPreamble();

bool isLoggingStarted();

// Keeps 0, 2, 3, 4, 5, 6, 7 and 255; every other value becomes 256 (LogOff).
// Never touches the files.
void setLogLevel(int level);
int getLogLevel();

// 1 failsafe, 2 crashsafe, anything else 0 normal. A change rebuilds the
// loggers when logging has started.
int setLogType(int type);
int getLogType();

// Append (true) or overwrite (false: both logs are deleted whenever the
// loggers are built). A change rebuilds the loggers when logging has
// started.
int setLogAppend(bool append);
bool getLogAppend();

// A file name, a folder ending in a separator, or a full path (see
// generateFilename). A changed result is stored and, when logging has
// started, the loggers are rebuilt. On an error nothing changes.
int setCmdLogFileLocation(const std::string& text);
int setLogFileLocation(const std::string& text);
std::string getCmdLogFileLocation();  // the stored full paths
std::string getLogFileLocation();

// Rotation sizes in bytes, 0 for no rotation: a log that a record would take
// past the size is emptied and started again. A change rebuilds.
int setCmdLogFileRotationSize(std::uint64_t size);
int setLogFileRotationSize(std::uint64_t size);
std::uint64_t getCmdLogFileRotationSize();
std::uint64_t getLogFileRotationSize();

// The full path of a log file from `text` and the logger name ("Api" for the
// command log, "ApiDev" for the developer log):
//  - an empty logger name gives an empty path;
//  - the folder part of the text, when it is not a full path, is placed
//    under the log-files data folder (the temporary folder when that is not
//    known); it must not climb out of it with "..";
//  - a text with control characters is refused;
//  - the folder is created with its missing parents;
//  - an empty file part (empty text, or a text ending in "/") gives the
//    automatic name: logger name, "(", the host program's file name, ")_",
//    the local time as "%Y%m%d_%H%M", ".LOG"
//    (Api(viewer)_20260309_1405.LOG).
// Returns 0 and the path, or an error code (path unchanged).
int generateFilename(const std::string& text, const std::string& loggerName, std::string& path);

// The last component of the host program's executable path, extension
// included. Throws std::runtime_error "boost::dll::program_location() failed"
// when the path cannot be found.
std::string getProgramFileName();

namespace uni::log_internal {

// The registry of every LoggerHandle, in registration order. Handles
// register themselves; the logging start binds them, shutdown detaches them.
class UniSpdLogRegistry {
 public:
  static UniSpdLogRegistry& instance();
  virtual ~UniSpdLogRegistry() = default;

  void registerLoggerHandle(LoggerHandle& handle);
  void unregisterLoggerHandle(LoggerHandle& handle);
  // Empties every handle.
  void detachLoggerHandles();
  // Every empty handle named exactly `name` receives the logger.
  void bindLoggerHandles(const std::string& name, const std::shared_ptr<spdlog::logger>& logger);
  std::vector<std::string> handleNames() const;

 private:
  mutable std::mutex mutex_;  // guards handles_
  std::vector<LoggerHandle*> handles_;
};

}  // namespace uni::log_internal

namespace korva_log_testing {
// The period of the failsafe flusher (1 s unless a test changes it). Takes
// effect at the next build of the loggers.
void setFailsafeFlushPeriod(std::chrono::milliseconds period);
}  // namespace korva_log_testing
