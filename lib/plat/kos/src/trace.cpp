// The trace provider and the fatal path.
#include "kos/trace.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "kos/device.h"

namespace kos {

namespace {
std::mutex traceMutex;  // guards sink and flags against a sink change mid-message
TraceSink* sink = nullptr;
std::atomic<std::uint32_t> enabled{0};

std::mutex fatalMutex;  // guards the record and the handler
FatalRecord record;
FatalHandler handler = nullptr;
}  // namespace

void setTraceSink(TraceSink* newSink, std::uint32_t enableFlags) {
  std::lock_guard lock(traceMutex);
  sink = newSink;
  // Without a sink the mask is 0, so traceEnabled answers false for any level and traceMessage
  // returns before it takes the lock.
  enabled = newSink ? enableFlags : 0;
}

bool traceEnabled(std::uint32_t level) { return (enabled.load() & level) != 0; }

void traceMessage(std::uint32_t level, std::uint32_t deviceNumber, const char* text) {
  if (!traceEnabled(level)) return;
  // The sink is called with traceMutex held, so setTraceSink returns only once a running message
  // is done with the old sink. A sink must not trace at an enabled level itself, as the mutex is
  // not recursive.
  std::lock_guard lock(traceMutex);
  if (sink) sink->message(level, deviceNumber, text);
}

void setFatalHandler(FatalHandler newHandler) {
  std::lock_guard lock(fatalMutex);
  handler = newHandler;
}

void fatal(std::uint32_t code) {
  FatalRecord now;
  now.code = code;
  now.device = currentDevice();
  now.thread = static_cast<std::uint64_t>(::gettid());
  if (now.device) markDeviceFailed(now.device);
  FatalHandler call = nullptr;
  {
    std::lock_guard lock(fatalMutex);
    record = now;
    // Copied so that the handler runs without fatalMutex and may call lastFatal; when it returns,
    // the process aborts.
    call = handler;
  }
  if (call) call(now);
  std::abort();
}

FatalRecord lastFatal() {
  std::lock_guard lock(fatalMutex);
  return record;
}

void resetFatalRecord() {
  std::lock_guard lock(fatalMutex);
  record = FatalRecord{};
}

}  // namespace kos
