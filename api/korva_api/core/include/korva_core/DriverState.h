// The driver state every part of the library reads: the board count, the
// simulation flag, whether the driver runs, and the assertion-report hook.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// Board count of the running driver: found boards, or simulated ones.
// Written by board discovery and the simulation step under the API lock.
extern std::int32_t g_boardCount;
// True while the boards are simulated; set by the board step of the start.
extern std::atomic<bool> g_simulatedMode;

namespace korva_core {
// True from the creation of the driver singleton at the start until its
// release at the stop.
bool driverStarted();
void setDriverStarted(bool started);
}  // namespace korva_core

// "simulation/mode" as a number: exactly "SIMMODE_OFF" 0, exactly
// "SIMMODE_FORCE" 2, anything else 1.
int simulationModeFromName(const std::string& name);

// Assertion report hook: (expression, message or empty, file, line) -> int.
using AssertHandler = int (*)(const char* expression, const char* message, const char* file, int line);
void setAssertHandler(AssertHandler handler);
AssertHandler getAssertHandler();
// The handler that answers 1, installed initially and by "asserts/silent".
int silentAssertHandler(const char* expression, const char* message, const char* file, int line);
// Formats the optional printf-style message (cut at 256 bytes) and calls the
// installed handler; 1 when none is installed.
int printAssertMessage(const char* expression, const char* file, int line, const char* format = nullptr, ...);
