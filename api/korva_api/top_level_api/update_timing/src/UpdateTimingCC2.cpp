// The timing updater of the second-generation chassis controller: time
// source word, correction limit and cable compensation through BAR1, and
// the PTP clock and port blocks of its microcontroller, from the input
// record when the controller is PTP slave or from the RJ45 output record
// when it is PTP master.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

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

namespace param_update_timing {
namespace {

using Trace = korva_trace::BoardNoLowerTrace;

// The seconds and nanoseconds registers come in pairs, one pair for the current time and one for
// the acquisition start.
constexpr std::uint32_t kUnixSecondsRegister = 0xC00;
constexpr std::uint32_t kUnixNanosecondsRegister = 0xC08;
constexpr std::uint32_t kStartSecondsRegister = 0xC10;
constexpr std::uint32_t kStartNanosecondsRegister = 0xC18;
constexpr std::uint32_t kCC2PortStateRegister = 0xC40;
// Keeps the low 30 bits, enough for 999,999,999 nanoseconds, and drops the two bits above them.
constexpr std::uint32_t kNanosecondMask = 0x3FFFFFFF;
constexpr std::size_t kPortBlockLength = 4;
constexpr std::uint32_t kMcuClockBlock = 0x1108;
// The highest index fillClockBlock writes is 177, so the block must be read with at least 178
// bytes for its last field to be stored.
constexpr std::size_t kClockBlockLength = 178;
// Read as one 64-bit value with the seconds in the low half and the nanoseconds in the high half.
constexpr std::uint32_t kMcuUtcTime = 0x06900C10;

// Computes the new control word from the one read, so bits outside the fields named here survive
// the read-modify-write in updateHardware. An unlisted mode keeps the source field. Example: PTP
// puts 4 into the source field and 0 into the own-time field.
std::uint32_t cc2ControlWord(std::uint32_t word, const BOARD_ACQUISITION_SYNC_IN_PROP& in) {
  switch (in.Mode) {
    case kSyncInDisable:
      word = withField(word, 12, 7, 5);
      break;
    case kSyncInGps:
      word = withField(word, 12, 7, 0);
      break;
    case kSyncInPtp:
      word = withField(word, 12, 7, 4);
      break;
    case kSyncInIrig:
      word = withField(word, 12, 7, 1);
      break;
    case kSyncInPps:
      word = withField(word, 12, 7, 3);
      break;
    default:
      break;
  }
  // GPS, IRIG and PPS set this field. PTP, disabled and unlisted modes clear it, so a switch from
  // GPS to PTP leaves no stale 1.
  const bool ownTime = in.Mode == kSyncInGps || in.Mode == kSyncInIrig || in.Mode == kSyncInPps;
  word = withField(word, 1, 1, ownTime ? 1 : 0);
  // The IRIG fields are touched in IRIG mode alone, and a format other than 1 or 3 keeps the
  // format already in the register.
  if (in.Mode == kSyncInIrig) {
    word = withField(word, 4, 3, 0);
    if (in.IRIGFormat == 1) word = withField(word, 8, 7, 0);
    if (in.IRIGFormat == 3) word = withField(word, 8, 7, 1);
  }
  return word;
}

// The bytes of a controller block: a builder fills its fields in order and
// stops at the first index beyond the bytes read.
class BlockFiller {
 public:
  // Holds references only: the trace and the byte vector must outlive the filler.
  BlockFiller(Trace& trace, std::vector<std::uint8_t>& bytes) : trace_(trace), bytes_(bytes) {}
  void byte(std::size_t index, std::uint8_t value) {
    // The stop is permanent: after one index out of range even a later, lower index is ignored. A
    // short read thus ends with its remaining bytes as they were.
    if (stopped_ || index >= bytes_.size()) {
      stopped_ = true;
      return;
    }
    bytes_[index] = value;
  }
  void littleEndian(std::size_t index, std::uint32_t value, std::size_t width) {
    // Goes through byte(), so the range check applies to each byte. A UTC offset of 37 at index 16
    // with width 2 stores 0x25 and then 0x00.
    for (std::size_t i = 0; i < width; ++i) byte(index + i, static_cast<std::uint8_t>(value >> (8 * i)));
  }
  // A setting that does not fit its field keeps the controller's value,
  // with a warning, rather than being cut into it.
  void whole(std::size_t index, const char* name, double value, double lowest, double highest, std::size_t width) {
    // The value is narrowed to float and then loses its fraction: 3.9 becomes 3. Large values
    // round first, so 2147483647 becomes 2147483648 and fails the upper limit of a four-byte
    // signed field.
    const double whole = std::trunc(static_cast<float>(value));
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    // A rejected value does not stop the filler; the fields after it are still set.
    if (!(whole >= lowest && whole <= highest)) {
      KORVA_TRACE_LOG(trace_, LogOnWarning, "PTP setting {} = {} does not fit its {}-byte field: it keeps its value",
                      name, value, width);
      return;
    }
    // The step through a signed 64-bit integer keeps negative values defined: -1 becomes
    // 0xFFFFFFFF, and a two-byte field takes its low bytes FF FF.
    littleEndian(index, static_cast<std::uint32_t>(static_cast<std::int64_t>(whole)), width);
  }

 private:
  Trace& trace_;
  std::vector<std::uint8_t>& bytes_;
  bool stopped_ = false;
};

// The two overloads let one clock block template serve both record types, whichever step type
// their optional settings use.
double valueOf(const ScalarSteps& steps) { return steps.toScalar().toDouble(); }
double valueOf(const FloatSteps& steps) { return scaledCount(steps); }

// The PTP clock block (0x1108) from an input or RJ45 output record.
template <class Record>
void fillClockBlock(BlockFiller& f, const Record& r) {
  // Bytes without a line here, such as 2 and 6 to 14, keep what the controller reported. The
  // indices must stay within the block, because the first one beyond it ends the filling.
  f.whole(0, "minorSdoId", r.minorSdoId, 0, 255, 1);
  f.whole(1, "majorSdoId", r.majorSdoId, 0, 255, 1);
  f.whole(3, "DomainNumber", r.DomainNumber, 0, 255, 1);
  f.whole(4, "Priority1", r.Priority1, 0, 255, 1);
  f.whole(5, "Priority2", r.Priority2, 0, 255, 1);
  f.byte(15, r.TimeScale == 0 ? 1 : 0);
  // An optional setting that is absent leaves the controller's bytes alone instead of writing a
  // zero.
  if (r.UTCOffset) f.whole(16, "UTCOffset", valueOf(*r.UTCOffset), -32768, 32767, 2);
  f.byte(18, r.UTCOffsetValid == 1 ? 1 : 0);
  if (r.AnnounceReceiptTimeout) f.whole(26, "AnnounceReceiptTimeout", valueOf(*r.AnnounceReceiptTimeout), 0, 255, 1);
  // The logarithm is signed and is stored as its two's complement byte: -3 becomes 0xFD.
  f.byte(28, static_cast<std::uint8_t>(ptpLogIntervalCode(r.AnnounceInterval)));
  f.byte(29, static_cast<std::uint8_t>(ptpLogIntervalCode(r.SyncInterval)));
  const bool peerDelay = r.DelayMechanism == 1 || r.DelayMechanism == 3;
  // The interval goes to byte 31 for the peer delay mechanisms 1 and 3 and to byte 30 otherwise;
  // the byte not chosen keeps its old value.
  f.byte(peerDelay ? 31 : 30, static_cast<std::uint8_t>(ptpLogIntervalCode(r.DelayRequestInterval)));
  if (r.FixedOffset)
    f.whole(68, "FixedOffset", valueOf(*r.FixedOffset), std::numeric_limits<std::int32_t>::min(),
            std::numeric_limits<std::int32_t>::max(), 4);
  constexpr std::uint8_t kPeerMac[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E};
  constexpr std::uint8_t kDefaultMac[6] = {0x01, 0x1B, 0x19, 0x00, 0x00, 0x00};
  // Any nonzero setting selects the multicast address of the peer delay messages, and 0 the
  // general PTP one.
  const std::uint8_t* mac = r.PTPDestinationMac != 0 ? kPeerMac : kDefaultMac;
  for (std::size_t i = 0; i < 6; ++i) f.byte(152 + i, mac[i]);
  f.byte(177, r.FollowUpInfo == 1 ? 1 : 0);
}

// The PTP port block (0x1104).
template <class Record>
void fillPortBlock(BlockFiller& f, const Record& r) {
  // These four bytes make up the entire block, so nothing of the old port settings is kept when
  // the read is complete.
  f.byte(0, r.IPMode == 1 ? 1 : 0);
  f.byte(1, r.Protocol == 1 ? 1 : 3);
  // Peer_To_Peer is P2P's long name.
  const bool peerDelay = r.DelayMechanism == 1 || r.DelayMechanism == 3;
  // Mechanisms 1 and 3 give 2 and mechanism 4 gives 0xFE. Other values, unknown ones included,
  // fall back to 1.
  f.byte(2, peerDelay ? 2 : (r.DelayMechanism == 4 ? 0xFE : 1));
  f.byte(3, r.TwoStepEnable == 1 ? 1 : 0);
}

}  // namespace

// Read-modify-write of a controller block: {0, changed}, {100102, false}
// for a failed read, {100101, false} for a failed write.
std::pair<int, bool> updateMcuBlock(int /*board*/, mcu_access::IfMCUAccess& mcu, std::uint32_t address,
                                    std::size_t length,
                                    const std::function<void(std::vector<std::uint8_t>&)>& builder) {
  std::vector<std::uint8_t> read;
  if (mcu.readData(address, length, read) != 0) return {ERROR_REGISTER_READ_FAILED, false};
  // The builder works on a copy so that the result can be compared with what was read.
  std::vector<std::uint8_t> block = read;
  builder(block);
  // An unchanged block is not written and reports false, which lets the caller leave out the apply
  // step.
  if (block == read) return {ERR_NONE, false};
  if (mcu.writeData(address, block) != 0) return {ERROR_REGISTER_WRITE_FAILED, false};
  return {ERR_NONE, true};
}

bool UpdateTimingCC2::hasBoardTiming(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingCC2::hasBoardTiming", board);
  // A board with this updater counts as having timing whatever its settings; isBoardInTimingMode
  // tells whether they make use of it.
  return true;
}

bool UpdateTimingCC2::isBoardInTimingMode(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingCC2::isBoardInTimingMode",
              board);
  // One of three is enough: an input that keeps time, or an AUX or RJ45 output that drives a
  // signal.
  return inputKeepsTime(getBoardTimingState(board).Mode) ||
         syncOutDrivesSignal(getSyncInConnectorProp(board, kSyncConnectorAux).Mode) ||
         syncOutDrivesSignal(getSyncInConnectorProp(board, kSyncConnectorRj45).Mode);
}

int UpdateTimingCC2::updateHardware(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingCC2::updateHardware", board);
  BOARD_PROP* record = timingRecord(board);
  if (record == nullptr) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const BOARD_ACQUISITION_SYNC_IN_PROP& in = getBoardTimingState(board);
  // A failure here does not end the update: the later registers are still written and their codes
  // merged into this result.
  int result = modifyTimingControlWord(board, [&in](std::uint32_t word) { return cc2ControlWord(word, in); });
  const auto write = [&](std::uint32_t offset, std::uint32_t value) {
    result = mergeErrorCode(result, writeTimingRegisterLogged(board, offset, value));
  };
  write(kCorrLimitRegister, correctionLimitWord(in.CorrectionLimit));
  write(kDelayCompRegister, cableCompensationWord(in.CableLengthCompensation, false));
  // The board clock is preset only when no input keeps it and an output needs it. With a
  // time-keeping input such a write would overwrite the time taken from the source.
  if (!inputKeepsTime(in.Mode) && (syncOutDrivesSignal(getSyncInConnectorProp(board, kSyncConnectorAux).Mode) ||
                                   syncOutDrivesSignal(getSyncInConnectorProp(board, kSyncConnectorRj45).Mode))) {
    std::uint32_t timeWord = 0, yearWord = 0, secondWord = 0;
    // Year, Day and Second come from the record as it stands, so they must hold the wanted start
    // time before this call.
    encodeTimeBcd(record->AcqProp, timeWord, yearWord, secondWord);
    write(kTimeOfYearRegister, timeWord);
    write(kYearRegister, yearWord);
    write(kSecondOfDayRegister, secondWord);
  }
  // The PTP part runs even after a failed register write, and its code is merged last.
  return mergeErrorCode(result, korva_trace::logResult(trace, configurePTPMaster(board)));
}

int UpdateTimingCC2::configurePTPMaster(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingCC2::configurePTPMaster", board);
  const auto mcu = mcuOfBoard(board);
  // A board without a microcontroller has no PTP part to set, which counts as success.
  if (!mcu) return ERR_NONE;
  bool changed = false;
  // Notes whether a step wrote something and passes on its error code, so that a single flag
  // covers both enables and both blocks.
  const auto step = [&](std::pair<int, bool> outcome) {
    changed = changed || outcome.second;
    return outcome.first;
  };
  // The order is slave enable, master enable, clock block, port block, apply. The first failure
  // returns at once, before the apply.
  if (const int code = step(updateMcuValue(board, *mcu, kMcuSlaveEnable, 1, &setBitIfRj45NotPtp)); code != ERR_NONE)
    return korva_trace::logResult(trace, code);
  if (const int code = step(updateMcuValue(board, *mcu, kMcuMasterEnable, 1, &setBitIfRj45Ptp)); code != ERR_NONE)
    return korva_trace::logResult(trace, code);

  // Generic because the input and the RJ45 output are records of different types. The port block
  // is attempted only after the clock block succeeded.
  const auto writeBlocks = [&](const auto& settings) {
    const int clock =
        step(updateMcuBlock(board, *mcu, kMcuClockBlock, kClockBlockLength, [&](std::vector<std::uint8_t>& bytes) {
          BlockFiller filler(trace, bytes);
          fillClockBlock(filler, settings);
        }));
    if (clock != ERR_NONE) return clock;
    return step(updateMcuBlock(board, *mcu, kMcuPortSettings, kPortBlockLength, [&](std::vector<std::uint8_t>& bytes) {
      BlockFiller filler(trace, bytes);
      fillPortBlock(filler, settings);
    }));
  };
  int blocks = ERR_NONE;
  // The input wins: with PTP on both sides the blocks describe the slave. With PTP on neither, the
  // blocks stay untouched although the enables above were still brought up to date.
  if (getBoardTimingState(board).Mode == kSyncInPtp)
    blocks = writeBlocks(getBoardTimingState(board));
  else if (getSyncInConnectorProp(board, kSyncConnectorRj45).Mode == kSyncOutPtp)
    blocks = writeBlocks(getSyncInConnectorProp(board, kSyncConnectorRj45));
  if (blocks != ERR_NONE) return korva_trace::logResult(trace, blocks);
  // The new values take effect through this step, which is left out when the controller already
  // held them all. Its failure is reported as a failed read.
  if (changed && applyMcuConfig(*mcu) != ERR_NONE) return korva_trace::logResult(trace, ERROR_REGISTER_READ_FAILED);
  return ERR_NONE;
}

int UpdateTimingCC2::issueResync(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingCC2::issueResync", board);
  // Sets bit 0 of the control word and keeps the other bits, so the time source chosen by
  // updateHardware stays in force.
  return modifyTimingControlWord(board, [](std::uint32_t word) { return word | 1u; });
}

int UpdateTimingCC2::getTimingState(int board, std::int32_t* state) {
  const int base = korva_base_compatible::getTimingState(*this, board, state);
  // An error, or a simulated board, ends with the state from the status bits. Otherwise the PTP
  // port state register is consulted as well.
  if (base != ERR_NONE || g_simulatedMode) return base;
  return ptpPortTimingState(board, state, kCC2PortStateRegister);
}

int UpdateTimingCC2::updateSystemTimeStruct(int board) {
  Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "param_update_timing::UpdateTimingCC2::updateSystemTimeStruct",
              board);
  BOARD_PROP* record = timingRecord(board);
  if (record == nullptr) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  BOARD_ACQUISITION_PROP& t = record->AcqProp;
  // The raw pair is filled on both paths below; they differ in where year, day and second come
  // from.
  t.SystemTime[0] = RtReadRegister(board, kTimingBar, kUnixSecondsRegister);
  t.SystemTime[1] = RtReadRegister(board, kTimingBar, kUnixNanosecondsRegister) & kNanosecondMask;
  // PTP on the AUX output counts here too, although configurePTPMaster takes its blocks from the
  // input or RJ45 record only.
  const bool anyPtp = getBoardTimingState(board).Mode == kSyncInPtp ||
                      getSyncInConnectorProp(board, kSyncConnectorAux).Mode == kSyncOutPtp ||
                      getSyncInConnectorProp(board, kSyncConnectorRj45).Mode == kSyncOutPtp;
  if (!anyPtp || g_simulatedMode) return korva_trace::logResult(trace, readBoardTime(board, t));

  const auto mcu = mcuOfBoard(board);
  std::uint64_t time = 0;
  // The null test must come first, since the read dereferences the pointer. There is no fallback
  // to the board time registers when the controller's time cannot be read.
  if (!mcu || readMcuPtpTime(*mcu, kMcuUtcTime, time) != ERR_NONE)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  // A value of 0x0000000500000064 splits into 100 seconds and 5 nanoseconds.
  const std::uint32_t seconds = static_cast<std::uint32_t>(time);
  const std::uint32_t nanoseconds = static_cast<std::uint32_t>(time >> 32);
  UtcFields fields;
  // Conversion comes before storing, so a time that cannot be converted leaves the record's year,
  // day and second as they were.
  if (!utcFieldsOf(seconds, nanoseconds, fields)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "updateSystemTimeStruct:  uint64 mcu_utc_time = 0x{:016X},", time);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "updateSystemTimeStruct:  uint64 sec_part = 0x{:016X},",
                  std::uint64_t{seconds});
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "updateSystemTimeStruct:  uint64 nsec_part = 0x{:016X},",
                  std::uint64_t{nanoseconds});
  KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                  "updateSystemTimeStruct:  uint8 ptp_as_tm_utc->tm_hour = {}, uint8 ptp_as_tm_utc->tm_min = {}, "
                  "uint8 ptp_as_tm_utc->tm_sec = {},",
                  fields.hour, fields.minute, fields.secondOfMinute);
  storeSystemTime(t, fields);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "updateSystemTimeStruct: OK");
  KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                  "updateSystemTimeStruct:  float system_time.Day = {:f}, float system_time.Year = {:f}, float "
                  "system_time.Second = {:f}, float system_time.SubSecValue = {:f},",
                  t.Day, t.Year, t.Second, t.SubSecValue);
  return ERR_NONE;
}

int UpdateTimingCC2::updateAcqStartTimeStruct(int board) {
  BOARD_PROP* record = timingRecord(board);
  if (record == nullptr) return korva_trace::logResult(ERR_INTERNAL_ERROR);
  // Only the two raw words are stored; unlike the system time, the start time is not split into
  // year, day and second.
  record->AcqProp.AcqStartTime[0] = RtReadRegister(board, kTimingBar, kStartSecondsRegister);
  record->AcqProp.AcqStartTime[1] = RtReadRegister(board, kTimingBar, kStartNanosecondsRegister) & kNanosecondMask;
  return ERR_NONE;
}

}  // namespace param_update_timing
