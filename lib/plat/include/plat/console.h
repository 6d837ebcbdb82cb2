// Console control events in the Win32 shape over POSIX signals: SIGINT is
// Ctrl-C, SIGQUIT Ctrl-Break and SIGHUP the console's close. One thread of
// the stand-in reads them from a signalfd and runs the registered handlers
// there, never in a signal handler, so a handler may do more than write.
// Every other signal keeps its default.
#pragma once
#include "plat/error.h"

namespace plat {

using BOOL = int;
inline constexpr DWORD CTRL_C_EVENT = 0;
inline constexpr DWORD CTRL_BREAK_EVENT = 1;
inline constexpr DWORD CTRL_CLOSE_EVENT = 2;
inline constexpr DWORD CTRL_LOGOFF_EVENT = 5;
inline constexpr DWORD CTRL_SHUTDOWN_EVENT = 6;

// Answers whether it handled the event; a handler that does not, or no
// handler at all, leaves the event to the default, which ends the process
// by the signal.
using PHANDLER_ROUTINE = BOOL (*)(DWORD ctrlType);

// Blocks the three signals in the calling thread and in every thread it
// starts later, and starts the reading thread. A program calls it from
// main before it starts any thread (a thread started earlier would still
// take the signals by their default); idempotent. False, with errno, when
// the signalfd or the thread cannot be made.
bool routeConsoleSignals();

// Adds the handler (the last added runs first) or removes it; routes the
// signals first when that was not done. A null handler is refused
// (ERROR_INVALID_PARAMETER).
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);

// A process here has no console of its own to leave: the call is only
// journaled ("FreeConsole") and succeeds.
BOOL FreeConsole();

}  // namespace plat
