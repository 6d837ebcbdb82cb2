// The analog-reference updater of the 4312 dLV boards.
#include "ARefUpdate4312Family.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "ARefCalPwm.h"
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

constexpr int kCalPwmRegister = 0xF0;

}  // namespace

// The code is cast to unsigned without a range check, so callers must limit it first;
// updateHardware does so with limitCalPwm.
int Korva4312Family::setCalPwm(int board, int code) {
  korva_trace::CalPwmTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                 "param_update_a_ref::Korva4312Family::setCalPwm", board, code);
  const int result = writeCalPwmBits(board, kCalPwmRegister, static_cast<std::uint32_t>(code));
  return result != 0 ? logResult(trace, result) : 0;
}

// Sets the calibration PWM when the mode has a value, then has the board's AI updater rewrite the
// expander, whose image carries the reference routing. The board index is checked before it is
// used on g_boardProps.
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
    std::int64_t code = 0;
    const int r = referenceCalPwmCode(trace, board, reference, code);
    // Only a positive result ends the update here. Zero and negative results go on, and a negative
    // one is merged into the final result.
    if (r > 0) return r;
    int limited = 0;
    result = mergeErrorCode(r, limitCalPwm(trace, code, limited));
    const int written = setCalPwm(board, limited);
    // Unlike the steps before it, any nonzero result of the PWM write returns at once, so the
    // expander then keeps its old routing.
    if (written != 0) return mergeErrorCode(result, written);
  }
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
  const auto updater = backends ? backends->getChannelUpdateAI() : nullptr;
  // finalizeUpdate writes to the board the updater was built for, so an updater of another board
  // must not be used here.
  if (!updater || updater->getBoardIndex() != board) return ERR_BOARD_TYPE_NOT_VALID;
  return mergeErrorCode(result, logResult(trace, updater->finalizeUpdate()));
}

}  // namespace param_update_a_ref
