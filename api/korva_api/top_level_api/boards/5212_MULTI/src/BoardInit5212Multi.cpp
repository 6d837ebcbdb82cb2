// The bring-up of the 5212 MULTI boards.
#include "BoardInit5212Multi.h"

#include <cstdint>
#include <memory>

#include "AdcReset.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "BringUpCommon.h"
#include "BringUpSteps.h"
#include "I2CBus.h"
#include "OnBoardChips.h"
#include "TrimCommands.h"
#include "WaitClock.h"
#include "signatures/UpdaterSignatures.h"

namespace {

using board_init_5212_multi::kChannelsWithBus;

constexpr int kFrontEndExpander = 0x44;
constexpr std::uint32_t kAllOutputs = 0;
constexpr int kExcitationDac = 0x1E;
constexpr int kBothDacs = 2;
// The PCA9554 at address index 0 on the bus of AI0, whose outputs the
// standard updater drives.
constexpr int kAi0BusExpander = 0;
constexpr std::uint32_t kAi0Bus = 0x10000;
constexpr int kPulseOutputs[] = {0x00, 0x01, 0x02, 0x00};
constexpr int kUpperPinsInputs = 0xF0;
// The base-board expanders that hold the channels' two-bit control fields.
constexpr int kControlExpanders[] = {0, 1, 3};
constexpr int kOutputPort = 1;
constexpr int kAllHigh = 0xFF;
constexpr int kNoInversion = 0;
constexpr std::uint32_t kAfterRegister140Ms = 75;
constexpr std::uint32_t kPulseMs = 20;
constexpr std::uint32_t kAfterTrimsMs = 10;

enum class Variant { Standard, S1 };

// The described channels. A channel from 8 on has no bus: I2C_GetChnClkSourceMask
// gives 0 there and the write would reach whatever bus was selected last.
std::uint32_t describedChannels(int board) {
  return board >= 0 && board < kBoardPropCount ? g_boardProps[board].FeatureInfo.Declared.AI : 0;
}

template <class Scope, class Step>
void forEachChannelWithBus(Scope& trace, int& result, std::uint32_t described, Step step) {
  for (std::uint32_t channel = 0; channel < described; ++channel) {
    if (channel >= kChannelsWithBus) {
      board_init::mergeStep(trace, result, ERR_INVALID_CHANNEL_NO);
      return;
    }
    step(static_cast<int>(channel));
  }
}

int initKorva5212Multi(int board, Variant variant, const char* name) {
  korva_trace::BoardnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, name, board);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  const bool standard = variant == Variant::Standard;
  const std::uint32_t described = describedChannels(board);
  int result = 0;
  const auto merge = [&](int rc) { board_init::mergeStep(trace, result, rc); };
  const auto wait = [](std::uint32_t ms) { korva::waitClock().sleepMs(ms); };
  using i2c_generic::PCA9554::InitPCA9554;
  using i2c_generic::PCA9554::SetPCA9554;

  merge(bic::initDisableLM73AlertPin(board));
  bic::initControlRegister140(board);
  wait(kAfterRegister140Ms);

  forEachChannelWithBus(trace, result, described, [&](int channel) {
    merge(i2c_generic::Set_TCA6424_Direction(board, kFrontEndExpander, I2C_GetChnClkSourceMask(channel), kAllOutputs));
    if (!standard) return;
    // The image the updater compares before it writes the expander: the
    // next update writes the channel's front end whatever it holds.
    g_boardProps[board].UpdateState.AiChannel[channel].FamilyState = 0;
    if (channel != 0) return;
    merge(InitPCA9554(board, kAi0BusExpander, kAi0Bus, kAllOutputs, kNoInversion));
    for (int outputs : kPulseOutputs) {
      merge(SetPCA9554(board, kAi0BusExpander, kAi0Bus, kOutputPort, outputs));
      wait(kPulseMs);
    }
  });

  // Merged like every other step: a warning of the trims never hides an
  // earlier error.
  merge(CmdUpdateResCMR(board, 0, 100000));
  wait(kAfterTrimsMs);

  {
    const std::shared_ptr<IfADCReset> reset =
        standard ? std::shared_ptr<IfADCReset>(std::make_shared<ADCReset_5212_MULTI_STD>())
                 : std::make_shared<ADCReset_5212_MULTI_S1>();
    merge(reset->ADCReset(board));
  }

  forEachChannelWithBus(trace, result, described, [&](int channel) {
    merge(I2C_SetChnClkSource(board, static_cast<int>(I2C_GetChnClkSourceMask(channel))));
    merge(AD5XX7::I2C_PowerUpDownAD5627R(board, kExcitationDac, kBothDacs, true));
  });
  if (!standard) return result;

  merge(InitPCA9554(board, kAi0BusExpander, kAi0Bus, kUpperPinsInputs, kNoInversion));
  for (int expander : kControlExpanders) {
    merge(InitPCA9554(board, expander, kI2CBaseBoardBusMask, kAllOutputs, kNoInversion));
    merge(SetPCA9554(board, expander, kI2CBaseBoardBusMask, kOutputPort, kAllHigh));
  }
  forEachChannelWithBus(trace, result, described,
                        [&](int channel) { merge(setChannelControlBits(board, channel, 1, 0)); });
  return result;
}

}  // namespace

int initKorva_5212MULTI(int nBoardNo) { return initKorva5212Multi(nBoardNo, Variant::Standard, "initKorva_5212MULTI"); }

int initKorva_5212MULTI_A(int nBoardNo) { return initKorva5212Multi(nBoardNo, Variant::S1, "initKorva_5212MULTI_A"); }
