// The raw frames of the CAN FD core and their host records: decoding a
// received 80-byte frame, encoding a host record for a transmit buffer,
// the DLC codes of both frame kinds, the status records the reads append,
// and the time stamps since the acquisition start in both forms.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "IfCANBackend.h"
#include "vmpxi_api.h"

namespace can {

// One raw frame of the receive ring and the transmit buffers: twenty
// little-endian words. Word 0: DLC code (bits 0..3), remote (5), extended
// (6), CAN FD (7), bit-rate switch (9), error state indicator (10), port
// (28..31). Word 1: the identifier (extended as is, standard shifted left
// by 18). Word 2: nanoseconds of the reception time (bits 0..29). Word 3:
// its seconds. Words 4..19: data bytes 0..63.
inline constexpr std::size_t kCanFDRawFrameBytes = 80;
inline constexpr std::size_t kCanFDDataBytes = 64;
using CanFDRawFrame = std::array<std::uint8_t, kCanFDRawFrameBytes>;

// A received raw frame taken apart.
struct DecodedCanFDFrame {
  std::uint32_t port = 0;
  std::uint32_t id = 0;
  std::uint32_t length = 0;
  bool extended = false;
  std::uint32_t flags = 0;  // BOARD_CAN_FLAG_...
  std::uint32_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  const std::uint8_t* data = nullptr;  // 64 bytes inside the raw frame
};

// Bytes of a received frame's DLC code: at most 8 for a classic frame.
std::uint32_t canFDFrameLength(std::uint32_t code, bool fd);
// The DLC code of a length to send: a CAN FD frame knows 0..8, 12, 16, 20,
// 24, 32, 48 and 64 bytes (any other length gives code 0); a classic frame
// gets min(length, 8).
std::uint32_t canFDLengthCode(std::uint32_t length, bool fd);
// Whether a record's length is one its frame kind sends whole: a CAN FD
// frame one of the lengths above, a classic frame 0..8.
bool isSendableLength(const BOARD_CAN_FD_FRAME& record);

DecodedCanFDFrame decodeCanFDFrame(const std::uint8_t* raw);
// The raw frame of a host record (time words 0): the port byte, the
// identifier, the length byte, the extended flag, remote only for classic
// frames, the bit-rate switch only for CAN FD frames, all 64 data bytes.
CanFDRawFrame encodeCanFDFrame(const BOARD_CAN_FD_FRAME& record);

// The raw frame of a simulated frame received on `port` at `time` seconds:
// its identifier, length, extended and CAN FD flags, its bytes (at most
// 64) followed by zeros; word 3 the whole seconds, word 2 the nanoseconds.
CanFDRawFrame encodeCanFDSimFrame(int port, double time, const SimulatedCanFrame& frame, bool fd);
// The time words of a raw frame as seconds (word 2 taken whole), and set
// from seconds (both parts truncated).
double canFDRawFrameTime(const std::uint8_t* raw);
void setCanFDRawFrameTime(std::uint8_t* raw, double time);

// The records of a kept frame, cleared first.
void fillCanFDRecord(const DecodedCanFDFrame& frame, std::int64_t timeStamp, BOARD_CAN_FD_FRAME& record);
void fillCanFDRecord(const DecodedCanFDFrame& frame, const CanFrameTime& time, BOARD_CAN_FD_FRAME_NG& record);

// The two status records of a channel: {1, bus fault} of length 2, then
// {2, error counters most significant byte first} of length 5, identifier
// 0xFFFFFFFF. Only the named fields are written.
void fillCanFDStatusRecords(std::uint8_t port, bool busFault, std::uint32_t errorCounters, std::int64_t timeStamp,
                            BOARD_CAN_FD_FRAME* two);
void fillCanFDStatusRecords(std::uint8_t port, bool busFault, std::uint32_t errorCounters, const CanFrameTime& time,
                            BOARD_CAN_FD_FRAME_NG* two);

// The acquisition start time in the two forms of the time stamps.
struct CanFDTimeBase {
  bool valid = false;
  std::uint64_t seconds = 0;
  std::int32_t microseconds = 0;
};
struct CanFDTimeBaseNg {
  bool valid = false;
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
};
// Both bases from the start-time registers (seconds, nanoseconds).
CanFDTimeBase canFDTimeBase(std::uint32_t seconds, std::uint32_t nanoseconds);
CanFDTimeBaseNg canFDTimeBaseNg(std::uint32_t seconds, std::uint32_t nanoseconds);

// 100 ns units since the base of a time (seconds, nanoseconds); -1 when
// the base is not valid or the time lies before it (compared in whole
// microseconds).
std::int64_t canFDTimeStamp(std::uint64_t seconds, std::uint32_t nanoseconds, const CanFDTimeBase& base);
// {seconds, nanoseconds} since the base; {-1, -1} when the base is not
// valid or the time lies before it.
CanFrameTime canFDTimeStampNg(std::uint64_t seconds, std::uint32_t nanoseconds, const CanFDTimeBaseNg& base);
// The time of a received frame: word 2 loses bits 30 and 31.
inline std::uint32_t canFDFrameNanoseconds(std::uint32_t word2) { return word2 & 0x3FFFFFFFu; }

// The status records' time: the board time less twice the poll period,
// {0, 0} when the board time is smaller, taken as a time since the base.
std::int64_t canFDStatusTimeStamp(std::uint32_t boardSeconds, std::uint32_t boardNanoseconds,
                                  std::uint32_t pollPeriodMs, const CanFDTimeBase& base);
CanFrameTime canFDStatusTimeStampNg(std::uint32_t boardSeconds, std::uint32_t boardNanoseconds,
                                    std::uint32_t pollPeriodMs, const CanFDTimeBaseNg& base);

}  // namespace can
