// The empty asynchronous back end, current in a context until the host
// selects CAN or UART: every slot is empty, so every operation answers 795.
#include "korva/korva_async_dma.h"

namespace korva {

namespace {
const t_async_backend_ops kNullOps = {.del = [](t_async_backend* b) { pool_delete(b); }};
}  // namespace

t_async_backend* null_async_backend_new(const t_log* log) {
  auto* b = pool_new<t_async_backend>();
  if (!b) return nullptr;
  b->ops = &kNullOps;
  b->log = log;
  return b;
}

}  // namespace korva
