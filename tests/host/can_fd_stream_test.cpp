// One program on a CAN FD board that hands its own frames back (the core
// acknowledges what it sends), on the simulated board and on the board
// driver: frames written at the bus's pace and read in the same loop come
// back once each and in order, and what comes faster than the bus carries
// it is refused with no-space; a receive ring that overflowed answers
// ERR_STATUS_OVERWRITE to every read until the channels close, in both.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "driver_machine.h"
#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int32_t kAllChannels = 100000;
constexpr uint32_t kFdLengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};

BOARD_CAN_FD_FRAME frameNumber(uint32_t n) {
  BOARD_CAN_FD_FRAME f{};
  f.Id = n;
  f.Extended = 1;
  f.Flags = BOARD_CAN_FLAG_FD;
  f.DataLength = kFdLengths[n % std::size(kFdLengths)];
  for (uint32_t i = 0; i < f.DataLength; ++i) f.Data[i] = static_cast<uint8_t>(n >> (8 * (i % 4)));
  return f;
}

// The frame's number (its id); all ones when its length or data are not
// those the number was sent with.
uint32_t numberOf(const BOARD_CAN_FD_FRAME_NG& f) {
  const BOARD_CAN_FD_FRAME sent = frameNumber(f.Id);
  if (f.DataLength != sent.DataLength || std::memcmp(f.Data, sent.Data, sent.DataLength) != 0) return 0xFFFFFFFFu;
  return f.Id;
}

enum class Mode { Simulated, Driver };

class CanFdStream : public HostTest, public testing::WithParamInterface<Mode> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    if (GetParam() == Mode::Driver) {
      writeDriverMachine(root(), driverDevice(kAvalonFunction, kCanFdEntry, 4));
      writeConfiguration(loggerSection("LogOnError") + kBoardsOnTheDriver);
    } else {
      writeConfiguration(
          loggerSection("LogOnError") +
          simulatedBoards(
              {"<KEY BaseModel='02000008' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"}));
    }
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(setText("BoardId0/CANFD0", "TxSelfAcknowledge", "True"), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CANFD, kAllChannels), ERR_NONE);
    ASSERT_EQ(api().OpenCAN(0), ERR_NONE);
    ASSERT_NO_FATAL_FAILURE(startChannels());
  }
  void TearDown() override {
    api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0);
    api().StopCAN(0, -1);
    api().CloseCAN(0);
    stop();
    HostTest::TearDown();
  }
  static void startChannels() {
    ASSERT_EQ(api().StartCAN(0, -1), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  }

  // Writes `frames` numbered from next_ and answers how many were taken.
  int32_t write(uint32_t frames) {
    std::vector<BOARD_CAN_FD_FRAME> batch;
    for (uint32_t i = 0; i < frames; ++i) batch.push_back(frameNumber(next_ + i));
    int32_t written = 0;
    // A full transmit buffer takes what fits.
    const int rc = api().WriteCANEx(0, batch.data(), static_cast<int32_t>(batch.size()), &written);
    EXPECT_TRUE(rc == ERR_NONE || (rc == ERR_BUFFER_NO_SPACE_LEFT && written < static_cast<int32_t>(frames))) << rc;
    next_ += static_cast<uint32_t>(written);
    return written;
  }
  // One read: its result, the frames' numbers appended (status records
  // aside).
  static int read(std::vector<uint32_t>& numbers) {
    BOARD_CAN_FD_FRAME_NG records[256] = {};
    int32_t count = 0;
    const int rc = api().ReadCANNg(0, records, 256, &count);
    for (int32_t i = 0; i < count; ++i)
      if (records[i].Id != 0xFFFFFFFFu) numbers.push_back(numberOf(records[i]));
    return rc;
  }

  uint32_t next_ = 0;
};

TEST_P(CanFdStream, FramesWrittenAtTheBusPaceAndReadBetweenTheWritesComeBackOnceInOrder) {
  // The board's FIFO holds what comes between two looks at it, at most
  // 819 frames: the longest period between the driver's own looks (a
  // second) leaves the frames to the reads.
  ASSERT_EQ(api().SetParam_i32(0, CMD_ASYNC_POLLING_TIME, 1000), ERR_NONE);
  std::vector<uint32_t> numbers;
  std::vector<int> failures;
  const auto begin = std::chrono::steady_clock::now();
  auto due = begin;
  // More frames than the receive ring holds (16,384): the reader keeps up
  // or the ring overflows.
  while (next_ < 20000 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(10)) {
    if (std::chrono::steady_clock::now() >= due) {
      write(64);
      due += std::chrono::milliseconds(4);
    }
    if (const int rc = read(numbers); rc != ERR_NONE) failures.push_back(rc);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (numbers.size() < next_ && std::chrono::steady_clock::now() < deadline) {
    if (const int rc = read(numbers); rc != ERR_NONE) failures.push_back(rc);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " reads failed, the first with " << failures.front();
  EXPECT_GE(next_, 20000u) << "the bus carries up to 10,000 frames a second";
  std::vector<uint32_t> expected(next_);
  for (uint32_t i = 0; i < next_; ++i) expected[i] = i;
  ASSERT_EQ(numbers.size(), expected.size());
  EXPECT_EQ(numbers, expected);
}

// Three times what the bus carries (128 frames every 4 ms against 10,000
// frames a second): the board takes what its transmit buffer holds and
// answers no-space for the rest, as the bus frees it, instead of taking
// every frame and losing them later; every frame taken comes back once,
// in order, and no read meets an overflow.
TEST_P(CanFdStream, FramesWrittenFasterThanTheBusCarriesThemAreRefusedWithNoSpaceAndEveryTakenOneComesBack) {
  ASSERT_EQ(api().SetParam_i32(0, CMD_ASYNC_POLLING_TIME, 1000), ERR_NONE);
  std::vector<uint32_t> numbers;
  std::vector<int> failures;
  int refusals = 0;
  const auto begin = std::chrono::steady_clock::now();
  auto due = begin;
  // Two seconds, and on until a write met the full buffer: a writer held
  // off its core after each write never meets it; none within the time-out
  // is a board that takes every frame.
  constexpr auto kRefusalTimeout = std::chrono::seconds(10);
  const auto writing = [&] {
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    return elapsed < std::chrono::seconds(2) || (refusals == 0 && elapsed < kRefusalTimeout);
  };
  while (writing()) {
    if (std::chrono::steady_clock::now() >= due) {
      std::vector<BOARD_CAN_FD_FRAME> batch;
      for (uint32_t i = 0; i < 128; ++i) batch.push_back(frameNumber(next_ + i));
      int32_t written = 0;
      const int rc = api().WriteCANEx(0, batch.data(), 128, &written);
      ASSERT_TRUE((rc == ERR_NONE && written == 128) || (rc == ERR_BUFFER_NO_SPACE_LEFT && written < 128)) << rc;
      if (rc == ERR_BUFFER_NO_SPACE_LEFT) ++refusals;
      next_ += static_cast<uint32_t>(written);
      due += std::chrono::milliseconds(4);
    }
    if (const int rc = read(numbers); rc != ERR_NONE) failures.push_back(rc);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (numbers.size() < next_ && std::chrono::steady_clock::now() < deadline) {
    if (const int rc = read(numbers); rc != ERR_NONE) failures.push_back(rc);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " reads failed, the first with " << failures.front();
  EXPECT_GT(refusals, 0) << "every write was taken in " << kRefusalTimeout.count() << " s";
  // The bus carries a frame each 100 µs; the transmit buffer holds 128
  // more.
  EXPECT_LE(next_, static_cast<uint32_t>(10000 * seconds) + 128 + 64) << seconds << " s";
  EXPECT_GT(next_, 0u);
  std::vector<uint32_t> expected(next_);
  for (uint32_t i = 0; i < next_; ++i) expected[i] = i;
  ASSERT_EQ(numbers.size(), expected.size());
  EXPECT_EQ(numbers, expected);
}

TEST_P(CanFdStream, AfterTheReceiveRingOverflowedEveryReadAnswersOverwriteUntilTheChannelsClose) {
  // More frames than the receive ring holds (16,384) come back unread: at
  // least 2.5 s of the bus's time.
  const auto begin = std::chrono::steady_clock::now();
  std::vector<uint32_t> numbers;
  int first = ERR_NONE;
  while ((next_ < 0x4000 + 2000 || std::chrono::steady_clock::now() - begin < std::chrono::milliseconds(2500)) &&
         std::chrono::steady_clock::now() - begin < std::chrono::seconds(15)) {
    write(64);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The time counted for the log's lines is that of every read that
  // answers the overwrite.
  const auto reading = std::chrono::steady_clock::now();
  first = read(numbers);
  ASSERT_EQ(first, ERR_STATUS_OVERWRITE) << next_ << " frames written";
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(read(numbers), ERR_STATUS_OVERWRITE) << "read " << i + 1 << " after the overflow";
  }
  // Reads without pause: the command log writes the answer once and
  // counts the rest.
  int overwrites = 6;
  for (int i = 0; i < 2000; ++i)
    if (read(numbers) == ERR_STATUS_OVERWRITE) ++overwrites;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - reading).count();
  // The channels closed and opened again read again.
  ASSERT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  ASSERT_EQ(api().StopCAN(0, -1), ERR_NONE);
  ASSERT_EQ(api().CloseCAN(0), ERR_NONE);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CANFD, kAllChannels), ERR_NONE);
  ASSERT_EQ(api().OpenCAN(0), ERR_NONE);
  ASSERT_NO_FATAL_FAILURE(startChannels());
  numbers.clear();
  next_ = 0;
  write(8);
  // The simulated board hands the first frames after the new start back
  // only seconds later.
  const auto again = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int rc = ERR_NONE;
  while (numbers.size() < 8 && rc == ERR_NONE && std::chrono::steady_clock::now() < again) {
    rc = read(numbers);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(rc, ERR_NONE);
  EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));

  // The end of the library writes the count not written yet.
  stop();
  uint64_t answers = 0;
  std::size_t lines = 0;
  const std::regex count(R"(\(repeated (\d+) times\))");
  for (const std::string& line : linesOf(commandLog())) {
    if (line.find("VeMaReadCANNg") == std::string::npos || line.find("ERR_STATUS_OVERWRITE") == std::string::npos)
      continue;
    ++lines;
    std::smatch m;
    answers += std::regex_search(line, m, count) ? std::stoull(m[1]) : 1;
  }
  EXPECT_EQ(answers, static_cast<uint64_t>(overwrites));
  EXPECT_LE(lines, 3u + static_cast<std::size_t>(seconds)) << seconds << " s";
}

INSTANTIATE_TEST_SUITE_P(Modes, CanFdStream, testing::Values(Mode::Simulated, Mode::Driver),
                         [](const testing::TestParamInfo<Mode>& info) {
                           return info.param == Mode::Driver ? std::string("Driver") : std::string("Simulated");
                         });

}  // namespace
}  // namespace korva_host
