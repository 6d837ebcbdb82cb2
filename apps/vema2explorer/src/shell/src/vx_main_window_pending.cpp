// The window's slots that later parts of the explorer fill: the demo
// editing, the maintenance actions and their workers, the hardware tree's
// menu, the report package, the configuration files and the help and
// settings handlers. Each answers 100011 and logs its name, as the shell's
// pending list says.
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

int VxMainWindow::execNetProperties() { return pendingSlot("execNetProperties"); }
int VxMainWindow::execShowSysReport() { return pendingSlot("execShowSysReport"); }
int VxMainWindow::execSaveSysReport() { return pendingSlot("execSaveSysReport"); }
int VxMainWindow::execBaseEepromBackup() { return pendingSlot("execBaseEepromBackup"); }
int VxMainWindow::execBaseEepromRestore() { return pendingSlot("execBaseEepromRestore"); }
int VxMainWindow::execConEepromBackup() { return pendingSlot("execConEepromBackup"); }
int VxMainWindow::execConEepromRestore() { return pendingSlot("execConEepromRestore"); }
int VxMainWindow::execBaseEepromRestoreAuto() { return pendingSlot("execBaseEepromRestoreAuto"); }
int VxMainWindow::execConEepromRestoreAuto() { return pendingSlot("execConEepromRestoreAuto"); }
int VxMainWindow::execUpdateTemperatures() { return pendingSlot("execUpdateTemperatures"); }
int VxMainWindow::execChangeNetNodeIP() { return pendingSlot("execChangeNetNodeIP"); }
int VxMainWindow::execUpdateSystem() { return pendingSlot("execUpdateSystem"); }
int VxMainWindow::execRebootSystem() { return pendingSlot("execRebootSystem"); }
int VxMainWindow::execRestartSystem() { return pendingSlot("execRestartSystem"); }
int VxMainWindow::reconnectAfterNodeRestart() { return pendingSlot("reconnectAfterNodeRestart"); }
int VxMainWindow::dblClickedNodeInfo() { return pendingSlot("dblClickedNodeInfo"); }
int VxMainWindow::hdl_HelpAbout() { return pendingSlot("hdl_HelpAbout"); }
int VxMainWindow::hdl_HelpAboutQt() { return pendingSlot("hdl_HelpAboutQt"); }
int VxMainWindow::hdl_HelpVersions() { return pendingSlot("hdl_HelpVersions"); }
int VxMainWindow::hdl_HardwareLogging() { return pendingSlot("hdl_HardwareLogging"); }
int VxMainWindow::hdl_HardwareSettings() { return pendingSlot("hdl_HardwareSettings"); }
int VxMainWindow::deviceContextMenu(const QPoint& /*pos*/) { return pendingSlot("deviceContextMenu"); }
int VxMainWindow::hdl_ButtonClicked_Collect() { return pendingSlot("hdl_ButtonClicked_Collect"); }
