// The classic CAN core's back end over a device layer of the test's own:
// raw ring frames decoded into both record kinds, time-stamp widening, the
// ring request sizes, ring failures, sending with its retry, and the
// MCP2515 bit timings checked against the controller's own bit-time rule.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardAdapters.h"
#include "CANBackendKorva.h"
#include "CANBackendKorvaFD.h"
#include "CANBackendProxy.h"
#include "DevAccessTable.h"
#include "board_fixture.h"

namespace {

// What the fake device layer answers and saw.
struct FakeCanDevice {
  std::vector<std::uint32_t> words;  // the frames waiting, 8 words each
  std::uint32_t lastLimit = 0;
  std::uint32_t freed = 0;
  std::int32_t readResult = ApiSuccess;
  std::int32_t writeResult = ApiSuccess;
  int writes = 0;
  int writesBeforeFailure = -1;  // writeResult from this write on
  std::uint64_t ring = 0;
};
FakeCanDevice g_fake;

std::int32_t fakeInitDma(plat::HANDLE, std::uint32_t, const CanFrameMemory& memory) {
  g_fake.ring = memory.address;
  return ApiSuccess;
}
std::int32_t fakeAsyncRead(plat::HANDLE, std::uint32_t, std::uint32_t* first, std::uint32_t* count) {
  *first = 0;
  *count = static_cast<std::uint32_t>(g_fake.words.size() / 8);
  std::memcpy(reinterpret_cast<void*>(g_fake.ring), g_fake.words.data(), g_fake.words.size() * 4);
  return g_fake.readResult;
}
std::int32_t fakeFree(plat::HANDLE, std::uint32_t, std::uint32_t frames) {
  g_fake.freed += frames;
  return ApiSuccess;
}
std::int32_t fakeCanWrite(plat::HANDLE, std::uint32_t, bool, const CanFrameFields&) {
  const int index = g_fake.writes++;
  if (g_fake.writesBeforeFailure >= 0 && index < g_fake.writesBeforeFailure) return ApiSuccess;
  return g_fake.writeResult;
}

class CanBackendTest : public korva_test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    g_fake = FakeCanDevice{};
    table_ = kDevAccessUnknownMode;
    table_.initDma = fakeInitDma;
    table_.asyncRead = fakeAsyncRead;
    table_.asyncSetFreeSampleCount = fakeFree;
    table_.canWrite = fakeCanWrite;
    table_.openPxiCan = answerWith<ApiSuccess>;
    previous_ = installDevAccessTable(DEVICE_ACCESS_SIMULATOR, &table_);
    previousMode_ = getDeviceAccessMode();
    setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
    g_boardCount = 1;
    g_boardProps[0].AcqRunning = 1;
    // The board time of the status records comes from the numeric dispatch.
    korva_seams::boardAccess.refill(
        [access = korva_dispatch::makeRecordBoardAccess()]() -> korva_dispatch::IfBoardAccess& { return *access; });
    backend = std::make_unique<can::CANBackendKorva>(0, 0);
    backend->allocateRxBuffer(64);
    ASSERT_EQ(backend->open(), 0);
    ASSERT_EQ(backend->startChannel(1), 0);
  }
  void TearDown() override {
    backend.reset();
    setDeviceAccessMode(previousMode_);
    installDevAccessTable(DEVICE_ACCESS_SIMULATOR, previous_);
    g_boardProps[0].AcqRunning = 0;
    BoardFixture::TearDown();
  }
  // One raw frame: header, error word, time stamp, the bytes at 12..19.
  static void addFrame(std::uint32_t hdr, std::uint32_t err, std::uint32_t time,
                       std::array<std::uint8_t, 8> bytes = {}) {
    std::uint32_t words[8] = {hdr, err, time};
    std::memcpy(&words[3], bytes.data(), 8);
    g_fake.words.insert(g_fake.words.end(), words, words + 8);
  }

  DevAccessTable table_{};
  const DevAccessTable* previous_ = nullptr;
  std::int32_t previousMode_ = 0;
  std::unique_ptr<can::CANBackendKorva> backend;
};

TEST_F(CanBackendTest, RawFramesDecodeIntoBothRecordKinds) {
  addFrame(0x52345678, 0x28000001, 100, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  addFrame(0x048C0000, 0x13000000, 7, {0xAA, 0xBB, 0xCC});
  addFrame(0x00000000, 0x30000000, 9);                             // port bits 0x3: no channel
  addFrame(0x048C0000, 0x2C000000, 11, {1, 2, 3, 4, 5, 6, 7, 8});  // DLC 12
  std::vector<std::uint32_t> waiting = g_fake.words;

  BOARD_CAN_FRAME frames[8] = {};
  int count = 0;
  ASSERT_EQ(backend->readFrames(frames, 8, &count), 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(g_fake.freed, 4u) << "the dropped frame goes back to the ring too";
  const BOARD_CAN_FRAME& f = frames[0];
  EXPECT_EQ(f.Port, 1);
  EXPECT_EQ(f.Id, 0x12345678u);
  EXPECT_EQ(f.Extended, 1u);
  EXPECT_EQ(f.Remote, 0u);
  EXPECT_EQ(f.DataLength, 8u);
  const std::uint8_t reversed[8] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
  EXPECT_EQ(std::memcmp(f.Data, reversed, 8), 0);
  EXPECT_EQ(f.TimeStamp, 100u);
  EXPECT_EQ(f.Status, 1u);
  EXPECT_EQ(f.TimeStampEx, 100u);
  EXPECT_EQ(frames[1].Port, 0);
  EXPECT_EQ(frames[1].Id, 0x123u);
  EXPECT_EQ(frames[1].Extended, 0u);
  EXPECT_EQ(frames[1].DataLength, 3u);
  EXPECT_EQ(frames[1].Data[0], 0xCC);
  EXPECT_EQ(frames[2].DataLength, 8u) << "DLC 12 reads as 8";

  g_fake.words = waiting;
  BOARD_CAN_FD_FRAME_NG ng[8] = {};
  count = 0;
  ASSERT_EQ(backend->readFramesNg(ng, 8, &count), 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(ng[0].CoreKind, 0);
  EXPECT_EQ(ng[0].Port, 1);
  EXPECT_EQ(ng[0].Id, 0x12345678u);
  EXPECT_EQ(ng[0].Flags, 0u);
  EXPECT_EQ(ng[0].Status, 1u);
  EXPECT_EQ(std::memcmp(ng[0].Data, reversed, 8), 0);
  EXPECT_EQ(ng[2].DataLength, 8u);
}

TEST_F(CanBackendTest, TimeStampsWidenPerChannel) {
  addFrame(0x048C0000, 0x20000000, 0xFFFFFFF0u);
  addFrame(0x048C0000, 0x10000000, 0x20u);  // channel 0 keeps its own high word
  addFrame(0x048C0000, 0x20000000, 0x10u);
  BOARD_CAN_FRAME frames[8] = {};
  int count = 0;
  ASSERT_EQ(backend->readFrames(frames, 8, &count), 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(frames[0].TimeStampEx, 0x00000000FFFFFFF0ull);
  EXPECT_EQ(frames[1].TimeStampEx, 0x20ull);
  EXPECT_EQ(frames[2].TimeStampEx, 0x0000000100000010ull);
  EXPECT_EQ(frames[2].TimeStamp, 0x10u);
}

TEST_F(CanBackendTest, RingRequestLeavesRoomForStatusRecords) {
  const struct {
    std::uint32_t max;
    std::uint32_t limit;
  } cases[] = {{20, 16}, {5, 1}, {3, 3}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max);
    BOARD_CAN_FRAME frames[20] = {};
    int count = 0;
    std::uint32_t seen = 0;
    table_.asyncRead = [](plat::HANDLE, std::uint32_t, std::uint32_t* first, std::uint32_t* n) {
      *first = 0;
      *n = 100;  // more than any request: the device layer cuts to the limit
      return std::int32_t{ApiSuccess};
    };
    g_fake.freed = 0;
    ASSERT_EQ(backend->readFrames(frames, c.max, &count), 0);
    seen = g_fake.freed;
    EXPECT_EQ(seen, c.limit);
  }
}

TEST_F(CanBackendTest, RingFailuresAndAStoppedAcquisitionReadNothing) {
  addFrame(0x048C0000, 0x20000000, 1);
  const struct {
    std::int32_t driver;
    int result;
  } cases[] = {{ApiFifoFull, ERR_STATUS_FIFO_FULL},
               {ApiOverwrite, ERR_STATUS_OVERWRITE},
               {ApiCanIntError, ERR_STATUS_INT},
               {ApiFailed, ERR_INTERNAL_ERROR}};
  for (const auto& c : cases) {
    g_fake.readResult = c.driver;
    BOARD_CAN_FRAME frames[4] = {};
    int count = 0;
    EXPECT_EQ(backend->readFrames(frames, 4, &count), c.result) << c.driver;
    EXPECT_EQ(count, 0);
  }
  g_fake.readResult = ApiSuccess;
  g_boardProps[0].AcqRunning = 0;
  BOARD_CAN_FRAME frames[4] = {};
  int count = 0;
  EXPECT_EQ(backend->readFrames(frames, 4, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(g_fake.freed, 0u);
}

TEST_F(CanBackendTest, SendingRetriesTimeOutsForTwoMilliseconds) {
  BOARD_CAN_FRAME frames[3] = {};
  frames[0].Port = frames[1].Port = frames[2].Port = 1;
  int written = -1;
  g_fake.writesBeforeFailure = 1;
  g_fake.writeResult = ApiCANSendTimeout;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(backend->writeFrames(frames, 3, &written), ERR_TIMEOUT);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(written, 1);
  // The second frame is tried until its 2 ms have passed: how many tries
  // fit into them is the machine's, that the write kept at it is not.
  EXPECT_GE(took, std::chrono::milliseconds(2)) << "time-outs are retried";
  EXPECT_GE(g_fake.writes, 2);

  // Any other refusal ends the write at once; a port beyond 3 is refused.
  g_fake = FakeCanDevice{};
  g_fake.writeResult = ApiFailed;
  EXPECT_EQ(backend->writeFrames(frames, 3, &written), ERR_TIMEOUT);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(g_fake.writes, 1);
  g_fake.writeResult = ApiSuccess;
  frames[1].Port = 4;
  EXPECT_EQ(backend->writeFrames(frames, 3, &written), ERR_INVALID_CHANNEL_NO);
  EXPECT_EQ(written, 1);
}

// The MCP2515 bit time from its three configuration bytes: one sync
// quantum, PRSEG + 1, PHSEG1 + 1 and PHSEG2 + 1 quanta of 2 (BRP + 1) /
// 16 MHz. The rate 16 MHz / (2 (BRP + 1) quanta), rounded half up.
std::uint32_t rateOfConfigBytes(const std::array<std::uint8_t, 3>& cnf) {
  const std::uint64_t brp = cnf[0] & 0x3Fu;
  const std::uint64_t quanta = 1 + ((cnf[1] & 7u) + 1) + (((cnf[1] >> 3) & 7u) + 1) + ((cnf[2] & 7u) + 1);
  const std::uint64_t d = 2 * (brp + 1) * quanta;
  return static_cast<std::uint32_t>((2 * 16000000ull + d) / (2 * d));
}

TEST(Mcp2515Timing, TimingsOfTheRequestedRates) {
  const struct Case {
    std::uint32_t wanted;
    std::uint32_t prescaler;
    std::uint32_t quanta;
    std::array<std::uint8_t, 3> cnf;
  } cases[] = {
      {500000, 0, 16, {0x00, 0xA4, 0x04}}, {250000, 1, 16, {0x01, 0xA4, 0x04}}, {100000, 3, 20, {0x03, 0xAE, 0x05}},
      {20000, 15, 25, {0x0F, 0xBF, 0x07}}, {1000000, 0, 7, {0x00, 0x90, 0x02}}, {2000000, 0, 7, {0x00, 0x90, 0x02}},
      {900000, 0, 9, {0x00, 0x91, 0x02}},  {83333, 3, 24, {0x03, 0xBE, 0x07}},  {5000, 63, 25, {0x3F, 0xBF, 0x07}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    const std::optional<can::Mcp2515Timing> t = can::determineBestAchievableBaudRateTimings(c.wanted);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->prescalerIndex, c.prescaler);
    EXPECT_EQ(t->quanta, c.quanta);
    // The rate of the chosen prescaler and quanta, exactly: 16 MHz over
    // 2 (p + 1) q, rounded half up (7 quanta reach 1 Mbit/s only as 8).
    const std::uint64_t q = c.quanta == 7 ? 8 : c.quanta;
    const std::uint64_t d = 2 * (c.prescaler + 1) * q;
    EXPECT_EQ(t->achievable, static_cast<std::uint32_t>((2 * 16000000ull + d) / (2 * d)));
    EXPECT_EQ(can::mcp2515ConfigBytes(*t), c.cnf);
    EXPECT_EQ(rateOfConfigBytes(c.cnf), t->achievable) << "the bytes give the achievable rate on the bus";
  }
  EXPECT_EQ(can::determineBestAchievableBaudRateTimings(83333)->achievable, 83333u);
  EXPECT_FALSE(can::determineBestAchievableBaudRateTimings(3000));
}

}  // namespace

namespace {

TEST_F(CanBackendTest, StatusRecordsFollowTheFramesOfOnPollChannels) {
  g_boardProps[0].CanChnProp[1].Used = 1;
  g_boardProps[0].CanChnProp[1].StatusMessages = 1;
  g_boardProps[0].CanChnProp[2].Used = 0;
  g_boardProps[0].CanChnProp[2].StatusMessages = 1;  // not used: no record
  addFrame(0x048C0000, 0x20000000, 5000);
  BOARD_CAN_FRAME frames[8] = {};
  int count = 0;
  ASSERT_EQ(backend->readFrames(frames, 8, &count), 0);
  ASSERT_EQ(count, 2);
  const BOARD_CAN_FRAME& status = frames[1];
  EXPECT_EQ(status.Port, 1);
  EXPECT_EQ(status.Id, 0xFFFFFFFFu);
  EXPECT_EQ(status.DataLength, 5u);
  EXPECT_EQ(status.Data[0], 2);
  // The board time (the simulated sample counter is 0) lies before twice
  // the polling time: the channel's last frame dates the record.
  EXPECT_EQ(status.TimeStampEx, 5000u);
  // A record only while the caller's array has room.
  g_fake.words.clear();
  addFrame(0x048C0000, 0x20000000, 6000);
  count = 0;
  ASSERT_EQ(backend->readFrames(frames, 1, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(frames[0].Id, 0x123u);
  g_boardProps[0].CanChnProp[1] = {};
  g_boardProps[0].CanChnProp[2] = {};
}

// The simulator hands a frame's time in seconds, read from a clock of
// nanoseconds and stepped by 0.1 ms per looped-back frame. On the 10 MHz
// counter each time stamp is the 100 ns tick that nanosecond lies in, so
// two frames 0.1 ms apart are 1000 ticks apart even when the time lies on
// a half tick, where rounding the seconds to the nearest tick could go
// either way.
TEST_F(CanBackendTest, SimulatedTimesStampTheTickTheirNanosecondLiesIn) {
  g_boardProps[0].CanChnProp[1].SyncCounter = 2;
  const std::uint64_t nanoseconds[] = {1000000050, 1000000150, 123456789050, 999999999, 5000, 7250, 86399999999950};
  for (const std::uint64_t ns : nanoseconds) {
    SCOPED_TRACE(ns);
    double time = static_cast<double>(ns / 1000000000) + static_cast<double>(ns % 1000000000) / 1e9;
    for (std::uint64_t step = 0; step < 3; ++step, time += 100e-6) {
      std::uint8_t raw[32] = {};
      ASSERT_TRUE(backend->encodeSimFrame(1, time, {0x123, 0, nullptr, false, false}, raw));
      std::uint32_t stamp = 0;
      std::memcpy(&stamp, raw + 8, 4);
      EXPECT_EQ(stamp, static_cast<std::uint32_t>((ns + step * 100000) / 100));
    }
  }
  g_boardProps[0].CanChnProp[1] = {};
}

// On the sample counter a frame is stamped with the samples taken by its
// time; one on a sample's instant counts that sample.
TEST_F(CanBackendTest, SimulatedTimesOnTheSampleCounterCountTheSampleOfTheirInstant) {
  g_boardProps[0].CanChnProp[1].SyncCounter = 1;
  const double rate = g_boardProps[0].SampleRateInfo[0].SampleRate;
  g_boardProps[0].SampleRateInfo[0].SampleRate = 10000;
  const struct {
    double time;
    std::uint32_t samples;
  } cases[] = {{0.043, 430}, {0.044, 440}, {0.0435, 435}, {0.04349, 434}, {1.001, 10010}, {0.0, 0}, {-1.0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    std::uint8_t raw[32] = {};
    ASSERT_TRUE(backend->encodeSimFrame(1, c.time, {0x123, 0, nullptr, false, false}, raw));
    std::uint32_t stamp = 0;
    std::memcpy(&stamp, raw + 8, 4);
    EXPECT_EQ(stamp, c.samples);
  }
  g_boardProps[0].SampleRateInfo[0].SampleRate = rate;
  g_boardProps[0].CanChnProp[1] = {};
}

TEST_F(CanBackendTest, ARateWithoutTimingIsAnInternalError) {
  BOARD_CAN_PARAM param;
  param.BaudRate = 3000;
  EXPECT_EQ(backend->setChannelProperty(0, param), ERR_INTERNAL_ERROR);
  EXPECT_EQ(backend->calcAchievableBaudRate(3000, 0, 0), nullptr);
}

}  // namespace

namespace {

class CanBackendFactory : public korva_test::BoardFixture {};

// The network nodes' socket back end needs the simulator
// (can_socket_backend_test.cpp).
TEST_F(CanBackendFactory, EachArchetypeGetsItsCoresBackEnd) {
  enum Kind { Classic, Fd };
  const struct Case {
    int archetype;
    bool simulated;
    Kind kind;
  } cases[] = {{9, false, Classic}, {1, false, Classic}, {18, false, Classic}, {20, false, Fd}, {20, true, Fd}};
  g_boardCount = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archetype);
    g_simulatedMode = c.simulated;
    getBoardMgr().part<BoardIdentity>(0)->setArchetype(c.archetype);
    const can::CanBackendViews made = can::createCANBackend(0);
    ASSERT_NE(made.backend, nullptr);
    EXPECT_EQ(dynamic_cast<can::CANBackendKorva*>(made.backend.get()) != nullptr, c.kind == Classic);
    EXPECT_EQ(dynamic_cast<can::CANBackendKorvaFD*>(made.backend.get()) != nullptr, c.kind == Fd);
    // Both views are one object.
    EXPECT_EQ(dynamic_cast<void*>(made.simulation.get()), dynamic_cast<void*>(made.backend.get()));
  }
  g_simulatedMode = false;
}

TEST(CanProxyWithoutBackend, AnswersWithoutTouchingAnything) {
  can::CANBackendProxy proxy;
  BOARD_CAN_FRAME frames[2];
  int count = 7;
  EXPECT_EQ(proxy.readFrames(frames, 2, &count), 774);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(proxy.open(), 774);
  EXPECT_EQ(proxy.setAsyncPollingTime(100), 774);
  EXPECT_FALSE(proxy.isOpen());
  EXPECT_FALSE(proxy.wantsAcquisitionStartTime());
  EXPECT_TRUE(std::isnan(proxy.getClockFrequency(0)));
  std::string text = "old";
  EXPECT_EQ(proxy.getTransceiverInfo(0, text), -100011);
  EXPECT_EQ(text, "");
  EXPECT_EQ(proxy.rawFrameSize(), 0u);
  EXPECT_FALSE(proxy.popSimFrame(0.0, frames));
}

}  // namespace
