/*
 * Holds process-wide driver state behind small accessors: whether the driver has started, the
 * simulation settings and the assert handler. An assert formats its message first, then passes it
 * to whichever handler is stored at that moment, so a handler swapped in applies from the next
 * assert on.
 */
#include "korva_core/DriverState.h"

#include <cstdarg>
#include <cstdio>

std::int32_t g_boardCount = 0;
std::atomic<bool> g_simulatedMode{false};

namespace korva_core {
namespace {
std::atomic<bool> started{false};
}  // namespace

bool driverStarted() { return started.load(); }
void setDriverStarted(bool value) { started.store(value); }

}  // namespace korva_core

// The match is exact and case-sensitive; any other name, an empty one included, gives 1.
int simulationModeFromName(const std::string& name) {
  if (name == "SIMMODE_OFF") return 0;
  if (name == "SIMMODE_FORCE") return 2;
  return 1;
}

int silentAssertHandler(const char*, const char*, const char*, int) { return 1; }

namespace {
std::atomic<AssertHandler> assertHandler{&silentAssertHandler};
}  // namespace

void setAssertHandler(AssertHandler handler) { assertHandler.store(handler); }
AssertHandler getAssertHandler() { return assertHandler.load(); }

int printAssertMessage(const char* expression, const char* file, int line, const char* format, ...) {
  // Longer texts are cut to 255 characters plus the terminator; a null format leaves the message
  // empty.
  char message[256] = {};
  if (format) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
  }
  AssertHandler handler = assertHandler.load();
  // With a null handler stored the answer is 1, the same as from the silent one.
  return handler ? handler(expression, message, file, line) : 1;
}
