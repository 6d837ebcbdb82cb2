// CAN FD raw frames, host records, status records and time stamps.
#include "CanFDFrame.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "CanFdRecord.h"
#include "CanRawFrameWords.h"

namespace can {

namespace {

constexpr std::uint32_t kDlcMask = 0xFu;
constexpr std::uint32_t kRemote = 1u << 5;
constexpr std::uint32_t kExtended = 1u << 6;
constexpr std::uint32_t kFd = 1u << 7;
constexpr std::uint32_t kBitRateSwitch = 1u << 9;
constexpr std::uint32_t kErrorState = 1u << 10;
constexpr unsigned kPortShift = kCanFdRecordPortShift;
constexpr unsigned kStandardIdShift = 18;
constexpr std::uint32_t kExtendedIdMask = 0x1FFFFFFFu;
constexpr std::uint32_t kStandardIdMask = 0x7FFu;
constexpr std::size_t kDataWord = 4;
constexpr std::uint32_t kClassicMaxLength = 8;
constexpr std::uint32_t kStatusRecordId = 0xFFFFFFFFu;
constexpr std::uint8_t kBusStatusKind = 1;
constexpr std::uint8_t kErrorCounterKind = 2;
constexpr std::uint8_t kCoreKindCanFD = 1;
constexpr std::int64_t kTicksPerSec = 10000000;  // 100 ns units
constexpr std::int64_t kMicrosPerSecond = 1000000;
constexpr std::int64_t kNanosPerSecond = 1000000000;

// Truncates instead of rounding, so 999,999,999 ns stays at 999,999 and never becomes a full
// second.
std::int32_t microsOf(std::uint32_t nanoseconds) {
  return static_cast<std::int32_t>(static_cast<double>(nanoseconds) / 1000.0);
}

// A time less twice the poll period, in `perSecond` parts of a second; {0, 0}
// when the time is smaller.
std::pair<std::int64_t, std::int64_t> lessTwoPolls(std::uint32_t seconds, std::int64_t part, std::int64_t perSecond,
                                                   std::uint32_t pollPeriodMs) {
  // Joining both parts into one 64-bit count makes the borrow across a second implicit: 5 s and
  // 10,000 µs less two polls of 50 ms is 4,910,000 µs, returned as {4, 910000}.
  const std::int64_t total = static_cast<std::int64_t>(seconds) * perSecond + part;
  const std::int64_t twoPolls = 2 * static_cast<std::int64_t>(pollPeriodMs) * (perSecond / 1000);
  if (total < twoPolls) return {0, 0};
  return {(total - twoPolls) / perSecond, (total - twoPolls) % perSecond};
}

// A standard identifier takes the top 11 of the 29 identifier bits, so 0x123 is stored as
// 0x048C0000.
std::uint32_t identifierWord(std::uint32_t id, bool extended) {
  return extended ? (id & kExtendedIdMask) : ((id & kStandardIdMask) << kStandardIdShift);
}

// Serves both host record types, whose time fields differ and are therefore left to the callers.
// Only the fields named here are written; whatever else the two records held stays.
template <class Record>
void fillStatusPair(Record* two, std::uint8_t port, bool busFault, std::uint32_t errorCounters) {
  two[0].Port = port;
  two[0].Id = kStatusRecordId;
  two[0].DataLength = 2;
  two[0].Data[0] = kBusStatusKind;
  two[0].Data[1] = busFault ? 1 : 0;
  two[1].Port = port;
  two[1].Id = kStatusRecordId;
  two[1].DataLength = 5;
  two[1].Data[0] = kErrorCounterKind;
  // The counters go out highest byte first: 0x01020304 becomes 1, 2, 3, 4 in `Data[1]` to
  // `Data[4]`.
  for (int i = 0; i < 4; ++i) two[1].Data[1 + i] = static_cast<std::uint8_t>(errorCounters >> (24 - 8 * i));
}

// Copies the full data area whatever the frame's length, so `frame.data` must point to
// `kCanFDDataBytes` readable bytes.
template <class Record>
void fillCommon(const DecodedCanFDFrame& frame, Record& record) {
  record.Id = frame.id;
  record.DataLength = frame.length;
  record.Extended = frame.extended ? 1 : 0;
  record.Flags = frame.flags;
  std::memcpy(record.Data, frame.data, kCanFDDataBytes);
}

}  // namespace

// A classic frame may carry a code above 8 but never more than 8 bytes, so code 12 means 8 there.
std::uint32_t canFDFrameLength(std::uint32_t code, bool fd) {
  const std::uint32_t length = dlcLength(code);
  return fd ? length : std::min(length, kClassicMaxLength);
}

// Above 8, CAN FD has codes for certain lengths only: 12 gives code 9, while 10 has none and
// returns 0. That 0 looks like an empty frame, so `isSendableLength` is the way to tell them
// apart.
std::uint32_t canFDLengthCode(std::uint32_t length, bool fd) {
  if (!fd) return std::min(length, kClassicMaxLength);
  if (length <= 8) return length;
  for (std::uint32_t code = 9; code <= kDlcMask; ++code)
    if (dlcLength(code) == length) return code;
  return 0;
}

// Checks an FD length by turning it into a code and back: 12 returns as 12 and passes, 10 returns
// as 0 and is refused.
bool isSendableLength(const BOARD_CAN_FD_FRAME& record) {
  const bool fd = (record.Flags & BOARD_CAN_FLAG_FD) != 0;
  const std::uint32_t length = record.DataLength;
  if (!fd) return length <= kClassicMaxLength;
  return length <= kCanFDDataBytes && canFDFrameLength(canFDLengthCode(length, true), true) == length;
}

// Word 0 holds length code, flags and port, word 1 the identifier, words 2 and 3 the time, and the
// data begins at word 4.
DecodedCanFDFrame decodeCanFDFrame(const std::uint8_t* raw) {
  const std::uint32_t w0 = wordAt(raw, 0);
  const std::uint32_t w1 = wordAt(raw, 1);
  DecodedCanFDFrame f;
  f.port = w0 >> kPortShift;
  f.extended = (w0 & kExtended) != 0;
  f.id = f.extended ? (w1 & kExtendedIdMask) : ((w1 >> kStandardIdShift) & kStandardIdMask);
  const bool fd = (w0 & kFd) != 0;
  f.length = canFDFrameLength(w0 & kDlcMask, fd);
  if (w0 & kRemote) f.flags |= BOARD_CAN_FLAG_REMOTE;
  if (fd) f.flags |= BOARD_CAN_FLAG_FD;
  if (w0 & kBitRateSwitch) f.flags |= BOARD_CAN_FLAG_BIT_RATE_SWITCH;
  if (w0 & kErrorState) f.flags |= BOARD_CAN_FLAG_ERROR_STATE;
  f.nanoseconds = canFDFrameNanoseconds(wordAt(raw, 2));
  f.seconds = wordAt(raw, 3);
  // The data is not copied. The decoded frame points into `raw`, which must stay alive and
  // unchanged until a record has been filled from it.
  f.data = raw + 4 * kDataWord;
  return f;
}

// The two time words stay zero. An FD length without a code would be sent as 0, so records should
// pass `isSendableLength` first.
CanFDRawFrame encodeCanFDFrame(const BOARD_CAN_FD_FRAME& record) {
  CanFDRawFrame raw{};
  const bool fd = (record.Flags & BOARD_CAN_FLAG_FD) != 0;
  const bool extended = record.Extended != 0;
  std::uint32_t w0 = canFDLengthCode(record.DataLength & 0xFFu, fd);
  if (extended) w0 |= kExtended;
  if (fd) {
    w0 |= kFd;
    if (record.Flags & BOARD_CAN_FLAG_BIT_RATE_SWITCH) w0 |= kBitRateSwitch;
  } else if (record.Flags & BOARD_CAN_FLAG_REMOTE) {
    // CAN FD has no remote frames, so the flag counts for classic frames only, just as the bit
    // rate switch counts for FD frames only.
    w0 |= kRemote;
  }
  w0 |= static_cast<std::uint32_t>(record.Port & 0xFu) << kPortShift;
  setWordAt(raw.data(), 0, w0);
  setWordAt(raw.data(), 1, identifierWord(record.Id, extended));
  std::memcpy(raw.data() + 4 * kDataWord, record.Data, kCanFDDataBytes);
  return raw;
}

// Builds a frame in the layout `decodeCanFDFrame` reads, time included. Remote, bit rate switch
// and error state are never set, as the simulated frame is used for identifier, length and data
// only.
CanFDRawFrame encodeCanFDSimFrame(int port, double time, const SimulatedCanFrame& frame, bool fd) {
  CanFDRawFrame raw{};
  std::uint32_t w0 = canFDLengthCode(frame.length, fd);
  if (frame.extended) w0 |= kExtended;
  if (fd) w0 |= kFd;
  setWordAt(raw.data(), 0, w0);
  // Comes after word 0 is stored, because storing that word whole would wipe out the port.
  setCanFdRecordPort(raw.data(), static_cast<std::uint32_t>(port));
  setWordAt(raw.data(), 1, identifierWord(frame.id, frame.extended));
  setCanFDRawFrameTime(raw.data(), time);
  if (frame.data != nullptr)
    std::memcpy(raw.data() + 4 * kDataWord, frame.data, std::min<std::size_t>(frame.length, kCanFDDataBytes));
  return raw;
}

double canFDRawFrameTime(const std::uint8_t* raw) {
  return static_cast<double>(wordAt(raw, 3)) + static_cast<double>(wordAt(raw, 2)) / 1e9;
}

void setCanFDRawFrameTime(std::uint8_t* raw, double time) {
  const std::uint64_t ns = simTimeNanoseconds(time);
  // Splitting one integer nanosecond count keeps the second part below a full second.
  setCanFdRecordTime(raw, static_cast<std::uint32_t>(ns / 1000000000u), static_cast<std::uint32_t>(ns % 1000000000u));
}

void fillCanFDRecord(const DecodedCanFDFrame& frame, std::int64_t timeStamp, BOARD_CAN_FD_FRAME& record) {
  // Clearing first means fields that a CAN FD frame does not supply read as zero instead of
  // keeping the caller's old values.
  record = BOARD_CAN_FD_FRAME{};
  record.Port = static_cast<std::uint8_t>(frame.port);
  fillCommon(frame, record);
  record.TimeStamp = timeStamp;
}

void fillCanFDRecord(const DecodedCanFDFrame& frame, const CanFrameTime& time, BOARD_CAN_FD_FRAME_NG& record) {
  record = BOARD_CAN_FD_FRAME_NG{};
  record.CoreKind = kCoreKindCanFD;
  record.Port = static_cast<std::uint8_t>(frame.port);
  fillCommon(frame, record);
  record.Seconds = time.seconds;
  record.Nanoseconds = time.nanoseconds;
}

void fillCanFDStatusRecords(std::uint8_t port, bool busFault, std::uint32_t errorCounters, std::int64_t timeStamp,
                            BOARD_CAN_FD_FRAME* two) {
  fillStatusPair(two, port, busFault, errorCounters);
  two[0].TimeStamp = two[1].TimeStamp = timeStamp;
}

void fillCanFDStatusRecords(std::uint8_t port, bool busFault, std::uint32_t errorCounters, const CanFrameTime& time,
                            BOARD_CAN_FD_FRAME_NG* two) {
  fillStatusPair(two, port, busFault, errorCounters);
  for (int i = 0; i < 2; ++i) {
    two[i].CoreKind = kCoreKindCanFD;
    two[i].Seconds = time.seconds;
    two[i].Nanoseconds = time.nanoseconds;
  }
}

// This base is cut to microseconds, whereas `canFDTimeBaseNg` keeps the nanoseconds; each must go
// with its own time stamp function.
CanFDTimeBase canFDTimeBase(std::uint32_t seconds, std::uint32_t nanoseconds) {
  return {true, seconds, microsOf(nanoseconds)};
}

CanFDTimeBaseNg canFDTimeBaseNg(std::uint32_t seconds, std::uint32_t nanoseconds) {
  return {true, seconds, nanoseconds};
}

// Counts 100 ns units since the base, in steps of 10 because both times are cut to microseconds.
// With a base of 10.9 s, a frame at 12.1 s gives 2 s and -800,000 µs, which borrows to 1 s and
// 200,000 µs: 12,000,000. The result is -1 without a valid base or for a time before it.
std::int64_t canFDTimeStamp(std::uint64_t seconds, std::uint32_t nanoseconds, const CanFDTimeBase& base) {
  if (!base.valid) return -1;
  const std::int32_t micros = static_cast<std::int32_t>(nanoseconds / 1000);
  // Must precede the subtraction below, which is unsigned and would wrap for an earlier second.
  if (seconds < base.seconds || (seconds == base.seconds && micros < base.microseconds)) return -1;
  std::int64_t ds = static_cast<std::int64_t>(seconds - base.seconds);
  std::int64_t dus = std::int64_t{micros} - base.microseconds;
  if (dus < 0) {
    dus += kMicrosPerSecond;
    --ds;
  }
  return ds * kTicksPerSec + dus * 10;
}

// The same difference at full resolution: base 5.8 s and frame 7.3 s give {1, 500000000}. Both
// fields are -1 when there is no valid base or the time lies before it.
CanFrameTime canFDTimeStampNg(std::uint64_t seconds, std::uint32_t nanoseconds, const CanFDTimeBaseNg& base) {
  if (!base.valid || seconds < base.seconds || (seconds == base.seconds && nanoseconds < base.nanoseconds))
    return {-1, -1};
  std::int64_t ds = static_cast<std::int64_t>(seconds - base.seconds);
  std::int64_t dns = std::int64_t{nanoseconds} - base.nanoseconds;
  if (dns < 0) {
    dns += kNanosPerSecond;
    --ds;
  }
  return {ds, static_cast<std::int32_t>(dns)};
}

// Dates a status record two poll periods before the board time. If that falls before the base, or
// is cut to 0 with a later base, the stamp is -1.
std::int64_t canFDStatusTimeStamp(std::uint32_t boardSeconds, std::uint32_t boardNanoseconds,
                                  std::uint32_t pollPeriodMs, const CanFDTimeBase& base) {
  const auto [s, us] = lessTwoPolls(boardSeconds, microsOf(boardNanoseconds), kMicrosPerSecond, pollPeriodMs);
  // The remainder is below 1,000,000 µs, so it fits 32 bits after the conversion back to
  // nanoseconds that `canFDTimeStamp` expects.
  return canFDTimeStamp(static_cast<std::uint64_t>(s), static_cast<std::uint32_t>(us * 1000), base);
}

CanFrameTime canFDStatusTimeStampNg(std::uint32_t boardSeconds, std::uint32_t boardNanoseconds,
                                    std::uint32_t pollPeriodMs, const CanFDTimeBaseNg& base) {
  const auto [s, ns] = lessTwoPolls(boardSeconds, boardNanoseconds, kNanosPerSecond, pollPeriodMs);
  return canFDTimeStampNg(static_cast<std::uint64_t>(s), static_cast<std::uint32_t>(ns), base);
}

}  // namespace can
