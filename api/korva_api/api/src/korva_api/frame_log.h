// What the export frames write into the logs: the "Call" record and the
// command result line. A thin layer over the library's logging so that the
// frames read as their steps.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace korva_api {

// Whether the "Call" record is written (API log level at most LogCommand and
// logging active).
bool callRecordWanted();
// Writes the "Call" record `text` (the trace scope's entry text and "Call")
// into the developer log at severity LogKernelCalls.
void writeCallRecord(std::string_view text, const char* exportName, const char* file, int line);

// The command result line of one call.
void writeResultLine(int result, uint32_t startTick, const char* operation, int boardNo, int commandId, int value,
                     std::string_view target = {}, std::string_view item = {}, std::string_view valueText = {});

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
