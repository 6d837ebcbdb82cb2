// The compositing question put to the X server. Kept out of the unity
// batches: Xlib's macros would break the Qt headers batched after it.
#include "window_system.h"

#include <X11/Xlib.h>

#include <string>

namespace vema2explorer {

bool xServerComposites() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  // A compositing manager owns the selection "_NET_WM_CM_S<screen>".
  const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
  const Atom atom = XInternAtom(display, selection.c_str(), False);
  const bool composited = XGetSelectionOwner(display, atom) != None;
  XCloseDisplay(display);
  return composited;
}

}  // namespace vema2explorer
