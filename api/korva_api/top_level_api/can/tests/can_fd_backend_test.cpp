// The CAN FD back end over a device layer of the test's own (a register file
// with an 80 MHz core clock, a receive ring and four transmit buffers): the
// register sequences of set-up, start and stop with their time-outs, the
// transceiver text, the ring reads with their status records and time
// stamps, and the placement and commit of written frames.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "ApiErrorCodes.h"
#include "CANBackendKorvaFD.h"
#include "CanRawFrameWords.h"
#include "DevAccessTable.h"
#include "ManualWaitClock.h"
#include "board_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace {

// The clock the fake information blocks report; the rate limit in the first test is derived from
// it.
constexpr std::uint32_t kClock = 80000000;
// Each channel's core registers sit in a 0x1000 block of their own: core(3, 0x24) is 0x7000 +
// 0x3000 + 0x24 = 0xA024.
constexpr std::uint32_t core(std::uint32_t ch, std::uint32_t offset) { return 0x7000 + 0x1000 * ch + offset; }
// Front-end blocks are 0x20 apart, so frontEnd(3, 0x00) is 0x6360.
constexpr std::uint32_t frontEnd(std::uint32_t ch, std::uint32_t offset) { return 0x6300 + 0x20 * ch + offset; }

// The state behind the fd* functions below, which are plain functions without a context of their
// own and so share the global g_fd. Tests steer the device by changing its fields between calls
// and read the counters afterwards. SetUp replaces the whole object, so nothing carries over from
// one test to the next.
struct FakeFdDevice {
  std::map<std::uint32_t, std::uint32_t> regs;
  std::set<std::uint32_t> failedReads;
  std::set<std::uint32_t> failedWrites;
  // Counts refused accesses too, as the increment comes before the failure check. An unchanged
  // count therefore proves that no register was touched at all.
  int registerAccesses = 0;
  bool coreReady = true;
  int coreStateReads = 0;
  std::vector<std::uint8_t> xcvr = {0x41, 0x42, 0x01, 0x43, 0x44, 0x45, 0x46, 0x47};
  // The index taken from a request is 0 to 127, so -1 matches none and no byte is busy.
  int xcvrBusyIndex = -1;
  std::uint32_t xcvrRequest = 0;

  std::uint64_t ring = 0;
  // Reading does not empty this: each read reports the same frames again until a test changes the
  // vector.
  std::vector<std::uint8_t> waiting;  // raw frames the next read reports
  std::int32_t readResult = ApiSuccess;
  std::uint32_t freed = 0;
  std::int32_t openResult = ApiSuccess;

  std::uint64_t tx[4] = {};
  // Set by the tests alone. A commit neither lowers the free count nor moves the write index, so
  // each write call meets the same buffer state.
  std::uint32_t txFree[4] = {128, 128, 128, 128};
  std::uint32_t txWriteIndex[4] = {};
  std::int32_t commitResult = ApiSuccess;
  std::vector<std::pair<int, std::uint32_t>> commits;
};
FakeFdDevice g_fd;

std::int32_t fdRegisterRead(plat::HANDLE, std::uint32_t, std::uint32_t offset, std::uint32_t* data) {
  ++g_fd.registerAccesses;
  // A refused read leaves *data as the caller had it.
  if (g_fd.failedReads.count(offset)) return ApiFailed;
  std::uint32_t v = g_fd.regs[offset];
  for (std::uint32_t ch = 0; ch < 4; ++ch) {
    if (offset == core(ch, 0x2C)) {
      ++g_fd.coreStateReads;
      // Bit 16 follows coreReady whatever was stored, while the other bits come from the register
      // file. coreStateReads adds up over all four channels.
      v = g_fd.coreReady ? (v | (1u << 16)) : (v & ~(1u << 16));
    }
    if (offset == frontEnd(ch, 0x10)) {
      // Bits 9 to 15 of the last request select the byte, and the answer holds that byte in its
      // low bits with bit 16 as the busy flag. Indices past the end of xcvr read as 0, which is
      // how the text ends after eight characters.
      const std::uint32_t index = (g_fd.xcvrRequest >> 9) & 0x7F;
      v = (static_cast<int>(index) == g_fd.xcvrBusyIndex ? (1u << 16) : 0u) |
          (index < g_fd.xcvr.size() ? g_fd.xcvr[index] : 0u);
    }
  }
  *data = v;
  return ApiSuccess;
}
std::int32_t fdRegisterWrite(plat::HANDLE, std::uint32_t, std::uint32_t offset, std::uint32_t data) {
  ++g_fd.registerAccesses;
  // A refused write leaves the register file unchanged.
  if (g_fd.failedWrites.count(offset)) return ApiFailed;
  // Kept apart from regs because the answer to the next read depends on the index inside this
  // word.
  if (offset >= frontEnd(0, 0x10) && (offset - frontEnd(0, 0x10)) % 0x20 == 0) g_fd.xcvrRequest = data;
  g_fd.regs[offset] = data;
  return ApiSuccess;
}
// Keeps the ring's address so that fdAsyncRead can place frames there directly, as the hardware's
// DMA would. It must have run before a read with waiting frames.
std::int32_t fdInitDma(plat::HANDLE, std::uint32_t, const CanFrameMemory& memory) {
  g_fd.ring = memory.address;
  return ApiSuccess;
}
std::int32_t fdInitTx(plat::HANDLE, int channel, const CanFrameMemory& memory) {
  g_fd.tx[channel] = memory.address;
  return ApiSuccess;
}
std::int32_t fdOpen(plat::HANDLE, std::uint32_t) { return g_fd.openResult; }
std::int32_t fdAsyncRead(plat::HANDLE, std::uint32_t, std::uint32_t* first, std::uint32_t* count) {
  *first = 0;
  *count = static_cast<std::uint32_t>(g_fd.waiting.size() / 80);
  // The frames are copied and counted even when readResult is an error, so a failed read still
  // leaves plausible data behind and the back end has to go by the return value.
  std::memcpy(reinterpret_cast<void*>(g_fd.ring), g_fd.waiting.data(), g_fd.waiting.size());
  return g_fd.readResult;
}
// A running total over the test; a test with several reads compares differences.
std::int32_t fdFree(plat::HANDLE, std::uint32_t, std::uint32_t frames) {
  g_fd.freed += frames;
  return ApiSuccess;
}
std::int32_t fdTxFree(plat::HANDLE, int channel, std::uint32_t* frames) {
  *frames = g_fd.txFree[channel];
  return ApiSuccess;
}
// The address of the next free slot, at 80 bytes a frame: index 126 is 10080 bytes into the
// channel's buffer.
std::int32_t fdTxWritePtr(plat::HANDLE, int channel, std::uint64_t* address) {
  *address = g_fd.tx[channel] + 80u * g_fd.txWriteIndex[channel];
  return ApiSuccess;
}
std::int32_t fdCommit(plat::HANDLE, int channel, std::uint32_t frames) {
  // Recorded before the result is returned, so a commit that fails is listed as well.
  g_fd.commits.emplace_back(channel, frames);
  return g_fd.commitResult;
}

// Puts the fake device under a real CANBackendKorvaFD through the simulator slot of the device
// access tables. The table, the access mode and the board properties are global, so whatever SetUp
// changes there TearDown puts back or clears.
class CanFdBackendTest : public korva_test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    // Has to come before the register values below and before the back end is made, since it
    // empties the register file.
    g_fd = FakeFdDevice{};
    // A chain of offsets relative to 0x6400: this word gives 0x10, where one entry per channel
    // begins, and each entry gives the channel's block, with the clock 4 bytes into it. For
    // channel 2 the entry at 0x6418 holds 0x40 and the clock is at 0x6444.
    g_fd.regs[0x6400] = 0x0010;
    for (std::uint32_t ch = 0; ch < 4; ++ch) {
      g_fd.regs[0x6410 + 4 * ch] = 0x0020 + 0x10 * ch;
      g_fd.regs[0x6424 + 0x10 * ch] = kClock;
    }
    // Entries not replaced below keep the behaviour of the unknown-mode table.
    table_ = kDevAccessUnknownMode;
    table_.registerRead = fdRegisterRead;
    table_.registerWrite = fdRegisterWrite;
    table_.initDma = fdInitDma;
    table_.initTxBuffer = fdInitTx;
    table_.openPxiCan = fdOpen;
    table_.closePxiCan = answerWith<ApiSuccess>;
    table_.asyncRead = fdAsyncRead;
    table_.asyncSetFreeSampleCount = fdFree;
    table_.canTxStart = answerWith<ApiSuccess>;
    table_.canTxStop = answerWith<ApiSuccess>;
    table_.canTxGetFramesBuffAvail = fdTxFree;
    table_.canTxGetWritePtr = fdTxWritePtr;
    table_.canTxCommitFrames = fdCommit;
    table_.setAsyncPollTime = answerWith<ApiSuccess>;
    // The installed table is a member of the fixture, so it must be taken out again before the
    // fixture is destroyed.
    previous_ = installDevAccessTable(DEVICE_ACCESS_SIMULATOR, &table_);
    previousMode_ = getDeviceAccessMode();
    setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
    g_boardCount = 1;
    g_boardProps[0].AcqRunning = 1;
    for (auto& r : g_boardProps[0].CanFDChnProp) r = BOARD_CANFD_CHANNEL_PROP_EX{};
    // Made last, so that registers, table and mode are in place for whatever it calls from its
    // constructor on.
    backend = std::make_unique<can::CANBackendKorvaFD>(0);
  }
  void TearDown() override {
    // Destroyed first, while the fake table is still installed, so that device calls made on the
    // way out still reach the fake.
    backend.reset();
    setDeviceAccessMode(previousMode_);
    installDevAccessTable(DEVICE_ACCESS_SIMULATOR, previous_);
    g_boardProps[0].AcqRunning = 0;
    for (auto& r : g_boardProps[0].CanFDChnProp) r = BOARD_CANFD_CHANNEL_PROP_EX{};
    BoardFixture::TearDown();
  }
  // The order matters: open() fails without a ring, and startChannel() fails without the open. A
  // failed ASSERT here leaves only this helper, and the calling test goes on.
  void openAndStart(int channel) {
    backend->allocateRxBuffer(64);
    ASSERT_EQ(backend->open(), 0);
    ASSERT_EQ(backend->startChannel(channel), 0);
  }
  // The acquisition runs and started at {seconds, nanoseconds}.
  static void acquisitionStartedAt(std::uint32_t seconds, std::uint32_t nanoseconds) {
    // The same register whose failed read makes readFramesEx give up in FailedReadsDeliverNothing.
    g_fd.regs[0x7C] = 3u << 24;
    g_fd.regs[0x0C10] = seconds;
    g_fd.regs[0x0C18] = nanoseconds;
  }
  static void addFrame(std::uint32_t w0, std::uint32_t w1, std::uint32_t seconds, std::uint32_t nanoseconds,
                       std::vector<std::uint8_t> data = {}) {
    // One raw frame is 80 bytes: two header words, nanoseconds in word 2, seconds in word 3, then
    // up to 64 data bytes from byte 16. Note that the nanoseconds come before the seconds.
    std::uint8_t raw[80] = {};
    can::setWordAt(raw, 0, w0);
    can::setWordAt(raw, 1, w1);
    can::setWordAt(raw, 2, nanoseconds);
    can::setWordAt(raw, 3, seconds);
    if (!data.empty()) std::memcpy(raw + 16, data.data(), data.size());
    g_fd.waiting.insert(g_fd.waiting.end(), raw, raw + 80);
  }

  DevAccessTable table_{};
  const DevAccessTable* previous_ = nullptr;
  std::int32_t previousMode_ = 0;
  std::unique_ptr<can::CANBackendKorvaFD> backend;
};

TEST_F(CanFdBackendTest, ClockRatesAndCandidatesOfTheCore) {
  EXPECT_EQ(backend->getClockFrequency(2), kClock) << "read from the channel's information block";
  const auto rate = backend->calcAchievableBaudRate(500000, 0, 0);
  ASSERT_TRUE(rate);
  EXPECT_EQ(*rate, 500000u);
  // 80000000 / 3 + 1 is 26666667, the first whole rate above the limit.
  EXPECT_FALSE(backend->calcAchievableBaudRate(kClock / 3 + 1, 0, 0)) << "above a third of the clock";
  EXPECT_FALSE(backend->calcAchievableBaudRate(500000, 2, 0)) << "no third phase";
  // Filled beforehand, so that an empty list afterwards shows that the call cleared it.
  std::vector<can::CanBitTiming> list{{0.5f, 1, 2, 3, 4}};
  EXPECT_EQ(backend->getBitTimingCandidates(0, 1, list), 0);
  EXPECT_TRUE(list.empty()) << "nothing stored yet";
  EXPECT_EQ(backend->setBitTimingCandidates(1, 1, {{0.8f, 2, 10, 7, 2}}), 0);
  EXPECT_EQ(backend->getBitTimingCandidates(1, 1, list), 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].btl, 10u);
  // Only phases 0 and 1 exist. A refused phase must not clear the caller's list, unlike a valid
  // phase with nothing stored.
  EXPECT_EQ(backend->getBitTimingCandidates(2, 1, list), ERR_INTERNAL_ERROR);
  EXPECT_EQ(list.size(), 1u) << "left as it was";
  EXPECT_EQ(backend->setBitTimingCandidates(2, 1, {}), ERR_INTERNAL_ERROR);
}

TEST_F(CanFdBackendTest, StartAndStopNeedTheOpenAndTouchNoRegisterBefore) {
  // Taken after the back end was made, so accesses from its construction do not count.
  const int before = g_fd.registerAccesses;
  EXPECT_EQ(backend->startChannel(0), ERR_CAN_NOT_OPEN);
  EXPECT_EQ(backend->stopChannel(0), ERR_CAN_NOT_OPEN);
  EXPECT_EQ(g_fd.registerAccesses, before);
  EXPECT_EQ(backend->open(), ERR_BUFFER_NOT_ASSIGNED) << "no ring yet";
  backend->allocateRxBuffer(64);
  g_fd.openResult = ApiFailed;
  EXPECT_EQ(backend->open(), ERR_INVALID_IOCTL) << "the frame channel was not opened";
  EXPECT_FALSE(backend->isOpen());
  g_fd.openResult = ApiSuccess;
  ASSERT_EQ(backend->open(), 0);
  const int opened = g_fd.registerAccesses;
  // An open back end accepts the stop of a channel that was never started, but leaves the hardware
  // alone.
  EXPECT_EQ(backend->stopChannel(1), 0) << "never started";
  EXPECT_EQ(g_fd.registerAccesses, opened);
}

TEST_F(CanFdBackendTest, TheStartProgramsTheRecordsTimingsAndRunsTheChannel) {
  BOARD_CANFD_CHANNEL_PROP_EX& r = g_boardProps[0].CanFDChnProp[3];
  r.Used = 1;
  r.Termination = 1;
  r.TxSelfAcknowledge = 1;
  r.BitTiming = {0.875f, 4, 16, 13, 2};
  r.BitTimingHigh = {0.75f, 2, 8, 5, 2};
  g_fd.regs[0x40C0] = 0x1111;
  openAndStart(3);
  // The prescaler goes in from bit 19, TSeg2 from bit 13, ph1 from bit 7 and prop from bit 0.
  // TSeg1 is split in half with the odd unit going to ph1: 13 becomes prop 6 and ph1 7, and the
  // data phase's 5 below becomes 2 and 3.
  EXPECT_EQ(g_fd.regs[core(3, 0x24)], 0x08204386u) << "prop 6, ph1 7, TSeg2 2, prescaler 4, jump width 1";
  EXPECT_EQ(g_fd.regs[core(3, 0x28)], (1u << 27) | (2u << 19) | (2u << 13) | (3u << 7) | 2u);
  // Each channel has four bits here, channel 3 the top ones. The stop below clears just those,
  // giving 0x0111.
  EXPECT_EQ(g_fd.regs[0x40C0], 0x4111u) << "LED type 4, the other channels' LEDs kept";
  EXPECT_EQ(g_fd.regs[frontEnd(3, 0x00)], 1u) << "termination on, loopback released";
  const std::uint32_t mode = g_fd.regs[core(3, 0x04)];
  EXPECT_TRUE(mode & (1u << 22)) << "enabled";
  EXPECT_TRUE(mode & (1u << 2)) << "self-acknowledge";
  EXPECT_TRUE(mode & (1u << 16)) << "no retransmission";
  EXPECT_EQ(g_fd.regs[core(3, 0x14)], 0x802u);
  EXPECT_EQ(g_fd.regs[core(3, 0x78)], 0x01234567u);
  EXPECT_TRUE(backend->isChannelStarted(3));
  // This answer comes from the self-acknowledge setting, not from the front-end loopback switch,
  // which was just seen released.
  EXPECT_TRUE(backend->isLoopbackEnabled(3)) << "self-acknowledge loops back";

  EXPECT_EQ(backend->stopChannel(3), 0);
  EXPECT_FALSE(backend->isChannelStarted(3));
  EXPECT_EQ(g_fd.regs[core(3, 0x74)], 0xF04u);
  EXPECT_EQ(g_fd.regs[0x40C0], 0x0111u);
  // Cleared by hand, so that finding the value again proves the second stop wrote it.
  g_fd.regs[core(3, 0x74)] = 0;
  EXPECT_EQ(backend->stopChannel(3), 0) << "a second stop repeats the steps";
  EXPECT_EQ(g_fd.regs[core(3, 0x74)], 0xF04u);
}

TEST_F(CanFdBackendTest, ACoreThatNeverGetsReadyTimesOutAfter201Reads) {
  korva_test::ManualWaitClock clock;
  korva_test::CapturedDevLog log(LogOnError);
  g_fd.coreReady = false;
  backend->allocateRxBuffer(64);
  ASSERT_EQ(backend->open(), 0);
  EXPECT_EQ(backend->startChannel(0), ERR_INTERNAL_ERROR);
  // 200 sleeps lie between 201 reads: the state is read once more after the last sleep before the
  // start gives up.
  EXPECT_EQ(g_fd.coreStateReads, 201);
  EXPECT_EQ(clock.sleeps.size(), 200u);
  EXPECT_NE(log.all().find("Reached timeout limit while trying to enable ip core for channel:"), std::string::npos);
  EXPECT_FALSE(backend->isChannelStarted(0));

  // The wait ends at the first read that finds the core ready.
  g_fd.coreStateReads = 0;
  g_fd.coreReady = true;
  EXPECT_EQ(backend->startChannel(1), 0);
  EXPECT_EQ(g_fd.coreStateReads, 1);
}

TEST_F(CanFdBackendTest, SettingsOnAnEnabledCoreWaitForThePostUpdateChore) {
  korva_test::ManualWaitClock clock;
  BOARD_CAN_FD_PARAM p;
  p.Used = true;
  p.NominalTiming = {0.8f, 1, 7, 2, 16};
  p.DataTiming = {0.8f, 1, 7, 2, 4};
  EXPECT_EQ(backend->setChannelProperty(2, p), 0);
  EXPECT_TRUE(backend->pendingUpdates().empty()) << "a disabled core stays disabled";
  EXPECT_FALSE(g_fd.regs[core(2, 0x04)] & (1u << 22));
  // The parameter's timing lists jump width, TSeg1, TSeg2 and prescaler, in another order than the
  // board record's. TSeg1 7 is split into prop 3 and ph1 4.
  EXPECT_EQ(g_fd.regs[core(2, 0x24)], (1u << 27) | (16u << 19) | (2u << 13) | (4u << 7) | 3u);
  EXPECT_EQ(g_fd.regs[frontEnd(2, 0x04)] & 0x27u, 0x27u) << "used, not listening only";
  EXPECT_EQ(backend->postUpdateChore(2), 0);

  for (int i = 0; i < 2; ++i) {
    // Sets the enable bit by hand, and again in the second round, so that both calls find an
    // enabled core. The second call must not list the channel twice.
    g_fd.regs[core(2, 0x04)] |= 1u << 22;
    EXPECT_EQ(backend->setChannelProperty(2, p), 0);
  }
  EXPECT_EQ(backend->pendingUpdates(), std::vector<int>{2}) << "listed once";
  EXPECT_EQ(g_fd.regs[frontEnd(2, 0x00)] & 0x300u, 0x100u) << "loopback switch set";
  g_fd.coreReady = false;
  // The core never reports ready, so the chore times out. It still has to undo the loopback, or
  // the channel would stay cut off from the bus.
  EXPECT_EQ(backend->postUpdateChore(2), ERR_INTERNAL_ERROR);
  EXPECT_EQ(g_fd.regs[frontEnd(2, 0x00)] & 0x300u, 0u) << "the loopback is released all the same";
  EXPECT_EQ((g_fd.regs[0x40C0] >> 8) & 0xFu, 4u);
}

TEST_F(CanFdBackendTest, EveryRefusedWriteOfTheSetUpIsReported) {
  BOARD_CAN_FD_PARAM p;
  for (const std::uint32_t offset : {core(1, 0x14), core(1, 0x24), core(1, 0x28), 0x40C0u}) {
    SCOPED_TRACE(offset);
    // Replaces the set, so exactly one register refuses in each round and the error can only come
    // from that write.
    g_fd.failedWrites = {offset};
    EXPECT_EQ(backend->setChannelProperty(1, p), ERR_INTERNAL_ERROR);
  }
  g_fd.failedWrites.clear();
  EXPECT_EQ(backend->setChannelProperty(1, p), 0);
}

TEST_F(CanFdBackendTest, TheTransceiverTextAndItsBusyByte) {
  korva_test::ManualWaitClock clock;
  std::string text;
  EXPECT_EQ(backend->getTransceiverInfo(1, text), 0);
  // The third byte, 0x01, is not printable and shows as '#'.
  EXPECT_EQ(text, "AB#CDEFG");
  g_fd.xcvrBusyIndex = 5;
  EXPECT_EQ(backend->getTransceiverInfo(1, text), ERR_INTERNAL_ERROR);
  // On a failure the text holds the message with the index of the busy byte, not the characters
  // read so far.
  EXPECT_EQ(text, "Error reading address: '05'");
}

TEST_F(CanFdBackendTest, RingReadsLeaveRoomForTheStatusRecords) {
  acquisitionStartedAt(100, 0);
  g_fd.regs[0x0C00] = 101;
  g_boardProps[0].CanFDChnProp[0].Used = 1;
  g_boardProps[0].CanFDChnProp[0].StatusMessages = 1;
  // The counters arrive in the status record with the high byte first: 1, 2, 3, 4 after the
  // leading 2.
  g_fd.regs[core(0, 0x9C)] = 0x01020304;
  g_fd.regs[0x40AC] = 1u << 6;  // channel 0 reports a bus fault
  openAndStart(0);
  for (int i = 0; i < 20; ++i) addFrame(0x80u | 13u, 0x123u << 18, 100, 1000u * static_cast<std::uint32_t>(i + 1));

  struct Case {
    std::uint32_t max;
    std::uint32_t request;  // frames asked for (and given back)
    // Eight places are held back for status records: 20 leaves 12 frames and 9 leaves 1, each
    // followed by channel 0's two records. With room for only 3, all of it goes to frames and no
    // record is added.
    int records;
  } cases[] = {{20, 12, 14}, {3, 3, 3}, {9, 1, 3}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    BOARD_CAN_FD_FRAME frames[20] = {};
    int count = 0;
    const std::uint32_t freedBefore = g_fd.freed;
    ASSERT_EQ(backend->readFramesEx(frames, c.max, &count), 0);
    EXPECT_EQ(count, c.records);
    EXPECT_EQ(g_fd.freed - freedBefore, c.request) << "every frame read is given back";
    if (c.max == 20) {
      EXPECT_EQ(frames[0].DataLength, 32u) << "DLC 13 of a CAN FD frame";
      EXPECT_EQ(frames[0].Id, 0x123u);
      // A status record is told from a frame by this identifier, and its first data byte gives the
      // kind: 1 for the bus state, 2 for the error counters.
      EXPECT_EQ(frames[12].Id, 0xFFFFFFFFu);
      EXPECT_EQ(frames[12].DataLength, 2u);
      EXPECT_EQ(frames[12].Data[0], 1);
      EXPECT_EQ(frames[12].Data[1], 1) << "the bus fault";
      EXPECT_EQ(frames[13].DataLength, 5u);
      const std::uint8_t counters[5] = {2, 1, 2, 3, 4};
      EXPECT_EQ(std::memcmp(frames[13].Data, counters, 5), 0);
      EXPECT_GE(frames[13].TimeStamp, frames[11].TimeStamp) << "never before the channel's last frame";
    }
  }
}

TEST_F(CanFdBackendTest, TimeStampsCountFromTheAcquisitionStart) {
  acquisitionStartedAt(10, 500000000);
  openAndStart(1);
  addFrame(1u << 28, 0x55u << 18, 11, 750000000);  // 1.25 s after the start
  addFrame(1u << 28, 0x56u << 18, 10, 499500000);  // 0.5 ms before it
  addFrame(4u << 28, 0x57u << 18, 12, 0);          // no such port
  const std::vector<std::uint8_t> ring = g_fd.waiting;
  BOARD_CAN_FD_FRAME frames[16] = {};
  int count = 0;
  ASSERT_EQ(backend->readFramesEx(frames, 16, &count), 0);
  ASSERT_EQ(count, 1);
  // In units of 100 ns: 11.75 s less the start at 10.5 s is 1.25 s, or 12500000.
  EXPECT_EQ(frames[0].TimeStamp, 12500000);
  EXPECT_EQ(frames[0].Port, 1);
  // Frames before the start or with a bad port are not delivered, but their ring slots must still
  // be freed, or the ring would slowly fill up.
  EXPECT_EQ(g_fd.freed, 3u) << "dropped frames go back too";
  g_fd.waiting = ring;
  BOARD_CAN_FD_FRAME_NG ng[16] = {};
  count = 0;
  ASSERT_EQ(backend->readFramesNg(ng, 16, &count), 0);
  ASSERT_EQ(count, 1);
  // The same frame through the other record type, which carries seconds and nanoseconds apart
  // instead of 100 ns units.
  EXPECT_EQ(ng[0].CoreKind, 1);
  EXPECT_EQ(ng[0].Seconds, 1);
  EXPECT_EQ(ng[0].Nanoseconds, 250000000);
}

TEST_F(CanFdBackendTest, FailedReadsDeliverNothing) {
  openAndStart(0);
  addFrame(0, 0x55u << 18, 11, 0);
  BOARD_CAN_FD_FRAME frames[16] = {};
  int count = 0;
  g_fd.failedReads.insert(0x7C);
  EXPECT_EQ(backend->readFramesEx(frames, 16, &count), ERR_INTERNAL_ERROR) << "the acquisition state is unknown";
  EXPECT_EQ(count, 0);
  // With nothing delivered, nothing may be given back either.
  EXPECT_EQ(g_fd.freed, 0u);
  g_fd.failedReads.clear();
  acquisitionStartedAt(10, 0);
  const struct {
    std::int32_t driver;
    int result;
  } cases[] = {
      {542, ERR_STATUS_FIFO_FULL}, {544, ERR_STATUS_OVERWRITE}, {545, ERR_STATUS_INT}, {513, ERR_INTERNAL_ERROR}};
  for (const auto& c : cases) {
    // The fake still reports one waiting frame with each of these errors, so a count of 0 shows
    // that the result is checked before the ring is used.
    g_fd.readResult = c.driver;
    count = 0;
    EXPECT_EQ(backend->readFramesEx(frames, 16, &count), c.result) << c.driver;
    EXPECT_EQ(count, 0);
  }
  EXPECT_EQ(g_fd.freed, 0u);
}

BOARD_CAN_FD_FRAME fdFrame(std::uint8_t port, std::uint32_t id) {
  BOARD_CAN_FD_FRAME f{};
  f.Port = port;
  f.Id = id;
  // 12 bytes is a length only CAN FD has; it is coded as DLC 9.
  f.DataLength = 12;
  f.Flags = BOARD_CAN_FLAG_FD;
  return f;
}

TEST_F(CanFdBackendTest, WrittenFramesWrapInTheTransmitBufferAndCountOnlyWhenCommitted) {
  openAndStart(0);
  g_fd.txWriteIndex[0] = 126;  // two frames before the end
  const BOARD_CAN_FD_FRAME frames[] = {fdFrame(0, 1), fdFrame(0, 2), fdFrame(0, 3), fdFrame(1, 4)};
  // Starts at -1 so that a count the call never set would show.
  int written = -1;
  EXPECT_EQ(backend->writeFramesEx(frames, 4, &written), 0);
  EXPECT_EQ(written, 4);
  const auto* tx0 = reinterpret_cast<const std::uint8_t*>(g_fd.tx[0]);
  EXPECT_EQ(can::wordAt(tx0 + 126 * 80, 1), 1u << 18);
  EXPECT_EQ(can::wordAt(tx0 + 127 * 80, 1), 2u << 18);
  EXPECT_EQ(can::wordAt(tx0, 1), 3u << 18) << "the third frame wraps to the start";
  EXPECT_EQ(can::wordAt(tx0, 0), 0x80u | 9u) << "CAN FD, 12 bytes";
  // One commit per channel with its number of frames, not one per frame.
  EXPECT_EQ(g_fd.commits, (std::vector<std::pair<int, std::uint32_t>>{{0, 3}, {1, 1}}));

  g_fd.commits.clear();
  // The write index is still 126, so two frames fit without wrapping and the third finds no room.
  // The two already placed are committed all the same.
  g_fd.txFree[0] = 2;
  EXPECT_EQ(backend->writeFramesEx(frames, 3, &written), ERR_BUFFER_NO_SPACE_LEFT);
  EXPECT_EQ(written, 2) << "the frames placed";
  EXPECT_EQ(g_fd.commits, (std::vector<std::pair<int, std::uint32_t>>{{0, 2}}));

  // Two frames match the two free slots, so the error can only come from the commit. Placed frames
  // do not count as written until it succeeds.
  g_fd.commitResult = ApiFailed;
  EXPECT_EQ(backend->writeFramesEx(frames, 2, &written), ERR_INTERNAL_ERROR);
  EXPECT_EQ(written, 0) << "nothing was committed";

  // Channel 0 was the only one started, so no channel is running any more.
  backend->stopChannel(0);
  EXPECT_EQ(backend->writeFramesEx(frames, 1, &written), ERR_CAN_NOT_STARTED);
}

}  // namespace

namespace {

TEST_F(CanFdBackendTest, TheSimulationSideEncodesReplayedFramesAndStampsLoopedOnes) {
  const std::uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  can::SimulatedCanFrame replayed{0x1ABCDEF0, 12, bytes, true, true};
  // Left uninitialised on purpose of the check below: encodeSimFrame has to fill all the bytes
  // after the data itself.
  std::uint8_t raw[80];
  ASSERT_TRUE(backend->encodeSimFrame(2, 1.5, replayed, raw));
  EXPECT_EQ(can::wordAt(raw, 0), (2u << 28) | (1u << 7) | (1u << 6) | 9u) << "port, CAN FD, extended, 12 bytes";
  // An extended identifier is stored as it is, whereas a standard one is shifted up by 18 bits, as
  // in the written frames above.
  EXPECT_EQ(can::wordAt(raw, 1), 0x1ABCDEF0u);
  EXPECT_EQ(can::wordAt(raw, 3), 1u);
  EXPECT_EQ(can::wordAt(raw, 2), 500000000u);
  EXPECT_EQ(raw[16 + 11], 12);
  EXPECT_EQ(raw[16 + 12], 0) << "zeros after the frame's bytes";
  const can::CanFrameTime t = backend->simFrameTime(raw);
  EXPECT_EQ(t.seconds, 1);
  EXPECT_EQ(t.nanoseconds, 500000000);

  // A queued frame with a time of its own waits for it; one without is
  // stamped when it is taken.
  std::uint8_t out[80];
  backend->pushSimFrame(raw);
  // A refusal leaves the frame in the queue; the next call, at 1.75 s, takes it.
  EXPECT_FALSE(backend->popSimFrame(1.25, out)) << "not due yet";
  EXPECT_TRUE(backend->popSimFrame(1.75, out));
  EXPECT_EQ(can::wordAt(out, 2), 500000000u) << "its own time kept";
  // All zero, so its time words are zero too, which counts as having no time. It takes the 2.25 s
  // of the call: 2 s and 250000000 ns.
  std::uint8_t timeless[80] = {};
  backend->pushSimFrame(timeless);
  EXPECT_TRUE(backend->popSimFrame(2.25, out));
  EXPECT_EQ(can::wordAt(out, 3), 2u);
  EXPECT_EQ(can::wordAt(out, 2), 250000000u);
  EXPECT_FALSE(backend->hasSimFrames());
}

// A data file's decimal seconds are kept to the nanosecond: truncating the
// binary fraction of 1.001 s would stamp 1 s 999999 ns.
TEST_F(CanFdBackendTest, ReplayedTimesKeepTheirNanosecond) {
  // Times outside the range of the words are clamped: a negative one becomes 0, and 5e12 s, too
  // large for 32 bits of seconds, becomes the largest time the two words can hold.
  const struct {
    double time;
    std::uint32_t seconds, nanoseconds;
  } cases[] = {{1.001, 1, 1000000}, {0.010, 0, 10000000}, {2.999999999, 2, 999999999},
               {-3.0, 0, 0},        {0.0, 0, 0},          {5e12, 0xFFFFFFFFu, 999999999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    std::uint8_t raw[80];
    // A length of 0 goes with a null data pointer.
    ASSERT_TRUE(backend->encodeSimFrame(0, c.time, {0x1, 0, nullptr, false, true}, raw));
    EXPECT_EQ(can::wordAt(raw, 3), c.seconds);
    EXPECT_EQ(can::wordAt(raw, 2), c.nanoseconds);
  }
}

}  // namespace
