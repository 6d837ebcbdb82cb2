// The current-value commands: the count of the board's polled values and
// the address of the array they are read into.
#include <cstdint>
#include <memory>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardRings.h"
#include "KorvaBoardMgr.h"
#include "RingCommands.h"
#include "TraceResultLog.h"
#include "signatures/CommandSignatures.h"

int CmdGetActSampleValueCount(int nBoardNo, int32_t* pVal) {
  korva_trace::SampleValueCountTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdGetActSampleValueCount", nBoardNo,
                                           pVal);
  if (!pVal) return korva_trace::logResult(trace, ERR_PARAM_INVALID);
  *pVal = static_cast<int32_t>(getBoardMgr().part<BoardRings>(nBoardNo)->currentValueCount());
  return ERR_NONE;
}

int CmdGetActSampleValuePointer(int nBoardNo, uint64_t* pVal64) {
  korva_trace::SampleValuePointerTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdGetActSampleValuePointer",
                                             nBoardNo, pVal64);
  if (!pVal64) return korva_trace::logResult(trace, ERR_PARAM_INVALID);
  const std::shared_ptr<BoardRings> board = getBoardMgr().part<BoardRings>(nBoardNo);
  const int result = board->readPolledValues();
  // The array never moves: the address stays valid for the board's life.
  *pVal64 =
      result == ERR_NONE ? static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(board->currentValueAddress())) : 0;
  return korva_trace::logResult(trace, result);
}
