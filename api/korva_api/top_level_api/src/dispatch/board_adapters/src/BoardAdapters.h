// The two seam implementations behind installBoardDispatchAdapters.
#pragma once
#include <memory>

#include "BoardAccess.h"
#include "BoardRebuild.h"

namespace korva_dispatch {

std::shared_ptr<IfBoardAccess> makeRecordBoardAccess();
std::shared_ptr<IfBoardRebuild> makeBoardObjectRebuild();

}  // namespace korva_dispatch
