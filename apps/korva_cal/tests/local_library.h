// The server's binding to the local device library, loaded and the system
// opened as the server does it at start-up, but with the simulated boards'
// emulated bus pace and settle waits off: the tests that use it check what
// reaches the boards and what the server answers, not how long a board
// takes (the settle waits below 20 ms would else spin a core).
#pragma once
#include <gtest/gtest.h>

#include "korva_cal/korva_access.h"

namespace korva_cal_test {

inline void openLocalLibrary(KorvaAccess& access) {
  access.setBackend(KorvaAccess::Local);
  ASSERT_EQ(access.loadBackend(), 6);
  ASSERT_EQ(access.setParamStruct_Str("driver/api/config/i2c_sim", "limit_speed", "false"), 0);
  ASSERT_EQ(access.setParamStruct_Str("driver/api/config/sleeps", "skip", "true"), 0);
  ASSERT_EQ(access.openSystem(), 0);
}

}  // namespace korva_cal_test
