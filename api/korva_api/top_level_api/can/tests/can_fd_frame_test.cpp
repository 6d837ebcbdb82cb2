// CAN FD raw frames and their host records: decoding received frames,
// encoding records to send, DLC codes, status records and the time stamps
// since the acquisition start in both forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "CanFDFrame.h"
#include "CanRawFrameWords.h"

namespace {

using can::CanFDRawFrame;

// Builds a received frame as the decoder sees it: four 32-bit header words, then the payload from
// byte 16 on. Words 2 and 3 hold the nanoseconds and seconds of reception and stay 0 where a test
// does not look at the time.
CanFDRawFrame rawFrame(std::uint32_t w0, std::uint32_t w1, std::uint32_t ns = 0, std::uint32_t s = 0) {
  CanFDRawFrame raw{};
  can::setWordAt(raw.data(), 0, w0);
  can::setWordAt(raw.data(), 1, w1);
  can::setWordAt(raw.data(), 2, ns);
  can::setWordAt(raw.data(), 3, s);
  for (std::size_t i = 0; i < can::kCanFDDataBytes; ++i) raw[16 + i] = static_cast<std::uint8_t>(0xA0 + i);
  return raw;
}

// In w0 the data length code sits in bits 0 to 3, remote in bit 5, extended in bit 6, CAN FD in
// bit 7, bit-rate switch in bit 9, error state in bit 10 and the port in the top four bits. w1
// carries an extended identifier in its low 29 bits and a standard one from bit 18 up.
struct DecodeCase {
  std::uint32_t w0;
  std::uint32_t w1;
  std::uint32_t port;
  std::uint32_t id;
  std::uint32_t length;
  bool extended;
  std::uint32_t flags;
};

TEST(CanFDFrameDecodeTest, WordsBecomeRecordFields) {
  // The third row traced: 0x10000080 | 13 has top nibble 1 for the port, bit 7 for CAN FD and code
  // 13, which is 32 bytes. Its second word 0x048C0000 shifted right by 18 is 0x123. The same code
  // without bit 7 would give 8 bytes.
  const DecodeCase cases[] = {
      {0x00000008, 0x048C0000, 0, 0x123, 8, false, 0},
      {0x30000040 | 3, 0x1ABCDEF0, 3, 0x1ABCDEF0, 3, true, 0},
      {0x10000080 | 13, 0x048C0000, 1, 0x123, 32, false, BOARD_CAN_FLAG_FD},
      {0x0000008F | (1u << 9), 0, 0, 0, 64, false, BOARD_CAN_FLAG_FD | BOARD_CAN_FLAG_BIT_RATE_SWITCH},
      {0x00000080 | 9, 0, 0, 0, 12, false, BOARD_CAN_FLAG_FD},
      {0x0000000C, 0, 0, 0, 8, false, 0},  // classic DLC 12 is 8 bytes
      {0x00000020 | 2, 0, 0, 0, 2, false, BOARD_CAN_FLAG_REMOTE},
      {0x20000400 | 1, 0, 2, 0, 1, false, BOARD_CAN_FLAG_ERROR_STATE},
      // Ports above 3 are kept for the reader to drop; bits outside the
      // fields and identifier bits above 28 are ignored.
      {0xF0000100, 0xE48C0000, 15, 0x123, 0, false, 0},
      {0x00000040, 0xFFFFFFFF, 0, 0x1FFFFFFF, 0, true, 0},
  };
  for (const DecodeCase& c : cases) {
    // The raw frame has to outlive the decoded one, which points into it.
    const CanFDRawFrame raw = rawFrame(c.w0, c.w1);
    const can::DecodedCanFDFrame f = can::decodeCanFDFrame(raw.data());
    SCOPED_TRACE(testing::Message() << std::hex << c.w0 << " " << c.w1);
    EXPECT_EQ(f.port, c.port);
    EXPECT_EQ(f.id, c.id);
    EXPECT_EQ(f.length, c.length);
    EXPECT_EQ(f.extended, c.extended);
    EXPECT_EQ(f.flags, c.flags);
    // Compares addresses, not bytes: the decoder copies no payload and hands out the place in the
    // raw buffer.
    EXPECT_EQ(f.data, raw.data() + 16);
  }
}

TEST(CanFDFrameDecodeTest, ReceptionTimeLosesTheTopBitsOfTheNanoseconds) {
  // 250,000,000 needs fewer than 30 bits, so the two top bits set here lie outside any valid
  // nanosecond count and must vanish without changing it.
  const CanFDRawFrame raw = rawFrame(0, 0, 0xC0000000u | 250000000u, 7);
  const can::DecodedCanFDFrame f = can::decodeCanFDFrame(raw.data());
  EXPECT_EQ(f.seconds, 7u);
  EXPECT_EQ(f.nanoseconds, 250000000u);
}

TEST(CanFDLengthCodeTest, LengthsAndCodesOfBothFrameKinds) {
  // The index is the length code: codes 0 to 8 are the length itself, 9 to 15 stand for the longer
  // CAN FD steps, such as 13 for 32 bytes.
  const std::uint32_t fdLengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
  for (std::uint32_t code = 0; code < 16; ++code) {
    EXPECT_EQ(can::canFDLengthCode(fdLengths[code], true), code);
    EXPECT_EQ(can::canFDFrameLength(code, true), fdLengths[code]);
    EXPECT_EQ(can::canFDFrameLength(code, false), std::min(fdLengths[code], 8u));
  }
  // A CAN FD length between two steps or above 64 is not rounded to a neighbour; it gives code 0,
  // the same as an empty frame.
  for (const std::uint32_t odd : {9u, 10u, 13u, 33u, 63u, 65u, 200u}) EXPECT_EQ(can::canFDLengthCode(odd, true), 0u);
  EXPECT_EQ(can::canFDLengthCode(5, false), 5u);
  // Classic frames differ from CAN FD here: a length that is too large is capped at 8 and does not
  // fall to 0.
  EXPECT_EQ(can::canFDLengthCode(64, false), 8u);
}

// Makes a host record with every payload byte filled, whatever the length, and a time stamp other
// than 0, so that a test can see whether either one leaks into or is missing from the raw frame.
BOARD_CAN_FD_FRAME record(std::uint8_t port, std::uint32_t id, std::uint32_t length, bool extended,
                          std::uint32_t flags) {
  BOARD_CAN_FD_FRAME r{};
  r.Port = port;
  r.Id = id;
  r.DataLength = length;
  r.Extended = extended ? 1 : 0;
  r.Flags = flags;
  r.TimeStamp = 12345;
  for (std::size_t i = 0; i < can::kCanFDDataBytes; ++i) r.Data[i] = static_cast<std::uint8_t>(i + 1);
  return r;
}

struct EncodeCase {
  BOARD_CAN_FD_FRAME in;
  std::uint32_t w0;
  std::uint32_t w1;
};

TEST(CanFDFrameEncodeTest, RecordsBecomeTransmitFrames) {
  // The second row traced: port 3 gives 0x30000000, the bit-rate switch 0x200, CAN FD 0x80,
  // extended 0x40 and 64 bytes code 15, together 0x300002CF. The classic row with 20 bytes ends in
  // code 8, because the length is capped, and its identifier 0xFFFFF923 keeps only the low 11
  // bits, 0x123.
  const EncodeCase cases[] = {
      {record(1, 0x123, 8, false, 0), 0x10000008, 0x048C0000},
      {record(3, 0x1ABCDEF0, 64, true, BOARD_CAN_FLAG_FD | BOARD_CAN_FLAG_BIT_RATE_SWITCH), 0x300002CF, 0x1ABCDEF0},
      {record(0, 0x7FF, 12, false, BOARD_CAN_FLAG_FD), 0x00000089, 0x1FFC0000},
      // A CAN FD length without a code sends code 0.
      {record(0, 0x1, 10, false, BOARD_CAN_FLAG_FD), 0x00000080, 0x00040000},
      // Classic: remote is honoured, the bit-rate switch is not.
      {record(2, 0x1, 2, false, BOARD_CAN_FLAG_REMOTE | BOARD_CAN_FLAG_BIT_RATE_SWITCH), 0x20000022, 0x00040000},
      // CAN FD: remote is not honoured; error state is never sent.
      {record(2, 0x1, 0, false, BOARD_CAN_FLAG_FD | BOARD_CAN_FLAG_REMOTE | BOARD_CAN_FLAG_ERROR_STATE), 0x20000080,
       0x00040000},
      // Identifier bits outside the field are not sent.
      {record(0, 0xFFFFF923, 20, false, 0), 0x00000008, 0x048C0000},
      {record(0, 0xFFFFFFFF, 0, true, 0), 0x00000040, 0x1FFFFFFF},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.w0);
    const CanFDRawFrame raw = can::encodeCanFDFrame(c.in);
    EXPECT_EQ(can::wordAt(raw.data(), 0), c.w0);
    EXPECT_EQ(can::wordAt(raw.data(), 1), c.w1);
    // The record's time stamp of 12345 is not sent: both time words of a transmit frame stay 0.
    EXPECT_EQ(can::wordAt(raw.data(), 2), 0u);
    EXPECT_EQ(can::wordAt(raw.data(), 3), 0u);
    // The whole payload area is copied even where the length is 0 or 2, so the length code alone
    // tells how much of it counts.
    EXPECT_EQ(std::memcmp(raw.data() + 16, c.in.Data, can::kCanFDDataBytes), 0);
  }
}

TEST(CanFDFrameEncodeTest, EncodedFrameDecodesToTheRecord) {
  // Only lengths that have a code of their own survive the round trip; 10, for one, would come
  // back as 0.
  for (const std::uint32_t length : {0u, 7u, 8u, 12u, 16u, 20u, 24u, 32u, 48u, 64u}) {
    const BOARD_CAN_FD_FRAME in =
        record(2, 0x1ABCDE0F, length, true, BOARD_CAN_FLAG_FD | BOARD_CAN_FLAG_BIT_RATE_SWITCH);
    const CanFDRawFrame raw = can::encodeCanFDFrame(in);
    BOARD_CAN_FD_FRAME out;
    // The filler shows up any field that the conversion leaves unwritten, which a zeroed record
    // would hide in the checks of the reserved fields.
    std::memset(&out, 0xEE, sizeof out);
    can::fillCanFDRecord(can::decodeCanFDFrame(raw.data()), 777, out);
    EXPECT_EQ(out.Port, in.Port);
    EXPECT_EQ(out.Id, in.Id);
    EXPECT_EQ(out.DataLength, length);
    EXPECT_EQ(out.Extended, 1u);
    EXPECT_EQ(out.Flags, in.Flags);
    EXPECT_EQ(out.TimeStamp, 777);
    // The OR is 0 only if each of the four reserved values is 0.
    EXPECT_EQ(out.Reserved0[0] | out.Reserved1 | out.Reserved2 | out.Reserved3[0], 0u);
    EXPECT_EQ(std::memcmp(out.Data, in.Data, can::kCanFDDataBytes), 0);
  }
}

TEST(CanFDRecordTest, NgRecordCarriesCoreKindAndTime) {
  // Port 3, CAN FD and code 13, hence the 32 bytes expected below; the time words stay 0 because
  // the record takes its time from the separate argument, not from the raw frame.
  const CanFDRawFrame raw = rawFrame(0x30000080 | 13, 0x048C0000);
  BOARD_CAN_FD_FRAME_NG out;
  std::memset(&out, 0xEE, sizeof out);
  can::fillCanFDRecord(can::decodeCanFDFrame(raw.data()), can::CanFrameTime{1, 250000000}, out);
  EXPECT_EQ(out.CoreKind, 1);
  EXPECT_EQ(out.Port, 3);
  EXPECT_EQ(out.Id, 0x123u);
  EXPECT_EQ(out.DataLength, 32u);
  EXPECT_EQ(out.Extended, 0u);
  EXPECT_EQ(out.Flags, BOARD_CAN_FLAG_FD);
  EXPECT_EQ(out.Status, 0u);
  EXPECT_EQ(out.Seconds, 1);
  EXPECT_EQ(out.Nanoseconds, 250000000);
  // Compares the full payload area, beyond the 32 bytes that DataLength announces.
  EXPECT_EQ(std::memcmp(out.Data, raw.data() + 16, can::kCanFDDataBytes), 0);
  EXPECT_EQ(out.Reserved1[0], 0);
}

TEST(CanFDStatusRecordTest, BusStatusThenErrorCountersMostSignificantFirst) {
  BOARD_CAN_FD_FRAME two[2];
  std::memset(two, 0xEE, sizeof two);
  // One call fills two consecutive records, so the caller must provide room for both.
  can::fillCanFDStatusRecords(2, true, 0x11223344u, 4242, two);
  EXPECT_EQ(two[0].Port, 2);
  // An identifier of all ones marks a status record. No decoded frame can carry it, since an
  // extended identifier keeps at most 29 bits, 0x1FFFFFFF.
  EXPECT_EQ(two[0].Id, 0xFFFFFFFFu);
  EXPECT_EQ(two[0].DataLength, 2u);
  EXPECT_EQ(two[0].TimeStamp, 4242);
  // The first data byte tells the two records apart, 1 for the bus status and 2 for the error
  // counters; the bus status follows as 1 or 0.
  EXPECT_EQ(two[0].Data[0], 1);
  EXPECT_EQ(two[0].Data[1], 1);
  EXPECT_EQ(two[1].DataLength, 5u);
  EXPECT_EQ(two[1].TimeStamp, 4242);
  const std::uint8_t counters[] = {2, 0x11, 0x22, 0x33, 0x44};
  EXPECT_EQ(std::memcmp(two[1].Data, counters, sizeof counters), 0);
  // Fields the status records do not name keep what was there.
  EXPECT_EQ(two[0].Flags, 0xEEEEEEEEu);
  // Only five bytes belong to the counter record. A caller that wants the rest defined has to
  // clear the records before the call.
  EXPECT_EQ(two[1].Data[5], 0xEE);

  BOARD_CAN_FD_FRAME_NG ng[2];
  std::memset(ng, 0xEE, sizeof ng);
  can::fillCanFDStatusRecords(1, false, 0x01020304u, can::CanFrameTime{3, 5}, ng);
  for (const BOARD_CAN_FD_FRAME_NG& r : ng) {
    EXPECT_EQ(r.CoreKind, 1);
    EXPECT_EQ(r.Port, 1);
    EXPECT_EQ(r.Seconds, 3);
    EXPECT_EQ(r.Nanoseconds, 5);
  }
  EXPECT_EQ(ng[0].Data[1], 0);
  EXPECT_EQ(ng[1].Data[4], 0x04);
}

// The ticks are units of 100 ns, so 1.25 s is 12,500,000; the ng form splits the same time into
// seconds and nanoseconds. A frame from before the start is -1 in the one and {-1, -1} in the
// other.
struct TimeCase {
  std::uint32_t baseS, baseNs, frameS, frameNs;
  std::int64_t ticks;
  can::CanFrameTime ng;
};

TEST(CanFDTimeStampTest, TimeSinceTheAcquisitionStart) {
  // In the row 1001 to 2999 the extended form cuts both to whole microseconds, 1 and 2, and gives
  // 10 ticks, while the other form keeps the true difference of 1998 ns.
  const TimeCase cases[] = {
      {100, 500000000, 101, 750000000, 12500000, {1, 250000000}},  // 1.25 s after
      {100, 500000000, 100, 499500000, -1, {-1, -1}},              // 0.5 ms before
      {100, 900000000, 101, 100000000, 2000000, {0, 200000000}},   // borrows a second
      {100, 0, 100, 0, 0, {0, 0}},
      {100, 999, 100, 999, 0, {0, 0}},
      // Within the microsecond of the start: the extended form compares
      // whole microseconds, the new-generation form nanoseconds.
      {100, 1999, 100, 1001, 0, {-1, -1}},
      {100, 1001, 100, 2999, 10, {0, 1998}},
      {5, 0, 4, 999999999, -1, {-1, -1}},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frameS << "." << c.frameNs);
    EXPECT_EQ(can::canFDTimeStamp(c.frameS, c.frameNs, can::canFDTimeBase(c.baseS, c.baseNs)), c.ticks);
    const can::CanFrameTime ng = can::canFDTimeStampNg(c.frameS, c.frameNs, can::canFDTimeBaseNg(c.baseS, c.baseNs));
    EXPECT_EQ(ng.seconds, c.ng.seconds);
    EXPECT_EQ(ng.nanoseconds, c.ng.nanoseconds);
  }
  // A base that no acquisition start has filled in counts as not started: any frame time gives -1.
  EXPECT_EQ(can::canFDTimeStamp(101, 0, can::CanFDTimeBase{}), -1);
  EXPECT_EQ(can::canFDTimeStampNg(101, 0, can::CanFDTimeBaseNg{}).seconds, -1);
}

TEST(CanFDTimeStampTest, StatusTimeIsTheBoardTimeLessTwoPollPeriods) {
  // The start lies at 1 s, so each expected value is the board time less two poll periods less 1
  // s: 5.3 - 0.2 - 1 = 4.1 s, or 41,000,000 ticks.
  const auto base = can::canFDTimeBase(1, 0);
  const auto baseNg = can::canFDTimeBaseNg(1, 0);
  // 5.3 s less 200 ms.
  EXPECT_EQ(can::canFDStatusTimeStamp(5, 300000000, 100, base), 41000000);
  EXPECT_EQ(can::canFDStatusTimeStampNg(5, 300000000, 100, baseNg).seconds, 4);
  EXPECT_EQ(can::canFDStatusTimeStampNg(5, 300000000, 100, baseNg).nanoseconds, 100000000);
  // 5.1 s less 1.2 s borrows two seconds.
  EXPECT_EQ(can::canFDStatusTimeStamp(5, 100000000, 600, base), 29000000);
  EXPECT_EQ(can::canFDStatusTimeStampNg(5, 100000000, 600, baseNg).seconds, 2);
  EXPECT_EQ(can::canFDStatusTimeStampNg(5, 100000000, 600, baseNg).nanoseconds, 900000000);
  // A board time below two poll periods is {0, 0}: before this start.
  EXPECT_EQ(can::canFDStatusTimeStamp(0, 150000000, 100, base), -1);
  EXPECT_EQ(can::canFDStatusTimeStampNg(0, 150000000, 100, baseNg).seconds, -1);
  // With the start at 0 the same clamped time {0, 0} is no longer before it, so the result is 0
  // and not -1.
  EXPECT_EQ(can::canFDStatusTimeStamp(0, 150000000, 100, can::canFDTimeBase(0, 0)), 0);
  // The extended form turns the board nanoseconds into microseconds first.
  EXPECT_EQ(can::canFDStatusTimeStamp(3, 1999, 0, can::canFDTimeBase(3, 0)), 10);
  EXPECT_EQ(can::canFDStatusTimeStamp(1, 0, 100, can::CanFDTimeBase{}), -1);
}

TEST(CanFDSimFrameTest, SimulatedFrameWithItsTimeWords) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The simulated frame only points to its bytes, so the vector must stay alive until the frame is
  // encoded.
  const can::SimulatedCanFrame frame{0x1ABCDE0F, 12, bytes.data(), true};
  CanFDRawFrame raw = can::encodeCanFDSimFrame(2, 3.25, frame, true);
  // Port 2, CAN FD 0x80, extended 0x40 and code 9 for 12 bytes.
  EXPECT_EQ(can::wordAt(raw.data(), 0), 0x200000C9u);
  EXPECT_EQ(can::wordAt(raw.data(), 1), 0x1ABCDE0Fu);
  EXPECT_EQ(can::wordAt(raw.data(), 3), 3u);
  EXPECT_EQ(can::wordAt(raw.data(), 2), 250000000u);
  EXPECT_EQ(std::memcmp(raw.data() + 16, bytes.data(), bytes.size()), 0);
  // Payload bytes past the frame's length are zero.
  EXPECT_EQ(raw[16 + 12], 0);
  // 3.25 has an exact binary form and splits into 3 s and 250,000,000 ns without rounding, so the
  // doubles may be compared for equality.
  EXPECT_EQ(can::canFDRawFrameTime(raw.data()), 3.25);
  const can::DecodedCanFDFrame f = can::decodeCanFDFrame(raw.data());
  EXPECT_EQ(f.length, 12u);
  EXPECT_EQ(f.flags, BOARD_CAN_FLAG_FD);

  // A classic frame of the simulation: standard identifier, at most 8 bytes.
  raw = can::encodeCanFDSimFrame(0, 0.0, {0x123, 12, bytes.data(), false}, false);
  EXPECT_EQ(can::wordAt(raw.data(), 0), 0x00000008u);
  EXPECT_EQ(can::wordAt(raw.data(), 1), 0x048C0000u);
  EXPECT_EQ(can::canFDRawFrameTime(raw.data()), 0.0);

  can::setCanFDRawFrameTime(raw.data(), 7.5);
  EXPECT_EQ(can::wordAt(raw.data(), 3), 7u);
  EXPECT_EQ(can::wordAt(raw.data(), 2), 500000000u);
  // A negative time cannot be held in the unsigned words and is stored as 0.
  can::setCanFDRawFrameTime(raw.data(), -1.0);
  EXPECT_EQ(can::canFDRawFrameTime(raw.data()), 0.0);
}

}  // namespace
