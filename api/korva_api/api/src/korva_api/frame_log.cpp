// The export frames' records, written through the library's logging.
#include "frame_log.h"

#include <string>

#include "ApiLog.h"
#include "ApiLogSettings.h"
#include "VersionManifest.h"

namespace korva_api {

bool callRecordWanted() { return isLogWritten(LogCommand); }

void writeCallRecord(std::string_view text, const char* exportName, const char* file, int line) {
  writeWithSeverity(getDevLogger(), LogSeverity::Trace, LogSource{file, line, exportName}, text);
}

void writeResultLine(int result, uint32_t startTick, const char* operation, int boardNo, int commandId, int value,
                     std::string_view target, std::string_view item, std::string_view valueText) {
  const std::string t(target), i(item), v(valueText);
  LogCommandResult(result, startTick, operation, boardNo, commandId, value, t.c_str(), i.c_str(), v.c_str());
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
