#include "I2CAccess.h"

#include "BoardBackendAccess.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"

std::shared_ptr<i2c::IfI2CAccess> getBoardI2CAccess(int nBoardNo) {
  // getBoard answers the empty board for an index outside the boards.
  const auto board = getBoardMgr().part<BoardBackendAccess>(nBoardNo);
  const std::shared_ptr<KorvaBoardBackends> backends = board ? board->getBackends() : nullptr;
  return backends ? backends->getI2CAccess() : nullptr;
}
