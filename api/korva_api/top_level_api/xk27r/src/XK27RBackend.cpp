// The XK27R slot of the board back ends: every board gets a connector
// block access; only boards whose description names the XK27R TEDS use it.
#include "KorvaBackends.h"
#include "XK27RAccess.h"

namespace xk27r {

void registerXK27RAccessBackend() { backendFactories().xk27rAccess = &createXK27RAccess; }

}  // namespace xk27r
