// The read loop's poll records: the slots, the checks and the keeping of
// what they found.
#include "PollRecords.h"

#include <array>
#include <atomic>
#include <cstdint>

#include "ApiErrorCodes.h"
#include "BoardAccess.h"
#include "BoardProp.h"
#include "DevAccess.h"
#include "KorvaBoardMgr.h"
#include "RingSupport.h"
#include "korva_core/ApiLocks.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"

namespace ring_commands {
namespace poll_records_detail {

static_assert(kSlots == kBoardPropCount, "one poll record per board record");
std::array<Slot, kSlots> g_slots;

}  // namespace poll_records_detail

namespace {

using poll_records_detail::Slot;

// The checks of the numeric dispatch and of the ring commands, made now.
bool findRecord(int board, PollRecord& record) {
  // The dispatch's checks: the index among the boards found, the record's
  // open flag (which the wiring's board access reads).
  // The open flag is written under the API lock by an open or a close, which
  // this poll does not take.
  if (korva_dispatch::checkBoardIndex(board) != ERR_NONE || !recordIndex(board) ||
      !std::atomic_ref<bool>(g_boardProps[board].Opened).load(std::memory_order_acquire))
    return false;
  const PolledBoardParts parts = foundPolledParts(getBoardMgr(), board);
  if (!parts) return false;
  record.parts = parts;
  record.ringReady = ringReady(*parts.rings, 0);
  // The frame's lock decision for a free: beside a background measurement
  // the free runs its hook under the API lock.
  bool freesWithoutLock = false;
  try {
    freesWithoutLock = korva_core::driverStarted() && !korva_seams::backgroundMeasurementRegistered(board);
  } catch (...) {
  }
  record.freesWithoutLock = freesWithoutLock;
  record.device = DevQuietRingOf(board, 0);
  return true;
}

// Kept only when the slot is free to write: a poll of the same board on
// another thread that writes it now keeps its own, equal, record.
void keepSlot(Slot& slot, std::uint64_t holds, const PollRecord& record) {
  std::uint64_t sequence = slot.sequence.load(std::memory_order_relaxed);
  if ((sequence & 1) != 0 || !slot.sequence.compare_exchange_strong(sequence, sequence + 1, std::memory_order_acquire,
                                                                    std::memory_order_relaxed))
    return;
  // Release stores: a poll that reads one of them also sees the odd count
  // (the slot's comment).
  slot.rings.store(record.parts.rings, std::memory_order_release);
  slot.identity.store(record.parts.identity, std::memory_order_release);
  slot.deviceRing.store(record.device.ring, std::memory_order_release);
  slot.deviceOps.store(record.device.ops, std::memory_order_release);
  slot.ringReady.store(record.ringReady, std::memory_order_release);
  slot.freesWithoutLock.store(record.freesWithoutLock, std::memory_order_release);
  slot.holds.store(holds, std::memory_order_release);
  slot.sequence.store(sequence + 2, std::memory_order_release);
}

}  // namespace

bool poll_records_detail::foundRecord(int board, Slot& slot, std::uint64_t holds, PollRecord& record) noexcept {
  try {
    PollRecord found;
    if (!findRecord(board, found)) return false;
    record = found;
    // A call that took the lock while the checks were made may have changed
    // what they saw: kept only when the count did not move.
    if ((holds & 1) == 0 && korva_api::apiMutex().holdsAfterReads() == holds) keepSlot(slot, holds, found);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace ring_commands
