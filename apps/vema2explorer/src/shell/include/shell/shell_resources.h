// The shell's resources (style sheets, icons, splash pictures and the
// bundled font) live in a static library: nothing would pull them in.
#pragma once

// Registers them once; any thread after the application object exists.
void registerShellResources();
