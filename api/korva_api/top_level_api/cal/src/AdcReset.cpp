// The ADC reset sequences of the 5212 MULTI boards.
#include "AdcReset.h"

#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "DevAccess.h"
#include "ErrorMerge.h"
#include "I2CBus.h"
#include "OnBoardChips.h"
#include "SharedHelpers.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace {

constexpr std::uint32_t kControlBar = 1;
constexpr std::uint32_t kControlRegister = 0x7C;
constexpr std::uint32_t kResetBit5 = 0x20u;
constexpr std::uint32_t kResetBit31 = 0x80000000u;
constexpr std::uint32_t kFrontEndEnable = 0x100000u;  // expander bit 20
constexpr int kFrontEndExpander = 0x44;
constexpr std::uint32_t kChannelsWithBus = 8;
constexpr std::uint32_t kChannelImages = 32;
constexpr std::uint32_t kPulsePauseMs = 10;

// The control register of one board, with the value the register last
// took: a failed write leaves it as it was.
class ControlRegister {
 public:
  explicit ControlRegister(int board) : device_(g_boardProps[board].hDevice) {}
  bool read() { return readOk_ = DevRegisterRead(device_, kControlBar, kControlRegister, &value_) == ApiSuccess; }
  bool readOk() const { return readOk_; }
  bool set(std::uint32_t bits) { return write(value_ | bits); }
  bool clear(std::uint32_t bits) { return write(value_ & ~bits); }

 private:
  bool write(std::uint32_t value) {
    if (DevRegisterWrite(device_, kControlBar, kControlRegister, value) != ApiSuccess) return false;
    value_ = value;
    return true;
  }
  plat::HANDLE device_;
  std::uint32_t value_ = 0;
  bool readOk_ = false;
};

}  // namespace

int runADCReset(int boardno, std::uint32_t resetBits, std::uint32_t finalPauseMs, const char* name) {
  korva_trace::BoardnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, boardno);
  if (boardno < 0 || boardno >= kBoardPropCount) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  BOARD_PROP& record = g_boardProps[boardno];
  const std::uint32_t channels = record.FeatureInfo.Board.MaxChannelCountAI;
  const auto image = [&record](std::uint32_t channel) -> std::uint32_t& {
    return record.UpdateState.AiChannel[channel].FamilyState;
  };
  const auto writeImage = [&](std::uint32_t channel, std::uint32_t value, int& merged) {
    image(channel) = value;
    const int rc = i2c_generic::Set_TCA6424_Data(boardno, kFrontEndExpander,
                                                 I2C_GetChnClkSourceMask(static_cast<int>(channel)), value);
    merged = mergeErrorCode(merged, korva_trace::logResult(trace, rc));
  };

  int merged = ERR_NONE;
  // The saved images, in channel order, of the channels put into reset.
  std::vector<std::uint32_t> saved;
  for (std::uint32_t channel = 0; channel < channels; ++channel) {
    // Without a bus of its own the write would reach whatever bus was
    // selected last.
    if (channel >= kChannelsWithBus || channel >= kChannelImages) {
      merged = mergeErrorCode(merged, korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID));
      if (channel >= kChannelImages) break;
      continue;
    }
    saved.push_back(image(channel));
    writeImage(channel, (image(channel) ^ resetBits) & ~kFrontEndEnable, merged);
  }

  ControlRegister control(boardno);
  bool pulsed = control.read() && control.set(kResetBit5);
  if (pulsed) {
    apiSleepMs(kPulsePauseMs, false);
    pulsed = control.set(kResetBit31);
  }
  // The front ends come back also when the pulse failed: no channel is
  // left in its reset position.
  for (std::uint32_t channel = 0; channel < saved.size(); ++channel)
    writeImage(channel, saved[channel] | kFrontEndEnable, merged);
  if (!control.readOk()) return ERR_INTERNAL_ERROR;
  bool cleared = control.clear(kResetBit5);
  apiSleepMs(kPulsePauseMs, false);
  cleared = control.clear(kResetBit31) && cleared;
  if (!pulsed || !cleared) return ERR_INTERNAL_ERROR;
  if (finalPauseMs != 0) apiSleepMs(finalPauseMs, false);
  return merged;
}

int ADCReset_5212_MULTI_STD::ADCReset(int boardno) {
  return runADCReset(boardno, 0x008400u, 20, "ADCReset_5212_MULTI_STD::ADCReset");
}

int ADCReset_5212_MULTI_S1::ADCReset(int boardno) {
  return runADCReset(boardno, 0xC08404u, 0, "ADCReset_5212_MULTI_S1::ADCReset");
}
