// The window's slots that later parts of the explorer fill: the demo
// editing, the maintenance actions and their workers, the hardware tree's
// menu and the configuration files. Each answers 100011 and logs its name,
// as the shell's pending list says.
#include "shell/vx_main_window.h"
#include "support/shell_loggers.h"

namespace {

// What a later part of the explorer fills answers this code.
constexpr int kPending = 100011;

}  // namespace

int VxMainWindow::pendingSlot(const char* name) {
  UNI_LOG(olv, error) << name << " is pending (" << kPending << ")";
  return kPending;
}

