// The bring-up of the 5212 dACC boards.
#include "InitKorva5212dAcc.h"

#include "ApiLog.h"
#include "BringUpCommon.h"
#include "BringUpSteps.h"
#include "FamilyInitSteps.h"
#include "InitFunctionTable.h"
#include "TrimCommands.h"
#include "signatures/SharedSignatures.h"

// Runs the bring-up steps in a fixed order, each logged and folded into one result. The base-board
// setup and the counter DAC setup receive the take callback, so their inner steps update the same
// result as the common-mode trim between them.
int initKorva_5212dACC(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorva_5212dACC", nBoardNo);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  int result = board_init::logStep(trace, bic::initDisableLM73AlertPin(nBoardNo));
  const auto take = [&](int rc) { board_init::takeStep(trace, result, rc); };
  family_init::setUpAccelerationBaseBoard(nBoardNo, take);
  take(CmdUpdateResCMR(nBoardNo, 0, 100000));
  family_init::setUpCounterDacs(nBoardNo, take);
  return result;
}
