// The two counters of the 43XX_MULTI boards through the exports, on each
// listed entry simulated: the counter items select the comparators of the
// analog inputs (crosswise on the two counters), the levels of the
// "CounterSignalSources" reach the inputs' level registers (AI3/AI7: BAR1
// 0x4B0 / 0x4B4, AI4/AI8: 0x4C0 / 0x4C4) as signed fractions of the full
// scale, and a counter or CAN channel beyond the board is refused.
#include <chrono>
#include <cstdint>
#include <string>

#include "multi_43xx_entries.h"
#include "sim_support.h"

namespace korva_host {
namespace {

using namespace multi_43xx;

constexpr uint32_t kSelect0 = 0x4000;  // counter 0's input selectors; counter 1's 4 bytes on
constexpr uint32_t kAi3Levels = 0x4B0;
constexpr uint32_t kAi4Levels = 0x4C0;

// A level in percent as the register holds it: (L - 50) / 50 of the
// largest signed 32-bit value, truncated toward zero, in two's complement.
uint32_t levelRegister(int64_t percent) {
  const int64_t value = (percent - 50) * 2147483647LL / 50;  // exact: C++ division truncates toward zero
  return static_cast<uint32_t>(static_cast<int32_t>(value));
}

class Multi43xxCounters : public HostTest {
 protected:
  void open(const Entry& entry) {
    writeConfiguration(
        simulatedBoards({std::string("<KEY BaseModel='") + entry.baseModel + "' BaseVersion='" + entry.baseVersion +
                         "' ConModel='FFFFFFFF' FeatureSet='" + entry.featureSet + "'/>"}));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
  static int level(const std::string& source, const char* item, const std::string& value) {
    return setText("BoardId0/CounterSignalSources/" + source, item, value);
  }
  static int updateCounters() { return api().SetParam_i32(0, CMD_UPDATE_PARAM_CNT, 100000); }
};

TEST_F(Multi43xxCounters, EveryEntryWritesTheDefaultLevelsOfItsAnalogInputs) {
  for (const Entry& entry : {k4, k8, k4Hf}) {
    SCOPED_TRACE(entry.baseModel);
    ASSERT_NO_FATAL_FAILURE(open(entry));
    EXPECT_EQ(getText("BoardId0/CNT1", "source_a").text, "Input_AI3");
    ASSERT_EQ(setText("BoardId0/CNT0", "used", "True"), 0);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0) << developerLog();
    // The levels every source starts with: 87.5 % and 62.5 %.
    EXPECT_EQ(simulatedBar1Register(kAi3Levels), 0x5FFFFFFFu);
    EXPECT_EQ(simulatedBar1Register(kAi3Levels + 4), 0x1FFFFFFFu);
    EXPECT_EQ(simulatedBar1Register(kAi4Levels), 0x5FFFFFFFu);
    EXPECT_EQ(simulatedBar1Register(kAi4Levels + 4), 0x1FFFFFFFu);
    EXPECT_EQ(getText("BoardId0/CounterSignalSources/Input_AI7", "threshold").result,
              entry.channels == 8 ? 0 : ERR_TARGET_UNKNOWN);
    stop();
  }
}

// The levels in volts of the input's range (-10 V .. 10 V by default) as
// percentages of it; the selectors from the family's tables: the input on
// the counter's own side 0, the other 3, with the inversion bits 0x80 or
// 0xC0 (inputs A in bits 23..16, Z in 15..8, B in 7..0).
TEST_F(Multi43xxCounters, SetLevelsAndSourcesReachTheRegistersOnUpdate) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  const struct {
    const char* source;
    const char* item;
    const char* value;
    int result;
    const char* reads;
  } levels[] = {
      {"Input_AI3", "threshold", "5 V", 0, "5 V"},
      {"Input_AI3", "retrigger", "-5000 mV", 0, "-5 V"},
      {"Input_AI4", "threshold", "20 V", WARNING_CNT_THRESHOLD_ADJUSTED, "10 V"},  // held at the range
      {"Input_AI4", "retrigger", "-10 V", 0, "-10 V"},
      {"Input_AI4", "retrigger", "3 A", ERROR_CNT_RETRIGGER_NOT_VALID, "-10 V"},
  };
  for (const auto& c : levels) {
    SCOPED_TRACE(std::string(c.source) + " " + c.item + " " + c.value);
    EXPECT_EQ(level(c.source, c.item, c.value), c.result);
    EXPECT_EQ(getText(std::string("BoardId0/CounterSignalSources/") + c.source, c.item).text, c.reads);
  }
  const std::pair<const char*, const char*> counter0[] = {
      {"used", "True"}, {"source_a", "Input_AI4"}, {"inverted_a", "True"}, {"source_b", "ACQ_CLK"}};
  for (const auto& [item, value] : counter0) ASSERT_EQ(setText("BoardId0/CNT0", item, value), 0) << item;
  ASSERT_EQ(setText("BoardId0/CNT1", "source_z", "AcqStart"), 0);
  EXPECT_EQ(updateCounters(), 0) << developerLog();

  EXPECT_EQ(simulatedBar1Register(kAi3Levels), levelRegister(75));
  EXPECT_EQ(simulatedBar1Register(kAi3Levels + 4), levelRegister(25));
  EXPECT_EQ(simulatedBar1Register(kAi4Levels), levelRegister(100));
  EXPECT_EQ(simulatedBar1Register(kAi4Levels + 4), levelRegister(0));
  // Counter 0: A = AI4 inverted (3 | 0xC0), Z = AI3 (0 | 0x80), B = the
  // acquisition clock (14 | 0x80); in use (bit 26).
  EXPECT_EQ(simulatedBar1Register(kSelect0), 0x04C3808Eu);
  // Counter 1: A = AI3 (3 | 0x80), Z = "AcqStart" alone (0x40), B = AI3.
  EXPECT_EQ(simulatedBar1Register(kSelect0 + 4), 0x00834083u);
}

// On the eight-channel board AI7 shares AI3's registers and AI8 AI4's:
// every update writes the levels of all sources in name order, so the
// upper input's levels are what the shared registers keep.
TEST_F(Multi43xxCounters, TheUpperInputsShareTheRegistersOfTheLowerOnes) {
  ASSERT_NO_FATAL_FAILURE(open(k8));
  ASSERT_EQ(level("Input_AI3", "threshold", "5 V"), 0);
  ASSERT_EQ(level("Input_AI7", "threshold", "0 V"), 0);
  ASSERT_EQ(level("Input_AI7", "retrigger", "-10 V"), 0);
  ASSERT_EQ(level("Input_AI8", "threshold", "10 V"), 0);
  ASSERT_EQ(setText("BoardId0/CNT1", "source_a", "Input_AI8"), 0);
  ASSERT_EQ(setText("BoardId0/CNT1", "used", "True"), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CNT, 1), 0) << developerLog();
  EXPECT_EQ(simulatedBar1Register(kAi3Levels), levelRegister(50));
  EXPECT_EQ(simulatedBar1Register(kAi3Levels + 4), levelRegister(0));
  EXPECT_EQ(simulatedBar1Register(kAi4Levels), levelRegister(100));
  EXPECT_EQ(simulatedBar1Register(kAi4Levels + 4), 0x1FFFFFFFu);
  EXPECT_EQ(simulatedBar1Register(kSelect0 + 4) >> 16, 0x0480u) << "AI8 on counter 1: its own side, in use";
}

// A used counter adds its value to every scan, and the board acquires.
TEST_F(Multi43xxCounters, AUsedCounterIsAcquiredWithTheAnalogInputs) {
  ASSERT_NO_FATAL_FAILURE(open(k8));
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), 0);
  ASSERT_EQ(setText("BoardId0/AI0", "Used", "True"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, 1000), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, 8), 0);
  const auto scanSize = [this] {
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0) << developerLog();
    return getNumber(0, CMD_BUFFER_ONE_SCAN_SIZE).value;
  };
  const int32_t analogOnly = scanSize();
  ASSERT_EQ(setText("BoardId0/CNT1", "used", "True"), 0);
  EXPECT_EQ(scanSize(), analogOnly + 4) << "one 32-bit counter value";
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), 0);
  EXPECT_GE(takeScans(0, 2000, std::chrono::seconds(10)), 2000);
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), 0);
}

// Two counters and one CAN channel: the next of each is refused and nothing
// of it is written.
TEST_F(Multi43xxCounters, ACounterOrCanChannelBeyondTheBoardIsRefused) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  EXPECT_EQ(setText("BoardId0/CNT2", "source_a", "Input_AI3"), ERR_CNT_CHANNEL_NOT_VALID);
  EXPECT_EQ(getText("BoardId0/CNT2", "source_a").result, ERR_CNT_CHANNEL_NOT_VALID);
  EXPECT_EQ(setText("BoardId0/CAN1", "Termination", "True"), ERR_CAN_CHANNEL_NOT_VALID);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CNT, 2), 0);
  EXPECT_EQ(simulatedBar1Register(kSelect0 + 8), 0u) << "no third counter's selectors";
}

}  // namespace
}  // namespace korva_host
