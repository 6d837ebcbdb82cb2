// Boards whose FPGA is the Avalon one, on the board driver (SIMMODE_OFF,
// one 1172:0DE4 function): a 43xx ACC-4 acquires AI0 and AI1 at 10000
// scans/s and the ring holds the simulator's generator signals at the
// scan descriptor's positions, every scan once; its firmware download
// leaves the image in the function's flash file; the CAN FD board sends
// frames in loop-back and reads them back.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "channel_stats.h"
#include "driver_machine.h"
#include "plat/device_host.h"
#include "sim_support.h"
#include "standard_error.h"

namespace korva_host {
namespace {

namespace fs = std::filesystem;

constexpr int kSampleRate = 10000;
constexpr int kChannels = 2;  // AI0 and AI1
constexpr int32_t kBlockScans = 1000;
constexpr int32_t kBlocks = 4;
constexpr uint64_t kScansWanted = kSampleRate;  // one second
// The simulator's default sine of channel c at rate R: R / (100 (c + 1))
// for even channels, R / (20 (c + 1)) for odd ones, whole periods of 100
// and 40 scans here.
constexpr int kPeriod[kChannels] = {100, 40};

std::string boardTarget(const std::string& rest) { return "BoardId0/" + rest; }

using Samples = std::vector<int32_t>[kChannels];

// Board 0's ring as a host reads it: its bounds, the size of a scan and
// where each used input lies in a scan.
struct ReadRing {
  int64_t start = 0;
  int64_t end = 0;
  int32_t scanSize = 0;
  KorvaSampleSlot slots[kChannels] = {};
};

class AvalonOnTheDriver : public HostTest {
 protected:
  // The board `entry` carried by an Avalon function at PCI device `dev`.
  void useDriver(const std::string& entry, int dev) {
    writeDriverMachine(root(), driverDevice(kAvalonFunction, entry, dev));
    writeConfiguration(kBoardsOnTheDriver);
  }

  // The open board acquires AI0 and AI1 at kSampleRate.
  static void useTwoInputs() {
    ASSERT_EQ(setText(boardTarget("AcqProp"), "SampleRate", std::to_string(kSampleRate)), ERR_NONE);
    const TextAnswer count = getText(boardTarget("ai"), "channels");
    ASSERT_EQ(count.result, ERR_NONE);
    for (int c = 0; c < std::stoi(count.text); ++c)
      ASSERT_GE(setText(boardTarget("AI" + std::to_string(c)), "Used", c < kChannels ? "True" : "False"), 0) << c;
  }

  // The ring built beside the acquisition, as the library describes it.
  static void describeRing(ReadRing& ring) {
    const NumberAnswer scanSize = getNumber(0, CMD_BUFFER_ONE_SCAN_SIZE);
    ASSERT_EQ(scanSize.result, ERR_NONE);
    ASSERT_GT(scanSize.value, 0);
    ring.scanSize = scanSize.value;
    ASSERT_EQ(api().GetParam_i64(0, CMD_BUFFER_START_POINTER, &ring.start), ERR_NONE);
    ASSERT_EQ(api().GetParam_i64(0, CMD_BUFFER_END_POINTER, &ring.end), ERR_NONE);
    const TextAnswer descriptor = getText(boardTarget("AIAll"), "ScanDescriptor_v3");
    ASSERT_EQ(descriptor.result, ERR_NONE);
    for (int c = 0; c < kChannels; ++c)
      ASSERT_EQ(korvaFindSampleSlot(descriptor.text.c_str(), ("AI" + std::to_string(c)).c_str(), &ring.slots[c]), 0)
          << descriptor.text;
  }

  // Scans read as a host reads them (what waits, where it starts, each
  // scan's inputs, the free) until `wanted` came or 20 s passed.
  static void readScans(const ReadRing& ring, uint64_t wanted, Samples& samples) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (samples[0].size() < wanted && std::chrono::steady_clock::now() < deadline) {
      const NumberAnswer waiting = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
      ASSERT_EQ(waiting.result, ERR_NONE);
      if (waiting.value > 0) {
        int64_t position = 0;
        ASSERT_EQ(api().GetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position), ERR_NONE);
        ASSERT_TRUE(position >= ring.start && position < ring.end) << position;
        for (int32_t i = 0; i < waiting.value; ++i) {
          int64_t at = position + int64_t{i} * ring.scanSize;
          if (at >= ring.end) at -= ring.end - ring.start;
          const auto* scan = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(at));
          for (int c = 0; c < kChannels; ++c)
            samples[c].push_back(korvaSampleAt(scan, static_cast<size_t>(ring.scanSize), ring.slots[c]));
        }
        ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, waiting.value), ERR_NONE);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(samples[0].size(), wanted);
  }

  // The opened board acquires AI0 and AI1 into a ring of kBlocks blocks,
  // which `ring` describes; `scans` scans are read from it as a host reads
  // them.
  static void acquire(ReadRing& ring, uint64_t scans, Samples& samples) {
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_NO_FATAL_FAILURE(useTwoInputs());
    ASSERT_EQ(buildRingOfBoard0(kBlockScans, kBlocks), ERR_NONE);
    ASSERT_NO_FATAL_FAILURE(describeRing(ring));
    ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    ASSERT_NO_FATAL_FAILURE(readScans(ring, scans, samples));
  }

  // The opened CAN FD board's channel 0 in loop-back (the core acknowledges
  // its own frames and hands them back as received ones; "Loopback"
  // reaches no register of this board), its frame channel started.
  static void runCanFdInLoopBack() {
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(setText("BoardId0/CANFD0", "TxSelfAcknowledge", "True"), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CANFD, 100000), ERR_NONE);
    ASSERT_EQ(api().OpenCAN(0), ERR_NONE);
    ASSERT_EQ(api().StartCAN(0, -1), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  }

  // Each input read the simulator's sine: its frequency and RMS, and every
  // scan exactly once.
  static void expectTheSines(const ReadRing& ring, const Samples& samples) {
    for (int c = 0; c < kChannels; ++c) {
      SCOPED_TRACE("AI" + std::to_string(c));
      // Peak 0.8 of the sample's full scale, RMS peak / sqrt(2).
      const double peak = 0.8 * (std::ldexp(1.0, static_cast<int>(ring.slots[c].size) - 1) - 1.0);
      KorvaChannelStats stats;
      korvaStatsInit(&stats);
      for (int32_t v : samples[c]) korvaStatsAdd(&stats, v);
      const double frequency = double{kSampleRate} / kPeriod[c];
      EXPECT_NEAR(korvaStatsFrequency(&stats, kSampleRate), frequency, 0.01 * frequency);
      EXPECT_NEAR(korvaStatsRms(&stats), peak / std::sqrt(2.0), 0.02 * peak / std::sqrt(2.0));
      // A whole number of scans a period: each sample repeats the one a
      // period before. A scan lost or read twice shifts the rest by a step,
      // which near a zero crossing is 2 pi / period of the peak (6 % or
      // more).
      double worst = 0;
      for (std::size_t n = kPeriod[c]; n < samples[c].size(); ++n)
        worst = std::max(worst, std::fabs(static_cast<double>(samples[c][n]) - samples[c][n - kPeriod[c]]));
      EXPECT_LT(worst, 0.005 * peak);
    }
  }
};

TEST_F(AvalonOnTheDriver, A43xxAccAcquiresTheGeneratorSignalsWithEveryScanOnce) {
  useDriver(kAcc43xxEntry, 2);
  const Start s = start();
  ASSERT_EQ(s.result, ERR_NONE);
  ASSERT_EQ(s.boards, 1);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  ASSERT_NO_FATAL_FAILURE(useTwoInputs());
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, kBlockScans), ERR_NONE);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, kBlocks), ERR_NONE);
  ASSERT_GE(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), ERR_NONE);
  ReadRing ring;
  ASSERT_NO_FATAL_FAILURE(describeRing(ring));
  ASSERT_EQ(ring.end - ring.start, int64_t{ring.scanSize} * kBlockScans * kBlocks);

  Samples samples;
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  ASSERT_NO_FATAL_FAILURE(readScans(ring, kScansWanted, samples));
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
  expectTheSines(ring, samples);
  stop();
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The flash file the function keeps under <root>/hw.
fs::path flashFile(const fs::path& root) {
  std::error_code error;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / "hw", error))
    if (e.path().filename() == "flash.bin") return e.path();
  return {};
}

// A host file as the base firmware: the updater writes it sector by sector
// over the firmware flash requests, each byte's bits in reverse order as the
// FPGA's configuration reads them, and reads every sector back.
TEST_F(AvalonOnTheDriver, AFirmwareDownloadLeavesTheImageInTheFlash) {
  useDriver(kAcc43xxEntry, 3);
  // Two sectors of 64 KiB and part of a third.
  std::string image(2 * 0x10000 + 12345, '\0');
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 7) ^ (i >> 8));
  const fs::path file = root() / "image.bin";
  std::ofstream(file, std::ios::binary) << image;
  ASSERT_EQ(start().boards, 1);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/Base", "FWUpdate", file.string()), ERR_NONE);
  stop();  // the function writes its file when it goes at the latest

  const std::string flash = readBytes(flashFile(root()));
  ASSERT_EQ(flash.size(), std::size_t{16} << 20);
  std::string expected(flash.size(), '\xFF');
  for (std::size_t i = 0; i < image.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(image[i]), r = 0;
    for (int bit = 0; bit < 8; ++bit) r = static_cast<unsigned char>(r | ((b >> bit) & 1) << (7 - bit));
    expected[i] = static_cast<char>(r);
  }
  EXPECT_TRUE(flash == expected);
}

// The Avalon updater writes through the device the open gave the board:
// before the open there is none, and the download answers 768
// (ERR_INVALID_BOARD_NO) with the flash untouched.
TEST_F(AvalonOnTheDriver, AFirmwareDownloadBeforeTheOpenWritesNothing) {
  useDriver(kAcc43xxEntry, 3);
  const fs::path file = root() / "image.bin";
  std::ofstream(file, std::ios::binary) << std::string(1000, '\x5A');
  ASSERT_EQ(start().boards, 1);
  EXPECT_EQ(setText("BoardId0/Base", "FWUpdate", file.string()), ERR_INVALID_BOARD_NO);
  stop();
  const std::string flash = readBytes(flashFile(root()));
  EXPECT_EQ(flash.find_first_not_of('\xFF'), std::string::npos) << "the flash holds written bytes";
}

BOARD_CAN_FD_FRAME fdFrame(uint32_t id, bool extended, uint32_t length, uint32_t flags) {
  BOARD_CAN_FD_FRAME f{};
  f.Port = 0;
  f.Id = id;
  f.Extended = extended ? 1 : 0;
  f.DataLength = length;
  f.Flags = flags;
  for (uint32_t i = 0; i < length; ++i) f.Data[i] = static_cast<uint8_t>(id * 3 + i);
  return f;
}

// The frames go from the application's transmit ring through the driver's
// CAN FD transmit buffer to the function's controller, which in loop-back
// hands them to the frame ring of async#0.
TEST_F(AvalonOnTheDriver, CanFdFramesWrittenInLoopBackAreReadBack) {
  useDriver(kCanFdEntry, 4);
  ASSERT_EQ(start().boards, 1);
  ASSERT_NO_FATAL_FAILURE(runCanFdInLoopBack());

  const std::vector<BOARD_CAN_FD_FRAME> sent = {
      fdFrame(0x123, false, 12, BOARD_CAN_FLAG_FD | BOARD_CAN_FLAG_BIT_RATE_SWITCH), fdFrame(0x7FF, false, 8, 0),
      fdFrame(0x1ABCDEF, true, 64, BOARD_CAN_FLAG_FD)};
  int32_t written = -1;
  ASSERT_EQ(api().WriteCANEx(0, const_cast<BOARD_CAN_FD_FRAME*>(sent.data()), 3, &written), ERR_NONE);
  EXPECT_EQ(written, 3);
  std::vector<BOARD_CAN_FD_FRAME> frames;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (frames.size() < sent.size() && std::chrono::steady_clock::now() < deadline) {
    BOARD_CAN_FD_FRAME records[20] = {};
    int32_t count = 0;
    // VeMaReadCANEx is deprecated: a read without fault says so.
    ASSERT_EQ(api().ReadCANEx(0, records, 20, &count), WARNING_FUNCTION_DEPRECATED);
    for (int32_t i = 0; i < count; ++i)
      if (records[i].Id != 0xFFFFFFFFu) frames.push_back(records[i]);  // status records aside
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(api().StopCAN(0, -1), ERR_NONE);
  // The frame channel stops cleanly on the driver: the library chose the
  // driver's back end that lets the FPGA's frames through.
  EXPECT_EQ(api().CloseCAN(0), ERR_NONE);
  ASSERT_EQ(frames.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].Port, 0);
    EXPECT_EQ(frames[i].Id, sent[i].Id);
    EXPECT_EQ(frames[i].Extended, sent[i].Extended);
    EXPECT_EQ(frames[i].Flags, sent[i].Flags);
    EXPECT_EQ(frames[i].DataLength, sent[i].DataLength);
    EXPECT_EQ(std::memcmp(frames[i].Data, sent[i].Data, sent[i].DataLength), 0);
  }
  stop();
}

// The host's pace: 8 frames every 4 ms for 2 s, read back between the
// batches. Every frame the driver takes comes back once, in order, with its
// fields; a batch that finds the transmitter full is answered no-space for
// the frames it left (on a busy machine the transmitter may fall behind;
// the share taken at this pace is canfd_rate_bench's).
TEST_F(AvalonOnTheDriver, CanFdFramesAtTwoThousandASecondAreTakenOrRefusedAndComeBackOnceInOrder) {
  useDriver(kCanFdEntry, 4);
  ASSERT_EQ(start().boards, 1);
  ASSERT_NO_FATAL_FAILURE(runCanFdInLoopBack());

  constexpr int kBatches = 500, kBatch = 8;
  std::vector<BOARD_CAN_FD_FRAME> accepted, received;
  const auto readSome = [&] {
    BOARD_CAN_FD_FRAME records[64] = {};
    int32_t count = 0;
    ASSERT_EQ(api().ReadCANEx(0, records, 64, &count), WARNING_FUNCTION_DEPRECATED);
    for (int32_t i = 0; i < count; ++i)
      if (records[i].Id != 0xFFFFFFFFu) received.push_back(records[i]);  // status records aside
  };
  uint32_t next = 1;
  auto due = std::chrono::steady_clock::now();
  for (int b = 0; b < kBatches; ++b) {
    std::vector<BOARD_CAN_FD_FRAME> batch;
    for (int i = 0; i < kBatch; ++i, ++next) batch.push_back(fdFrame(next, true, 8, 0));
    int32_t written = 0;
    const int result = api().WriteCANEx(0, batch.data(), kBatch, &written);
    ASSERT_TRUE((result == ERR_NONE && written == kBatch) || (result == ERR_BUFFER_NO_SPACE_LEFT && written < kBatch))
        << result << ", " << written << " written";
    accepted.insert(accepted.end(), batch.begin(), batch.begin() + written);
    // The frames left are sent again with the next batch's numbers.
    next -= static_cast<uint32_t>(kBatch - written);
    due += std::chrono::milliseconds(4);
    do {
      ASSERT_NO_FATAL_FAILURE(readSome());
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    } while (std::chrono::steady_clock::now() < due);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (received.size() < accepted.size() && std::chrono::steady_clock::now() < deadline) {
    ASSERT_NO_FATAL_FAILURE(readSome());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_NO_FATAL_FAILURE(readSome());
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(api().StopCAN(0, -1), ERR_NONE);
  EXPECT_EQ(api().CloseCAN(0), ERR_NONE);

  EXPECT_FALSE(accepted.empty()) << "the driver took no frame";
  ASSERT_EQ(received.size(), accepted.size()) << "each taken frame comes back once";
  for (std::size_t i = 0; i < accepted.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(received[i].Id, accepted[i].Id);
    ASSERT_EQ(received[i].Extended, accepted[i].Extended);
    ASSERT_EQ(received[i].Flags, accepted[i].Flags);
    ASSERT_EQ(received[i].DataLength, accepted[i].DataLength);
    ASSERT_EQ(std::memcmp(received[i].Data, accepted[i].Data, accepted[i].DataLength), 0);
  }
  stop();
}

// The device host's fault entry (the instance the library loaded): the
// Avalon function vanishes or is back.
bool setBoardGone(bool gone) {
  const fs::path host = fs::path(libraryPath()).parent_path() / plat::kDeviceHostLibrary;
  void* library = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!library) return false;
  auto entry = reinterpret_cast<PlatDeviceHostSetBoardGone>(::dlsym(library, plat::kDeviceHostBoardGoneEntry));
  const bool set = entry && entry(kAvalonFunction, gone);
  ::dlclose(library);
  return set;
}

// A board that vanishes while it acquires (every register reads all ones):
// the next poll of each of the ring's three polling commands answers that
// the board is not available, and none answers success while it is gone;
// the scans read before are the simulator's signals, every scan once.
TEST_F(AvalonOnTheDriver, ABoardGoneWhileAcquiringFailsEveryPollAndKeepsTheScansReadBefore) {
  useDriver(kAcc43xxEntry, 2);
  ASSERT_EQ(start().boards, 1);
  // Half a second of scans, read as a host reads them.
  ReadRing ring;
  Samples samples;
  ASSERT_NO_FATAL_FAILURE(acquire(ring, kSampleRate / 2, samples));

  ASSERT_TRUE(setBoardGone(true));
  // Each command's first poll after the board went, then rounds of all
  // three for a while: never success, never "no scans yet".
  const auto polls = [] {
    int32_t scans = -1;
    int64_t position = -1;
    return std::vector<int>{api().GetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &scans),
                            api().GetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position),
                            api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, kBlockScans)};
  };
  const char* const kNames[] = {"CMD_BUFFER_AVAIL_NO_SAMPLE", "CMD_BUFFER_ACT_SAMPLE_POS", "CMD_BUFFER_FREE_NO_SAMPLE"};
  for (int round = 0; round < 20; ++round) {
    const std::vector<int> answers = polls();
    for (std::size_t n = 0; n < answers.size(); ++n)
      EXPECT_EQ(answers[n], ERR_BOARD_NOT_AVAILABLE) << kNames[n] << ", round " << round;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(setBoardGone(false));
  api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0);
  api().SetParam_i32(0, CMD_CLOSE_BOARD, 0);
  expectTheSines(ring, samples);
  stop();
}

// A board-level call of a host and the call's name.
struct HostCall {
  const char* name;
  int (*call)();
};

// A call of a gone board that went the way of a sound board's waited 2.3 s
// at least (the update's retries; a close's reset and stored configuration
// took 4 s): calls that answer without that way take less than half of it
// each, on any machine.
constexpr auto kSoundBoardsWay = std::chrono::milliseconds(2300);

int32_t g_narrow = -1;
int64_t g_wide = -1;

// What a host calls of an acquiring board, in the order a host that meets
// trouble calls them: the ring's polls, the sample counts, the state and
// board memory, the overrun's clear, the stop, the polls of the stopped
// board, a new configuration, a new ring and a new start.
const HostCall kAcquiringBoardCalls[] = {
    {"CMD_BUFFER_AVAIL_NO_SAMPLE", [] { return api().GetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &g_narrow); }},
    {"CMD_BUFFER_WAIT_AVAIL_NO_SAMPLE",
     [] { return api().GetParam_i32(0, CMD_BUFFER_WAIT_AVAIL_NO_SAMPLE, &g_narrow); }},
    {"CMD_BUFFER_ACT_SAMPLE_POS", [] { return api().GetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &g_wide); }},
    {"CMD_BUFFER_FREE_NO_SAMPLE", [] { return api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, kBlockScans); }},
    {"CMD_BUFFER_0_SAMPLE_COUNT", [] { return api().GetParam_i32(0, CMD_BUFFER_0_SAMPLE_COUNT, &g_narrow); }},
    {"CMD_BUFFER_0_SAMPLE_COUNT (64 bits)", [] { return api().GetParam_i64(0, CMD_BUFFER_0_SAMPLE_COUNT, &g_wide); }},
    {"CMD_ACT_SAMPLE_COUNT", [] { return api().GetParam_i32(0, CMD_ACT_SAMPLE_COUNT, &g_narrow); }},
    {"CMD_BOARD_ACT_SAMPLE_COUNT", [] { return api().GetParam_i64(0, CMD_BOARD_ACT_SAMPLE_COUNT, &g_wide); }},
    {"CMD_ACQ_STATE", [] { return api().GetParam_i32(0, CMD_ACQ_STATE, &g_narrow); }},
    {"CMD_BUFFER_0_FREE_BOARD_MEM_SIZE",
     [] { return api().GetParam_i32(0, CMD_BUFFER_0_FREE_BOARD_MEM_SIZE, &g_narrow); }},
    {"CMD_BUFFER_0_NUM_SAMPLES_IN_BOARD_MEM",
     [] { return api().GetParam_i32(0, CMD_BUFFER_0_NUM_SAMPLES_IN_BOARD_MEM, &g_narrow); }},
    {"CMD_BUFFER_CLEAR_ERROR", [] { return api().SetParam_i32(0, CMD_BUFFER_CLEAR_ERROR, 0); }},
    {"CMD_STOP_ACQUISITION", [] { return api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0); }},
    {"CMD_BUFFER_AVAIL_NO_SAMPLE after the stop",
     [] { return api().GetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &g_narrow); }},
    {"CMD_BUFFER_0_SAMPLE_COUNT after the stop",
     [] { return api().GetParam_i32(0, CMD_BUFFER_0_SAMPLE_COUNT, &g_narrow); }},
    {"CMD_UPDATE_PARAM_ALL", [] { return api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0); }},
    {"CMD_UPDATE_PARAM_ACQ_BUFFER", [] { return api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0); }},
    {"CMD_START_ACQUISITION", [] { return api().SetParam_i32(0, CMD_START_ACQUISITION, 0); }},
};

// A board that vanishes while it acquires: every call of the table answers
// that the board is not available (a sample count of 0 with success would
// say the board lost the scans it counted a moment before). Once the board
// is back and the host starts the library again, the board is found and
// acquires.
TEST_F(AvalonOnTheDriver, EveryBoardCallOfAHostAnswersThatAGoneBoardIsNotAvailableUntilItIsFoundAgain) {
  useDriver(kAcc43xxEntry, 2);
  ASSERT_EQ(start().boards, 1);
  ReadRing ring;
  Samples samples;
  ASSERT_NO_FATAL_FAILURE(acquire(ring, kSampleRate / 4, samples));
  const NumberAnswer counted = getNumber(0, CMD_BUFFER_0_SAMPLE_COUNT);
  ASSERT_EQ(counted.result, ERR_NONE);
  ASSERT_GT(counted.value, 0);

  ASSERT_TRUE(setBoardGone(true));
  for (const HostCall& c : kAcquiringBoardCalls) EXPECT_EQ(c.call(), ERR_BOARD_NOT_AVAILABLE) << c.name;
  // The host closes the board it lost. The board comes back in the next
  // slot, and the library started again finds it there and acquires.
  api().SetParam_i32(0, CMD_CLOSE_BOARD, 0);
  stop();
  useDriver(kAcc43xxEntry, 3);
  ASSERT_EQ(start().boards, 1);
  Samples again;
  ASSERT_NO_FATAL_FAILURE(acquire(ring, kSampleRate / 4, again));
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), ERR_NONE);
  stop();
}

// A CAN FD board that vanishes mid-traffic: a host that retries its writes
// and keeps reading hears from each call that the board is not available,
// not that the buffer is full or that the library failed. Its polls of the
// gone board write one line to standard error, not one per poll; the count
// follows when the host lets the board go.
TEST_F(AvalonOnTheDriver, ACanFdBoardGoneMidTrafficAnswersNotAvailableToWritesAndReadsAndLogsItsRefusalsOnce) {
  useDriver(kCanFdEntry, 4);
  ASSERT_EQ(start().boards, 1);
  ASSERT_NO_FATAL_FAILURE(runCanFdInLoopBack());
  uint32_t next = 1;
  const auto writeBatch = [&next](int32_t& written) {
    std::vector<BOARD_CAN_FD_FRAME> batch;
    for (int i = 0; i < 8; ++i, ++next) batch.push_back(fdFrame(next, true, 8, 0));
    return api().WriteCANEx(0, batch.data(), static_cast<int32_t>(batch.size()), &written);
  };
  const auto read = [](int32_t& count) {
    BOARD_CAN_FD_FRAME_NG records[64] = {};
    return api().ReadCANNg(0, records, 64, &count);
  };
  for (int b = 0; b < 20; ++b) {
    int32_t written = 0, count = 0;
    ASSERT_EQ(writeBatch(written), ERR_NONE);
    ASSERT_EQ(read(count), ERR_NONE);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }

  ASSERT_TRUE(setBoardGone(true));
  constexpr int kRetries = 2000;
  int writes = 0, reads = 0;
  const std::string lines = standardErrorOf(root() / "gone.txt", [&] {
    for (int i = 0; i < kRetries; ++i) {
      int32_t written = -1, count = -1;
      const int wrote = writeBatch(written);
      const int got = read(count);
      if (wrote == ERR_BOARD_NOT_AVAILABLE && written == 0) ++writes;
      if (got == ERR_BOARD_NOT_AVAILABLE && count == 0) ++reads;
    }
  });
  EXPECT_EQ(writes, kRetries) << "writes that answered the board not available and took nothing";
  EXPECT_EQ(reads, kRetries) << "reads that answered the board not available and gave nothing";
  EXPECT_LE(occurrences(lines, "KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF: the device failed"), 1u) << lines;
  EXPECT_LE(occurrences(lines, "\n"), 20u) << lines;

  // The host lets the board go: the count of the refusals follows.
  const std::string after = standardErrorOf(root() / "after.txt", [this] {
    api().StopCAN(0, -1);
    api().CloseCAN(0);
    api().SetParam_i32(0, CMD_CLOSE_BOARD, 0);
    stop();
  });
  const std::string counted = "KORVA_ASYNC_POLL_FRAMES__NOWRAP_RINGBUF: the device failed ";
  const std::size_t at = after.find(counted);
  ASSERT_NE(at, std::string::npos) << after;
  EXPECT_GE(std::stoul(after.substr(at + counted.size())), std::size_t{kRetries}) << after;
}

// A host closes a board that vanished while it ran: an acquiring ACC-4, a
// CAN FD board with its frame channel running. Each close of the host
// hears at once, as every other call does, that the board is not
// available, not that the library failed or that the close is not allowed.
struct VanishingBoard {
  const char* name;
  const char* entry;
  int dev;
  bool canFd;
};

class VanishedBoardOnTheDriver : public AvalonOnTheDriver, public testing::WithParamInterface<VanishingBoard> {};

TEST_P(VanishedBoardOnTheDriver, ItsClosesAnswerNotAvailableAtOnce) {
  const VanishingBoard& b = GetParam();
  useDriver(b.entry, b.dev);
  ASSERT_EQ(start().boards, 1);
  if (b.canFd) {
    ASSERT_NO_FATAL_FAILURE(runCanFdInLoopBack());
  } else {
    ReadRing ring;
    Samples samples;
    ASSERT_NO_FATAL_FAILURE(acquire(ring, kSampleRate / 10, samples));
  }
  ASSERT_TRUE(setBoardGone(true));
  std::vector<HostCall> closes = {{"CMD_CLOSE_BOARD", [] { return api().SetParam_i32(0, CMD_CLOSE_BOARD, 0); }}};
  if (b.canFd)
    closes.insert(closes.begin(), {{"VeMaStopCAN", [] { return api().StopCAN(0, -1); }},
                                   {"VeMaCloseCAN", [] { return api().CloseCAN(0); }}});
  const auto called = std::chrono::steady_clock::now();
  for (const HostCall& c : closes) EXPECT_EQ(c.call(), ERR_BOARD_NOT_AVAILABLE) << c.name;
  EXPECT_LT(std::chrono::steady_clock::now() - called, closes.size() * kSoundBoardsWay / 2);
  ASSERT_TRUE(setBoardGone(false));
  stop();
}

INSTANTIATE_TEST_SUITE_P(Boards, VanishedBoardOnTheDriver,
                         testing::Values(VanishingBoard{"Acc4", kAcc43xxEntry, 2, false},
                                         VanishingBoard{"CanFd", kCanFdEntry, 4, true}),
                         [](const testing::TestParamInfo<VanishingBoard>& info) { return info.param.name; });

// A board that vanishes before any acquisition ran on it: an ACC-4 after
// the library's start and after its open, a CAN FD board with its frame
// channel started. No ring runs that could find the board gone, so the
// first request that reads it must: each call of the host then hears at
// once that the board is not available (not a timeout of the register and
// I2C steps that ends in ERR_SET_VALUE), and the driver says once why.
struct EarlyVanish {
  const char* name;
  const char* entry;
  int dev;
  enum { Started, Opened, CanFdStarted } before;
};

class BoardGoneBeforeAnyAcquisition : public AvalonOnTheDriver, public testing::WithParamInterface<EarlyVanish> {};

TEST_P(BoardGoneBeforeAnyAcquisition, EveryCallAnswersNotAvailableAtOnceAndTheDriverSaysWhyOnce) {
  const EarlyVanish& b = GetParam();
  useDriver(b.entry, b.dev);
  ASSERT_EQ(start().boards, 1);
  if (b.before != EarlyVanish::Started) {
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
  if (b.before == EarlyVanish::CanFdStarted) {
    ASSERT_EQ(setText("BoardId0/CANFD0", "TxSelfAcknowledge", "True"), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CANFD, 100000), ERR_NONE);
    ASSERT_EQ(api().OpenCAN(0), ERR_NONE);
    ASSERT_EQ(api().StartCAN(0, -1), ERR_NONE);
  }
  ASSERT_TRUE(setBoardGone(true));

  std::vector<HostCall> calls;
  if (b.before == EarlyVanish::Started)
    calls.push_back({"CMD_OPEN_BOARD", [] { return api().SetParam_i32(0, CMD_OPEN_BOARD, 0); }});
  calls.push_back({"CMD_UPDATE_PARAM_ALL", [] {
                     (void)setText(boardTarget("AcqProp"), "SampleRate", std::to_string(kSampleRate));
                     return api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0);
                   }});
  calls.push_back(
      {"CMD_BUFFER_0_SAMPLE_COUNT", [] { return api().GetParam_i32(0, CMD_BUFFER_0_SAMPLE_COUNT, &g_narrow); }});
  calls.push_back(
      {"CMD_UPDATE_PARAM_ACQ_BUFFER", [] { return api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0); }});
  calls.push_back({"CMD_START_ACQUISITION", [] { return api().SetParam_i32(0, CMD_START_ACQUISITION, 0); }});
  if (b.before == EarlyVanish::CanFdStarted) {
    calls.push_back({"VeMaWriteCANEx", [] {
                       BOARD_CAN_FD_FRAME frame = fdFrame(0x123, false, 8, BOARD_CAN_FLAG_FD);
                       return api().WriteCANEx(0, &frame, 1, &g_narrow);
                     }});
    calls.push_back({"VeMaReadCANNg", [] {
                       BOARD_CAN_FD_FRAME_NG records[8] = {};
                       return api().ReadCANNg(0, records, 8, &g_narrow);
                     }});
    calls.push_back({"VeMaStopCAN", [] { return api().StopCAN(0, -1); }});
    calls.push_back({"VeMaCloseCAN", [] { return api().CloseCAN(0); }});
  }
  calls.push_back({"CMD_CLOSE_BOARD", [] { return api().SetParam_i32(0, CMD_CLOSE_BOARD, 0); }});

  const std::string lines = standardErrorOf(root() / "gone.txt", [&calls] {
    const auto called = std::chrono::steady_clock::now();
    for (const HostCall& c : calls) EXPECT_EQ(c.call(), ERR_BOARD_NOT_AVAILABLE) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - called, calls.size() * kSoundBoardsWay / 2);
  });
  EXPECT_EQ(occurrences(lines, "device failed: "), 1u) << lines;
  EXPECT_EQ(occurrences(lines, "the board is gone"), 1u) << lines;
  ASSERT_TRUE(setBoardGone(false));
  stop();
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardGoneBeforeAnyAcquisition,
                         testing::Values(EarlyVanish{"Acc4BeforeItsOpen", kAcc43xxEntry, 2, EarlyVanish::Started},
                                         EarlyVanish{"Acc4Opened", kAcc43xxEntry, 2, EarlyVanish::Opened},
                                         EarlyVanish{"CanFdWithItsChannelStarted", kCanFdEntry, 4,
                                                     EarlyVanish::CanFdStarted}),
                         [](const testing::TestParamInfo<EarlyVanish>& info) { return info.param.name; });

// A string call of a host on board 0 and its answer on a sound board.
struct StringCall {
  const char* name;
  int (*call)();
  int onASoundBoard;
};

std::string g_baseEeprom;

// String calls of a board through each string export that carries one: its
// raw I2C (the first of them reads the board), its firmware revision and
// base EEPROM, a sensor it does not have, its property document and
// settings that reach nothing, in the order a host that reads and sets an
// item at a time meets them.
const StringCall kStringCallsOfABoard[] = {
    {"i2c i2cchannel set", [] { return setText(boardTarget("i2c"), "i2cchannel", "10000"); }, ERR_NONE},
    {"i2c i2cchannel get", [] { return getText(boardTarget("i2c"), "i2cchannel").result; }, ERR_NONE},
    {"i2c ctrlbytestop set", [] { return setText(boardTarget("i2c"), "ctrlbytestop", "A0 00"); }, ERR_NONE},
    {"i2c bytestop get", [] { return getText(boardTarget("i2c"), "bytestop").result; }, ERR_NONE},
    {"basefwrevision get", [] { return getText("BoardId0", "basefwrevision").result; }, ERR_NONE},
    {"baseeeprom set", [] { return setText("BoardId0", "baseeeprom", g_baseEeprom); }, ERR_NONE},
    {"FpgaTemp length",
     [] {
       int32_t length = 0;
       return api().GetParamStruct_strLEN("BoardId0", "FpgaTemp", &length);
     },
     ERR_FUNCTION_NOT_VALID_FOR_BOARD},
    {"BoardProperties document", [] { return getXml(boardTarget("BoardProperties"), "ChannelProperties/AI1").result; },
     ERR_NONE},
    {"AcqProp SampleRate set", [] { return setText(boardTarget("AcqProp"), "SampleRate", "20000"); }, ERR_NONE},
    {"AcqProp SampleRate get", [] { return getText(boardTarget("AcqProp"), "SampleRate").result; }, ERR_NONE},
};

// A board that vanishes before any acquisition: every string call of the
// table answers at once that the board is not available, as the numeric
// calls do (not the transfer's or the sensor's failure); the settings that
// reach nothing do so once a call found the board gone. On the sound board
// each call keeps its own answer.
TEST_F(AvalonOnTheDriver, StringCallsOfAGoneBoardAnswerNotAvailableAndKeepTheirAnswersOnASoundOne) {
  useDriver(kAcc43xxEntry, 2);
  ASSERT_EQ(start().boards, 1);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  const TextAnswer eeprom = getText("BoardId0", "baseeeprom");
  ASSERT_EQ(eeprom.result, ERR_NONE);
  g_baseEeprom = eeprom.text;
  for (const StringCall& c : kStringCallsOfABoard) EXPECT_EQ(c.call(), c.onASoundBoard) << c.name << ", sound board";

  ASSERT_TRUE(setBoardGone(true));
  const auto called = std::chrono::steady_clock::now();
  for (const StringCall& c : kStringCallsOfABoard) EXPECT_EQ(c.call(), ERR_BOARD_NOT_AVAILABLE) << c.name;
  EXPECT_LT(std::chrono::steady_clock::now() - called, std::size(kStringCallsOfABoard) * kSoundBoardsWay / 2);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_BOARD_NOT_AVAILABLE);
  ASSERT_TRUE(setBoardGone(false));
  stop();
}

}  // namespace
}  // namespace korva_host
