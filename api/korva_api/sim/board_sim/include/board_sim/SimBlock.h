// What every register block of a simulated board is bound to, and the table
// form in which blocks attach their write callbacks: a block lists its
// registers with its member operation once, and installs the list.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "board_sim/BoardSimHost.h"
#include "board_sim/KorvaBarSim.h"

namespace sim {

// The board a block belongs to: its register file, its index, the board
// object of that index and the system simulator. Owned by the simulated
// board, which outlives its blocks' use of it.
struct SimBoardContext {
  KorvaBarSim bar;
  std::int32_t boardIndex = -1;
  IfSimBoardHost* host = nullptr;
  IfSimSystem* system = nullptr;

  std::int32_t archetype() const { return host ? host->archetype() : 0; }
};

template <class Owner>
struct RegisterHook {
  std::uint32_t offset;  // BAR 1
  void (Owner::*write)(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t);
};

// Registers the owner's write callbacks of the table on BAR 1. With
// `replace`, the owner's earlier callbacks on each register are removed
// first, so a register never carries two copies of one block's callback.
template <class Owner>
void installHooks(KorvaBarSim& bar, Owner* owner, std::initializer_list<RegisterHook<Owner>> hooks,
                  bool replace = true) {
  for (const auto& hook : hooks) {
    if (replace) bar.removeWriteCallbacks(1, hook.offset, owner);
    bar.addWriteCallback(1, hook.offset, owner, hook.write);
  }
}

}  // namespace sim
