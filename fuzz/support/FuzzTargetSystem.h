// The driver state the target grammar's checks read, for the programs that
// fuzz targets in-process: two boards and one enclosure.
#pragma once
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "korva_core/DriverState.h"

namespace korva_fuzz {

inline void setUpTargetSystem() {
  createBoardMgr();
  createEnclosureMgr();
  getEnclosureMgr().setEnclosureCount(1);
  g_boardCount = 2;
}

}  // namespace korva_fuzz
