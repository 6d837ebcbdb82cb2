// A host's own acquisition beside a self-measurement: the host starts a
// board on some of its channels and frees what the ring holds, as its read
// loop does, which is what drives a measurement registered on that board.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "sim_support.h"

namespace korva_host {

// The board acquires at 30000 Hz on its channels below `used` (of
// `channels`), with five seconds of ring: a test that reads documents
// between its frees would otherwise overrun it on a loaded machine.
inline void startHostAcquisition(int32_t board, int used, int channels = 8) {
  const std::string target = "BoardId" + std::to_string(board);
  ASSERT_EQ(setText(target + "/AcqProp", "SampleRate", "30000"), 0);
  for (int c = 0; c < channels; ++c)
    ASSERT_EQ(setText(target + "/AI" + std::to_string(c), "Used", c < used ? "True" : "False"), 0);
  ASSERT_EQ(api().SetParam_i32(board, CMD_BUFFER_BLOCK_SIZE, 300), 0);
  ASSERT_EQ(api().SetParam_i32(board, CMD_BUFFER_BLOCK_COUNT, 500), 0);
  for (const auto& [command, value] : {std::pair{CMD_UPDATE_PARAM_ALL, 0}, std::pair{CMD_UPDATE_PARAM_AI, 100000},
                                       std::pair{CMD_UPDATE_PARAM_ACQ, 0}, std::pair{CMD_UPDATE_PARAM_ACQ_BUFFER, 0}})
    ASSERT_EQ(api().SetParam_i32(board, command, value), 0) << std::hex << command;
  ASSERT_EQ(api().SetParam_i32(board, CMD_START_ACQUISITION, 0), 0);
}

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
