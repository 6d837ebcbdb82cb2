// The init functions shared by several board descriptions.
#include "CommonInitFunctions.h"

#include "BoardProp.h"
#include "BringUpCommon.h"
#include "BringUpSteps.h"
#include "I2CBus.h"
#include "InitFunctionTable.h"
#include "OnBoardChips.h"
#include "signatures/UpdaterSignatures.h"

namespace {

// Bit 27, one above the base-board bus 0x4000000. It is also the value counterChannelBus gives for
// channel 11 (0x10000 << 11).
constexpr std::uint32_t kSecondBaseBoardBus = 0x8000000;
constexpr int kCommonExpanderOutputRegister = 1;
// The AD5627R of a counter channel (8-bit write address), both outputs.
constexpr int kCounterDacAddress = 24;
constexpr int kCounterDacBothOutputs = 2;

// The bus of counter channel n; 0, which no bus selection accepts, beyond
// the twelve bus bits.
std::uint32_t counterChannelBus(std::uint32_t channel) { return channel < 12 ? 0x10000u << channel : 0u; }

// Read again before every pass, as the record may change under the board.
std::uint32_t counterChannelCount(int board) {
  // The range check guards the array access. An invalid index counts as 0 channels, so both passes
  // of initKorvaCNT are skipped while its other steps still run and report.
  return board >= 0 && board < kBoardPropCount ? g_boardProps[board].FeatureInfo.Board.MaxChannelCountCNT : 0;
}

}  // namespace

int initKorvaBase(int boardno) {
  korva_trace::BoardnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "initKorvaBase", boardno);
  int result = 0;
  board_init::mergeStep(trace, result, bic::initDisableLM73AlertPin(boardno));
  // The LM73 step has just selected the first base-board bus, so the second one is selected only
  // after it.
  board_init::mergeStep(trace, result, I2C_SetChnClkSource(boardno, static_cast<int>(kSecondBaseBoardBus)));
  board_init::mergeStep(trace, result, i2c_generic::PCA9554::InitPCA9554(boardno, 0, kSecondBaseBoardBus, 0, 0));
  board_init::mergeStep(
      trace, result,
      i2c_generic::PCA9554::SetPCA9554(boardno, 0, kSecondBaseBoardBus, kCommonExpanderOutputRegister, 0xFF));
  return result;
}

int initKorvaCAN(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorvaCAN", nBoardNo);
  int result = board_init::logStep(trace, bic::initDisableLM73AlertPin(nBoardNo));
  // From here on takeStep decides: an error 5 followed by a warning -3 stays 5, a warning -3
  // followed by an error 5 becomes 5, and 5 followed by 7 becomes 7. A step that succeeds changes
  // nothing.
  board_init::takeStep(trace, result, I2C_SetChnClkSource(nBoardNo, static_cast<int>(kI2CBaseBoardBusMask)));
  board_init::takeStep(trace, result, i2c_generic::PCA9554::InitPCA9554(nBoardNo, 3, kI2CBaseBoardBusMask, 0, 0));
  return result;
}

int initKorvaCNT(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorvaCNT", nBoardNo);
  int result = board_init::logStep(trace, bic::initDisableLM73AlertPin(nBoardNo));
  // Every DAC is powered up before any internal reference is switched on.
  for (std::uint32_t n = 0; n < counterChannelCount(nBoardNo); ++n) {
    // Every channel's DAC answers at the same address, so the selected bus alone decides which
    // chip is meant. Channels 0, 1 and 2 use 0x10000, 0x20000 and 0x40000.
    board_init::takeStep(trace, result, I2C_SetChnClkSource(nBoardNo, static_cast<int>(counterChannelBus(n))));
    board_init::takeStep(trace, result,
                         AD5XX7::I2C_PowerUpDownAD5627R(nBoardNo, kCounterDacAddress, kCounterDacBothOutputs, true));
  }
  // The first pass ends on the last channel's bus, so this one selects each bus anew. Merging the
  // two loops would switch on the first reference before the later DACs have power.
  for (std::uint32_t n = 0; n < counterChannelCount(nBoardNo); ++n) {
    board_init::takeStep(trace, result, I2C_SetChnClkSource(nBoardNo, static_cast<int>(counterChannelBus(n))));
    board_init::takeStep(trace, result, AD5XX7::I2C_SetIntRefAD5627R(nBoardNo, kCounterDacAddress, 1));
  }
  // The passes leave a counter channel's bus selected; the expander sits on the base-board bus.
  board_init::takeStep(trace, result, I2C_SetChnClkSource(nBoardNo, static_cast<int>(kI2CBaseBoardBusMask)));
  board_init::takeStep(trace, result, i2c_generic::PCA9554::InitPCA9554(nBoardNo, 6, kI2CBaseBoardBusMask, 0, 0));
  return result;
}

namespace board_init {

// These functions go straight into the table and not onto the static registration list, so
// restoreStaticInitFunctions does not put them back.
void registerCommonInitFunctions() {
  // The chain stops at the first name the table lacks, and the names after it are then not
  // entered. Each name must match a row of the table, apart from case.
  const bool entered = registerInitFunction("initKorvaBase", &initKorvaBase) &&
                       registerInitFunction("initKorvaCAN", &initKorvaCAN) &&
                       registerInitFunction("initKorvaCNT", &initKorvaCNT);
  if (!entered) KORVA_LOG(LogOnError, "the common init functions are missing from the init-function table");
}

}  // namespace board_init
