// The frame rings of the listed CAN board (KORVA-CAN-4) and CAN FD board
// (KORVA-CANFD-4) on the simulator, as a host reads them: every frame that
// arrives stays in the 16,384-frame ring until a read takes it, so reads of
// any size and cadence see every frame once, in order, with its stamp; a
// ring filled past its size answers ERR_STATUS_OVERWRITE once and then
// delivers what it kept; a reader, a writer and a configurer on three
// threads account for every frame written; a replay follows the
// acquisition clock; and VeMaWriteCANEx refuses a length it cannot send.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "HostLibrary.h"
#include "korva_test/can_ring_race.h"
#include "sim_support.h"

namespace korva_host {
namespace {

constexpr uint32_t kRingFrames = 16384;
constexpr int32_t kFdTxFrames = 128;  // one transmit buffer

enum class Core { Classic, Fd };
enum class Reader { Can, CanEx, CanNg };

const char* nameOf(Core core) { return core == Core::Fd ? "CAN FD" : "CAN"; }
const char* nameOf(Reader reader) {
  return reader == Reader::Can ? "VeMaReadCAN" : reader == Reader::CanEx ? "VeMaReadCANEx" : "VeMaReadCANNg";
}

// One record as the tests compare them: status records apart, the frame's
// identity and its time since the acquisition start in nanoseconds.
struct Received {
  int port = 0;
  uint32_t id = 0;
  uint32_t length = 0;
  uint8_t data[64] = {};
  int64_t ns = 0;
  bool status = false;
};

Received receivedOf(const BOARD_CAN_FRAME& r) {
  Received x{r.Port, r.Id, r.DataLength, {}, static_cast<int64_t>(r.TimeStampEx) * 100, r.Id == 0xFFFFFFFFu};
  std::memcpy(x.data, r.Data, sizeof r.Data);
  return x;
}
Received receivedOf(const BOARD_CAN_FD_FRAME& r) {
  Received x{r.Port, r.Id, r.DataLength, {}, r.TimeStamp * 100, r.Id == 0xFFFFFFFFu};
  std::memcpy(x.data, r.Data, sizeof r.Data);
  return x;
}
Received receivedOf(const BOARD_CAN_FD_FRAME_NG& r) {
  Received x{r.Port, r.Id, r.DataLength, {}, r.Seconds * 1000000000LL + r.Nanoseconds, r.Id == 0xFFFFFFFFu};
  std::memcpy(x.data, r.Data, sizeof r.Data);
  return x;
}

template <class Record, class Call>
int readInto(Call call, int32_t max, std::vector<Received>& out) {
  std::vector<Record> records(static_cast<std::size_t>(std::max(max, 1)));
  int32_t count = -1;
  const int result = call(0, records.data(), max, &count);
  EXPECT_GE(count, 0);
  EXPECT_LE(count, max) << "never more records than asked for";
  for (int32_t i = 0; i < count; ++i) out.push_back(receivedOf(records[static_cast<std::size_t>(i)]));
  return result;
}

// One read of board 0: the result and the records in `out`. The two older
// reads answer their deprecation warning where the new one answers 0.
int readOnce(Reader reader, int32_t max, std::vector<Received>& out) {
  switch (reader) {
    case Reader::Can:
      return readInto<BOARD_CAN_FRAME>(api().ReadCAN, max, out);
    case Reader::CanEx:
      return readInto<BOARD_CAN_FD_FRAME>(api().ReadCANEx, max, out);
    case Reader::CanNg:
      break;
  }
  return readInto<BOARD_CAN_FD_FRAME_NG>(api().ReadCANNg, max, out);
}
int successOf(Reader reader) { return reader == Reader::CanNg ? ERR_NONE : WARNING_FUNCTION_DEPRECATED; }

// Frame `n` of a test's sequence: its number as the (extended) identifier
// and data bytes that follow from it.
uint8_t dataByte(uint32_t n, uint32_t k) { return static_cast<uint8_t>(n * 7 + k); }

class CanRings : public HostTest {
 protected:
  void startBoard(Core core, const std::string& entry = {}, const std::string& before = {}) {
    core_ = core;
    const char* key = core == Core::Fd ? "<KEY BaseModel='02000008' BaseVersion='01000' ConModel='FFFFFFFF' "
                                         "FeatureSet='00000000'/>"
                                       : "<KEY BaseModel='02000007' BaseVersion='01000' ConModel='FFFFFFFF' "
                                         "FeatureSet='00000000'/>";
    writeConfiguration(before + simulatedBoards({key + entry}));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
  int setChannel(int channel, const std::string& item, const std::string& value) const {
    return setText((core_ == Core::Fd ? "BoardId0/CANFD" : "BoardId0/CAN") + std::to_string(channel), item, value);
  }
  void setAll(const std::string& item, const std::string& value) const {
    for (int c = 0; c < 4; ++c) ASSERT_EQ(setChannel(c, item, value), ERR_NONE) << item << " " << c;
  }
  // Classic frames carry 10 MHz stamps; the CAN FD core stamps its own.
  void run() const {
    if (core_ == Core::Classic) {
      ASSERT_NO_FATAL_FAILURE(setAll("SyncCounter", "10 MHzCount"));
    } else {
      ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CANFD, 100000), ERR_NONE);
    }
    ASSERT_EQ(api().OpenCAN(0), ERR_NONE);
    ASSERT_EQ(api().StartCAN(0, -1), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  }
  // Writes frames first .. first + n - 1 on channel 0, in as many calls as
  // the core's transmit side takes.
  void write(uint32_t first, uint32_t n) const {
    if (core_ == Core::Classic) {
      std::vector<BOARD_CAN_FRAME> frames(n);
      for (uint32_t i = 0; i < n; ++i) {
        BOARD_CAN_FRAME& f = frames[i];
        f.Id = first + i;
        f.Extended = 1;
        f.DataLength = 8;
        for (uint32_t k = 0; k < 8; ++k) f.Data[k] = dataByte(first + i, k);
      }
      int32_t written = -1;
      ASSERT_EQ(api().WriteCAN(0, frames.data(), static_cast<int32_t>(n), &written), ERR_NONE);
      ASSERT_EQ(written, static_cast<int32_t>(n));
      return;
    }
    for (uint32_t done = 0; done < n;) {
      const auto chunk = std::min<uint32_t>(n - done, kFdTxFrames);
      std::vector<BOARD_CAN_FD_FRAME> frames(chunk);
      for (uint32_t i = 0; i < chunk; ++i) {
        BOARD_CAN_FD_FRAME& f = frames[i];
        f.Id = first + done + i;
        f.Extended = 1;
        f.Flags = BOARD_CAN_FLAG_FD;
        f.DataLength = 12;
        for (uint32_t k = 0; k < 12; ++k) f.Data[k] = dataByte(first + done + i, k);
      }
      // The transmit buffer frees as the bus carries its frames (100 µs
      // each): what it cannot take yet is answered no-space and sent again.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      for (uint32_t sent = 0; sent < chunk;) {
        int32_t written = -1;
        const int rc = api().WriteCANEx(0, frames.data() + sent, static_cast<int32_t>(chunk - sent), &written);
        ASSERT_TRUE(rc == ERR_NONE || (rc == ERR_BUFFER_NO_SPACE_LEFT && written < static_cast<int32_t>(chunk - sent)))
            << rc;
        ASSERT_TRUE(rc == ERR_NONE || std::chrono::steady_clock::now() < deadline) << "the bus carries nothing";
        sent += static_cast<uint32_t>(written);
        if (rc != ERR_NONE) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      done += chunk;
    }
  }
  uint32_t length() const { return core_ == Core::Fd ? 12 : 8; }
  // Status records a read appends when every channel sends them.
  uint32_t statusSlots() const { return core_ == Core::Fd ? 8 : 4; }

  Core core_ = Core::Classic;
};

// The frames of a sequence first .. first + n - 1, in order, each once,
// on channel 0 with its data and 100 µs after the one before at least.
void expectSequence(const std::vector<Received>& frames, uint32_t first, uint32_t n, uint32_t length) {
  ASSERT_EQ(frames.size(), n);
  for (uint32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const Received& f = frames[i];
    ASSERT_EQ(f.id, first + i);
    EXPECT_EQ(f.port, 0);
    ASSERT_EQ(f.length, length);
    for (uint32_t k = 0; k < length; ++k) ASSERT_EQ(f.data[k], dataByte(f.id, k)) << k;
    if (i > 0) {
      ASSERT_GE(f.ns - frames[i - 1].ns, 100000) << "one bus: 100 µs a frame";
    }
  }
}

struct ReadCase {
  Core core;
  Reader reader;
  uint32_t frames;
  int32_t max;
  int cadenceMs;
  bool statusMessages;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << nameOf(c.core) << ", " << c.frames << " frames, " << nameOf(c.reader) << " max " << c.max << " every "
      << c.cadenceMs << " ms" << (c.statusMessages ? ", status records" : "");
}

class EveryFrameOnce : public CanRings, public ::testing::WithParamInterface<ReadCase> {};

// A read takes at most what it asks the ring for: its maximum less the
// room of the status records. Classic looped-back frames are all waiting
// when the first read comes, so each read takes that many until the rest is
// fewer; CAN FD frames arrive at their stamps, 100 µs apart.
TEST_P(EveryFrameOnce, ReadsOfAnySizeAndCadenceTakeEachFrameOnceInOrder) {
  const ReadCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(startBoard(c.core));
  ASSERT_NO_FATAL_FAILURE(setAll("Loopback", "True"));
  if (c.statusMessages) {
    ASSERT_NO_FATAL_FAILURE(setAll("StatusMessages", "OnPoll"));
  }
  ASSERT_NO_FATAL_FAILURE(run());
  ASSERT_NO_FATAL_FAILURE(write(0, c.frames));

  const uint32_t slots = statusSlots();
  const uint32_t request = static_cast<uint32_t>(c.max) > slots ? static_cast<uint32_t>(c.max) - slots : c.max;
  std::vector<Received> frames;
  int emptyReads = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (frames.size() < c.frames && std::chrono::steady_clock::now() < deadline) {
    std::vector<Received> records;
    ASSERT_EQ(readOnce(c.reader, c.max, records), successOf(c.reader));
    uint32_t got = 0, status = 0;
    for (const Received& r : records) {
      if (r.status) {
        ++status;
      } else {
        frames.push_back(r);
        ++got;
      }
    }
    const uint32_t waiting = std::min<uint32_t>(request, c.frames - (static_cast<uint32_t>(frames.size()) - got));
    if (c.core == Core::Classic) {
      ASSERT_EQ(got, waiting) << "read " << frames.size();
      if (got == 0) ++emptyReads;
    } else {
      ASSERT_LE(got, request);
    }
    // The CAN FD core appends its records once the board time has passed
    // two poll periods; the classic core at once.
    if (c.statusMessages && c.core == Core::Classic && static_cast<uint32_t>(c.max) > slots) {
      EXPECT_EQ(status, slots);
    }
    if (!c.statusMessages) {
      EXPECT_EQ(status, 0u);
    }
    if (c.cadenceMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.cadenceMs));
  }
  EXPECT_EQ(emptyReads, 0);
  ASSERT_NO_FATAL_FAILURE(expectSequence(frames, 0, c.frames, length()));
  // Nothing more comes.
  std::vector<Received> rest;
  EXPECT_EQ(readOnce(c.reader, c.max, rest), successOf(c.reader));
  EXPECT_TRUE(std::none_of(rest.begin(), rest.end(), [](const Received& r) { return !r.status; }));
}

INSTANTIATE_TEST_SUITE_P(ListedBoards, EveryFrameOnce,
                         ::testing::Values(ReadCase{Core::Classic, Reader::Can, 100, 10, 0, true},
                                           ReadCase{Core::Classic, Reader::CanNg, 100, 10, 2, true},
                                           ReadCase{Core::Classic, Reader::CanNg, 100, 3, 0, false},
                                           ReadCase{Core::Classic, Reader::Can, 3000, 1000, 5, true},
                                           ReadCase{Core::Classic, Reader::CanNg, 10000, 5000, 20, false},
                                           ReadCase{Core::Fd, Reader::CanEx, 60, 20, 0, true},
                                           ReadCase{Core::Fd, Reader::CanNg, 60, 20, 2, true},
                                           ReadCase{Core::Fd, Reader::CanNg, 1000, 64, 1, false}));

struct OverflowCase {
  Core core;
  uint32_t written;
};
void PrintTo(const OverflowCase& c, std::ostream* os) { *os << nameOf(c.core) << ", " << c.written << " frames"; }

class RingOverflow : public CanRings, public ::testing::WithParamInterface<OverflowCase> {};

// More frames than the ring holds before anyone reads: the first read
// says so with ERR_STATUS_OVERWRITE and reads nothing, and the log names
// the frames lost. On the classic board the reads after it deliver the
// oldest 16,384 whole; the CAN FD board's ring stops there, as on the
// board driver: every read answers the overflow until the channels are
// closed and opened again.
TEST_P(RingOverflow, AFullRingReportsTheLossAndTheClassicRingThenDeliversWhatItKept) {
  const OverflowCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(startBoard(c.core, {}, loggerSection("LogOnWarning")));
  ASSERT_NO_FATAL_FAILURE(setAll("Loopback", "True"));
  ASSERT_NO_FATAL_FAILURE(run());
  ASSERT_NO_FATAL_FAILURE(write(0, c.written));
  // CAN FD frames arrive at their stamps: the clock passes the last one.
  if (c.core == Core::Fd) std::this_thread::sleep_for(std::chrono::microseconds(100 * c.written + 300000));

  std::vector<Received> frames;
  EXPECT_EQ(readOnce(Reader::CanNg, 5000, frames), ERR_STATUS_OVERWRITE);
  EXPECT_TRUE(frames.empty());
  EXPECT_STREQ(api().ErrorConstantToString(ERR_STATUS_OVERWRITE), "ERR_STATUS_OVERWRITE (0x0903)");
  if (c.core == Core::Fd) {
    for (int reads = 0; reads < 10; ++reads) ASSERT_EQ(readOnce(Reader::CanNg, 5000, frames), ERR_STATUS_OVERWRITE);
    EXPECT_TRUE(frames.empty());
    ASSERT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
    ASSERT_EQ(api().StopCAN(0, -1), ERR_NONE);
    ASSERT_EQ(api().CloseCAN(0), ERR_NONE);
    ASSERT_NO_FATAL_FAILURE(run());
  } else {
    for (int reads = 0; reads < 10 && frames.size() < kRingFrames; ++reads) {
      ASSERT_EQ(readOnce(Reader::CanNg, 5000, frames), ERR_NONE);
    }
    ASSERT_NO_FATAL_FAILURE(expectSequence(frames, 0, kRingFrames, length()));
  }

  // The ring goes on after the loss (on the CAN FD board the first frames
  // after the new start come back only seconds later).
  ASSERT_NO_FATAL_FAILURE(write(c.written, 10));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  frames.clear();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    ASSERT_EQ(readOnce(Reader::CanNg, 5000, frames), ERR_NONE);
    if (frames.size() < 10) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (c.core == Core::Fd && frames.size() < 10 && std::chrono::steady_clock::now() < deadline);
  ASSERT_NO_FATAL_FAILURE(expectSequence(frames, c.written, 10, length()));
  stop();
  const std::vector<std::string> lost = linesWith(developerLog(), "received frames were lost");
  ASSERT_EQ(lost.size(), 1u) << developerLog();
  EXPECT_NE(lost[0].find(", " + std::to_string(c.written - kRingFrames) + " received"), std::string::npos) << lost[0];
}

INSTANTIATE_TEST_SUITE_P(ListedBoards, RingOverflow,
                         ::testing::Values(OverflowCase{Core::Classic, 20000},
                                           OverflowCase{Core::Fd, 130 * kFdTxFrames}));

// A reader at 64 records a read, a writer and a configurer on three
// threads: every frame written is read once, in order, or lost where a
// read reported the loss, and the losses the log names add up.
TEST_F(CanRings, ThreeThreadsAccountForEveryFrameWritten) {
  ASSERT_NO_FATAL_FAILURE(startBoard(Core::Classic, {}, loggerSection("LogOnWarning")));
  ASSERT_NO_FATAL_FAILURE(setAll("Loopback", "True"));
  ASSERT_NO_FATAL_FAILURE(run());
  const can_ring_race::Outcome outcome = can_ring_race::run(api(), 60000);
  ASSERT_NO_FATAL_FAILURE(can_ring_race::expectAccounted(outcome));
  stop();
  uint64_t logged = 0;
  for (const std::string& line : linesWith(developerLog(), "received frames were lost")) {
    const std::size_t at = line.rfind(", ");
    logged += std::stoull(line.substr(at + 2));
  }
  EXPECT_EQ(outcome.written, outcome.read + logged);
}

struct ReplayCase {
  Core core;
  int lines;
  double spacing;  // seconds between lines; line i at (i + 1) * spacing
  std::vector<int> usedPorts;
  int32_t max;
  int cadenceMs;
  double seconds;  // how far the acquisition clock runs
};
void PrintTo(const ReplayCase& c, std::ostream* os) {
  *os << nameOf(c.core) << ", " << c.lines << " lines " << c.spacing * 1000 << " ms apart, " << c.usedPorts.size()
      << " ports, max " << c.max << " every " << c.cadenceMs << " ms, " << c.seconds << " s";
}

class ReplayPacing : public CanRings, public ::testing::WithParamInterface<ReplayCase> {};

// A data file replays by the acquisition clock, wrapping as often as time
// says: each used port gets one frame per line spacing, the lines in file
// order, stamped on the acquisition clock. The counts follow from the
// stamps, so a slow machine only delays the reads.
TEST_P(ReplayPacing, TheReplayFollowsTheAcquisitionClock) {
  const ReplayCase& c = GetParam();
  // CAN FD lines are marked so and carry 12 bytes, classic lines one.
  const uint32_t bytes = c.core == Core::Fd ? 12 : 1;
  std::string file;
  for (int i = 0; i < c.lines; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "0x%X%s %.6f", 0x100 + i, c.core == Core::Fd ? "~" : "", (i + 1) * c.spacing);
    file += line;
    for (uint32_t k = 0; k < bytes; ++k) {
      std::snprintf(line, sizeof line, " %02X", dataByte(static_cast<uint32_t>(i), k));
      file += line;
    }
    file += "\n";
  }
  writeDataFile("can_replay.txt", file);
  ASSERT_NO_FATAL_FAILURE(startBoard(c.core, "<CANDataFile>can_replay.txt</CANDataFile>"));
  for (int port = 0; port < 4; ++port) {
    const bool used = std::find(c.usedPorts.begin(), c.usedPorts.end(), port) != c.usedPorts.end();
    ASSERT_EQ(setChannel(port, "Used", used ? "True" : "False"), ERR_NONE);
  }
  ASSERT_NO_FATAL_FAILURE(run());

  std::map<int, std::vector<Received>> perPort;
  int64_t latest = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(c.seconds * 4 + 10));
  while (latest < static_cast<int64_t>(c.seconds * 1e9) && std::chrono::steady_clock::now() < deadline) {
    std::vector<Received> records;
    ASSERT_EQ(readOnce(Reader::CanNg, c.max, records), ERR_NONE);
    for (const Received& r : records) {
      if (r.status) continue;
      perPort[r.port].push_back(r);
      latest = std::max(latest, r.ns);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(c.cadenceMs));
  }
  ASSERT_GE(latest, static_cast<int64_t>(c.seconds * 1e9)) << "the clock did not get there in time";
  ASSERT_EQ(perPort.size(), c.usedPorts.size());
  const auto step = static_cast<int64_t>(c.spacing * 1e9 + 0.5);
  for (const int port : c.usedPorts) {
    SCOPED_TRACE(port);
    const std::vector<Received>& frames = perPort[port];
    ASSERT_FALSE(frames.empty());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE(i);
      const auto line = static_cast<uint32_t>(i % static_cast<std::size_t>(c.lines));
      ASSERT_EQ(frames[i].id, 0x100u + line) << "the lines in file order";
      ASSERT_EQ(frames[i].length, bytes);
      for (uint32_t k = 0; k < bytes; ++k) ASSERT_EQ(frames[i].data[k], dataByte(line, k)) << k;
      // Stamps from the file's times in 100 ns ticks: within a tick.
      ASSERT_NEAR(static_cast<double>(frames[i].ns), static_cast<double>(step) * static_cast<double>(i + 1), 100.0);
    }
    // Up to the clock's mark every due frame came, one per line spacing.
    const auto due = std::count_if(frames.begin(), frames.end(), [&](const Received& r) {
      return r.ns <= static_cast<int64_t>(c.seconds * 1e9) + step / 2;
    });
    EXPECT_EQ(due, static_cast<long>(c.seconds / c.spacing + 0.5));
  }
}

INSTANTIATE_TEST_SUITE_P(ListedBoards, ReplayPacing,
                         ::testing::Values(ReplayCase{Core::Classic, 40, 0.0001, {1, 3}, 5000, 50, 3.0},
                                           ReplayCase{Core::Classic, 10, 0.01, {0, 1, 2, 3}, 10, 50, 0.3},
                                           ReplayCase{Core::Fd, 40, 0.0001, {0, 2}, 5000, 50, 3.0}));

// VeMaWriteCANEx sends a record only at a length its frame kind encodes:
// any other is refused with ERR_PARAM_INVALID, and the frames before it
// are sent and counted.
TEST_F(CanRings, WriteCANExRefusesALengthNoDlcCodeCarries) {
  ASSERT_NO_FATAL_FAILURE(startBoard(Core::Fd));
  ASSERT_NO_FATAL_FAILURE(setAll("Loopback", "True"));
  ASSERT_NO_FATAL_FAILURE(run());
  const auto record = [](uint32_t id, uint32_t length, bool fd) {
    BOARD_CAN_FD_FRAME f{};
    f.Id = id;
    f.DataLength = length;
    f.Flags = fd ? BOARD_CAN_FLAG_FD : 0u;
    for (uint32_t k = 0; k < 64; ++k) f.Data[k] = dataByte(id, k);
    return f;
  };
  const struct {
    uint32_t length;
    bool fd;
    bool sent;
  } cases[] = {{0, true, true},   {1, true, true},   {8, true, true},    {9, true, false},  {12, true, true},
               {16, true, true},  {20, true, true},  {24, true, true},   {30, true, false}, {32, true, true},
               {48, true, true},  {63, true, false}, {64, true, true},   {65, true, false}, {8, false, true},
               {9, false, false}, {0, false, true},  {1000, true, false}};
  uint32_t id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "length " << c.length << (c.fd ? " CAN FD" : " classic"));
    // A frame before it and one after it in the same call.
    const BOARD_CAN_FD_FRAME frames[3] = {record(id, 8, true), record(id + 1, c.length, c.fd), record(id + 2, 8, true)};
    int32_t written = -1;
    const int result = api().WriteCANEx(0, const_cast<BOARD_CAN_FD_FRAME*>(frames), 3, &written);
    EXPECT_EQ(result, c.sent ? ERR_NONE : ERR_PARAM_INVALID);
    EXPECT_EQ(written, c.sent ? 3 : 1);
    std::vector<Received> got, records;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < static_cast<std::size_t>(written) && std::chrono::steady_clock::now() < deadline) {
      records.clear();
      ASSERT_EQ(readOnce(Reader::CanNg, 64, records), ERR_NONE);
      for (const Received& r : records)
        if (!r.status) got.push_back(r);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    records.clear();
    ASSERT_EQ(readOnce(Reader::CanNg, 64, records), ERR_NONE);
    for (const Received& r : records)
      if (!r.status) got.push_back(r);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(written)) << "nothing of the refused record goes";
    EXPECT_EQ(got[0].id, id);
    if (c.sent) {
      EXPECT_EQ(got[1].id, id + 1);
      EXPECT_EQ(got[1].length, c.length);
      for (uint32_t k = 0; k < c.length; ++k) ASSERT_EQ(got[1].data[k], dataByte(id + 1, k)) << k;
    }
    id += 3;
  }
}

}  // namespace
}  // namespace korva_host
