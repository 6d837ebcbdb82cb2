// The XK27R slot of the board back ends: every board gets a connector
// block access; only boards whose description names the XK27R TEDS use it,
// and announce the block as they open and close.
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "KorvaBackends.h"
#include "XK27RAccess.h"

namespace xk27r {
namespace {

int announce(const BoardDocuments& documents, const BoardBackendAccess& backends, int ledState) {
  if (!documents.usesConnectorBlockTeds()) return 0;
  if (const std::shared_ptr<XK27RAccess> access = backends.getBackends()->getXK27RAccess())
    (void)access->detectDevice(ledState);
  return 0;
}

}  // namespace

void registerXK27RAccessBackend() { backendFactories().xk27rAccess = &createXK27RAccess; }

int detectConnectorBlockOnOpen(const BoardDocuments& documents, const BoardBackendAccess& backends) {
  return announce(documents, backends, 1);
}

int detectConnectorBlock(const BoardDocuments& documents, const BoardBackendAccess& backends) {
  return announce(documents, backends, 0);
}

}  // namespace xk27r
