// The bring-up of the 43xx POWER and SUB boards. An error on one channel
// skips the rest of that channel only; the other channels and the
// temperature sensor are still set up.
#include "BoardInit43xxPower.h"

#include <cstdint>
#include <optional>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "OnBoardChips.h"
#include "PCA9546ChannelGuard.h"
#include "PowerFamilyHelpers.h"
#include "PowerMarkers.h"
#include "TrimCommands.h"
#include "signatures/UpdaterSignatures.h"

namespace {

using paramupdateai::power_markers::logMerge;

constexpr std::uint32_t kExpanderDirection = 0xF00000;
constexpr std::uint32_t kOutputPower = 0x7777;  // trims at 7, low-pass bit clear
constexpr std::uint32_t kOutputPowerV2 = 0x8080;
constexpr std::uint8_t kTmp112 = 0x90;
constexpr std::uint32_t kTmp112Bus = 0x20000;
constexpr std::uint16_t kTmp112Configuration = 0x60A0;

// One channel's expander and trims after its port is selected; stops at
// the first error.
int prepareChannel(korva_trace::BoardNoLowerTrace& trace, int board, int channel, std::uint32_t output, int result) {
  using namespace paramupdateai;
  const int step = logMerge(
      trace, 0, i2c_generic::Set_TCA6424_Direction(board, kPowerExpanderAddress, kPowerMuxBus, kExpanderDirection));
  result = mergeErrorCode(result, step);
  if (step > 0) return result;
  const int data =
      logMerge(trace, 0, i2c_generic::Set_TCA6424_Data(board, kPowerExpanderAddress, kPowerMuxBus, output));
  result = mergeErrorCode(result, data);
  if (data > 0) return result;
  const int cmr = logMerge(trace, 0, CmdUpdateResCMR(board, 0, channel));
  result = mergeErrorCode(result, cmr);
  if (cmr > 0) return result;
  return mergeErrorCode(result, logMerge(trace, 0, CmdUpdateCTRIMM(board, 0, channel)));
}

int initTemperatureSensor(korva_trace::BoardNoLowerTrace& trace, int result, int board) {
  return logMerge(trace, result, i2c_generic::TMP112::InitTMP112(board, kTmp112, kTmp112Bus, kTmp112Configuration));
}

int initPower(const char* name, int board_no, bool deselectAfterChannel, std::uint32_t output) {
  korva_trace::BoardNoLowerTrace trace(getDevLogger(), 3, __FILE__, __LINE__, name, board_no);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  int result = 0;
  for (const int channel : paramupdateai::getExpanderChannels(board_no, 100000)) {
    const paramupdateai::PowerChannelMuxPort mux = paramupdateai::getPowerChannelMuxPort(channel);
    const int selected = i2c_generic::PCA9546::selectChannel(board_no, mux.address, mux.busMask, mux.port);
    // The V2 boards leave no port connected after a channel.
    std::optional<i2c_generic::PCA9546ChannelGuard> guard;
    if (deselectAfterChannel) guard.emplace(selected, board_no, mux.address, mux.busMask);
    const int step = logMerge(trace, 0, selected);
    result = mergeErrorCode(result, step);
    if (step > 0) continue;
    result = prepareChannel(trace, board_no, channel, output, result);
  }
  return initTemperatureSensor(trace, result, board_no);
}

}  // namespace

int initKorva_43xx_Power(int board_no) { return initPower("initKorva_43xx_Power", board_no, false, kOutputPower); }

int init_Korva3_43xx_Power_V2(int board_no) {
  return initPower("init_Korva3_43xx_Power_V2", board_no, true, kOutputPowerV2);
}

int initKorva_43xx_Sub(int board_no) {
  korva_trace::BoardNoLowerTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorva_43xx_Sub", board_no);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  return initTemperatureSensor(trace, 0, board_no);
}
