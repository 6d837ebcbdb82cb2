// The exported DMA-UART calls and the UART channel of the listed
// "KBT_TIMING" board (KORVA-TIMING-GNSS) on the simulator: the board checks,
// open, start, read, write, stop and close, NMEA sentences replayed from a
// data file into the ring while the acquisition runs, the raw-frame pair,
// the UART items with their validation, and the update of the legacy
// port's baud divisor and time-stamp source.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "HostLibrary.h"
#include "sim_support.h"

namespace korva_host {
namespace {

// The extra text goes behind the self-closing KEY element in the same string, so it becomes a
// sibling of the key, as the replay test does with its NMEADataFile element.
std::string timingBoard(const std::string& extra = {}) {
  return simulatedBoards(
      {"<KEY BaseModel='0200000A' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>" + extra});
}

// "$<body>*<XOR of the body>".
std::string sentence(const std::string& body) {
  // The cast to unsigned char keeps a character above 0x7F from being sign-extended into the upper
  // bits. The sum therefore stays within 0xFF and prints as two upper-case digits: the body "AB"
  // gives 0x41 ^ 0x42 = 0x03 and the sentence "$AB*03". No line end is added; callers append their
  // own.
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail;
}

// Gives each test a fresh start with its own configuration and short access to the items of the
// one UART channel, "BoardId0/uart0".
class UartCalls : public HostTest {
 protected:
  // The configuration must be written before the start that reads it. With `open` false the board
  // stays closed, which lets a test see the refusal of a call on a closed board.
  void startWith(const std::string& configuration, bool open = true) {
    writeConfiguration(configuration);
    ASSERT_EQ(start().result, 0);
    if (open) {
      ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    }
  }
  static int set(const std::string& item, const std::string& value) { return setText("BoardId0/uart0", item, value); }
  // A failed read is recorded without ending the test, and the text is still returned, so the
  // caller's comparison reports what came back as well.
  static std::string get(const std::string& item) {
    const TextAnswer answer = getText("BoardId0/uart0", item);
    EXPECT_EQ(answer.result, 0) << item;
    return answer.text;
  }
};

// Walks the port through its states in order: board closed, port closed, open, started, stopped,
// closed again. Each answer depends on the state the lines before it left, so the calls can't be
// reordered on their own.
TEST_F(UartCalls, BoardChecksAndTheCallsAroundTheStart) {
  startWith(timingBoard(), false);
  EXPECT_EQ(api().OpenDmaUart(0), ERR_BOARD_NOT_OPEN);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  EXPECT_EQ(api().OpenDmaUart(1), ERR_INVALID_BOARD_NO);
  EXPECT_EQ(api().StartDmaUart(0, 0), ERR_UART_NOT_OPEN);
  EXPECT_EQ(api().OpenDmaUart(0), ERR_NONE);
  EXPECT_EQ(api().OpenDmaUart(0), ERR_NONE) << "a second open changes nothing";

  BOARD_UART_FRAME frames[8] = {};
  // The count starts at -1 so that the 0 read afterwards shows that the call wrote it, although
  // the call itself was refused.
  int32_t count = -1;
  EXPECT_EQ(api().ReadDmaUart(0, frames, 8, &count), ERR_UART_NOT_STARTED);
  EXPECT_EQ(count, 0);
  // The board has one channel, number 0, so 1 is out of range. Of the negative numbers tried, -1
  // is accepted further down and -2 is refused.
  EXPECT_EQ(api().StartDmaUart(0, 1), ERR_INVALID_CHANNEL_NO);
  EXPECT_EQ(api().StartDmaUart(0, -2), ERR_INVALID_CHANNEL_NO);
  EXPECT_EQ(api().StartDmaUart(0, 0), ERR_NONE);
  EXPECT_EQ(api().StartDmaUart(0, 0), ERR_NONE) << "a started port";
  EXPECT_EQ(api().StartDmaUart(0, -1), ERR_NONE);

  // Started, the acquisition stopped: nothing waits.
  count = -1;
  EXPECT_EQ(api().ReadDmaUart(0, frames, 8, &count), ERR_NONE);
  EXPECT_EQ(count, 0);
  // A non-zero start value shows that a raw read with nothing waiting clears the address as well
  // as the count.
  uint64_t address = 0x1234;
  count = -1;
  EXPECT_EQ(api().ReadDmaUartRawFrame(0, &address, &count), ERR_NONE);
  EXPECT_EQ(address, 0u);
  EXPECT_EQ(count, 0);
  for (int32_t max : {0, -1}) {
    count = -1;
    EXPECT_EQ(api().ReadDmaUart(0, frames, max, &count), ERR_PARAM_INVALID) << max;
    EXPECT_EQ(count, 0);
  }
  EXPECT_EQ(api().FreeDmaUartRawFrame(1, 0), ERR_INVALID_BOARD_NO) << "the free checks the board";

  // The byte of each record goes out through BAR 1 0xC4.
  BOARD_UART_FRAME records[3] = {};
  // The call gets a pointer to the first record's Data and has to step by whole records to reach
  // the next byte. The register keeps the last byte written, so 0x0A shows that the third byte
  // came from records[2], and the time stamp of all ones shows that no stamp byte went out
  // instead.
  records[0].Data = 'G';
  records[1].Data = 'P';
  records[2].Data = 0x0A;
  records[2].TimeStamp = 0xFFFFFFFFFFFFFFFFull;
  int32_t written = -1;
  EXPECT_EQ(api().WriteDmaUart(0, &records[0].Data, 3, &written), ERR_NONE);
  EXPECT_EQ(written, 3);
  EXPECT_EQ(simulatedBar1Register(0xC4), 0x0Au);

  // Stopping leaves the port open: reading is refused as not started, and a second stop still
  // succeeds. After the close a start is refused as not open.
  EXPECT_EQ(api().StopDmaUart(0, 0), ERR_NONE);
  EXPECT_EQ(api().ReadDmaUart(0, frames, 8, &count), ERR_UART_NOT_STARTED);
  EXPECT_EQ(api().StopDmaUart(0, 0), ERR_NONE) << "an open port that is not started";
  EXPECT_EQ(api().CloseDmaUart(0), ERR_NONE);
  EXPECT_EQ(api().StartDmaUart(0, 0), ERR_UART_NOT_OPEN);
  EXPECT_EQ(api().CloseDmaUart(0), ERR_NONE) << "a closed port";
}

TEST_F(UartCalls, ChannelItemsValidateAgainstTheModes) {
  startWith(timingBoard());
  EXPECT_EQ(get("Mode"), "Raw");
  EXPECT_EQ(get("Used"), "True");
  EXPECT_EQ(get("BaudRate"), "9600");
  EXPECT_EQ(get("SyncCounter"), "SampleCount");
  EXPECT_EQ(get("gga_msg"), "PARAM_NOT_USED") << "the raw mode has no sentences";
  // In the raw mode these sets answer with warnings of their own, distinct from the codes that a
  // bad value gets in the NMEA mode below.
  EXPECT_EQ(set("gga_msg", "Enabled"), WARNING_UART_NMEAMSG_NOT_USED);
  EXPECT_EQ(set("ReceiverDynamic", "High"), WARNING_UART_PARAM_NOT_USED);

  // The mode reloads the twenty items from the NMEA mode's defaults.
  ASSERT_EQ(set("Mode", "NMEA"), ERR_NONE);
  EXPECT_EQ(get("Mode"), "NMEA");
  EXPECT_EQ(get("gga_msg"), "Enabled");
  EXPECT_EQ(get("rmc_msg"), "Enabled");
  EXPECT_EQ(get("zda_msg"), "Disabled");
  EXPECT_EQ(get("vtg_updaterate"), "1 Hz");
  EXPECT_EQ(get("ReceiverDynamic"), "NoConfig");
  EXPECT_EQ(get("SBAS"), "Disabled");
  EXPECT_EQ(get("BaudRate"), "9600");
  EXPECT_EQ(set("Mode", "Turbo"), ERROR_UART_MODE_NOT_VALID);
  EXPECT_EQ(get("Mode"), "NMEA");

  // The rows run in order on one board, and a refused row must read what the last accepted one
  // left: after "115200 bit/s" three refusals read 115200 until "9600" sets it back. A malformed
  // baud rate answers ERR_PARAM_INVALID, a well-formed one that isn't offered, such as 12345, its
  // own code. 4294967296 is 2^32 and would wrap to 0 in 32 bits. Accepted texts read back in the
  // item's own spelling: "10" as "10 Hz", "high" as "High".
  const struct {
    const char* item;
    const char* value;
    int result;
    const char* reads;  // null: as before
  } cases[] = {
      {"BaudRate", " 9600", ERR_PARAM_INVALID, "9600"},
      {"BaudRate", "", ERR_PARAM_INVALID, "9600"},
      {"BaudRate", "96OO", ERR_PARAM_INVALID, "9600"},
      {"BaudRate", "4294967296", ERR_PARAM_INVALID, "9600"},
      {"BaudRate", "12345", ERROR_UART_BAUD_RATE_NOT_VALID, "9600"},
      {"BaudRate", "+115200", ERR_NONE, "115200"},
      {"BaudRate", "9600", ERR_NONE, "9600"},
      // In the item's unit; the number's own rules hold there too.
      {"BaudRate", "115200 bit/s", ERR_NONE, "115200"},
      {"BaudRate", " 9600 bit/s", ERR_PARAM_INVALID, "115200"},
      {"BaudRate", "9600.5 bit/s", ERR_PARAM_INVALID, "115200"},
      {"BaudRate", "9600 Hz", ERR_PARAM_INVALID, "115200"},
      {"BaudRate", "9600", ERR_NONE, "9600"},
      {"SyncCounter", "bogus", ERROR_UART_SYNCCOUNTER_NOT_VALID, "SampleCount"},
      {"SyncCounter", "10 MHZCOUNT", ERR_NONE, "10 MHzcount"},
      {"gga_updaterate", "5 Hz", ERR_NONE, "5 Hz"},
      {"gga_updaterate", "1 V", ERROR_UART_NMEAUPDATERATE_NOT_VALID, "5 Hz"},
      {"gga_updaterate", "x", ERROR_UART_NMEAUPDATERATE_NOT_VALID, "5 Hz"},
      {"gga_updaterate", "3", ERROR_UART_NMEAUPDATERATE_NOT_VALID, "5 Hz"},
      {"gga_updaterate", "10", ERR_NONE, "10 Hz"},
      {"gga_msg", "Disabled", ERR_NONE, "Disabled"},
      {"GGA_MSG", "enabled", ERR_NONE, "Enabled"},
      {"gga_msg", "Maybe", ERROR_UART_NMEAMSG_NOT_VALID, "Enabled"},
      {"ReceiverDynamic", "high", ERR_NONE, "High"},
      {"ReceiverDynamic", "bogus", ERROR_UART_PARAM_NOT_VALID, "High"},
      {"SBAS", "Auto", ERR_NONE, "Auto"},
      {"Used", "Maybe", ERROR_UART_USED_NOT_VALID, "True"},
      {"Used", "False", ERR_NONE, "False"},
      {"Used", "True", ERR_NONE, "True"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " = '" + c.value + "'");
    EXPECT_EQ(set(c.item, c.value), c.result);
    EXPECT_EQ(get(c.item), c.reads);
  }
  EXPECT_EQ(set("foo", "1"), ERR_TARGET_UNKNOWN);
  EXPECT_EQ(getText("BoardId0/uart0", "foo").result, ERR_TARGET_UNKNOWN);
  // The board has one UART channel: another target calls no handler.
  setText("BoardId0/uart1", "Mode", "Raw");
  // Still NMEA, so the "Raw" sent to uart1 did not land on channel 0.
  EXPECT_EQ(get("Mode"), "NMEA");
}

TEST_F(UartCalls, TheUpdateSetsTheLegacyDivisorAndTimeStampSource) {
  startWith(timingBoard());
  // Bits 16..23 and 27..31 of the port register are not the update's.
  const uint32_t kept = 0xF8550000u;
  // Fills the register beforehand: the kept bits hold a pattern, bits 24..26 are 0 and the low
  // half holds 0x1234, a divisor that the update has to replace.
  ASSERT_EQ(api().SetParam_i32(0, bar1Register(0xC0), static_cast<int32_t>(kept | 0x1234u)), ERR_NONE);
  const struct {
    const char* rate;
    uint32_t divisor;
  } rates[] = {{"9600", 687}, {"115200", 57}, {"460800", 13}};
  // The rate comes from the timing item OptionGPSUart, not from the channel's BaudRate. The
  // divisors are stated one by one because they don't scale exactly: 460800 is 48 times 9600, and
  // 687 / 48 is about 14.3, while 13 is expected.
  for (const auto& r : rates) {
    SCOPED_TRACE(r.rate);
    ASSERT_EQ(setText("BoardId0/AcqProp/Timing", "OptionGPSUart", r.rate), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_UART, 0), ERR_NONE);
    const uint32_t word = simulatedBar1Register(0xC0);
    EXPECT_EQ(word & 0xFFFFu, r.divisor);
    EXPECT_EQ(word & 0xF8FF0000u, kept);
    EXPECT_EQ((word >> 24) & 7u, 1u) << "SampleCount";
  }
  // The order matters: "none" and "10 MHzcount" both give 0, and SampleCount between them makes
  // the last 0 a real change instead of a leftover.
  const struct {
    const char* name;
    uint32_t bits;
  } sources[] = {{"1 MHzcount", 2}, {"none", 0}, {"SampleCount", 1}, {"10 MHzcount", 0}};
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    ASSERT_EQ(set("SyncCounter", source.name), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_UART, 0), ERR_NONE);
    EXPECT_EQ((simulatedBar1Register(0xC0) >> 24) & 7u, source.bits);
    // 13 is the divisor of 460800, the last rate set above; changing the source must leave it in
    // place.
    EXPECT_EQ(simulatedBar1Register(0xC0) & 0xFFFFu, 13u);
  }

  // In the NMEA mode the NV08C's sentence selection goes out byte by byte
  // through the transmit register; its last byte ends the line.
  ASSERT_EQ(set("Mode", "NMEA"), ERR_NONE);
  // Puts a different byte in the transmit register first, so that the 0x0A read below must come
  // from the update.
  ASSERT_EQ(api().SetParam_i32(0, bar1Register(0xC4), 0x5A), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_UART, 0), ERR_NONE);
  EXPECT_EQ(simulatedBar1Register(0xC4), 0x0Au);
  EXPECT_EQ(api().CloseDmaUart(0), ERR_NONE) << "the update gave the port back";
}

TEST_F(UartCalls, ReplayedSentencesArriveInOrderWithTheirLineEnds) {
  const std::string gga = sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  const std::string gsa = sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
  // One field differs from the first sentence, so a search for this text can't match the good one.
  // The last checksum digit is then changed to another digit, which makes the checksum wrong; the
  // expected stream leaves this sentence out.
  std::string bad = sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,1,");
  bad.back() = bad.back() == '0' ? '1' : '0';
  const std::string rmc = sentence("GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
  // The file ends its lines with a bare line feed, while the expected stream has carriage return
  // and line feed: the replay supplies the full line end.
  writeDataFile("gnss.nmea", gga + "\n" + gsa + "\n" + bad + "\n" + rmc + "\n");
  startWith(timingBoard("<NMEADataFile>gnss.nmea</NMEADataFile>"));
  const std::string expected = gga + "\r\n" + gsa + "\r\n" + rmc + "\r\n";

  ASSERT_EQ(api().OpenDmaUart(0), ERR_NONE);
  ASSERT_EQ(api().StartDmaUart(0, -1), ERR_NONE);
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);

  // The first step comes at once, the second one a second later. Read one
  // byte at a time, the first sentence comes whole well before the second
  // step: every unread byte stays readable.
  std::string received;
  uint64_t lastStamp = 0;
  const std::string first = gga + "\r\n";
  const auto oneByOne = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  while (received.size() < first.size() && std::chrono::steady_clock::now() < oneByOne) {
    BOARD_UART_FRAME frame{};
    int32_t count = 0;
    ASSERT_EQ(api().ReadDmaUart(0, &frame, 1, &count), ERR_NONE);
    ASSERT_LE(count, 1);
    if (count == 1) {
      received.push_back(static_cast<char>(frame.Data));
      // Equal stamps are allowed, only a step back fails. The last stamp carries over into the
      // block reads below, so the order is checked across both ways of reading.
      EXPECT_GE(frame.TimeStamp, lastStamp);
      lastStamp = frame.TimeStamp;
    }
  }
  EXPECT_EQ(received, first);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (received.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
    BOARD_UART_FRAME frames[512] = {};
    int32_t count = 0;
    ASSERT_EQ(api().ReadDmaUart(0, frames, 512, &count), ERR_NONE);
    for (int32_t i = 0; i < count; ++i) {
      received.push_back(static_cast<char>(frames[i].Data));
      EXPECT_GE(frames[i].TimeStamp, lastStamp);
      lastStamp = frames[i].TimeStamp;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The replay repeats, so the last block may hold bytes of the next round. Hence at least the
  // expected length is asked for, and just that prefix is compared.
  ASSERT_GE(received.size(), expected.size());
  EXPECT_EQ(received.substr(0, expected.size()), expected);
  EXPECT_EQ(received.find(bad), std::string::npos);

  // The replay starts over; a raw read hands out the next frames in place.
  const std::string again = expected + expected;
  // Two rounds joined let a raw read run past the end of one. The offset is where the reads so far
  // stopped: with a round of 150 bytes and 160 received, the raw bytes must start at position 10.
  std::string raw;
  const auto rawDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (raw.empty() && std::chrono::steady_clock::now() < rawDeadline) {
    uint64_t address = 0;
    int32_t count = 0;
    ASSERT_EQ(api().ReadDmaUartRawFrame(0, &address, &count), ERR_NONE);
    if (count > 0) {
      ASSERT_NE(address, 0u);
      const auto* words = reinterpret_cast<const uint32_t*>(address);
      // A raw frame takes two 32-bit words, with the data byte in the low 8 bits of the first,
      // hence the step of 2.
      for (int32_t i = 0; i < count; ++i) raw.push_back(static_cast<char>(words[2 * i] & 0xFFu));
      // The frames are given back after their bytes are copied out, since the address points at
      // the frames themselves; the count is the one the read returned.
      EXPECT_EQ(api().FreeDmaUartRawFrame(0, count), ERR_NONE);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(raw.empty());
  const std::size_t offset = (received.size() % expected.size());
  EXPECT_EQ(raw, again.substr(offset, raw.size())) << "the raw frames continue the stream";
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(api().CloseDmaUart(0), ERR_NONE);
}

}  // namespace
}  // namespace korva_host
