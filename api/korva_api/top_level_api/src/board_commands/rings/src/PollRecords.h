// What the quiet answers of ring 0's read loop find of a board before they
// answer, kept per board between two calls under the API lock. A host's
// read loop polls a board thousands of times between two configuration
// calls; the checks behind these answers (the dispatch's board checks, the
// board manager's list, the ring's state, the background measurements, the
// device's quiet ring) change only under that lock, so they are made once
// after each such call, not on every poll.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "DevQuietRing.h"
#include "PolledBoardParts.h"
#include "korva_core/ApiLocks.h"

namespace ring_commands {

struct PollRecord {
  // The board's rings and identity, as the board manager lists them.
  PolledBoardParts parts;
  // Ring 0 is open and holds memory.
  bool ringReady = false;
  // A free of ring 0 may run without the API lock: the driver runs and no
  // background measurement is registered on the board.
  bool freesWithoutLock = false;
  // The device's quiet answers of ring 0; empty when it has none.
  DevQuietRing device;
};

namespace poll_records_detail {

// One board's kept record, guarded by its own sequence count (odd while a
// poll writes the slot) and stamped with the API lock's count of holds at
// which its checks were made. The fields are written with release stores
// after the count turned odd and read with acquire loads before it is read
// again: a reader that sees any field of a later write sees the odd count
// too, without a fence (which ThreadSanitizer cannot follow). On x86 both
// are plain moves.
struct Slot {
  std::atomic<std::uint64_t> sequence{0};
  // Odd: nothing kept (the lock's count is odd only while the lock is held,
  // and nothing is kept then).
  std::atomic<std::uint64_t> holds{1};
  std::atomic<BoardRings*> rings{nullptr};
  std::atomic<BoardIdentity*> identity{nullptr};
  std::atomic<void*> deviceRing{nullptr};
  std::atomic<const DevQuietRingOps*> deviceOps{nullptr};
  std::atomic<bool> ringReady{false};
  std::atomic<bool> freesWithoutLock{false};
};

// One slot per board record (kBoardPropCount, checked where they are
// defined).
inline constexpr int kSlots = 129;
extern std::array<Slot, kSlots> g_slots;

// The checks made now, for a poll that found no record kept at `holds`
// (and kept for the next when the count did not move meanwhile).
bool foundRecord(int board, Slot& slot, std::uint64_t holds, PollRecord& record) noexcept;

}  // namespace poll_records_detail

// The record of an open board the numeric dispatch would serve: kept from
// an earlier poll when no call under the API lock came since, else found
// now (and kept when no such call began meanwhile). False for a board the
// dispatch would refuse or the commands would answer as the empty board:
// the full frame answers those, and `record` holds nothing of use. The kept
// record's path is the poll's, inline. The caller is inside the board's
// gate (korva_core/BoardGates.h) for as long as it uses the record: what
// the record points at is released only after the gate was retired and
// every call inside has left.
inline bool pollRecord(int board, PollRecord& record) noexcept {
  using namespace poll_records_detail;
  if (board < 0 || board >= kSlots) return false;
  Slot& slot = g_slots[static_cast<std::size_t>(board)];
  // While a call holds the lock its changes may be under way (odd count):
  // the checks are made for this poll alone.
  const std::uint64_t holds = korva_api::apiMutex().holds();
  const std::uint64_t sequence = slot.sequence.load(std::memory_order_acquire);
  if (((holds | sequence) & 1) != 0 || slot.holds.load(std::memory_order_acquire) != holds)
    return foundRecord(board, slot, holds, record);
  // Read straight into the caller's record: a torn read is overwritten by
  // the checks made now. The acquire loads keep the second look at the
  // count after them.
  record.parts.rings = slot.rings.load(std::memory_order_acquire);
  record.parts.identity = slot.identity.load(std::memory_order_acquire);
  record.device.ring = slot.deviceRing.load(std::memory_order_acquire);
  record.device.ops = slot.deviceOps.load(std::memory_order_acquire);
  record.ringReady = slot.ringReady.load(std::memory_order_acquire);
  record.freesWithoutLock = slot.freesWithoutLock.load(std::memory_order_acquire);
  if (slot.sequence.load(std::memory_order_relaxed) != sequence) return foundRecord(board, slot, holds, record);
  return true;
}

}  // namespace ring_commands
