// The strategy names a board description may give that no part of the
// library builds yet: the checked-in list pending_strategies.txt, embedded
// when the library is built. A name on it is looked up like an unfilled
// seam: the command that needs the strategy answers
// ERR_FUNCTION_NOT_IMPLEMENTED (100011) and the slot and name are logged
// once, and no other strategy (a slot's default, a shared one) stands in.
#pragma once
#include <span>
#include <string_view>

namespace korva_seams {

struct PendingStrategy {
  const char* slot;  // the key below "BoardSetup/BaseBoard" that names it
  const char* name;
};

// Every line of the list, in list order.
std::span<const PendingStrategy> pendingStrategies();

// Whether the list holds the name for the slot (the slot compared exactly,
// the name without regard to case).
bool isPendingStrategy(std::string_view slot, std::string_view name);

// As isPendingStrategy, and a pending name is logged ("Strategy not built:
// <name> for <slot>") once per list line.
bool reportPendingStrategy(std::string_view slot, std::string_view name);

}  // namespace korva_seams
