// The strategy look-up of the trim commands.
#pragma once
#include <string_view>

#include "TrimCommands.h"

// The description key that names the board's strategy of the kind.
const char* trimStrategyKey(TrimKind kind);

// The strategy's result; 100011 (logged once) for a name on the pending
// strategy list that no family registered; 100010 for any other name.
int runTrimStrategy(TrimKind kind, std::string_view name, int board, int channel);
