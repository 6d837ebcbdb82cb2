// The start and stop sequences both start/stop back ends share: the board
// check, the reset pulse, the start counter, the enable bit, the constant
// levels on the sync and start routes, the forced start of an armed board,
// the wait for idle and the routing restore.
#include <cstdint>

#include "AcqStartStop.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiReturnCode.h"
#include "BoardAccess.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "BoardRings.h"
#include "DevAccess.h"
#include "KorvaBoardMgr.h"
#include "ParamUpdateAcq.h"
#include "SignalRouting.h"
#include "StartStopAcq.h"
#include "TraceResultLog.h"
#include "WaitClock.h"
#include "signatures/UpdaterSignatures.h"

namespace korva {
namespace {

using Trace = korva_trace::BoardNoLowerTrace;

constexpr std::uint32_t kBar1 = 1;
constexpr std::uint32_t kRegBoardControl = 0x08;
constexpr std::uint32_t kRegRouting = 0x78;
constexpr std::uint32_t kRegAcqControl = 0x7C;
constexpr std::uint32_t kAcqReset = 0x100;     // 0x08 bit 8
constexpr std::uint32_t kAcqEnable = 0x100;    // 0x7C bit 8
constexpr std::uint32_t kForcedStart = 0x200;  // 0x7C bit 9
constexpr std::uint32_t kResetPulseMs = 2;
constexpr int kArchetypeController = 13;  // KBT_CTRL: nothing to start

// The route fields of 0x78: AcqSync in bits 0..6, AcqStart in bits 8..14.
// A constant level clears bits 0, 1, 4, 5, 6 of the field and sets 2 and 3;
// the glitch filter is bit 6 of the field.
constexpr std::uint32_t kSyncFieldShift = 0;
constexpr std::uint32_t kStartFieldShift = 8;
constexpr std::uint32_t kLevelClear = 0x73;
constexpr std::uint32_t kLevelSet = 0x0C;
constexpr std::uint32_t kFieldGlitchFilter = 0x40;
// Signal numbers of the routing updater.
constexpr std::uint32_t kSignalAcqStart = 51;
constexpr std::uint32_t kSignalAcqSync = 52;

constexpr int kStateIdle = 0;
constexpr int kStateArmed = 1;
constexpr int kStateRunning = 3;
constexpr int kForcedStartPolls = 100;
constexpr std::uint32_t kForcedStartPollMs = 10;
constexpr std::uint32_t kIdlePollMs = 1;

// 256 without boards, 768 beyond them, 261 for a board that is not open.
int boardCheck(int board) {
  if (int result = korva_dispatch::checkBoardIndex(board)) return result;
  return getBoardMgr().part<BoardIdentity>(board)->isBoardOpen() ? ERR_NONE : ERR_BOARD_NOT_OPEN;
}

void resetPulse(int board) { setRegisterBits(board, kBar1, kRegBoardControl, kAcqReset, "10", kResetPulseMs); }

int setEnable(int board, bool on) {
  return setRegisterBits(board, kBar1, kRegAcqControl, kAcqEnable, on ? "1" : "0", 0);
}

// One route field set to a constant level; 100010 for a failed access.
int writeLevelField(const BoardIdentity& object, std::uint32_t shift, bool glitchFilter) {
  std::uint32_t value = 0;
  if (object.readRegister(kBar1, kRegRouting, value) != 0) return ERR_INTERNAL_ERROR;
  value &= ~(kLevelClear << shift);
  value |= kLevelSet << shift;
  if (glitchFilter) value |= kFieldGlitchFilter << shift;
  return object.writeRegister(kBar1, kRegRouting, value) != 0 ? ERR_INTERNAL_ERROR : ERR_NONE;
}

// 0x7C with the forced-start bit set (and the enable bit cleared unless
// kept), or with it released: 775 for a failed read, 776 for a failed write.
int writeForcedStart(const BoardIdentity& object, bool set, bool keepEnable) {
  std::uint32_t value = 0;
  if (object.readRegister(kBar1, kRegAcqControl, value) != 0) return ERR_GET_VALUE;
  if (set) {
    if (!keepEnable) value &= ~kAcqEnable;
    value |= kForcedStart;
  } else {
    value &= ~kForcedStart;
  }
  return object.writeRegister(kBar1, kRegAcqControl, value) != 0 ? ERR_SET_VALUE : ERR_NONE;
}

}  // namespace

int StartStopAcqSequence::startAcquisition(int board) {
  Trace trace(getDevLogger(), LogFuncCalls, __FILE__, __LINE__, variant_.startName, board);
  if (int result = boardCheck(board)) return korva_trace::logResult(trace, result);
  const auto object = getBoardMgr().part<BoardIdentity>(board);
  if (object->getArchetype() == kArchetypeController) return ERR_NONE;
  const BOARD_PROP& record = *object->getRawBoard();
  syncRouteWritten_ = false;
  startRouteWritten_ = false;

  int pending = ERR_NONE;
  if (const int state = GetAcqState(board); state != kStateIdle) {
    KORVA_TRACE_LOG(trace, LogOnWarning, "Board not Idle before start");
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, " int eAcqState = {},", state);
    resetPulse(board);
    if (GetAcqState(board) != kStateIdle) {
      KORVA_TRACE_LOG(trace, LogOnError, "Board not Idle - could not be reset");
      return ERROR_ACQUISITION_BOARD_NOT_IDLE;
    }
    pending = WARNING_ACQUISITION_ACQRESET;
  }
  if (int result = ParamUpdateAcqStartCount(board)) return korva_trace::logResult(trace, result);
  if (int result = setEnable(board, true)) return korva_trace::logResult(trace, result);

  // From here on the board is enabled: a failing step disables it again,
  // so that no half-started board is left behind.
  const auto failed = [&](int result) {
    korva_trace::logResult(trace, result);
    korva_trace::logResult(trace, setEnable(board, false));
    return result;
  };
  const StartPlan plan = planStart(board, record);
  const bool glitchFilter = record.SigRouting.AcqSync.GlitchFilt != 0;
  if (plan.writeSyncRoute) {
    if (int result = writeLevelField(*object, kSyncFieldShift, glitchFilter)) return failed(result);
    syncRouteWritten_ = true;
  }
  if (plan.waitMs != 0) waitClock().sleepMs(plan.waitMs);
  if (plan.writeStartRoute) {
    if (int result = writeLevelField(*object, kStartFieldShift, glitchFilter)) return failed(result);
    startRouteWritten_ = true;
  }
  return pending;
}

int StartStopAcqSequence::stopAcquisition(int board) {
  Trace trace(getDevLogger(), LogFuncCalls, __FILE__, __LINE__, variant_.stopName, board);
  if (int result = boardCheck(board)) return korva_trace::logResult(trace, result);
  const auto object = getBoardMgr().part<BoardIdentity>(board);
  if (object->getArchetype() == kArchetypeController) return ERR_NONE;
  const plat::HANDLE device = object->getDeviceHandle();
  // As the start: a board whose acquisition set up no device side has none
  // to stop.
  const bool deviceSide = getBoardMgr().part<BoardRings>(board)->acquisitionUsesDevice();
  if (deviceSide && !variant_.prepareStopLate && DevPrepareAcqStop(device) != ApiSuccess) return ERR_INTERNAL_ERROR;

  const int s0 = GetAcqState(board);
  const auto enabled = [&](bool& on) {
    std::uint32_t value = 0;
    if (object->readRegister(kBar1, kRegAcqControl, value) != 0) return false;
    on = (value & kAcqEnable) != 0;
    return true;
  };
  bool enabledAtStop = false;
  const bool mayForce = !variant_.forcedStartOnlyWhenEnabled || (enabled(enabledAtStop) && enabledAtStop);
  if (s0 == kStateArmed && mayForce) {
    korva_trace::logResult(trace, writeForcedStart(*object, true, variant_.forcedStartOnlyWhenEnabled));
    bool running = false;
    for (int poll = 0; poll < kForcedStartPolls && !running; ++poll) {
      waitClock().sleepMs(kForcedStartPollMs);
      running = GetAcqState(board) == kStateRunning;
    }
    if (!running)
      KORVA_TRACE_LOG(trace, LogOnWarning,
                      "Forced Bit SET: FAILED [ACQUISITION State \"RUNNING\" in Synced Mode not reached]");
    korva_trace::logResult(trace, writeForcedStart(*object, false, true));
  }

  // A board whose enable bit cannot be cleared still acquires: the stop
  // reports it, after it has done what else it can.
  int result = ERR_NONE;
  bool clear = true;
  if (variant_.clearOnlyWhenEnabled && !enabled(clear)) result = korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  if (result == ERR_NONE && clear) {
    if (s0 != kStateRunning) KORVA_TRACE_LOG(trace, LogOnWarning, "Trying to Stop, but not yet started!");
    if (korva_trace::logResult(trace, setEnable(board, false)) != 0) result = ERR_INTERNAL_ERROR;
  }

  // The routing the configuration holds goes back over the constant levels
  // the start wrote, and only over those.
  if (syncRouteWritten_)
    korva_trace::logResult(trace, SignalRoutingRegisterUpdater(board).updateRegisters(kSignalAcqSync));
  if (startRouteWritten_)
    korva_trace::logResult(trace, SignalRoutingRegisterUpdater(board).updateRegisters(kSignalAcqStart));
  syncRouteWritten_ = false;
  startRouteWritten_ = false;

  if (deviceSide && variant_.prepareStopLate && DevPrepareAcqStop(device) != ApiSuccess) return ERR_INTERNAL_ERROR;
  int state = -1;
  bool idle = false;
  for (int reading = 0; reading < variant_.idleReadings && !idle; ++reading) {
    waitClock().sleepMs(kIdlePollMs);
    state = GetAcqState(board);
    idle = state == kStateIdle;
  }
  if (!idle) {
    waitClock().sleepMs(kIdlePollMs);
    if (result == ERR_NONE) result = WARNING_ACQUISITION_ACQRESET;
    KORVA_TRACE_LOG(trace, LogOnWarning, "Board not Idle after stop");
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, " int eAcqState = {},", state);
    resetPulse(board);
  }
  return !deviceSide || DevFinishAcqStop(device) == ApiSuccess ? result : ERR_INTERNAL_ERROR;
}

int StartStopAcqSequence::getAcqState(int board) {
  Trace trace(getDevLogger(), LogDeveloperDebug, __FILE__, __LINE__, variant_.stateName, board);
  if (board < 0 || board >= kBoardPropCount) return -1;
  std::uint32_t value = 0;
  if (getBoardMgr().part<BoardIdentity>(board)->readRegister(kBar1, kRegAcqControl, value) != 0) return -1;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 nRegValue = 0x{:08X},", value);
  switch ((value >> 24) & 0x7) {
    case 0:
    case 4:
      return kStateIdle;
    case 1:
      return kStateArmed;
    case 3:
      return kStateRunning;
    default:
      return -1;
  }
}

}  // namespace korva
