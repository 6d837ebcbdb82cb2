// Status values, interrupt levels and the calling process of the kernel
// services: the shapes the board drivers are written against.
#pragma once
#include <cstdint>

namespace kos {

using NTSTATUS = std::int32_t;

inline constexpr NTSTATUS STATUS_SUCCESS = 0;
inline constexpr NTSTATUS STATUS_ALERTED = 0x00000101;
inline constexpr NTSTATUS STATUS_UNSUCCESSFUL = static_cast<NTSTATUS>(0xC0000001);
inline constexpr NTSTATUS STATUS_NOT_IMPLEMENTED = static_cast<NTSTATUS>(0xC0000002);
inline constexpr NTSTATUS STATUS_ACCESS_VIOLATION = static_cast<NTSTATUS>(0xC0000005);
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000D);
inline constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = static_cast<NTSTATUS>(0xC0000023);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_COLLISION = static_cast<NTSTATUS>(0xC0000035);
inline constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES = static_cast<NTSTATUS>(0xC000009A);
inline constexpr NTSTATUS STATUS_IO_TIMEOUT = static_cast<NTSTATUS>(0xC00000B5);
inline constexpr NTSTATUS STATUS_DEVICE_CONFIGURATION_ERROR = static_cast<NTSTATUS>(0xC0000182);
inline constexpr NTSTATUS STATUS_INVALID_DEVICE_STATE = static_cast<NTSTATUS>(0xC0000184);
inline constexpr NTSTATUS STATUS_NOT_FOUND = static_cast<NTSTATUS>(0xC0000225);

inline constexpr bool NT_SUCCESS(NTSTATUS status) { return status >= 0; }

// Interrupt levels: requests and plug-and-play callbacks run at passive
// level, spin-lock holders and deferred calls at dispatch level, the
// interrupt service at the device level.
enum class Irql : std::uint8_t { Passive = 0, Dispatch = 2, Device = 5 };
Irql currentIrql();

// The process on whose behalf the calling thread runs. A thread runs for
// the real process unless a ProcessScope names another one: the device host
// runs each request for the process that sent it, and tests play several
// processes from one.
using ProcessId = std::uint64_t;
ProcessId currentProcess();

class ProcessScope {
 public:
  explicit ProcessScope(ProcessId process);
  ~ProcessScope();
  ProcessScope(const ProcessScope&) = delete;
  ProcessScope& operator=(const ProcessScope&) = delete;

 private:
  ProcessId previous_;
  bool hadPrevious_;
};

}  // namespace kos
