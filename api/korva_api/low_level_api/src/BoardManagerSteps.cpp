#include "BoardManagerSteps.h"

#include <string>

#include "KorvaBoardMgr.h"
#include "korva_main/KorvaMain.h"
#include "uni/singleton.h"

void installBoardManagerSteps(DriverSteps& steps) {
  steps.createManagers = [previous = steps.createManagers] {
    createBoardMgr();
    if (previous) previous();
  };
  steps.releaseManagers = [previous = steps.releaseManagers] {
    if (previous) previous();
    releaseBoardMgr();
  };
  steps.initBoards = [] { return getBoardMgr().initBoards(); };
  steps.resetBoardsAndEnclosures = [previous = steps.resetBoardsAndEnclosures] {
    if (uni::Singleton<KorvaBoardMgr>::exists()) getBoardMgr().createBoards();
    if (previous) previous();
  };
}
