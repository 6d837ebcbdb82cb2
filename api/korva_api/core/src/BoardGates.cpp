// The board gates: the retirement's wait and the driver's gates.
#include "korva_core/BoardGates.h"

#include <thread>

namespace korva_api {

constinit std::array<BoardGate, detail::kBoardGates> detail::g_boardGates;

void BoardGate::retire() noexcept {
  std::uint64_t word = word_.fetch_add(kRetirement, std::memory_order_acq_rel) + kRetirement;
  // The calls inside hold no lock and wait for nothing the releaser holds:
  // each leaves within its own call.
  while ((word & (kRetirement - 1)) != 0) {
    std::this_thread::yield();
    word = word_.load(std::memory_order_acquire);
  }
}

namespace {
// Whether the driver's start opened the gates; changed under the API lock.
bool g_driverGatesOpen = false;
}  // namespace

void retireAllBoards() noexcept {
  if (!g_driverGatesOpen) return;
  g_driverGatesOpen = false;
  for (BoardGate& gate : detail::g_boardGates) gate.retire();
}

void openAllBoards() noexcept {
  if (g_driverGatesOpen) return;
  g_driverGatesOpen = true;
  for (BoardGate& gate : detail::g_boardGates) gate.reopen();
}

}  // namespace korva_api
