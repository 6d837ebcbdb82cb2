// Three open boards over the board driver model, wired as the library wires
// them, with a small ring in place of the ring commands of ring 0: each
// board has a memory ring of scans, a script of available-scan answers and
// free results, and a read position that every successful free moves on.
// The free runs the free-samples hook when the lock is held, as the ring
// command does. Every ring command lands in one call list ("avail(0)",
// "free(1,3)"); a test's measurement may log its drain-failure termination
// there too ("terminate(0)"). Time runs on a manual wait clock.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "BackgroundMeasurementState.h"
#include "KorvaBoard.h"
#include "ManualWaitClock.h"
#include "board_fixture.h"

namespace background_test {

using CallList = std::vector<std::string>;

struct FakeRing {
  std::vector<unsigned char> memory;  // scans one stride apart
  std::int32_t stride = 0;
  std::uint64_t readScan = 0;  // index of the oldest unread scan
  // Answers of the available-scan query: {result, count}; {0, 0} when used up.
  std::deque<std::pair<int, std::int32_t>> available;
  // Results of the frees; 0 when used up. A failed free moves nothing.
  std::deque<int> freeResults;
  // Results of the geometry queries; 0 when unset.
  int startResult = 0;
  int sizeResult = 0;
  int endResult = 0;
  int positionResult = 0;

  std::uint64_t start() const { return reinterpret_cast<std::uintptr_t>(memory.data()); }
  std::uint64_t scans() const { return stride > 0 ? memory.size() / static_cast<std::uint64_t>(stride) : 0; }
  // Sized for `scans` scans of `stride` bytes, filled with zeros.
  void shape(std::uint64_t scans, std::int32_t strideBytes);
  unsigned char* scan(std::uint64_t index) { return memory.data() + index * static_cast<std::uint64_t>(stride); }
};

class BackgroundFixture : public korva_test::BoardFixture {
 protected:
  static constexpr int kBoards = 3;
  void SetUp() override;
  void TearDown() override;

  BackgroundMeasurementState& state(int b) { return board(b).getBackgroundMeasurementState(); }

  CallList calls;
  FakeRing rings[kBoards];
  korva_test::ManualWaitClock clock;
};

}  // namespace background_test
