// Time, processes, threads, folders and message boxes in Win32 shapes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "plat/error.h"

namespace plat {

// Millisecond tick of the multimedia timer: 32 bits over the monotonic clock,
// wrapping after about 49.7 days.
DWORD timeGetTime();
void Sleep(DWORD milliseconds);

// The monotonic clock (CLOCK_MONOTONIC, the clock of std::steady_clock) in
// nanoseconds since a fixed point.
std::uint64_t monotonicNanoseconds() noexcept;
// Sleeps until the monotonic clock reads `deadline` or later, an absolute
// deadline, so a late wake-up does not add to the next one; returns at
// once for a deadline passed. A signal does not end the sleep early.
void sleepUntilMonotonic(std::uint64_t deadline) noexcept;

DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
// The numbers of the processors the calling thread may run on (its
// affinity, which a process started under taskset or in a container's CPU
// set inherits), in increasing order; empty when it cannot be read.
std::vector<unsigned> allowedProcessors();
// How many of them there are, at least 1; the processors online when the
// affinity cannot be read. Work that keeps a processor busy is sized by it.
unsigned getProcessorCount();
// The logical processors the machine has online, whatever the calling
// thread's affinity; at least 1. Work that mostly waits is sized by it: a
// waiting thread needs no processor of its own.
unsigned machineProcessorCount();

// Names a thread for debuggers. The kernel keeps at most 15 bytes of it;
// callers keep the full name themselves.
void setThreadName(std::thread::native_handle_type thread, const std::string& name);
void setCurrentThreadName(const std::string& name);

// Fills `size` bytes from the system's random source (getrandom); false
// when the system cannot give them.
bool systemRandomBytes(void* buffer, std::size_t size) noexcept;

// Shell folder ids the library asks for.
inline constexpr int CSIDL_COMMON_DOCUMENTS = 0x002e;
inline constexpr long S_OK = 0;
inline constexpr long E_FAIL = static_cast<long>(0x80004005L);

// Writes the folder (no trailing separator, at most 259 characters) into
// `path`, a buffer of 260 bytes. The common documents folder is
// <root>/PublicDocuments and is created when missing.
long SHGetFolderPathA(int csidl, char* path);

// The user's private temporary folder <root>/Temp/ (mode 0700), with a
// trailing separator. Returns the length written, or the needed size when
// the buffer is too small, or 0 on failure (last error set).
DWORD GetTempPathA(DWORD size, char* buffer);

// <root>/Windows/System32. Same size protocol as GetTempPathA.
DWORD GetSystemDirectoryA(char* buffer, DWORD size);

// The module that contains `address` (its load base), or null.
void* moduleOfAddress(const void* address);

// The full path of a module's file; a null module is the host's executable.
// Truncates to size - 1 characters (last error ERROR_INSUFFICIENT_BUFFER);
// 0 on failure.
DWORD GetModuleFileNameA(void* module, char* buffer, DWORD size);

// A message box from library code: written to the message sink (the
// library's log) and to stderr; never blocks. Returns IDOK.
inline constexpr int IDOK = 1;
int MessageBoxA(const char* text, const char* caption, unsigned type);
void setMessageSink(std::function<void(std::string_view caption, std::string_view text)> sink);

// The text of a Win32 error number, as FormatMessage would give it.
std::string errorText(DWORD code);

}  // namespace plat
