// The bring-up of an opened board.
#include "BoardInit.h"

#include <algorithm>
#include <array>

#include "ApiStrCommandsCheck.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "BringUpCommon.h"
#include "BringUpSteps.h"
#include "I2CBus.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "korva_core/Seams.h"
#include "signatures/SharedSignatures.h"

namespace BoardInit {
namespace {

// The base-board expander of the low-level initialisation.
constexpr int kBaseExpanderAddress = 4;
// Register 1 is the output port of the PCA9554; writing 0xFF to it drives all eight pins high.
constexpr int kExpanderOutputRegister = 1;

// KBT_CTRL, KBT_CTRL_V2, KBT_CTRL_V2A, KBT_QUELTA and KBT_52XX_LV_ACC have
// no base-board expander to set up.
constexpr std::array<int, 5> kArchetypesWithoutBaseExpander = {13, 14, 15, 18, 21};

}  // namespace

int initGenericKorvaLowLevel(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "BoardInit::initGenericKorvaLowLevel",
                                  nBoardNo);
  const int archetype = getBoardMgr().part<BoardIdentity>(nBoardNo)->getArchetype();
  // This leaves before the first bus access, so these archetypes cause no selection either.
  if (std::ranges::find(kArchetypesWithoutBaseExpander, archetype) != kArchetypesWithoutBaseExpander.end()) return 0;

  const std::uint32_t bus = kI2CBaseBoardBusMask;
  int result = 0;
  board_init::mergeStep(trace, result, I2C_SetChnClkSource(nBoardNo, static_cast<int>(bus)));
  // The two zeros are the configuration, where 0 makes a pin an output, and the polarity, where 0
  // means not inverted.
  board_init::mergeStep(trace, result, i2c_generic::PCA9554::InitPCA9554(nBoardNo, kBaseExpanderAddress, bus, 0, 0));
  board_init::mergeStep(
      trace, result,
      i2c_generic::PCA9554::SetPCA9554(nBoardNo, kBaseExpanderAddress, bus, kExpanderOutputRegister, 0xFF));
  return result;
}

int initBoardHighLevel(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "BoardInit::initBoardHighLevel", nBoardNo);
  // The manager is asked before the index is checked, so a missing manager throws even for an
  // invalid index.
  const auto identity = getBoardMgr().part<BoardIdentity>(nBoardNo);
  // This has to come before g_boardProps is indexed with nBoardNo further down.
  if (int rc = checkBoardIndex(nBoardNo)) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(rc));
    return rc;
  }

  int result = 0;
  board_init::mergeStep(trace, result, identity->initOnce([&identity, nBoardNo] {
    // The low-level result is held in a local to fix the order. As two arguments of one
    // mergeErrorCode call, the expander set-up and the sequence could run in either order.
    const int lowLevel = initGenericKorvaLowLevel(nBoardNo);
    return mergeErrorCode(lowLevel, identity->runInitSequence());
  }));

  // The message channels' back ends hear of the board only when it has
  // such channels.
  const BOARD_FEATURE_COUNTS& counts = g_boardProps[nBoardNo].FeatureInfo.Board;
  // With a count of 0 the back end is not called at all. One that nobody has filled in answers
  // 100011, which would otherwise fail boards that have no such channels.
  if (counts.MaxChannelCountCAN != 0)
    board_init::mergeStep(trace, result,
                          korva_seams::setBoardCanChannelCount(nBoardNo, static_cast<int>(counts.MaxChannelCountCAN)));
  if (counts.MaxChannelCountUART != 0)
    board_init::mergeStep(trace, result, korva_seams::applyBoardUartBackend(nBoardNo));

  // This step adds nothing to the merged result. It and the RAM partition lie outside initOnce, so
  // they run again at every open.
  getBoardMgr().part<BoardRings>(nBoardNo)->createDmaBuffers();
  board_init::mergeStep(trace, result, bic::initBoardRamPartition(nBoardNo));
  return result;
}

}  // namespace BoardInit
