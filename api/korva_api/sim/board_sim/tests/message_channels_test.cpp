// The message channels of a simulated board against a recording CAN back
// end and UART, with the acquisition time set by the test (1 tick = 1 µs).
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "ApiReturnCode.h"
#include "board_sim/MessageChannelsSim.h"
#include "fake_system.h"

namespace {

struct FakeCanBackend : sim::IfSimCanBackend {
  std::uint32_t size = 32;
  std::vector<bool> open = {true, false, false, false};
  std::vector<bool> started = {true, false, false, false};
  std::deque<std::vector<std::uint8_t>> injected;
  int resets = 0;

  // Record: word 0 channel, word 1 frame id, bytes 8..11 ns, 12..15 s.
  static void stamp(std::uint8_t* record, double time) {
    const auto s = static_cast<std::uint32_t>(time);
    const auto ns = static_cast<std::uint32_t>((time - s) * 1e9 + 0.5);
    std::memcpy(record + 8, &ns, 4);
    std::memcpy(record + 12, &s, 4);
  }
  std::uint32_t frameSize() const override { return size; }
  bool putReplayFrame(std::int32_t ch, double time, const SIMULATION_CAN_FRAME& f, std::uint8_t* r) override {
    std::memcpy(r, &ch, 4);
    std::memcpy(r + 4, &f.id, 4);
    stamp(r, time);
    return true;
  }
  void resetSimulation() override {
    ++resets;
    injected.clear();
  }
  bool hasInjectedFrames() const override { return !injected.empty(); }
  bool takeInjectedFrame(double time, std::uint8_t* r) override {
    std::memcpy(r, injected.front().data(), std::min<std::size_t>(size, injected.front().size()));
    stamp(r, time);
    injected.pop_front();
    return true;
  }
  void injectFrame(const std::uint8_t* r, std::size_t n) override { injected.emplace_back(r, r + n); }
  std::pair<std::uint32_t, std::uint32_t> frameTime(const std::uint8_t* r) const override {
    std::uint32_t s, ns;
    std::memcpy(&ns, r + 8, 4);
    std::memcpy(&s, r + 12, 4);
    return {s, ns};
  }
  bool isChannelOpen(std::int32_t ch) const override { return open.at(ch); }
  bool isChannelEnabled(std::int32_t ch) const override { return open.at(ch); }
  bool isChannelStarted(std::int32_t ch) const override { return started.at(ch); }
};

struct FakeUart : sim::IfSimUart {
  std::deque<std::uint32_t> bytes;
  bool setProperties(std::int32_t, const BOARD_UART_CHANNEL_PROP_EX&) override { return true; }
  bool start(std::int32_t ch) override { return ch == 0; }
  bool takeByte(std::uint32_t& v) override {
    if (bytes.empty()) return false;
    v = bytes.front();
    bytes.pop_front();
    return true;
  }
};

struct FakeMessageHost : sim::IfSimMessageHost {
  BoardSimulationInfo info;
  FakeCanBackend can;
  FakeUart uartSim;
  std::int32_t canChannels = 4, canFdChannels = 0, uartChannels = 0;
  BoardSimulationInfo& simulationInfo() override { return info; }
  sim::IfSimCanBackend* canBackend() override { return &can; }
  sim::IfSimUart* uart() override { return &uartSim; }
  std::int32_t canChannelCount() const override { return canChannels; }
  std::int32_t canFdChannelCount() const override { return canFdChannels; }
  std::int32_t uartChannelCount() const override { return uartChannels; }
  bool isUartChannelActive(std::int32_t) const override { return true; }
  bool isUartChannelEnabled(std::int32_t) const override { return true; }
};

class MessageChannelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board.bar.reset(0);
    board.host = &system.host;
    board.system = &system;
    controller.bind(board);
    channels.bind(board);
  }
  void acquireAt(double seconds) {
    system.host.running = true;
    system.acq.base = sim::IfSimAcquisition::TimeBase{0, static_cast<std::uint64_t>(seconds * 1e6 + 0.5), 1000000};
  }
  void ring(std::uint32_t recordSize, std::uint32_t records) {
    memory.assign(std::size_t{recordSize} * records, 0);
    channels.initAsyncRing(0, reinterpret_cast<std::uint64_t>(memory.data()), recordSize, records);
  }
  struct Read {
    std::int32_t result;
    std::uint32_t start, count, overflow;
  };
  Read read() {
    Read r{};
    r.result = channels.readAsync(0, &r.start, &r.count, &r.overflow);
    return r;
  }
  std::uint32_t word(std::size_t record, std::size_t w, std::size_t recordSize = 32) {
    std::uint32_t v;
    std::memcpy(&v, memory.data() + record * recordSize + 4 * w, 4);
    return v;
  }
  void frames(std::initializer_list<double> times) {
    host.info.canDataReady = true;
    std::uint32_t id = 1;
    for (double t : times) {
      SIMULATION_CAN_FRAME f;
      f.id = id++;
      f.timeStamp = t;
      host.info.canFrames.push_back(f);
    }
  }

  sim::testing::FakeSystem system;
  sim::SimBoardContext board;
  FakeMessageHost host;
  sim::CanControllerBlock controller;
  sim::MessageChannelsSim channels{host, controller};
  std::vector<std::uint8_t> memory;
};

TEST_F(MessageChannelsTest, NothingIsReceivedBeforeTheAcquisition) {
  ring(32, 8);
  frames({0.0});
  EXPECT_EQ(read().count, 0u);
  system.acq.base = sim::IfSimAcquisition::TimeBase{0, 5000000, 1000000};
  const Read r = read();  // a time base, but not acquiring
  EXPECT_EQ(r.result, ApiSuccess);
  EXPECT_EQ(r.count, 0u);
}

TEST_F(MessageChannelsTest, ReplayDeliversDueFramesOnEveryOpenChannelAndWraps) {
  ring(32, 8);
  frames({0.1, 0.2});
  host.can.open = {true, false, true, false};
  acquireAt(0.25);
  Read r = read();
  ASSERT_EQ(r.count, 4u);
  EXPECT_EQ(r.start, 0u);
  EXPECT_EQ(word(0, 0), 0u);
  EXPECT_EQ(word(1, 0), 2u);
  EXPECT_EQ(word(1, 1), 1u);  // frame 1 on channel 2
  EXPECT_EQ(word(2, 1), 2u);
  EXPECT_EQ(word(2, 2), 200000000u);  // 0.2 s + offset 0
  EXPECT_DOUBLE_EQ(host.info.canPlaybackOffset, 0.2);
  EXPECT_EQ(host.info.canPlaybackPosition, 0u);

  // Unfreed frames are offered again; freed ones make room.
  EXPECT_EQ(read().count, 4u);
  channels.setAsyncFreeCount(0, 4);
  acquireAt(0.29);
  EXPECT_EQ(read().count, 0u);
  acquireAt(0.31);
  r = read();
  ASSERT_EQ(r.count, 2u);
  EXPECT_EQ(r.start, 4u);
  EXPECT_EQ(word(4, 1), 1u);
  EXPECT_EQ(word(4, 2), 300000000u);  // 0.1 s + offset 0.2 s
}

// Time decides how often the file repeats, not the number of polls.
TEST_F(MessageChannelsTest, ReplayWrapsAsOftenAsTheTimeSinceTheLastPollHolds) {
  ring(32, 64);
  frames({0.1, 0.2});
  acquireAt(1.15);  // five passes of 0.2 s, and the first frame of the sixth
  Read r = read();
  ASSERT_EQ(r.count, 11u);
  for (std::uint32_t i = 0; i < r.count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(word(i, 1), i % 2 + 1);
    EXPECT_EQ(word(i, 2) + word(i, 3) * 1000000000ull, 100000000ull * (i + 1));
  }
  EXPECT_EQ(host.info.canPlaybackPosition, 1u);
}

// A file whose last frame lies at 0 has no period: it plays once.
TEST_F(MessageChannelsTest, ReplayOfAFileWithoutPeriodPlaysOnce) {
  ring(32, 8);
  frames({0.0, 0.0});
  acquireAt(0.5);
  EXPECT_EQ(read().count, 2u);
  acquireAt(9);
  EXPECT_EQ(read().count, 2u) << "the same two, unfreed";
  ASSERT_EQ(channels.startCanChannel(0), ApiSuccess);
  channels.setAsyncFreeCount(0, 2);
  acquireAt(9.5);
  EXPECT_EQ(read().count, 2u) << "a start rewinds it";
}

TEST_F(MessageChannelsTest, AFullRingLosesNewFramesReportsOnceAndKeepsTheOld) {
  ring(32, 3);
  frames({0.01, 0.02, 0.03, 0.04, 0.5});
  acquireAt(0.1);
  Read r = read();
  EXPECT_EQ(r.result, ApiOverwrite);
  EXPECT_EQ(r.overflow, 1u);
  EXPECT_EQ(r.count, 0u);
  EXPECT_EQ(host.info.canPlaybackPosition, 4u) << "time went on";
  r = read();
  EXPECT_EQ(r.result, ApiSuccess);
  ASSERT_EQ(r.count, 3u);
  EXPECT_EQ(word(0, 1), 1u);
  EXPECT_EQ(word(2, 1), 3u);
  channels.setAsyncFreeCount(0, 2);
  acquireAt(0.505);
  r = read();  // frame 5 after the two freed, the third still unread
  EXPECT_EQ(r.result, ApiSuccess);
  EXPECT_EQ(r.start, 2u);
  EXPECT_EQ(r.count, 1u) << "the run ends at the ring's end";
  channels.setAsyncFreeCount(0, 1);
  r = read();
  EXPECT_EQ(r.start, 0u);
  ASSERT_EQ(r.count, 1u);
  EXPECT_EQ(word(0, 1), 5u);
  // A free of more than is unread frees what there is.
  channels.setAsyncFreeCount(0, 100);
  EXPECT_EQ(read().count, 0u);
}

// A host that does not read for long loses whole passes at once.
TEST_F(MessageChannelsTest, AFullRingLosesWholeDuePasses) {
  ring(32, 2);
  frames({0.001, 0.002});
  acquireAt(1000);
  EXPECT_EQ(read().result, ApiOverwrite);
  EXPECT_NEAR(host.info.canPlaybackOffset, 1000, 0.01);
  const Read r = read();
  ASSERT_EQ(r.count, 2u);
  EXPECT_EQ(word(1, 2), 2000000u);
}

TEST_F(MessageChannelsTest, CanStartRewindsTheReplayToNow) {
  frames({0.1});
  host.info.canPlaybackPosition = 1;
  host.info.canPlaybackOffset = 7;
  ASSERT_EQ(channels.startCanChannel(0), ApiSuccess);
  EXPECT_EQ(host.info.canPlaybackPosition, 0u);
  EXPECT_DOUBLE_EQ(host.info.canPlaybackOffset, 0.0);
  acquireAt(2.5);
  ASSERT_EQ(channels.startCanChannel(1), ApiSuccess);
  EXPECT_DOUBLE_EQ(host.info.canPlaybackOffset, 2.5);
  EXPECT_DOUBLE_EQ(channels.nextFrameTime(), 2.5);
  EXPECT_EQ(channels.startCanChannel(4), ApiFailed);
  BOARD_CAN_CHANNEL_PROP_EX settings;
  settings.Mode = 3;
  EXPECT_EQ(channels.setCanChannelProperties(0, settings), ApiFailed);
  settings.Mode = 2;
  EXPECT_EQ(channels.setCanChannelProperties(0, settings), ApiSuccess);
}

TEST_F(MessageChannelsTest, AnAcquisitionStartRewindsTheReplayAndTheLoopBackTime) {
  ring(32, 8);
  host.info.canPlaybackPosition = 1;
  host.info.canPlaybackOffset = 7;
  acquireAt(5);
  channels.writeCanFrame(CanTxFrame{});
  ASSERT_EQ(read().count, 1u);
  EXPECT_GT(channels.nextFrameTime(), 5.0);
  channels.acquisitionStarting();
  EXPECT_EQ(host.info.canPlaybackPosition, 0u);
  EXPECT_DOUBLE_EQ(host.info.canPlaybackOffset, 0.0);
  EXPECT_DOUBLE_EQ(channels.nextFrameTime(), 0.0);
  channels.setAsyncFreeCount(0, 1);
  acquireAt(0.5);  // the new acquisition's clock
  channels.writeCanFrame(CanTxFrame{});
  ASSERT_EQ(read().count, 1u);
  EXPECT_EQ(word(1, 3), 0u) << "stamped on the new clock";
  EXPECT_EQ(word(1, 2), 500100000u);
}

class TxRingTest : public MessageChannelsTest {
 protected:
  static constexpr std::uint32_t kFrame = 80;
  void SetUp() override {
    MessageChannelsTest::SetUp();
    host.can.size = kFrame;
    ring(kFrame, 8);
    // Exactly three frames: ASan sees any read past the ring's end.
    tx = std::make_unique<std::uint8_t[]>(3 * kFrame);
    ASSERT_EQ(channels.initTxRing(0, reinterpret_cast<std::uint64_t>(tx.get()), kFrame, 3), ApiSuccess);
  }
  void put(std::uint8_t tag) {
    std::uint64_t at = 0;
    ASSERT_EQ(channels.getTxWritePointer(0, &at), ApiSuccess);
    std::memset(reinterpret_cast<void*>(at), tag, kFrame);
  }
  std::unique_ptr<std::uint8_t[]> tx;
};

TEST_F(TxRingTest, CommittedFramesAreLoopedBackStampedAndConsumed) {
  std::uint32_t free = 0;
  ASSERT_EQ(channels.getTxFramesFree(0, &free), ApiSuccess);
  EXPECT_EQ(free, 3u);
  EXPECT_EQ(channels.getTxFramesFree(0, nullptr), ApiNullParam);
  EXPECT_EQ(channels.getTxFramesFree(2, &free), ApiSuccess);
  EXPECT_EQ(free, 0u);  // no ring yet

  acquireAt(1.5);
  // Five frames through a ring of three: the later ones wrap. A frame keeps
  // its place until the bus has carried it (100 µs a frame): the three
  // fill the ring while the clock stands.
  for (std::uint8_t tag : {0xA1, 0xA2, 0xA3}) put(tag), channels.commitTxFrames(0, 1);
  ASSERT_EQ(channels.getTxFramesFree(0, &free), ApiSuccess);
  EXPECT_EQ(free, 0u) << "the bus has carried none of them yet";
  acquireAt(1.5002);
  ASSERT_EQ(channels.getTxFramesFree(0, &free), ApiSuccess);
  EXPECT_EQ(free, 2u) << "two carried";
  acquireAt(1.5003);
  for (std::uint8_t tag : {0xA4, 0xA5}) put(tag), channels.commitTxFrames(0, 1);
  ASSERT_EQ(host.can.injected.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(host.can.injected[i].size(), kFrame);
    EXPECT_EQ(host.can.injected[i][0], 0xA1 + i);
    EXPECT_EQ(host.can.injected[i][kFrame - 1], 0xA1 + i);
  }
  EXPECT_EQ(host.can.frameTime(host.can.injected[0].data()), (std::pair<std::uint32_t, std::uint32_t>{1, 500000000}));
  ASSERT_EQ(channels.getTxFramesFree(0, &free), ApiSuccess);
  EXPECT_EQ(free, 1u);
  acquireAt(1.5005);
  ASSERT_EQ(channels.getTxFramesFree(0, &free), ApiSuccess);
  EXPECT_EQ(free, 3u);

  // Two frames committed at once are 100 µs apart.
  host.can.injected.clear();
  put(0xB1);
  std::uint64_t at = 0;
  channels.getTxWritePointer(0, &at);
  channels.commitTxFrames(0, 2);
  ASSERT_EQ(host.can.injected.size(), 2u);
  EXPECT_EQ(host.can.frameTime(host.can.injected[1].data()).second, 500600000u);
  // The five frames before were stamped at 1.5 s and the steps after it:
  // frames of one bus never overlap.
  EXPECT_EQ(host.can.frameTime(host.can.injected[0].data()).second, 500500000u);

  // The loop-back read delivers them.
  host.info.canDataReady = false;
  const Read r = read();
  EXPECT_EQ(r.count, 2u);
  EXPECT_EQ(memory[0], 0xB1);
  EXPECT_TRUE(host.can.injected.empty());
}

TEST_F(TxRingTest, StoppedChannelConsumesWithoutLoopBack) {
  host.can.started[0] = false;
  acquireAt(1);
  put(0xC1);
  channels.commitTxFrames(0, 1);
  EXPECT_TRUE(host.can.injected.empty());
  std::uint32_t free = 0;
  channels.getTxFramesFree(0, &free);
  EXPECT_EQ(free, 3u);
}

TEST_F(MessageChannelsTest, LoopBackOverflowLosesWhatFindsNoRoom) {
  ring(32, 2);
  for (std::uint8_t port : {0, 1, 2}) {
    CanTxFrame f;
    f.bytes[16] = port;
    channels.writeCanFrame(f);
  }
  CanTxFrame onStopped;
  onStopped.setWord(4, 1u << 30);  // port 2: not started
  channels.writeCanFrame(onStopped);
  ASSERT_EQ(host.can.injected.size(), 3u);
  acquireAt(1);
  Read r = read();
  EXPECT_EQ(r.result, ApiOverwrite);
  EXPECT_EQ(r.overflow, 1u);
  EXPECT_TRUE(host.can.injected.empty()) << "the third was received and lost";
  r = read();
  EXPECT_EQ(r.result, ApiSuccess);
  ASSERT_EQ(r.count, 2u);
  EXPECT_EQ(memory[16], 0);
  EXPECT_EQ(memory[32 + 16], 1);
  // 100 µs apart, on from the last stamp across polls.
  EXPECT_EQ(word(1, 2), 1000200000u % 1000000000u);
  channels.setAsyncFreeCount(0, 2);
  channels.writeCanFrame(CanTxFrame{});
  r = read();
  ASSERT_EQ(r.count, 1u);
  EXPECT_EQ(word(0, 2), 400000u) << "after the lost one's 300 µs";

  // While replaying from the data file, host frames are not looped back.
  frames({9});
  channels.writeCanFrame(CanTxFrame{});
  EXPECT_TRUE(host.can.injected.empty());
  EXPECT_EQ(host.can.resets, 1);
}

// The CAN FD board's ring stops at its overflow, as the board driver's
// frame context does: every read answers it, frees and more frames change
// nothing, until the ring is set up again.
TEST_F(MessageChannelsTest, ACanFdRingAnswersItsOverflowUntilItIsSetUpAgain) {
  host.canChannels = 0;
  host.canFdChannels = 4;
  ring(32, 2);
  for (std::uint8_t port : {0, 1, 2}) {
    CanTxFrame f;
    f.bytes[16] = port;
    channels.writeCanFrame(f);
  }
  acquireAt(1);
  for (int i = 0; i < 3; ++i) {
    const Read r = read();
    EXPECT_EQ(r.result, ApiOverwrite) << i;
    EXPECT_EQ(r.overflow, 1u) << i;
    EXPECT_EQ(r.count, 0u) << i;
    channels.setAsyncFreeCount(0, 2);
    channels.writeCanFrame(CanTxFrame{});
  }
  ring(32, 2);
  channels.writeCanFrame(CanTxFrame{});
  const Read r = read();
  EXPECT_EQ(r.result, ApiSuccess);
  EXPECT_EQ(r.overflow, 0u);
  EXPECT_EQ(r.count, 1u);
}

class UartReplayTest : public MessageChannelsTest {
 protected:
  void SetUp() override {
    MessageChannelsTest::SetUp();
    host.canChannels = 0;
    host.uartChannels = 1;
    ring(8, 64);
    host.info.uartDataReady = true;
    ASSERT_EQ(channels.startDmaUart(0), ApiSuccess);
  }
  void atMicroseconds(std::uint64_t us) { system.acq.base = sim::IfSimAcquisition::TimeBase{0, us, 1000000}; }
};

TEST_F(UartReplayTest, NmeaStepIsDueAtItsKeyPlusItsBytes) {
  host.info.nmeaTimeSteps[150] = {"$AB"};  // 5 bytes with the line end
  const std::uint64_t due = 1500001 + 2 * 5 + 4;
  atMicroseconds(due - 1);
  EXPECT_EQ(read().count, 0u);
  atMicroseconds(due);
  const Read r = read();
  EXPECT_EQ(r.result, ApiSuccess);
  ASSERT_EQ(r.count, 5u);
  EXPECT_EQ(word(0, 0, 8), (1000000u << 8 | '$'));
  EXPECT_EQ(word(0, 1, 8), 1500001u);
  EXPECT_EQ(word(4, 0, 8) & 0xFF, static_cast<std::uint32_t>('\n'));
  EXPECT_EQ(word(4, 1, 8), 1500009u);
  EXPECT_EQ(host.info.uartPlaybackOffset, 1u + 1000000u);  // one step: once a second
}

// Keys whose quotient by the time unit has no exact binary form: 201 of
// 10 ms is 2.01 s, and dividing first would make it 2009999.99.. µs.
TEST_F(UartReplayTest, AStepIsDueAtItsWholeMicrosecond) {
  for (const std::uint64_t key : {201u, 1001u, 4099u}) {
    SCOPED_TRACE(key);
    host.info.nmeaTimeSteps = {{key, {"$AB"}}};
    ring(8, 64);
    ASSERT_EQ(channels.startDmaUart(0), ApiSuccess);
    const std::uint64_t first = key * 10000 + 1;
    atMicroseconds(first + 2 * 5 + 4 - 1);
    EXPECT_EQ(read().count, 0u);
    atMicroseconds(first + 2 * 5 + 4);
    ASSERT_EQ(read().count, 5u);
    EXPECT_EQ(word(0, 1, 8), first);
  }
}

// A key whose microseconds no 64-bit time holds (8.9e22 us here) is due at
// the latest time the replay holds: later than any acquisition runs (its
// nanoseconds fit 64 bits), so the steps before it are played and it waits.
TEST_F(UartReplayTest, AStepBeyondTheLatestTimeWaits) {
  host.info.nmeaTimeSteps = {{150, {"$AB"}}, {8900000000000000000u, {"$CD"}}};
  atMicroseconds(1500001 + 2 * 5 + 4);
  EXPECT_EQ(read().count, 5u);
  channels.setAsyncFreeCount(0, 5);
  atMicroseconds(10'000'000'000'000'000u);  // 317 years
  EXPECT_EQ(read().count, 0u);
  EXPECT_EQ(host.info.uartPlaybackPosition, 1u);
}

TEST_F(UartReplayTest, SingleTimedRecordRepeatsEverySecondPastTheWordWrap) {
  host.info.timedUartRecords = {{100, 200, "x"}};
  std::uint32_t delivered = 0;
  for (std::uint64_t second = 0; second < 20; ++second) {
    atMicroseconds(second * 1000000 + 200 + 6);
    const Read r = read();
    delivered += r.count;
    channels.setAsyncFreeCount(0, r.count);
    ASSERT_EQ(r.count, 1u) << second;
    const std::uint32_t w0 = word(r.start, 0, 8), w1 = word(r.start, 1, 8);
    EXPECT_EQ(w0 & 0xFF, static_cast<std::uint32_t>('x'));
    EXPECT_EQ(w1, second * 1000000 + 200);
    EXPECT_EQ(w0 >> 8, static_cast<std::uint32_t>((second * 1000000) & 0xFFFFFF));
  }
  EXPECT_EQ(delivered, 20u);
}

TEST_F(UartReplayTest, FullRingReportsOverwriteAndKeepsTheRecord) {
  ring(8, 2);
  host.info.timedUartRecords = {{0, 0, "abc"}, {0, 10, "d"}};
  atMicroseconds(1000);
  Read r = read();
  EXPECT_EQ(r.result, ApiOverwrite);
  EXPECT_EQ(r.count, 0u);
  EXPECT_EQ(host.info.uartPlaybackPosition, 0u);
}

TEST_F(UartReplayTest, WithoutReplayBytesComeFromTheUart) {
  host.info.uartDataReady = false;
  host.uartSim.bytes = {0x41, 0x42};
  atMicroseconds(5);
  const Read r = read();
  ASSERT_EQ(r.count, 2u);
  EXPECT_EQ(word(1, 0, 8), 0x42u);
  EXPECT_EQ(word(1, 1, 8), 0u);
  EXPECT_EQ(channels.startDmaUart(1), ApiFailed);
}

// A board with CAN channels whose DMA-UART has an engine of its own: the
// UART's bytes arrive on that engine's ring, the CAN frames stay on engine
// 0, and setting up either ring leaves the other as it was. An engine
// nobody selected takes and delivers nothing.
TEST_F(MessageChannelsTest, TheUartsOwnEngineReceivesBesideTheCanEngine) {
  host.uartChannels = 1;
  ring(32, 8);
  channels.setUartEngine(1);
  std::vector<std::uint8_t> uartMemory(8 * 16, 0);
  ASSERT_EQ(channels.initAsyncRing(1, reinterpret_cast<std::uint64_t>(uartMemory.data()), 8, 16), ApiSuccess);
  EXPECT_EQ(host.can.resets, 1) << "only the frame engine's set-up resets the CAN side";
  host.uartSim.bytes = {0x41, 0x42, 0x43};
  frames({0.0});
  acquireAt(0.5);

  Read can = read();
  EXPECT_EQ(can.result, ApiSuccess);
  ASSERT_EQ(can.count, 1u);
  EXPECT_EQ(word(0, 1), 1u) << "the replayed frame's id";

  Read uart{};
  uart.result = channels.readAsync(1, &uart.start, &uart.count, &uart.overflow);
  EXPECT_EQ(uart.result, ApiSuccess);
  ASSERT_EQ(uart.count, 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    std::uint32_t byte = 0;
    std::memcpy(&byte, uartMemory.data() + 8 * i, 4);
    EXPECT_EQ(byte, 0x41u + i);
  }
  channels.setAsyncFreeCount(1, 2);
  uart.result = channels.readAsync(1, &uart.start, &uart.count, &uart.overflow);
  EXPECT_EQ(uart.start, 2u);
  EXPECT_EQ(uart.count, 1u);
  EXPECT_EQ(read().count, 1u) << "the UART's free leaves the CAN frame unread";

  std::vector<std::uint8_t> other(8 * 4, 0);
  EXPECT_EQ(channels.initAsyncRing(2, reinterpret_cast<std::uint64_t>(other.data()), 8, 4), ApiSuccess);
  host.uartSim.bytes = {0x44};
  uart.result = channels.readAsync(2, &uart.start, &uart.count, &uart.overflow);
  EXPECT_EQ(uart.result, ApiSuccess);
  EXPECT_EQ(uart.count, 0u);
  EXPECT_EQ(host.uartSim.bytes.size(), 1u) << "the byte waits for the UART's engine";
}

}  // namespace
