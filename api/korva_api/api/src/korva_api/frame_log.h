// What the export frames write into the logs: the "Call" record and the
// command result line. A thin layer over the library's logging so that the
// frames read as their steps.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ApiLog.h"
#include "plat/call_clock.h"

namespace korva_api {

// Whether the "Call" record is written (API log level at most LogCommand and
// logging active).
inline bool callRecordWanted() noexcept { return isLogWritten(LogCommand); }
// Writes the "Call" record `text` (the trace scope's entry text and "Call")
// into the developer log at severity LogKernelCalls.
void writeCallRecord(std::string_view text, const char* exportName, const char* file, int line);

// The command result line of one call; texts may be null. Nothing is
// formatted when the level does not let the line through.
inline void writeResultLine(int result, uint32_t startTick, const char* operation, int boardNo, int commandId,
                            int value, const char* target = nullptr, const char* item = nullptr,
                            const char* valueText = nullptr) noexcept {
  LogCommandResult(result, startTick, operation, boardNo, commandId, value, target, item, valueText);
}
// The same with the start marked by plat::markCallStart: the mark becomes a
// start tick only for a line that is written.
inline void writeResultLine(int result, plat::CallMark start, const char* operation, int boardNo, int commandId,
                            int value, const char* target = nullptr, const char* item = nullptr,
                            const char* valueText = nullptr) noexcept {
  if (isResultLineWritten(result)) {
    korva_log_detail::writeCommandResultLine(result, plat::tickAtMark(start), operation, boardNo, commandId, value,
                                             target, item, valueText);
  }
}

// A developer-log line of the life cycle at the given severity, with the
// caller's source location.
void writeLifeCycleLine(int severity, std::string_view text, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE());

}  // namespace korva_api

namespace korva_api {

// Starts the logs from the settings (0, or the code of a log folder that
// cannot be had; a log file that cannot be opened does not fail the start)
// and stops them.
int startApiLogging();
void stopApiLogging();
// Rewrites the version manifest.
void writeVersionManifest(bool simulated);

}  // namespace korva_api
