// The window icon from the widgets' resources.
#include "widgets/window_icon.h"

// The resources live in a static library: nothing would pull them in.
static void registerWidgetResources() { Q_INIT_RESOURCE(widgets); }

QIcon createWindowIcon() {
  registerWidgetResources();
  return QIcon(":/icons/res/velmaris-logo.ico");
}
