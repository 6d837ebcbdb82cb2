// The bring-up of the CAN FD boards.
#include "BoardInitCanFD.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "BringUpSteps.h"
#include "ErrorMerge.h"
#include "WaitClock.h"
#include "korva_core/DriverState.h"
#include "signatures/SharedSignatures.h"

namespace board_init_canfd {
namespace {

constexpr int kBar1 = 1;
constexpr std::uint32_t kCoreModeReset = 1u << 0;
constexpr std::uint32_t kCoreModeConfigured = 1u << 1;
constexpr std::uint32_t kCoreRegister68Configured = 1u << 16;
constexpr std::uint32_t kXcvrResetRunning = 1u << 0;
constexpr std::uint32_t kXcvrWriteBusy = 1u << 16;
constexpr std::uint32_t kXcvrReadBusy = 1u << 17;
constexpr std::uint32_t kXcvrReadStart = 1;
constexpr std::uint32_t kXcvrResetStart = 1;
// The transceiver setting: bits 0 and 2 set, bit 1 clear.
constexpr std::uint32_t kXcvrConfigSet = (1u << 0) | (1u << 2);
constexpr std::uint32_t kXcvrConfigClear = 1u << 1;

constexpr const char* kWriteFailed = "Writing to register failed for channel: ";
// A register that cannot be read is not modified: a word built from a
// guess would overwrite the bits the board holds.
constexpr const char* kReadFailed = "Reading register failed for channel: ";
constexpr const char* kResetTimeout = "Reached SPI timeout limit while trying to reset transceiver for channel: ";
constexpr const char* kReadTimeout =
    "Reached SPI timeout limit while waiting for ip core to be ready for read operation: ";
constexpr const char* kWriteTimeout =
    "Reached SPI timeout limit while waiting for ip core to be ready after write operation: ";
constexpr const char* kModeFailed = "Error while waiting for modifying mode settings register of channel: ";

can::CanFDRegAddress coreRegister(int board, std::uint32_t channel, std::uint32_t offset) {
  return can::CanFDRegAddress::make(board, channel, offset, can::CanFDRegAddress::kCore);
}
can::CanFDRegAddress xcvrRegister(int board, std::uint32_t channel, std::uint32_t offset) {
  return can::CanFDRegAddress::make(board, channel, offset, can::CanFDRegAddress::kFrontEnd);
}

bool writeRegister(const can::CanFDRegAddress& r, std::uint32_t value) {
  return RtWriteRegister(r.board, kBar1, static_cast<int>(r.address), value);
}
bool readRegister(const can::CanFDRegAddress& r, std::uint32_t& value) {
  return RtReadRegisterChecked(r.board, kBar1, static_cast<int>(r.address), value);
}

// nullptr when the register was read and written back with `set` set and
// `clear` cleared; otherwise the failure's message.
const char* modifyRegister(const can::CanFDRegAddress& r, std::uint32_t set, std::uint32_t clear = 0) {
  std::uint32_t value = 0;
  if (!readRegister(r, value)) return kReadFailed;
  return writeRegister(r, (value & ~clear) | set) ? nullptr : kWriteFailed;
}

// Polls until `bit` reads 0: at most 201 reads with a 1 ms pause between
// two. nullptr when it did; else `timeout`, or the read failure's message
// (a register that cannot be read says nothing about the bit).
const char* waitUntilClear(const can::CanFDRegAddress& r, std::uint32_t bit, const char* timeout) {
  for (int sleeps = 0;; ++sleeps) {
    std::uint32_t value = 0;
    if (!readRegister(r, value)) return kReadFailed;
    if ((value & bit) == 0) return nullptr;
    if (sleeps == kCanFDWaitSleeps) return timeout;
    korva::waitClock().sleepMs(1);
  }
}

// The failure of one channel's step: logged with the channel, the entry
// disengaged, 100010 merged into the step's result.
void failChannel(std::optional<can::CanFDRegAddress>& entry, std::uint32_t channel, const char* message, int& result) {
  KORVA_LOG(LogOnError, "{} int channel = {},", message, channel);
  entry.reset();
  result = mergeErrorCode(result, ERR_INTERNAL_ERROR);
}

// The step `step` (its trace name): `op` on the engaged entries of the
// first `channels` of the list; an entry whose op answers a message fails.
template <class Op>
int eachEngaged(const char* step, int board, std::uint32_t channels, CanFDRegList& list, Op op) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, step, board);
  int result = 0;
  for (std::uint32_t ch = 0; ch < channels && ch < list.size(); ++ch) {
    if (!list[ch]) continue;
    if (const char* failure = op(*list[ch], ch)) failChannel(list[ch], ch, failure, result);
  }
  return result;
}

// A step that waits on every engaged entry until `bit` reads 0.
int waitEachEngaged(const char* step, int board, std::uint32_t channels, CanFDRegList& list, std::uint32_t bit,
                    const char* timeout) {
  return eachEngaged(step, board, channels, list, [bit, timeout](const can::CanFDRegAddress& r, std::uint32_t) {
    return waitUntilClear(r, bit, timeout);
  });
}

}  // namespace

int InitKorvaCANFDInitVecs(int nBoardNo, std::uint32_t channels, CanFDRegList& core, CanFDRegList& access,
                           CanFDRegList& reset) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "InitKorvaCANFDInitVecs", nBoardNo);
  for (std::uint32_t ch = 0; ch < channels; ++ch) {
    core.emplace_back(coreRegister(nBoardNo, ch, kCoreModeOffset));
    access.emplace_back(xcvrRegister(nBoardNo, ch, kXcvrAccessOffset));
    reset.emplace_back(xcvrRegister(nBoardNo, ch, kXcvrResetOffset));
  }
  return 0;
}

int InitKorvaCANFDReset(int nBoardNo, std::uint32_t channels, CanFDRegList& core, CanFDRegList& reset) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "InitKorvaCANFDReset", nBoardNo);
  int result = 0;
  // Core and transceiver of one channel before the next channel's.
  for (std::uint32_t ch = 0; ch < channels && ch < core.size() && ch < reset.size(); ++ch) {
    if (core[ch] && !writeRegister(*core[ch], kCoreModeReset)) failChannel(core[ch], ch, kWriteFailed, result);
    if (reset[ch] && !writeRegister(*reset[ch], kXcvrResetStart)) failChannel(reset[ch], ch, kWriteFailed, result);
  }
  return result;
}

int InitKorvaCANFDResetTransceiverWait(int nBoardNo, std::uint32_t channels, CanFDRegList& reset) {
  return waitEachEngaged("InitKorvaCANFDResetTransceiverWait", nBoardNo, channels, reset, kXcvrResetRunning,
                         kResetTimeout);
}

int InitKorvaCANFDSetupTransceiverSelectRd(int nBoardNo, std::uint32_t channels, CanFDRegList& access) {
  return eachEngaged("InitKorvaCANFDSetupTransceiverSelectRd", nBoardNo, channels, access,
                     [nBoardNo](const can::CanFDRegAddress&, std::uint32_t ch) {
                       return writeRegister(xcvrRegister(nBoardNo, ch, kXcvrReadSelectOffset), kXcvrReadStart)
                                  ? nullptr
                                  : kWriteFailed;
                     });
}

int InitKorvaCANFDSetupTransceiverWaitRd(int nBoardNo, std::uint32_t channels, CanFDRegList& access) {
  return waitEachEngaged("InitKorvaCANFDSetupTransceiverWaitRd", nBoardNo, channels, access, kXcvrReadBusy,
                         kReadTimeout);
}

int InitKorvaCANFDSetupTransceiverConfig(int nBoardNo, std::uint32_t channels, CanFDRegList& access) {
  return eachEngaged(
      "InitKorvaCANFDSetupTransceiverConfig", nBoardNo, channels, access,
      [](const can::CanFDRegAddress& r, std::uint32_t) { return modifyRegister(r, kXcvrConfigSet, kXcvrConfigClear); });
}

int InitKorvaCANFDSetupTransceiverWaitWr(int nBoardNo, std::uint32_t channels, CanFDRegList& access) {
  return waitEachEngaged("InitKorvaCANFDSetupTransceiverWaitWr", nBoardNo, channels, access, kXcvrWriteBusy,
                         kWriteTimeout);
}

int InitKorvaCANFDSetupFPGAConfig(int nBoardNo, std::uint32_t channels, CanFDRegList& core) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "InitKorvaCANFDSetupFPGAConfig", nBoardNo);
  int result = 0;
  for (std::uint32_t ch = 0; ch < channels && ch < core.size(); ++ch) {
    if (!core[ch]) continue;
    const char* mode = modifyRegister(*core[ch], kCoreModeConfigured);
    if (mode != nullptr) failChannel(core[ch], ch, mode == kReadFailed ? kReadFailed : kModeFailed, result);
    // Whatever the mode register did; its failure is the channel's too,
    // but no other channel's.
    if (const char* failure =
            modifyRegister(coreRegister(nBoardNo, ch, kCoreRegister68Offset), kCoreRegister68Configured)) {
      KORVA_LOG(LogOnError, "{} int channel = {},", failure, ch);
      result = mergeErrorCode(result, ERR_INTERNAL_ERROR);
    }
  }
  return result;
}

}  // namespace board_init_canfd

int initKorvaCANFD(int nBoardNo) {
  using namespace board_init_canfd;
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorvaCANFD", nBoardNo);
  const std::uint32_t channels =
      nBoardNo >= 0 && nBoardNo < kBoardPropCount ? g_boardProps[nBoardNo].FeatureInfo.Board.MaxChannelCountCANFD : 0;
  if (channels == 0) return 0;
  if (channels > kMaxCanFDChannels) {
    // Beyond the eighth channel the blocks would reach the information block.
    KORVA_LOG(LogAlways, "Condition {} failed", "channels <= kMaxCanFDChannels");
    printAssertMessage("channels <= kMaxCanFDChannels", __FILE__, __LINE__);
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  CanFDRegList core, access, reset;
  int result = 0;
  const auto merge = [&](int rc) { board_init::mergeStep(trace, result, rc); };
  merge(InitKorvaCANFDInitVecs(nBoardNo, channels, core, access, reset));
  merge(InitKorvaCANFDReset(nBoardNo, channels, core, reset));
  merge(InitKorvaCANFDResetTransceiverWait(nBoardNo, channels, reset));
  merge(InitKorvaCANFDSetupTransceiverSelectRd(nBoardNo, channels, access));
  merge(InitKorvaCANFDSetupTransceiverWaitRd(nBoardNo, channels, access));
  merge(InitKorvaCANFDSetupTransceiverConfig(nBoardNo, channels, access));
  merge(InitKorvaCANFDSetupTransceiverWaitWr(nBoardNo, channels, access));
  merge(InitKorvaCANFDSetupFPGAConfig(nBoardNo, channels, core));
  return result;
}
