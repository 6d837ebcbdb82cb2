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
// The driver is not started at first: every gate begins retired.
#pragma once
#include <array>
#include <atomic>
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

 private:
  BoardGate& gate_;
  bool inside_;
};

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
