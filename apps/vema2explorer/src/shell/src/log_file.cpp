/*
 * Starts the application log in the log folder and returns its path, or an empty string when the
 * folder or the logging fails.
 */
#include "shell/log_file.h"

#include "crash_monitor/crash_monitor.h"
#include "support/app_paths.h"
#include "uni/log.h"

namespace vema2explorer {

std::string setupLogFile(bool synchronous, int minSeverity) {
  constexpr std::uint64_t kRotationSize = 52428800;
  const std::filesystem::path folder = resolveAppPath(AppPathKind::Log);
  if (!ensureDirectory(folder)) return {};
  const std::string file = (folder / "vema2explorer.log").string();
  if (!uni::log::initLogging(file, synchronous, static_cast<UniLogSeverityLevel::T>(minSeverity), kRotationSize, false,
                             "", 0, 0, ""))
    return {};
  // Registered only after logging has started, so a failed start adds no file.
  crash_monitor::CrashMonitor::instance().addFile(file, "Application Log File");
  return file;
}

}  // namespace vema2explorer
