// What the busy dialog asks of the X server, apart from every Qt header:
// Xlib's macros (None, Bool, KeyPress ...) break them.
#pragma once

namespace vema2explorer {

// Whether a compositing manager runs on the X server of the DISPLAY, the
// one that blends translucent windows with what lies below them. Without
// one, a translucent window's clear pixels show as they are: black. False
// when the server cannot be reached.
bool xServerComposites();

}  // namespace vema2explorer
