// The export frames' records, written through the library's logging.
#include "frame_log.h"

#include <string>

#include "ApiLog.h"
#include "ApiLogSettings.h"
#include "VersionManifest.h"

namespace korva_api {

void writeCallRecord(std::string_view text, const char* exportName, const char* file, int line) {
  writeWithSeverity(getDevLogger(), LogSeverity::Trace, LogSource{file, line, exportName}, text);
}

void writeLifeCycleLine(int severity, std::string_view text, const char* file, int line) {
  // Written unless logging is off (level 255 and below write).
  if (!isLogWritten(255)) return;
  writeWithSeverity(getDevLogger(), static_cast<LogSeverity>(severity), LogSource{file, line, "VeMaDriverInit"}, text);
}

int startApiLogging() { return initApiLogging(); }
void stopApiLogging() { shutdownApiLogging(); }
void writeVersionManifest(bool simulated) { VersionManifest(simulated); }

}  // namespace korva_api
