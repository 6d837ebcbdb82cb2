// A host's own acquisition beside a self-measurement (started with
// startHostAcquisition): the host frees what the ring holds, as its read
// loop does, which is what drives a measurement registered on that board.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "sim_support.h"

namespace korva_host {

// Frees what the board's ring holds until `done` or about 4 s have passed.
template <class Done>
bool freeUntil(Done done, int32_t board = 0) {
  for (int i = 0; i < 800; ++i) {
    if (done()) return true;
    int32_t available = 0;
    if (api().GetParam_i32(board, CMD_BUFFER_AVAIL_NO_SAMPLE, &available) != 0) return false;
    if (available > 0) {
      EXPECT_GE(api().SetParam_i32(board, CMD_BUFFER_FREE_NO_SAMPLE, available), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// Frees what the board's ring holds `count` times, each time once blocks
// are waiting (about 4 s at most in all); true when all were freed.
inline bool freeBlocks(int count, int32_t board = 0) {
  int freed = 0;
  for (int i = 0; i < 800 && freed < count; ++i) {
    int32_t available = 0;
    if (api().GetParam_i32(board, CMD_BUFFER_AVAIL_NO_SAMPLE, &available) != 0) return false;
    if (available > 0) {
      EXPECT_GE(api().SetParam_i32(board, CMD_BUFFER_FREE_NO_SAMPLE, available), 0);
      ++freed;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return freed == count;
}

}  // namespace korva_host
