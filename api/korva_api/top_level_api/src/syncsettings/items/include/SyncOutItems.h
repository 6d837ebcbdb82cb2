// The sync-output items of the string router (target kind 41,
// "BoardID<n>/AcqProp/SyncSettings/SyncIn/SyncOut/<connector>" with the
// connector "BNC", "AUX" or "RJ45" in any case): the 23 rows with their
// getters and setters.
#pragma once
#include <string>

#include "BoardSyncRecords.h"
#include "PropertyTable.h"
#include "TargetInfo.h"

// What a sync-output item addresses.
struct SyncOutTarget {
  std::string connector;  // the target's last part, as written
  int board = 0;
  // The connector's record; null when the name is none of the three.
  BOARD_ACQUISITION_SYNC_OUT_PROP* record = nullptr;
};

// Throws "Singleton not instantiated" without a board manager.
SyncOutTarget resolveSyncOutTarget(const TargetInfo& target, const TargetInfo& subTarget);

void registerSyncOutProperties(PropertyTableBuilder& tables);
