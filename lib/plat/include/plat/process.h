// Starting a program and waiting for it, in the shapes of ShellExecuteExA,
// WaitForSingleObject and GetExitCodeProcess. The program is started
// directly with posix_spawn, never through a shell: the file is the program
// itself and the parameters are split into arguments as a Windows command
// line is (CommandLineToArgvW's rules). Every start is journaled (verb,
// file, parameters). The verb "runas" asks for administrator rights: the
// machine's `elevationPrompt` answers the prompt ("decline": the start fails
// with ERROR_CANCELLED) and the program runs elevated
// (KORVA_PLAT_ELEVATED=1). A file that ends in ".exe" and does not exist is
// looked for without that ending.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/error.h"
#include "plat/file.h"

namespace plat {

inline constexpr unsigned SEE_MASK_NOCLOSEPROCESS = 0x00000040;
inline constexpr int SW_HIDE = 0;
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD STILL_ACTIVE = 259;

struct SHELLEXECUTEINFOA {
  DWORD cbSize = sizeof(SHELLEXECUTEINFOA);
  unsigned fMask = 0;
  void* hwnd = nullptr;
  const char* lpVerb = nullptr;        // null, "open" or "runas"
  const char* lpFile = nullptr;        // the program's path
  const char* lpParameters = nullptr;  // its command line
  const char* lpDirectory = nullptr;   // working folder; null keeps the caller's
  int nShow = SW_HIDE;
  void* hInstApp = nullptr;
  HANDLE hProcess = nullptr;  // set with SEE_MASK_NOCLOSEPROCESS
};

// Starts the program; false with the last error when it cannot be started
// (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_NOT_SUPPORTED for a
// verb other than "open" and "runas", ERROR_CANCELLED for a declined prompt).
bool ShellExecuteExA(SHELLEXECUTEINFOA* info);

// For process handles: WAIT_OBJECT_0 once the process has ended,
// WAIT_TIMEOUT when it still runs after `milliseconds`, WAIT_FAILED for a
// handle that is no process.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// STILL_ACTIVE while the process runs; its exit status, or 128 + the
// signal number when a signal ended it.
bool GetExitCodeProcess(HANDLE process, DWORD* exitCode);
// Ends the process with SIGKILL; its exit code then reads 128 + 9.
bool TerminateProcess(HANDLE process, unsigned exitCode);

// A hidden program of its own console, as a start without the caller's
// console runs it: its standard output and error are not this process's
// but are read here, each line handed to `line` (on the caller's thread;
// a last line without its end too), and its standard input is empty. Waits
// up to `milliseconds` for the program to end and ends it with SIGKILL
// when it has not, together with every program it started (it runs in a
// process group of its own). Journaled as a ShellExecuteExA start without a verb.
struct HiddenRun {
  bool started = false;  // false: the last error says why
  bool ended = false;    // false: still running after the wait, then killed
  DWORD exitCode = 0;    // as GetExitCodeProcess gives it, once ended
};
HiddenRun runHiddenProgram(const std::string& file, const std::string& parameters, DWORD milliseconds,
                           const std::function<void(std::string_view line)>& line);

// The file a start of `file` runs: the file itself, or for a name ending in
// ".exe" that does not exist the same name without it; empty when neither
// exists.
std::string findProgramFile(const std::string& file);

// The arguments of a Windows-style command line.
std::vector<std::string> splitCommandLine(const std::string& commandLine);
// One argument as a command line writes it so that splitCommandLine gives
// it back unchanged (quoted only when it has to be).
std::string quoteArgument(const std::string& argument);

}  // namespace plat
