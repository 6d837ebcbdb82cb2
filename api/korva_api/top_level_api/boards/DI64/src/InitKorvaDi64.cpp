// The bring-up of the digital boards.
#include "InitKorvaDi64.h"

#include "ApiLog.h"
#include "BringUpCommon.h"
#include "BringUpSteps.h"
#include "FamilyInitSteps.h"
#include "I2CBus.h"
#include "InitFunctionTable.h"
#include "OnBoardChips.h"
#include "ServiceCommands.h"
#include "signatures/SharedSignatures.h"

namespace {
// Brings up the digital boards as a short run of steps whose results are merged into one code. On
// the DIO64 each step runs whatever the one before it answered, so a failing sensor still leaves
// the expander and the LED set up. The DI48 has a single step and returns its logged result
// directly.
constexpr int kDio64Expander = 2;
constexpr int kDio64ExpanderOutputs = 1;  // output register
constexpr int kDio64ExpanderPattern = 0xC0;
constexpr int kDio64LedColour = 0;
}  // namespace

int initKorva_DIO64(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorva_DIO64", nBoardNo);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  int result = 0;
  board_init::mergeStep(trace, result, bic::initDisableLM73AlertPin(nBoardNo));
  // The pattern 0xC0 sets outputs 6 and 7 and clears the other six.
  board_init::mergeStep(trace, result,
                        i2c_generic::PCA9554::SetPCA9554(nBoardNo, kDio64Expander, kI2CBaseBoardBusMask,
                                                         kDio64ExpanderOutputs, kDio64ExpanderPattern));
  board_init::mergeStep(trace, result, CmdIDLEDBoard_On(nBoardNo, 0, kDio64LedColour));
  return result;
}

int initKorva_DI48(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorva_DI48", nBoardNo);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  return board_init::logStep(trace, bic::initDisableLM73AlertPin(nBoardNo));
}
