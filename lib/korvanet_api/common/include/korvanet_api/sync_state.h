// The synchronisation state a node reports: which of its sync input and
// sync output run (the node list shows them as the " SyncIn " and
// " SyncOut " boxes). The explorer only copies and shows it.
#pragma once
#include <cstdint>

namespace korvanet_api {

enum KORVANetSyncState : std::int32_t {
  KORVANET_SYNC_NONE = 0,
  // The node drives the sync line of others.
  KORVANET_SYNC_OUT = 1,
  // The node follows a sync input and passes it on.
  KORVANET_SYNC_IN_OUT = 2,
  // The node follows a sync input.
  KORVANET_SYNC_IN = 3,
};

}  // namespace korvanet_api
