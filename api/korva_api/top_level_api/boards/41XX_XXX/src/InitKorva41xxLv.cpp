// The bring-up of the 4130 LV boards and their L1B variant.
#include "InitKorva41xxLv.h"

#include <cstdint>

#include "ApiLog.h"
#include "BoardRegisters.h"
#include "BringUpCommon.h"
#include "BringUpSteps.h"
#include "FamilyInitSteps.h"
#include "InitFunctionTable.h"
#include "OnBoardChips.h"
#include "WaitClock.h"
#include "signatures/SharedSignatures.h"

namespace {

constexpr std::uint32_t kLvControlRegisterSettleMs = 75;
constexpr int kL1bControlBar = 1;
constexpr int kL1bControlRegister = 0x140;
constexpr std::uint32_t kL1bControlValue = 0x100000;
constexpr std::uint32_t kL1bControlSettleMs = 150;

constexpr std::uint32_t kL1bBus = 0x8000000;
constexpr int kL1bFirstExpander = 1;
constexpr int kL1bPulseExpander = 3;
constexpr int kL1bExpanderOutputs = 1;  // output register
// Bits 0 to 5. Bits 6 and 7 route the TEDS line and stay low during the pulse.
constexpr int kL1bPulseOutputs = 0x3F;  // the six low outputs
constexpr std::uint32_t kL1bPulseMs = 10;
constexpr int kL1bDac = 2;

}  // namespace

int initKorva_4130LV(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorva_4130LV", nBoardNo);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  int result = 0;
  const auto merge = [&](int rc) { board_init::mergeStep(trace, result, rc); };
  merge(bic::initDisableLM73AlertPin(nBoardNo));
  // The result is not merged, so a failed register write does not show in the return value.
  bic::initControlRegister140(nBoardNo);
  korva::waitClock().sleepMs(kLvControlRegisterSettleMs);
  // With false, a channel's data is written even if its direction write failed; the L1B board
  // passes true and skips it.
  family_init::setUpChannelTca6424(nBoardNo, false, merge);
  // Uses takeStep for the trims, where the L1B sequence merges them like its other steps.
  family_init::updateTrims(nBoardNo, [&](int rc) { board_init::takeStep(trace, result, rc); });
  return result;
}

int initKorva_4130LV_L1B(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorva_4130LV_L1B", nBoardNo);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  int result = 0;
  const auto merge = [&](int rc) { board_init::mergeStep(trace, result, rc); };
  merge(bic::initDisableLM73AlertPin(nBoardNo));
  // Unlike the 4130 LV, without the bring-up lock; the result does not count.
  (void)RtWriteRegister(nBoardNo, kL1bControlBar, kL1bControlRegister, kL1bControlValue);
  // Twice the 75 ms of the 4130 LV.
  korva::waitClock().sleepMs(kL1bControlSettleMs);
  family_init::setUpChannelTca6424(nBoardNo, true, merge);

  using namespace i2c_generic;
  // A failed step does not stop the sequence; its code is merged and the next chip is still set
  // up.
  merge(PCA9554::InitPCA9554(nBoardNo, kL1bFirstExpander, kL1bBus, 0, 0));
  merge(PCA9554::SetPCA9554(nBoardNo, kL1bFirstExpander, kL1bBus, kL1bExpanderOutputs, 0x00));
  merge(PCA9554::InitPCA9554(nBoardNo, kL1bPulseExpander, kL1bBus, 0, 0));
  // Low, 10 ms, high, 10 ms, low: the first wait gives the pulse a defined low level to start
  // from. The final 0x00 leaves the shunt switches off, the state from which the l1b updater later
  // changes single bits by reading the register back.
  merge(PCA9554::SetPCA9554(nBoardNo, kL1bPulseExpander, kL1bBus, kL1bExpanderOutputs, 0x00));
  korva::waitClock().sleepMs(kL1bPulseMs);
  merge(PCA9554::SetPCA9554(nBoardNo, kL1bPulseExpander, kL1bBus, kL1bExpanderOutputs, kL1bPulseOutputs));
  korva::waitClock().sleepMs(kL1bPulseMs);
  merge(PCA9554::SetPCA9554(nBoardNo, kL1bPulseExpander, kL1bBus, kL1bExpanderOutputs, 0x00));
  // The DAC channels are powered up before the internal reference is switched on.
  merge(DAC7678::PowerUpDownDAC7678(nBoardNo, kL1bDac, kL1bBus, DAC7678::kAllChannels, 0));
  merge(DAC7678::SetIntRefDAC7678(nBoardNo, kL1bDac, kL1bBus, true));
  family_init::updateTrims(nBoardNo, merge);
  return result;
}
