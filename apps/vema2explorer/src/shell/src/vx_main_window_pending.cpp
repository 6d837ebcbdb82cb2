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

int VxMainWindow::hdl_DemoTreeClicked() { return pendingSlot("hdl_DemoTreeClicked"); }
int VxMainWindow::hdl_FilterSelectionChanged() { return pendingSlot("hdl_FilterSelectionChanged"); }
int VxMainWindow::hdl_ListSelectionChanged() { return pendingSlot("hdl_ListSelectionChanged"); }
int VxMainWindow::hdl_ListDoubleClicked() { return pendingSlot("hdl_ListDoubleClicked"); }
int VxMainWindow::hdl_ButtonClicked_Add() { return pendingSlot("hdl_ButtonClicked_Add"); }
int VxMainWindow::hdl_ButtonClicked_Remove() { return pendingSlot("hdl_ButtonClicked_Remove"); }
int VxMainWindow::hdl_SaveConfiguration() { return pendingSlot("hdl_SaveConfiguration"); }
int VxMainWindow::hdl_SaveDemo() { return pendingSlot("hdl_SaveDemo"); }
int VxMainWindow::hdl_LoadDemo() { return pendingSlot("hdl_LoadDemo"); }
int VxMainWindow::hdl_SaveSystem() { return pendingSlot("hdl_SaveSystem"); }
int VxMainWindow::hdl_ImportSystem() { return pendingSlot("hdl_ImportSystem"); }
int VxMainWindow::demoContextMenu(const QPoint& /*pos*/) { return pendingSlot("demoContextMenu"); }
int VxMainWindow::hdl_SetSimGenAuto() { return pendingSlot("hdl_SetSimGenAuto"); }
int VxMainWindow::hdl_SetSimGenPreInit() { return pendingSlot("hdl_SetSimGenPreInit"); }
int VxMainWindow::channelModuleChanged() { return pendingSlot("channelModuleChanged"); }
