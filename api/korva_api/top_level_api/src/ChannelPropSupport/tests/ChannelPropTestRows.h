// The test rows of the channel-property tests. The router's tables are
// built once per process, so every fixture builds them from all rows.
#pragma once

#include "PropertyTable.h"

void registerChannelFrameTestRows(PropertyTableBuilder& tables);
void registerChannelDefaultsTestRows(PropertyTableBuilder& tables);
void registerProgLimitsTestRows(PropertyTableBuilder& tables);

inline void buildChannelPropTestTables() {
  buildPropertyTables({registerChannelFrameTestRows, registerChannelDefaultsTestRows, registerProgLimitsTestRows});
}
