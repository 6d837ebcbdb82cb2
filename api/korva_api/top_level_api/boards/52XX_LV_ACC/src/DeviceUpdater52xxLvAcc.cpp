// The 52xx LV ACC boards' access to a channel's front-end chips and the
// input-mode register.
#include "DeviceUpdater52xxLvAcc.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardRegisters.h"
#include "ErrorMerge.h"
#include "OnBoardChips.h"
#include "PCA9546ChannelGuard.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace device_update {

// Writes a channel's DAC code or expander word over I2C, selecting the channel's multiplexer
// branch before addressing the chip. The expander path reads the current word, lets a caller's
// modifier edit it and writes it back. getChannelMuxSelection provides the multiplexer address and
// branch for such calls, while setChannelInputModeRegister edits one channel's field in a register
// shared by all six.
int DeviceUpdater_52XX_LV_ACC::updateMCP4725(const MuxSelection& selection, std::uint16_t code) const {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "device_update::DeviceUpdater_52XX_LV_ACC::updateMCP4725");
  const int selected = korva_trace::logResult(
      trace, i2c_generic::PCA9546::selectChannel(board_, selection.muxAddress,
                                                 static_cast<std::uint32_t>(selection.busWord), selection.muxChannel));
  if (selected > 0) return selected;
  const int written = korva_trace::logResult(
      trace, i2c_generic::Set_MCP4725(board_, kMcp4725Address, static_cast<std::uint32_t>(selection.busWord), code));
  return mergeErrorCode(selected, written);
}

// With skipRead the modifier starts from an all-zero word, so it must then set every bit that
// matters; otherwise bits it does not touch keep the chip's value.
int DeviceUpdater_52XX_LV_ACC::updateTCA6424(const MuxSelection& selection, const ControlWordModifier& modifier,
                                             bool skipRead) const {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "device_update::DeviceUpdater_52XX_LV_ACC::updateTCA6424");
  const auto bus = static_cast<std::uint32_t>(selection.busWord);
  const int selected = korva_trace::logResult(
      trace, i2c_generic::PCA9546::selectChannel(board_, selection.muxAddress, bus, selection.muxChannel));
  const i2c_generic::PCA9546ChannelGuard guard(selected, board_, selection.muxAddress, bus);
  FrontEndControlWord word;
  int result = 0;
  if (!skipRead) {
    int data = 0;
    result = korva_trace::logResult(trace, i2c_generic::Get_TCA6424_Data24(board_, kTca6424Address, bus, &data));
    // Without the chip's word no relay is switched by a guessed one.
    if (result > 0) return result;
    word = FrontEndControlWord(static_cast<unsigned long>(data) & 0xFFFFFFu);
  }
  // An error from the modifier is merged but does not prevent the write: the word goes out as the
  // modifier left it, for an invalid range with the range relays cleared.
  result = mergeErrorCode(result, korva_trace::logResult(trace, modifier(word)));
  const int written = korva_trace::logResult(
      trace, i2c_generic::Set_TCA6424_Data(board_, kTca6424Address, bus, static_cast<std::uint32_t>(word.to_ulong())));
  return mergeErrorCode(result, written);
}

}  // namespace device_update

namespace lv_acc_52xx {

namespace {
constexpr int kLayout = device_update::kLvAccChannels;
constexpr int kInputModeRegister = 0x40C0;
constexpr std::int32_t kFrontEndBus = 0x40000;
}  // namespace

std::optional<device_update::MuxSelection> getChannelMuxSelection(int layout, int channel) {
  if (layout != kLayout || channel < 0 || channel >= kLayout) return std::nullopt;
  // Four branches fit on each multiplexer: channel 3 is branch 3 at 0xE0, channel 4 is branch 0 at
  // 0xE2.
  if (channel < 4) return device_update::MuxSelection{0xE0, kFrontEndBus, channel};
  return device_update::MuxSelection{0xE2, kFrontEndBus, channel - 4};
}

int toHardwareChannel(int, int channel) { return channel; }

int setChannelInputModeRegister(int board, int channel, int kind) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "setChannelInputModeRegister", board,
                                           channel);
  if (channel < 0 || channel >= kLayout) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  std::uint32_t modes = 0;
  // Without the current value the other channels' fields would be overwritten, so a failed read
  // ends here with nothing written.
  if (!RtReadRegisterChecked(board, 1, kInputModeRegister, modes))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const int shift = 4 * channel;
  // Each channel owns four bits. For channel 2 the shift is 8: 0xF00 is cleared, then IEPE sets
  // 0x800, off leaves 0 and any other kind sets 0x400.
  modes &= ~(0xFu << shift);
  if (kind == kInputModeIepe)
    modes |= 0x8u << shift;
  else if (kind != kInputModeOff)
    modes |= 0x4u << shift;
  if (!RtWriteRegister(board, 1, kInputModeRegister, modes)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return 0;
}

}  // namespace lv_acc_52xx
