// The sync-input items of the string router (target kind 40,
// "BoardID<n>/AcqProp/SyncSettings/SyncIn"; all boards through the board
// list, channel selectors refused): the 28 rows with their getters. The
// setters answer 100011 (ERR_FUNCTION_NOT_IMPLEMENTED) until the sync-input
// setters and their validators are part of the library.
#pragma once

#include "PropertyTable.h"

void registerSyncInProperties(PropertyTableBuilder& tables);
