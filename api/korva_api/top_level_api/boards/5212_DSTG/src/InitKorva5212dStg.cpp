// The bring-up of the 5212 dSTG boards.
#include "InitKorva5212dStg.h"

#include <cstdint>

#include "ApiLog.h"
#include "BoardProp.h"
#include "BringUpCommon.h"
#include "BringUpSteps.h"
#include "FamilyInitSteps.h"
#include "I2CBus.h"
#include "InitFunctionTable.h"
#include "OnBoardChips.h"
#include "signatures/SharedSignatures.h"

namespace {
// Brings a board up in one straight sequence, first on the base-board bus, then on the bridge bus.
// Each step's code is folded into one result, and a failed step does not stop the later ones.
constexpr int kDstgBaseExpander = 1;
constexpr std::uint32_t kDstgBridgeBus = 0x8000000;
}  // namespace

int initKorva_5212dSTG(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorva_5212dSTG", nBoardNo);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  int result = board_init::logStep(trace, bic::initDisableLM73AlertPin(nBoardNo));
  const auto take = [&](int rc) { board_init::takeStep(trace, result, rc); };
  using i2c_generic::PCA9554::InitPCA9554;
  take(family_init::pulseControlBit(nBoardNo));
  take(I2C_SetChnClkSource(nBoardNo, static_cast<int>(kI2CBaseBoardBusMask)));
  take(InitPCA9554(nBoardNo, kDstgBaseExpander, kI2CBaseBoardBusMask, 0, 0));
  family_init::setUpChannelExpanders(nBoardNo, take);
  take(I2C_SetChnClkSource(nBoardNo, static_cast<int>(kDstgBridgeBus)));
  // One expander serves two described channels.
  const std::uint32_t described =
      nBoardNo >= 0 && nBoardNo < kBoardPropCount ? g_boardProps[nBoardNo].FeatureInfo.Declared.AI : 0;
  // Integer division drops an odd last channel: 7 described channels give expanders 0, 1 and 2,
  // and 1 gives none. A board number outside the table counts as 0 channels, so the loop is
  // skipped.
  for (std::uint32_t i = 0; i < described / 2; ++i)
    take(InitPCA9554(nBoardNo, static_cast<int>(i), kDstgBridgeBus, 0, 0));
  return result;
}
