// The strategy look-up of the trim commands.
#pragma once
#include <string_view>

#include "TrimCommands.h"

// 100010 for a name the table does not know; 100011 for a family's
// strategy that is not registered; else the strategy's result.
int runTrimStrategy(TrimKind kind, std::string_view name, int board, int channel);
