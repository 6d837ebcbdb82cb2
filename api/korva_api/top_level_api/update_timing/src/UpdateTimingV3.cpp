// The timing updater of the third-generation timing boards: the time source
// and input word, the controller coefficients, the correction limit and the
// cable compensation through BAR1, the PTP slave and master of the board's
// microcontroller, and the board time from the controller's PTP clock.
#include <cstdint>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "ErrorMerge.h"
#include "McuAccess.h"
#include "SyncSettings.h"
#include "TraceResultLog.h"
#include "UpdateTiming.h"
#include "UpdateTimingSupport.h"
#include "korva_core/DriverState.h"
#include "signatures/UpdaterSignatures.h"
#include "uni/leap_seconds.h"

namespace param_update_timing {
namespace {

using Trace = korva_trace::BoardNoLowerTrace;

constexpr std::uint32_t kV3PortStateRegister = 0x540;
constexpr std::uint32_t kMcuPtpTime = 0x06900C00;
constexpr int kTimeAttempts = 5;

bool isSettingSet(float value) { return value != kUnsetFloat; }

std::uint32_t v3ControlWord(std::uint32_t word, const BOARD_ACQUISITION_SYNC_IN_PROP& in) {
  switch (in.Mode) {
    case kSyncInGps:
      word = withField(word, 12, 7, 0);
      break;
    case kSyncInIrig:
      word = withField(word, 12, 7, 1);
      break;
    case kSyncInPps:
      word = withField(word, 12, 7, 3);
      break;
    case kSyncInPtp:
      word = withField(word, 12, 7, 4);
      break;
    case kSyncInDisable:
    case kSyncInVcxo:
      word = withField(word, 12, 7, 5);
      break;
    default:
      break;
  }
  word = withField(word, 11, 1, in.InvertedInput == 1 ? 1 : 0);
  if (in.Mode == kSyncInIrig && in.IRIGFormat <= 5) {
    const bool formatB = in.IRIGFormat == 2 || in.IRIGFormat == 3 || in.IRIGFormat == 5;
    word = withField(word, 8, 7, formatB ? 1 : 0);
    const std::uint32_t level = (in.IRIGFormat == 0 || in.IRIGFormat == 2) ? 1 : (in.IRIGFormat >= 4 ? 2 : 0);
    word = withField(word, 4, 3, level);
  }
  return withField(word, 1, 1, isSettingSet(in.PropCoeff) && isSettingSet(in.IntCoeff) ? 1 : 0);
}

// The slave port settings of 0x1104 from the input record; a code without
// a meaning here leaves its bits.
void slavePortSettings(std::uint32_t& value, const BOARD_ACQUISITION_SYNC_IN_PROP& in) {
  if (in.IPMode == 0) value &= ~1u;
  if (in.IPMode == 1) value |= 1u;
  // ETH_IEEE_802.3 is the Ethernet transport as ETH is.
  if (in.Protocol == 0 || in.Protocol == 2) value = withField(value, 8, 3, 3);
  if (in.Protocol == 1) value = withField(value, 8, 3, 1);
  // End_To_End and Peer_To_Peer are the long names of E2E and P2P.
  if (in.DelayMechanism == 0 || in.DelayMechanism == 2) value = withField(value, 16, 3, 1);
  if (in.DelayMechanism == 1 || in.DelayMechanism == 3) value = withField(value, 16, 3, 2);
}

// The PTP slave of the controller: master enable cleared, port settings
// from the input record. 0 or the failure; `changed` tells whether the
// controller's data changed.
int setUpPtpSlave(Trace& trace, int board, const BOARD_ACQUISITION_SYNC_IN_PROP& in, bool& changed) {
  const auto mcu = mcuOfBoard(board);
  if (!mcu) {
    KORVA_TRACE_LOG(trace, LogOnError, "PTP slave without microcontroller access: {}",
                    getErrorConstantText(ERR_INTERNAL_ERROR));
    return ERR_INTERNAL_ERROR;
  }
  int result = ERR_NONE;
  const auto [enableRead, enable] = readMcuValue(*mcu, kMcuMasterEnable, 1);
  if (!enableRead) return korva_trace::logResult(trace, ERROR_REGISTER_READ_FAILED);
  if (!writeMcuValue(*mcu, kMcuMasterEnable, enable & ~1u, 1))
    result = mergeErrorCode(result, korva_trace::logResult(trace, ERROR_REGISTER_WRITE_FAILED));
  const auto [portRead, port] = readMcuValue(*mcu, kMcuPortSettings, 4);
  if (!portRead) return korva_trace::logResult(trace, ERROR_REGISTER_READ_FAILED);
  std::uint32_t settings = port;
  slavePortSettings(settings, in);
  if (!writeMcuValue(*mcu, kMcuPortSettings, settings, 4))
    result = mergeErrorCode(result, korva_trace::logResult(trace, ERROR_REGISTER_WRITE_FAILED));
  changed = (enable & 1u) != 0 || settings != port;
  return result;
}

// A 16-bit field of a coefficient setting; a value that does not fit is
// reported and leaves the register as it is.
template <class Scope>
bool fitsSixteenBits(Scope& trace, const char* name, float value) {
  if (registerField(value, 16)) return true;
  KORVA_TRACE_LOG(trace, LogOnWarning, "SyncIn.{} = {} does not fit its 16-bit field: the register keeps its value",
                  name, value);
  return false;
}

}  // namespace

bool UpdateTimingV3::hasBoardTiming(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingV3::hasBoardTiming", board);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Call");
  return true;
}

bool UpdateTimingV3::isBoardInTimingMode(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingV3::isBoardInTimingMode", board);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Call");
  return inputKeepsTime(getBoardTimingState(board).Mode) ||
         syncOutDrivesSignal(getSyncInConnectorProp(board, kSyncConnectorBnc).Mode) ||
         syncOutDrivesSignal(getSyncInConnectorProp(board, kSyncConnectorRj45).Mode);
}

int UpdateTimingV3::updateHardware(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingV3::updateHardware", board);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Call");
  BOARD_PROP* record = timingRecord(board);
  if (record == nullptr) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const BOARD_ACQUISITION_SYNC_IN_PROP& in = getBoardTimingState(board);
  int result = modifyTimingControlWord(board, [&in](std::uint32_t word) { return v3ControlWord(word, in); });

  bool slaveChanged = false;
  if (in.Mode == kSyncInPtp) {
    const int slave = setUpPtpSlave(trace, board, in, slaveChanged);
    // Without the slave's controller data nothing after it is written.
    if (slave != ERR_NONE && slave != ERROR_REGISTER_WRITE_FAILED) return mergeErrorCode(result, slave);
    result = mergeErrorCode(result, slave);
  }

  const auto write = [&](std::uint32_t offset, std::uint32_t value) {
    result = mergeErrorCode(result, writeTimingRegisterLogged(board, offset, value));
  };
  if (isSettingSet(in.PropCoeff) && isSettingSet(in.IntCoeff) && fitsSixteenBits(trace, "PropCoeff", in.PropCoeff) &&
      fitsSixteenBits(trace, "IntCoeff", in.IntCoeff))
    write(kCoefficientRegister, *registerField(in.IntCoeff, 16) << 16 | *registerField(in.PropCoeff, 16));
  if (isSettingSet(in.ControlValue) && fitsSixteenBits(trace, "ControlValue", in.ControlValue))
    write(kControlValueRegister, *registerField(in.ControlValue, 16));
  write(kCorrLimitRegister, correctionLimitWord(in.CorrectionLimit));
  write(kDelayCompRegister,
        cableCompensationWord(in.CableLengthCompensation, in.IRIGFormat == 1 || in.IRIGFormat == 3));

  const std::uint32_t rj45 = getSyncInConnectorProp(board, kSyncConnectorRj45).Mode;
  if (!inputKeepsTime(in.Mode) &&
      (syncOutDrivesSignal(getSyncInConnectorProp(board, kSyncConnectorBnc).Mode) || syncOutDrivesSignal(rj45))) {
    std::uint32_t timeWord = 0, yearWord = 0, secondWord = 0;
    encodeTimeBcd(record->AcqProp, timeWord, yearWord, secondWord);
    write(kTimeOfYearRegister, timeWord);
    write(kYearRegister, yearWord);
    write(kSecondOfDayRegister, secondWord);
  }
  const int master = korva_trace::logResult(trace, configurePTPMaster(board, rj45 == kSyncOutPtp, slaveChanged));
  return mergeErrorCode(result, master);
}

int UpdateTimingV3::configurePTPMaster(int board, bool rj45IsPtp, bool applyPending) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingV3::configurePTPMaster", board);
  const auto mcu = mcuOfBoard(board);
  if (!mcu) return ERR_NONE;
  const auto [slaveCode, slaveChanged] = updateMcuValue(board, *mcu, 0x1101, 1, &setBitIfRj45NotPtp);
  if (slaveCode != ERR_NONE) return korva_trace::logResult(trace, slaveCode);
  const auto [masterCode, masterChanged] = updateMcuValue(board, *mcu, kMcuMasterEnable, 1, &setBitIfRj45Ptp);
  if (masterCode != ERR_NONE) return korva_trace::logResult(trace, masterCode);
  int result = ERR_NONE;
  if ((slaveChanged || masterChanged || applyPending) && applyMcuConfig(*mcu) != ERR_NONE)
    result = korva_trace::logResult(trace, ERROR_REGISTER_READ_FAILED);
  if (rj45IsPtp) {
    // The master's port: Multicast, UDP_IPv4, E2E.
    const auto [portCode, portChanged] = updateMcuValue(
        board, *mcu, kMcuPortSettings, 4, [](std::uint32_t& value, int) { value = (value & ~0x30301u) | 0x10100u; });
    if (portCode != ERR_NONE)
      result = korva_trace::logResult(trace, portCode);
    else if (portChanged && applyMcuConfig(*mcu) != ERR_NONE)
      result = korva_trace::logResult(trace, ERROR_REGISTER_READ_FAILED);
  }
  return result;
}

int UpdateTimingV3::issueResync(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingV3::issueResync", board);
  return modifyTimingControlWord(board, [](std::uint32_t word) { return word | 1u; });
}

int UpdateTimingV3::getTimingState(int board, std::int32_t* state) {
  const int base = korva_base_compatible::getTimingState(*this, board, state);
  if (base != ERR_NONE || g_simulatedMode) return base;
  return ptpPortTimingState(board, state, kV3PortStateRegister);
}

int UpdateTimingV3::updateSystemTimeStruct(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingV3::updateSystemTimeStruct",
              board);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  BOARD_PROP* record = timingRecord(board);
  if (record == nullptr) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const bool anyPtp = getBoardTimingState(board).Mode == kSyncInPtp ||
                      getSyncInConnectorProp(board, kSyncConnectorAux).Mode == kSyncOutPtp ||
                      getSyncInConnectorProp(board, kSyncConnectorRj45).Mode == kSyncOutPtp;
  if (!anyPtp || g_simulatedMode) return readBoardTime(board, record->AcqProp);

  const auto mcu = mcuOfBoard(board);
  if (!mcu) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  std::uint64_t time = 0;
  if (const int read = readMcuPtpTime(*mcu, kMcuPtpTime, time); read != ERR_NONE)
    return korva_trace::logResult(trace, read);
  for (int attempt = 0; attempt < kTimeAttempts; ++attempt) {
    const std::uint32_t taiSeconds = static_cast<std::uint32_t>(time);
    const std::uint32_t nanoseconds = static_cast<std::uint32_t>(time >> 32);
    const std::int64_t utcSeconds = std::int64_t{taiSeconds} - uni::leapSecondsForTai(taiSeconds);
    UtcFields fields;
    if (!utcFieldsOf(utcSeconds, nanoseconds, fields)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "updateSystemTimeStruct:  uint64 mcu_time = 0x{:016X},", time);
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "updateSystemTimeStruct:  uint64 sec_part = 0x{:016X},",
                    std::uint64_t{taiSeconds});
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "updateSystemTimeStruct:  uint64 nsec_part = 0x{:016X},",
                    std::uint64_t{nanoseconds});
    KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                    "updateSystemTimeStruct:  uint8 ptp_as_tm_utc->tm_hour = {}, uint8 ptp_as_tm_utc->tm_min = {}, "
                    "uint8 ptp_as_tm_utc->tm_sec = {},",
                    fields.hour, fields.minute, fields.secondOfMinute);
    std::uint64_t again = 0;
    if (readMcuPtpTime(*mcu, kMcuPtpTime, again) != ERR_NONE) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    if (static_cast<std::uint32_t>(again) == taiSeconds) {
      BOARD_ACQUISITION_PROP& t = record->AcqProp;
      storeSystemTime(t, fields);
      t.SystemTime[0] = static_cast<std::uint32_t>(utcSeconds);
      t.SystemTime[1] = nanoseconds;
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "updateSystemTimeStruct: OK");
      KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                      "updateSystemTimeStruct:  float system_time.Day = {:f}, float system_time.Year = {:f}, float "
                      "system_time.Second = {:f}, float system_time.SubSecValue = {:f},",
                      t.Day, t.Year, t.Second, t.SubSecValue);
      return ERR_NONE;
    }
    time = again;
  }
  return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
}

int UpdateTimingV3::updateAcqStartTimeStruct(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingV3::updateAcqStartTimeStruct",
              board);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  return WARNING_FUNCTION_NOT_IMPLEMENTED;
}

}  // namespace param_update_timing
