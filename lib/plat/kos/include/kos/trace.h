// The software trace provider and the fatal internal errors of a driver.
#pragma once
#include <cstdint>

namespace kos {

class Device;

// Trace levels, also the provider's enable flags.
inline constexpr std::uint32_t TRACE_DEBUG = 0x1;
inline constexpr std::uint32_t TRACE_WARNING = 0x2;
inline constexpr std::uint32_t TRACE_ERROR = 0x4;

// Receives the messages of enabled levels, on the thread that writes them
// (also at interrupt level: a sink must not block for long).
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void message(std::uint32_t level, std::uint32_t deviceNumber, const char* text) = 0;
};

// Installs the sink and the enabled levels (null: messages go nowhere).
void setTraceSink(TraceSink* sink, std::uint32_t enableFlags);
bool traceEnabled(std::uint32_t level);
void traceMessage(std::uint32_t level, std::uint32_t deviceNumber, const char* text);

// A fatal internal error: what was broken, where and on which thread.
struct FatalRecord {
  std::uint32_t code = 0;
  Device* device = nullptr;  // the device whose callback was running, if any
  std::uint64_t thread = 0;
};

// Called with the record after the device is marked failed. A handler that
// returns ends the process like one that is not installed; tests install
// one that throws, so the fatal path can be observed.
using FatalHandler = void (*)(const FatalRecord&);
void setFatalHandler(FatalHandler handler);

// Records code, device and thread, marks the device failed and calls the
// handler. Never returns.
[[noreturn]] void fatal(std::uint32_t code);
// The last record (code 0 when there was none since resetFatalRecord).
FatalRecord lastFatal();
void resetFatalRecord();

// Fatal codes of the services themselves.
inline constexpr std::uint32_t FATAL_WAIT_ABOVE_PASSIVE = 0x4B4F0001;
inline constexpr std::uint32_t FATAL_PROBE_ABOVE_PASSIVE = 0x4B4F0002;
inline constexpr std::uint32_t FATAL_POOL_TAG_MISMATCH = 0x4B4F0003;
inline constexpr std::uint32_t FATAL_REQUEST_NOT_COMPLETED = 0x4B4F0004;
inline constexpr std::uint32_t FATAL_REQUEST_COMPLETED_TWICE = 0x4B4F0005;
inline constexpr std::uint32_t FATAL_UNMAPPED_REGISTER = 0x4B4F0006;
inline constexpr std::uint32_t FATAL_SPIN_LOCK_LEVEL = 0x4B4F0007;
inline constexpr std::uint32_t FATAL_CONFIG_ABOVE_DISPATCH = 0x4B4F0008;

}  // namespace kos
