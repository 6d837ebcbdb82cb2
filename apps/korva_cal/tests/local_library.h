// The server's binding to the local device library, loaded and the system
// opened as the server does it at start-up.
#pragma once
#include <gtest/gtest.h>

#include "korva_cal/korva_access.h"

namespace korva_cal_test {

inline void openLocalLibrary(KorvaAccess& access) {
  access.setBackend(KorvaAccess::Local);
  ASSERT_EQ(access.loadBackend(), 6);
  ASSERT_EQ(access.openSystem(), 0);
}

}  // namespace korva_cal_test
