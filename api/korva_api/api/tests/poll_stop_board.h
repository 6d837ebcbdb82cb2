// Board 0 of the in-process races of a host's reader thread against its
// control thread's starts and stops (poll_stop_race.h), in whichever
// system the test configured: the exports the race calls, the library's
// start, and the board's acquisition and ring.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DocumentCache.h"
#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

namespace poll_stop_board {

// The exports the race calls, by the names of the host's table.
struct InProcessExports {
  decltype(&VeMaGetParam_i32) GetParam_i32 = &VeMaGetParam_i32;
  decltype(&VeMaSetParam_i32) SetParam_i32 = &VeMaSetParam_i32;
};

inline int setText(const std::string& target, const std::string& item, const std::string& value) {
  std::string t = target, i = item, v = value;
  return VeMaSetParamStruct_str(t.data(), i.data(), v.data());
}

// Starts the library on the configuration written before, without bus
// pacing or settle waits, expecting `boards` (negative: simulated), then
// opens board 0 and builds its ring: two inputs at 10000 scans/s into 16
// blocks of 100 scans.
inline void startWithRing(std::int32_t boards) {
  DocumentCache::CreateInstance(KORVA_LISTING_FOLDER);
  ASSERT_EQ(setText("driver/api/config/i2c_sim", "limit_speed", "false"), 0);
  ASSERT_EQ(setText("driver/api/config/sleeps", "skip", "true"), 0);
  std::int32_t found = 0;
  ASSERT_EQ(VeMaDriverInit(&found), 0);
  ASSERT_EQ(found, boards);
  ASSERT_EQ(VeMaSetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), ERR_NONE);
  for (int c = 0; c < 2; ++c) ASSERT_EQ(setText("BoardId0/AI" + std::to_string(c), "Used", "True"), ERR_NONE);
  ASSERT_EQ(VeMaSetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, 100), ERR_NONE);
  ASSERT_EQ(VeMaSetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, 16), ERR_NONE);
  ASSERT_LE(VeMaSetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_NONE);
  ASSERT_EQ(VeMaSetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), ERR_NONE);
}

}  // namespace poll_stop_board
