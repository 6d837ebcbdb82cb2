// The sample count and the ring positions of a simulated 4130 LV through
// the exports. While the board acquires, every sample-count command tells
// the scans the board delivered since the start: the rate times the time
// elapsed, within one block (the simulator hands scans over in whole
// blocks), and never less than it told before; also when the converter
// oversamples and the board's counter counts converter clocks. Outside a
// run the read and write positions answer 0.
#include <chrono>
#include <iterator>
#include <string>
#include <thread>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int32_t kBlockScans = 1000;
constexpr int32_t kBlocks = 16;
constexpr auto kRunTime = std::chrono::milliseconds(600);

// The LR-clock skipper of the 4130 LV's archetype: the oversampling
// factor minus one.
constexpr uint32_t kSkipperRegister = 0x144;

// One sample-count command: its code and whether the 64-bit get carries it.
struct CountCommand {
  const char* name;
  int32_t code;
  bool wide;
};
constexpr CountCommand kCountCommands[] = {{"0x060E", CMD_BUFFER_0_SAMPLE_COUNT, false},
                                           {"0x060E 64-bit", CMD_BUFFER_0_SAMPLE_COUNT, true},
                                           {"0x000A", CMD_ACT_SAMPLE_COUNT, false},
                                           {"0x0301", CMD_BOARD_ACT_SAMPLE_COUNT, true}};

uint64_t sampleCount(const CountCommand& command) {
  if (command.wide) {
    int64_t count = -1;
    EXPECT_EQ(api().GetParam_i64(0, command.code, &count), ERR_NONE) << command.name;
    return static_cast<uint64_t>(count);
  }
  const NumberAnswer count = getNumber(0, command.code);
  EXPECT_EQ(count.result, ERR_NONE) << command.name;
  return static_cast<uint32_t>(count.value);
}

struct RateCase {
  const char* name;
  const char* oversampling;  // null: the board's default (off)
  int rate;
  uint32_t skipper;  // the oversampling factor in force, minus one
};

void PrintTo(const RateCase& c, std::ostream* os) { printCase(os, {c.name}); }

class SampleCount : public OpenSimulated4130Lv {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenSimulated4130Lv::SetUp());
    for (int c = 0; c < 8; ++c)
      ASSERT_EQ(setText("BoardId0/AI" + std::to_string(c), "Used", c == 0 ? "True" : "False"), ERR_NONE);
  }

  void configure(const RateCase& c) {
    if (c.oversampling) {
      ASSERT_EQ(setText("BoardId0/AcqProp", "OverSampling", c.oversampling), ERR_NONE);
    }
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", std::to_string(c.rate)), ERR_NONE);
    ASSERT_EQ(buildRingOfBoard0(kBlockScans, kBlocks), ERR_NONE);
    const NumberAnswer skipper = getNumber(0, bar1Register(kSkipperRegister));
    ASSERT_EQ(skipper.result, ERR_NONE);
    EXPECT_EQ(static_cast<uint32_t>(skipper.value), c.skipper) << "the oversampling in force";
  }

  // Hands every waiting scan back, so that the ring never overruns.
  static void drain() {
    const NumberAnswer waiting = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
    ASSERT_EQ(waiting.result, ERR_NONE);
    if (waiting.value > 0) {
      ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, waiting.value), ERR_NONE);
    }
  }

  // The read position (0x0026, 0x0607) and the write position (0x060A) of
  // ring 0: 0, with no address outside the ring.
  static void expectPositionsOutsideARun() {
    int64_t start = 0, end = 0;
    ASSERT_EQ(api().GetParam_i64(0, CMD_BUFFER_START_POINTER, &start), ERR_NONE);
    ASSERT_EQ(api().GetParam_i64(0, CMD_BUFFER_END_POINTER, &end), ERR_NONE);
    for (int32_t code : {CMD_BUFFER_ACT_SAMPLE_POS, CMD_BUFFER_0_ACT_SAMPLE_POS, CMD_BUFFER_0_WRITE_SAMPLE_POS}) {
      int64_t position = -1;
      EXPECT_EQ(api().GetParam_i64(0, code, &position), ERR_NONE) << std::hex << code;
      EXPECT_TRUE(position == 0 || (position >= start && position < end)) << std::hex << code << " " << position;
    }
  }
};

class SampleCountAtRate : public SampleCount, public ::testing::WithParamInterface<RateCase> {};

TEST_P(SampleCountAtRate, IsTheRateTimesTheTimeElapsedAndNeverDecreases) {
  const RateCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(configure(c));
  const double rate = std::stod(getText("BoardId0/AcqProp", "SampleRate").text);

  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
  const auto seconds = [started] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  // The board counts from some moment within the start call: the lower
  // bound runs from the call's return, the upper one from its begin.
  const double startReturned = seconds();
  uint64_t last[std::size(kCountCommands)] = {};
  int polls = 0;
  // Two polls at least, however slowly the machine runs them.
  while (polls < 2 || std::chrono::steady_clock::now() - started < kRunTime) {
    ASSERT_NO_FATAL_FAILURE(drain());
    for (std::size_t i = 0; i < std::size(kCountCommands); ++i) {
      const CountCommand& command = kCountCommands[i];
      const double before = seconds();
      const uint64_t count = sampleCount(command);
      const double after = seconds();
      EXPECT_GE(static_cast<double>(count), rate * (before - startReturned) - kBlockScans)
          << command.name << " at " << before << " s";
      EXPECT_LE(static_cast<double>(count), rate * after + kBlockScans) << command.name << " at " << after << " s";
      EXPECT_GE(count, last[i]) << command.name;
      last[i] = count;
    }
    ++polls;
    if (HasFailure()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GT(last[0], 0u) << "the board counted";
  ASSERT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
}

INSTANTIATE_TEST_SUITE_P(Rates, SampleCountAtRate,
                         ::testing::Values(RateCase{"10 kHz", nullptr, 10000, 0},
                                           // The converter runs at 2 MHz: factor 200.
                                           RateCase{"10 kHz oversampled", "Auto", 10000, 199},
                                           // The board's own factor for 11 kHz: 180.
                                           RateCase{"11 kHz oversampled", "Auto", 11000, 179}),
                         PrintedCaseName());

TEST_F(SampleCount, ThePositionsAnswerZeroBeforeTheStartAndAfterTheStop) {
  ASSERT_NO_FATAL_FAILURE(configure({"10 kHz", nullptr, 10000, 0}));
  {
    SCOPED_TRACE("before the start");
    expectPositionsOutsideARun();
  }
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("after stop " + std::to_string(run + 1));
    ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    int64_t position = 0;
    EXPECT_EQ(api().GetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position), ERR_NONE) << "while it runs";
    EXPECT_NE(position, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
    expectPositionsOutsideARun();
  }
}

}  // namespace
}  // namespace korva_host
