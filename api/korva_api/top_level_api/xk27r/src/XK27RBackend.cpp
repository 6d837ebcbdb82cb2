// The XK27R slot of the board back ends: every board gets a connector
// block access; only boards whose description names the XK27R TEDS use it,
// and announce the block as they open and close.
#include "KorvaBackends.h"
#include "KorvaBoard.h"
#include "XK27RAccess.h"

namespace xk27r {
namespace {

int announce(KorvaBoard& board, int ledState) {
  if (!board.usesConnectorBlockTeds()) return 0;
  if (const std::shared_ptr<XK27RAccess> access = board.getBackends()->getXK27RAccess())
    (void)access->detectDevice(ledState);
  return 0;
}

}  // namespace

void registerXK27RAccessBackend() { backendFactories().xk27rAccess = &createXK27RAccess; }

int detectConnectorBlockOnOpen(KorvaBoard& board) { return announce(board, 1); }

int detectConnectorBlock(KorvaBoard& board) { return announce(board, 0); }

}  // namespace xk27r
