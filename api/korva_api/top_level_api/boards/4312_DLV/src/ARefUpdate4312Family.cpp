// The analog-reference updater of the 4312 dLV boards.
#include "ARefUpdate4312Family.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "ChannelUpdateAI_4312_dV.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "signatures/UpdaterSignatures.h"

namespace param_update_a_ref {
namespace {

using korva_trace::logResult;

constexpr int kCalPwmBar = 1;
constexpr int kCalPwmRegister = 0xF0;
constexpr std::uint32_t kCalPwmMask = 0xFFFFF;  // bits 0..19
constexpr std::uint32_t kVolt = 0x10000;

}  // namespace

int Korva4312Family::setCalPwm(int board, int code) {
  korva_trace::CalPwmTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                 "param_update_a_ref::Korva4312Family::setCalPwm", board, code);
  std::uint32_t value = 0;
  // Without the register's upper bits a write would clear them.
  if (!RtReadRegisterChecked(board, kCalPwmBar, kCalPwmRegister, value))
    return logResult(trace, ERROR_REGISTER_READ_FAILED);
  value = (value & ~kCalPwmMask) | (static_cast<std::uint32_t>(code) & kCalPwmMask);
  if (!RtWriteRegister(board, kCalPwmBar, kCalPwmRegister, value)) return logResult(trace, ERROR_REGISTER_WRITE_FAILED);
  return 0;
}

int Korva4312Family::updateHardware(int board, int channel) {
  korva_trace::BoardChannelLowerTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "param_update_a_ref::Korva4312Family::updateHardware", board, channel);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Call");
  if (channel != 0) return ERR_AREF_CHANNEL_NOT_VALID;
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  const BOARD_AREF_CHANNEL_PROP& reference = g_boardProps[board].ARefChnProp;
  int result = 0;
  // A mode without a value ("Disable") drives no PWM; its routing still
  // follows below.
  if (reference.Value.unit != UNIT_NONE_MARKER) {
    const VALUEUNIT volts = convertValueUnit(VALUEUNIT{reference.Value.value, reference.Value.unit}, kVolt);
    if (volts.Unit != kVolt) return ERR_INTERNAL_ERROR;
    CalPoints points;
    const int r = logResult(trace, getCalPoints_4130(board, 0, points));
    if (r > 0) return r;
    result = mergeErrorCode(result, r);
    const std::optional<std::int64_t> code = interpolateCalPwm(points, volts.Val);
    if (!code) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Unable to interpolate CalPWM");
      return ERR_INTERNAL_ERROR;
    }
    // A code beyond the 20 bits would wrap into another voltage: limited.
    std::int64_t limited = *code;
    if (limited < 0) limited = 0;
    if (limited > static_cast<std::int64_t>(kCalPwmMask)) limited = kCalPwmMask;
    if (limited != *code) result = mergeErrorCode(result, logResult(trace, WARNING_AREF_VALUE_ADJUSTED));
    const int written = setCalPwm(board, static_cast<int>(limited));
    if (written != 0) return mergeErrorCode(result, written);
  }
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
  const auto updater = backends ? backends->getChannelUpdateAI() : nullptr;
  if (!updater || updater->getBoardIndex() != board) return ERR_BOARD_TYPE_NOT_VALID;
  return mergeErrorCode(result, logResult(trace, updater->finalizeUpdate()));
}

}  // namespace param_update_a_ref
