#include "shell/shell_resources.h"

#include <QtGlobal>

// Outside any namespace, as the resources' initialisers are declared there.
void registerShellResources() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(shell);
    Q_INIT_RESOURCE(shell_fonts);
    return true;
  }();
  (void)registered;
}
