// The gates in front of each board's objects for the calls that read them
// without the API lock (the read loop's polls, the polling commands of the
// numeric exports). A call passes its board's gate for as long as it holds
// pointers into the board's objects, its rings or its simulated device; a
// call that releases or rebuilds those (the driver's stop and start, a
// board reset, the virtual board's evaluation) retires the gate first and
// waits until every call that passed it has left. A call that finds the
// gate retired touches none of those objects: it takes the locked way,
// which waits for the change to end or finds the board gone.
//
// Why it is safe: a gate is one atomic word per board, on a cache line of
// its own. Its low bits count the calls inside, its high bits count the
// retirements in force. Entering is one fetch_add of a call, leaving one
// fetch_sub; a retirement adds a retirement unit and then waits for the
// count of calls to read 0. All of these are read-modify-writes of one
// word, so they have one order:
// - A call whose fetch_add comes before the retirement's is counted by it:
//   the releaser waits until that call's fetch_sub (a release), and its
//   acquire load that reads 0 reads from the release sequence of every
//   leaving call's fetch_sub, so everything those calls did with the
//   objects happens before the releaser frees them.
// - A call whose fetch_add comes after sees the retirement unit and leaves
//   without touching anything.
// - The reopening subtracts the unit with release after the rebuild; a
//   call whose fetch_add (acquire) reads a word without retirements reads
//   from that release sequence and sees the rebuilt objects.
// No fence is needed and ThreadSanitizer follows every edge. A call costs
// two uncontended atomic operations on its board's line; no lock.
//
// A call that waits (the blocking wait for scans) does not keep its gate
// while it sleeps: it leaves, sleeps until its time is up or a retirement
// wakes it, and enters again (BoardVisit::sleepOutside). A retirement thus
// never waits for a sleeper, and a sleeper that comes back to a retired
// gate touches nothing and is answered as the board is after the change.
//
// The driver is not started at first: every gate begins retired.
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace korva_api {

class BoardGate {
 public:
  static constexpr std::uint64_t kRetirement = std::uint64_t{1} << 32;

  // True when the call is inside; false (and not counted) when retired.
  bool enter() noexcept {
    if (word_.fetch_add(1, std::memory_order_acquire) < kRetirement) return true;
    leave();
    return false;
  }
  void leave() noexcept { word_.fetch_sub(1, std::memory_order_release); }

  // Closes the gate and waits until the calls inside have left. Nested
  // retirements count: the gate opens when the last is undone.
  void retire() noexcept;
  void reopen() noexcept { word_.fetch_sub(kRetirement, std::memory_order_release); }

  // For a test: the gate lets no call in.
  bool retired() const noexcept { return word_.load(std::memory_order_acquire) >= kRetirement; }

 private:
  alignas(64) std::atomic<std::uint64_t> word_{kRetirement};
};

namespace detail {
// One gate per board record (129) and one for every other index, whose
// calls read the board manager itself.
inline constexpr int kBoardGates = 130;
extern constinit std::array<BoardGate, kBoardGates> g_boardGates;
}  // namespace detail

inline BoardGate& boardGate(int board) noexcept {
  const bool record = board >= 0 && board < detail::kBoardGates - 1;
  return detail::g_boardGates[static_cast<std::size_t>(record ? board : detail::kBoardGates - 1)];
}

// A call's pass through its board's gate, for the scope.
class BoardVisit {
 public:
  explicit BoardVisit(int board) noexcept : gate_(boardGate(board)), inside_(gate_.enter()) {}
  ~BoardVisit() {
    if (inside_) gate_.leave();
  }
  BoardVisit(const BoardVisit&) = delete;
  BoardVisit& operator=(const BoardVisit&) = delete;

  bool inside() const noexcept { return inside_; }

  // Leaves the gate, sleeps for `duration` or until a retirement of any
  // gate wakes it, and enters again. False when the gate is retired by
  // then (or the call was not inside): the call is outside for the rest of
  // the visit and must touch none of the board's objects. Whatever the
  // caller held of the board before it slept is stale: it looks again.
  bool sleepOutside(std::chrono::microseconds duration) noexcept;

 private:
  BoardGate& gate_;
  bool inside_;
};

// The visit of a frame's call made known, for the scope, to what the call
// runs on the same thread: a wait deep inside it finds the visit it may
// leave while it sleeps (visitOfThisThread; null outside such a scope,
// and so for a call under the API lock, which waits where it is).
class VisitOfThisThread {
 public:
  explicit VisitOfThisThread(BoardVisit& visit) noexcept;
  ~VisitOfThisThread();
  VisitOfThisThread(const VisitOfThisThread&) = delete;
  VisitOfThisThread& operator=(const VisitOfThisThread&) = delete;

 private:
  BoardVisit* previous_;
};
BoardVisit* visitOfThisThread() noexcept;

// One board's gate retired for the scope (a reset, a rebuild).
class BoardRetirement {
 public:
  explicit BoardRetirement(int board) noexcept : gate_(boardGate(board)) { gate_.retire(); }
  ~BoardRetirement() { gate_.reopen(); }
  BoardRetirement(const BoardRetirement&) = delete;
  BoardRetirement& operator=(const BoardRetirement&) = delete;

 private:
  BoardGate& gate_;
};

// The driver's stop retires every gate until its next start opens them
// again; both under the API lock. Each does nothing when the gates are
// already so.
void retireAllBoards() noexcept;
void openAllBoards() noexcept;

}  // namespace korva_api
