// The exported CAN calls on the listed "KBT_CAN" board (KORVA-CAN-4) on the
// simulator: the board checks, open, start, stop and close, the reads and
// writes before and after the start, the error counters, frames looped back
// by the simulated controllers and frames replayed from a CAN data file.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "HostLibrary.h"
#include "sim_support.h"

namespace korva_host {
namespace {

// Drives the exported CAN calls in the order a client makes them, against simulated boards built
// from a written configuration. A test starts the library and opens board 0 through startWith,
// changes channel items as text, and then lets runChannels open and start the channels before the
// acquisition. Frames come from writes looped back on a channel or from a replayed data file, and
// collect polls a read call until enough have arrived. The first test leaves the acquisition off
// and steps through the open, start, stop and close states instead.
class CanCalls : public HostTest {
 protected:
  // Returns void because the ASSERT macros need it. The configuration has to be written before the
  // library starts, and only board 0 is opened, which the board checks rely on for board 1.
  void startWith(const std::string& configuration) {
    writeConfiguration(configuration);
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
  // The board prefix is added here, so "CAN0" becomes "BoardId0/CAN0"; "CANall" reaches all
  // channels at once. The result is handed back for the caller to check.
  static int set(const std::string& target, const std::string& item, const std::string& value) {
    return setText("BoardId0/" + target, item, value);
  }
  // Opens and starts every used channel with the acquisition running.
  static void runChannels() {
    ASSERT_EQ(api().OpenCAN(0), ERR_NONE);
    // -1 stands for all channels rather than an index. Starting needs the open before it: on
    // closed channels StartCAN answers ERR_CAN_NOT_OPEN.
    ASSERT_EQ(api().StartCAN(0, -1), ERR_NONE);
    // Frames flow while the acquisition runs.
    ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  }
  // Reads with `read` until `wanted` frames (status records aside) came or
  // a second passed; all records read.
  template <class Record, class Read>
  static std::vector<Record> collect(std::size_t wanted, Read read) {
    std::vector<Record> got;
    std::size_t frames = 0;
    // A steady clock keeps the limit at one second even if the system time is changed during the
    // test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (frames < wanted && std::chrono::steady_clock::now() < deadline) {
      Record records[16] = {};
      int32_t count = 0;
      const int result = read(records, 16, &count);
      // Results below zero are warnings and pass. ReadCAN answers WARNING_FUNCTION_DEPRECATED even
      // when it works, so demanding ERR_NONE would fail each test that reads with it.
      EXPECT_LE(result, 0);
      for (int32_t i = 0; i < count; ++i) {
        // Whole batches are kept, so more than `wanted` may come back: with 12 wanted and 11 held,
        // another read of 16 frames gives 27. Callers therefore compare with "at least" or filter
        // first.
        got.push_back(records[i]);
        if (records[i].Id != 0xFFFFFFFFu) ++frames;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
  }
};

TEST_F(CanCalls, BoardChecksAndTheCallsAroundTheStart) {
  startWith(simulatedCan4And4130Lv());
  // Board 1 exists but is not open yet. The same call after CMD_OPEN_BOARD gives a different
  // error, which shows that the open state is checked before the CAN support.
  EXPECT_EQ(api().OpenCAN(1), ERR_BOARD_NOT_OPEN);
  ASSERT_EQ(api().SetParam_i32(1, CMD_OPEN_BOARD, 0), ERR_NONE);
  EXPECT_EQ(api().OpenCAN(1), ERR_NOT_SUPPORTED_FUNCTION) << "the 4130 LV has no CAN channels";
  EXPECT_EQ(api().OpenCAN(2), ERR_INVALID_BOARD_NO);
  EXPECT_EQ(api().OpenCAN(0), ERR_NONE);
  EXPECT_EQ(api().OpenCAN(0), ERR_NONE) << "a second open changes nothing";

  BOARD_CAN_FRAME frames[8] = {};
  BOARD_CAN_FD_FRAME fd[8] = {};
  BOARD_CAN_FD_FRAME_NG ng[8] = {};
  // Set to -1 so that a 0 afterwards proves the call wrote the count, even when it failed.
  int32_t count = -1;
  EXPECT_EQ(api().ReadCAN(0, frames, 8, &count), ERR_CAN_NOT_STARTED);
  EXPECT_EQ(count, 0);
  // Valid channels are 0 to 3, so 4 is the first one refused.
  EXPECT_EQ(api().StartCAN(0, 4), ERR_INVALID_CHANNEL_NO);
  EXPECT_EQ(api().StopCAN(0, -1), ERR_NONE) << "nothing runs yet";
  EXPECT_EQ(api().StartCAN(0, -1), ERR_NONE);

  // Started, the acquisition stopped: nothing waits.
  count = -1;
  EXPECT_EQ(api().ReadCAN(0, frames, 8, &count), WARNING_FUNCTION_DEPRECATED);
  EXPECT_EQ(count, 0);
  count = -1;
  EXPECT_EQ(api().ReadCANNg(0, ng, 8, &count), ERR_NONE);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(api().ReadCANEx(0, fd, 8, &count), ERR_NOT_SUPPORTED_FUNCTION) << "the classic core";
  EXPECT_EQ(api().WriteCANEx(0, fd, 1, &count), ERR_NOT_SUPPORTED_FUNCTION);
  EXPECT_EQ(count, 0);
  // The null buffer and count do not change the answer: the call is refused as deprecated either
  // way.
  EXPECT_EQ(api().ReadCANRawFrameEx(0, nullptr, 8, nullptr), ERR_FUNCTION_DEPRECATED);
  count = -1;
  EXPECT_EQ(api().ReadCANNg(0, ng, -1, &count), ERR_PARAM_INVALID) << "a negative maximum reads nothing";
  EXPECT_EQ(count, 0);
  EXPECT_EQ(api().ReadCAN(0, nullptr, 8, &count), ERR_INTERNAL_ERROR);

  // The error counter: the upper half of BAR 1 0x600C + 4n.
  int32_t errors = -1;
  EXPECT_EQ(api().ErrorCntCAN(0, 4, &errors), ERR_INVALID_CHANNEL_NO);
  for (uint32_t channel = 0; channel < 4; ++channel) {
    // The channel number goes into the top byte so that each register holds a different value.
    // Channel 2 gets 0x02120034 and must answer 0x0212; the 0x0034 below must not show up.
    const uint32_t word = 0x00120034u + (channel << 24);
    ASSERT_EQ(api().SetParam_i32(0, bar1Register(0x600C + 4 * channel), static_cast<int32_t>(word)), ERR_NONE);
    EXPECT_EQ(api().ErrorCntCAN(0, static_cast<int32_t>(channel), &errors), ERR_NONE);
    EXPECT_EQ(static_cast<uint32_t>(errors), word >> 16) << channel;
  }
  EXPECT_EQ(api().FreeFramesCAN(0, 0), ERR_NONE);

  // Stopping leaves the channels open: reads answer "not started" again, and only after CloseCAN
  // does a start answer "not open".
  EXPECT_EQ(api().StopCAN(0, -1), ERR_NONE);
  EXPECT_EQ(api().ReadCAN(0, frames, 8, &count), ERR_CAN_NOT_STARTED);
  EXPECT_EQ(api().CloseCAN(0), ERR_NONE);
  EXPECT_EQ(api().StartCAN(0, 0), ERR_CAN_NOT_OPEN);
}

// Builds a classic frame for port 0 with the unset fields zeroed. `data` must fit the frame's Data
// array, as its size is taken as given; the longest used here is 8 bytes.
BOARD_CAN_FRAME frameOf(uint32_t id, bool extended, bool remote, std::vector<uint8_t> data) {
  BOARD_CAN_FRAME f{};
  f.Port = 0;
  f.Id = id;
  f.Extended = extended ? 1 : 0;
  f.Remote = remote ? 1 : 0;
  f.DataLength = static_cast<uint32_t>(data.size());
  // An empty vector may return a null pointer, which memcpy must not be given even for zero bytes.
  if (!data.empty()) std::memcpy(f.Data, data.data(), data.size());
  return f;
}

TEST_F(CanCalls, WrittenFramesComeBackOnceEachWithTheLoopBack) {
  startWith(simulatedCan4And4130Lv());
  ASSERT_EQ(set("CAN0", "Loopback", "True"), ERR_NONE);
  ASSERT_EQ(set("CAN0", "SyncCounter", "10 MHzCount"), ERR_NONE);
  ASSERT_EQ(set("CAN1", "StatusMessages", "OnPoll"), ERR_NONE);
  // 0x6010 is 0x600C + 4 * 1, the error counter of channel 1. Its upper half is 5, the last byte
  // expected in the status record below.
  ASSERT_EQ(api().SetParam_i32(0, bar1Register(0x6010), 0x00050000), ERR_NONE);
  runChannels();

  // One standard frame, one extended frame with the full 8 bytes, and one remote frame without
  // data at the highest 11-bit id.
  const std::vector<BOARD_CAN_FRAME> sent = {frameOf(0x123, false, false, {1, 2, 3}),
                                             frameOf(0x1ABCDE0F, true, false, {9, 8, 7, 6, 5, 4, 3, 2}),
                                             frameOf(0x7FF, false, true, {})};
  int32_t written = -1;
  ASSERT_EQ(api().WriteCAN(0, const_cast<BOARD_CAN_FRAME*>(sent.data()), 3, &written), ERR_NONE);
  EXPECT_EQ(written, 3);
  std::vector<BOARD_CAN_FD_FRAME_NG> ng = collect<BOARD_CAN_FD_FRAME_NG>(
      3, [](BOARD_CAN_FD_FRAME_NG* f, int32_t max, int32_t* n) { return api().ReadCANNg(0, f, max, n); });
  std::vector<BOARD_CAN_FD_FRAME_NG> frames, status;
  // Both branches name a vector, so the record is appended to the chosen one itself, not to a
  // copy.
  for (const auto& r : ng) (r.Id == 0xFFFFFFFFu ? status : frames).push_back(r);
  ASSERT_EQ(frames.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].Port, 0);
    EXPECT_EQ(frames[i].Id, sent[i].Id);
    EXPECT_EQ(frames[i].Extended, sent[i].Extended);
    EXPECT_EQ(frames[i].Flags, sent[i].Remote ? 1u : 0u);
    EXPECT_EQ(frames[i].DataLength, sent[i].DataLength);
    EXPECT_EQ(std::memcmp(frames[i].Data, sent[i].Data, sent[i].DataLength), 0);
    EXPECT_EQ(frames[i].Status, 0u);
  }
  // 0.1 ms apart: 1000 ticks of 100 ns.
  const auto ns = [](const BOARD_CAN_FD_FRAME_NG& r) { return r.Seconds * 1000000000LL + r.Nanoseconds; };
  EXPECT_EQ(ns(frames[1]) - ns(frames[0]), 100000);
  EXPECT_EQ(ns(frames[2]) - ns(frames[1]), 100000);
  // Channel 1 reports its error counter after the frames of each read.
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status[0].Port, 1);
  EXPECT_EQ(status[0].DataLength, 5u);
  const uint8_t counter[5] = {2, 0, 0, 0, 5};
  EXPECT_EQ(std::memcmp(status[0].Data, counter, 5), 0);

  ASSERT_EQ(api().WriteCAN(0, const_cast<BOARD_CAN_FRAME*>(sent.data()), 2, &written), ERR_NONE);
  std::vector<BOARD_CAN_FRAME> classic;
  // Channel 1 still adds status records to the reads, so they are dropped before the frames are
  // counted.
  for (const auto& r : collect<BOARD_CAN_FRAME>(
           2, [](BOARD_CAN_FRAME*f, int32_t max, int32_t*n) { return api().ReadCAN(0, f, max, n); }))
    if (r.Id != 0xFFFFFFFFu) classic.push_back(r);
  ASSERT_EQ(classic.size(), 2u);
  EXPECT_EQ(classic[0].Id, 0x123u);
  EXPECT_EQ(classic[1].Id, 0x1ABCDE0Fu);
  EXPECT_EQ(classic[1].TimeStampEx - classic[0].TimeStampEx, 1000u);
  // TimeStamp carries the low 32 bits of TimeStampEx.
  EXPECT_EQ(classic[0].TimeStamp, static_cast<uint32_t>(classic[0].TimeStampEx));
  EXPECT_EQ(api().StopCAN(0, -1), ERR_NONE);
  EXPECT_EQ(api().CloseCAN(0), ERR_NONE);
}

TEST_F(CanCalls, ReplayedFramesArriveOnEveryStartedUsedChannelInFileOrder) {
  // Each line gives the id, the instant in seconds and the data bytes; the star marks an extended
  // id.
  writeDataFile("can_replay.txt", "0x123 0.010 11 22 33 44 55 66 77 88\n0x1ABCDE0F* 0.020 01 02 03\n");
  startWith(simulatedCan4And4130Lv("<CANDataFile>can_replay.txt</CANDataFile>"));
  ASSERT_EQ(set("CANall", "SyncCounter", "10 MHzCount"), ERR_NONE);
  // Has to follow the "CANall" setting only in effect, not in order: it takes channel 3 out,
  // leaving three channels to receive the replay.
  ASSERT_EQ(set("CAN3", "Used", "False"), ERR_NONE);
  // Loopback is switched on so that the missing 0x55 frame shows the replay suppressing it.
  ASSERT_EQ(set("CAN0", "Loopback", "True"), ERR_NONE);
  runChannels();
  int32_t written = -1;
  BOARD_CAN_FRAME sent = frameOf(0x55, false, false, {1});
  ASSERT_EQ(api().WriteCAN(0, &sent, 1, &written), ERR_NONE);

  // Three channels, two lines, the file twice over.
  const std::vector<BOARD_CAN_FRAME> got = collect<BOARD_CAN_FRAME>(
      12, [](BOARD_CAN_FRAME* f, int32_t max, int32_t* n) { return api().ReadCAN(0, f, max, n); });
  ASSERT_GE(got.size(), 12u);
  std::vector<BOARD_CAN_FRAME> perChannel[4];
  for (const BOARD_CAN_FRAME& f : got) {
    // ASSERT rather than EXPECT, since Port is used as an index just below.
    ASSERT_LT(f.Port, 3) << "channel 3 is not used";
    EXPECT_NE(f.Id, 0x55u) << "written frames are not looped back while replaying";
    // Sorted by channel because the order is checked within a channel, not between channels.
    perChannel[f.Port].push_back(f);
  }
  for (int channel = 0; channel < 3; ++channel) {
    SCOPED_TRACE(channel);
    const auto& frames = perChannel[channel];
    ASSERT_GE(frames.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      // The file repeats, so even places hold its first line and odd places its second.
      const bool first = i % 2 == 0;
      EXPECT_EQ(frames[i].Id, first ? 0x123u : 0x1ABCDE0Fu);
      EXPECT_EQ(frames[i].Extended, first ? 0u : 1u);
      EXPECT_EQ(frames[i].DataLength, first ? 8u : 3u);
      EXPECT_EQ(frames[i].Data[0], first ? 0x11 : 0x01);
      EXPECT_EQ(frames[i].Data[frames[i].DataLength - 1], first ? 0x88 : 0x03);
      if (i > 0) {
        // 0.010 s to 0.020 s is 100000 ticks of 100 ns. The step from frame 1 to frame 2 crosses
        // into the next pass and must be the same, so that pass begins at 0.030 s.
        EXPECT_EQ(frames[i].TimeStampEx - frames[i - 1].TimeStampEx, 100000u);
      }
    }
  }
}

// On the board's sample counter a frame is stamped with the sample of its
// instant at the board's rate: replayed at 0.043 s at 10000 scans/s it is
// sample 430 (0.043 * 10000 is 429.99... in binary), at 0.0435 s 435.
TEST_F(CanCalls, ReplayedFramesOnTheSampleCounterCountTheSampleOfTheirInstant) {
  writeDataFile("can_replay.txt", "0x123 0.043 01\n0x124 0.0435 02\n0x125 0.044 03\n");
  startWith(simulatedCan4And4130Lv("<CANDataFile>can_replay.txt</CANDataFile>"));
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), ERR_NONE);
  // Applies the new rate before the channels start; a warning, being below zero, is accepted.
  ASSERT_LE(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_SR, 0), ERR_NONE);
  ASSERT_EQ(set("CANall", "SyncCounter", "SampleCount"), ERR_NONE);
  // With channel 0 alone in use, the first three frames are the three lines of the file; other
  // channels would mix in their own copies.
  for (const char* channel : {"CAN1", "CAN2", "CAN3"}) ASSERT_EQ(set(channel, "Used", "False"), ERR_NONE);
  runChannels();
  const std::vector<BOARD_CAN_FRAME> got = collect<BOARD_CAN_FRAME>(
      3, [](BOARD_CAN_FRAME* f, int32_t max, int32_t* n) { return api().ReadCAN(0, f, max, n); });
  ASSERT_GE(got.size(), 3u);
  // 0.0435 * 10000 is 435 and 0.044 * 10000 is 440. Cutting off the fraction would turn the first
  // stamp into 429.
  const uint32_t samples[] = {430, 435, 440};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].Id, 0x123u + i);
    EXPECT_EQ(got[i].TimeStamp, samples[i]);
  }
}

}  // namespace
}  // namespace korva_host
