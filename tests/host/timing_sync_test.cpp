// The synchronisation input of the listed timing boards, simulated, through
// the exports: on the TIMING-3 the input mode picks the time source its
// timing updater writes to BAR1 0xBC, with the mode's discipline loop,
// limit, IRIG format and cable compensation, and its outputs make it the
// time master; on the TIMING-GNSS the legacy
// registers keep taking their time source from the timing section, whatever
// the input mode.
#include <cstdint>
#include <string>
#include <utility>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr const char* kSyncIn = "BoardID0/AcqProp/SyncSettings/SyncIn";
constexpr uint32_t kTimingControl = 0xBC;
constexpr uint32_t kCorrectionLimit = 0xAC;
constexpr uint32_t kCableCompensation = 0xCC;
constexpr uint32_t kCoefficients = 0xD0;
constexpr uint32_t kControlValue = 0xD4;

uint32_t field(uint32_t word, unsigned low, uint32_t mask) { return (word >> low) & mask; }

class TimingSync : public HostTest {
 protected:
  void open(const std::string& model) {
    writeConfiguration(simulatedBoards(
        {"<KEY BaseModel='" + model + "' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"}));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
  void openTiming3() { open("0200000B"); }
  void openTimingGnss() { open("0200000A"); }
  std::string read(const std::string& target, const std::string& item) {
    const TextAnswer answer = getText(target, item);
    return answer.result == 0 ? answer.text : "error " + std::to_string(answer.result);
  }
};

// The words expected here are the third-generation updater's table of the
// time-source field (bits 14..12): GPS 000, IRIG 001, PPS 011, PTP 100,
// Disable and VCXO 101. Each mode brings its own defaults: a discipline
// loop of PropCoeff 100 and IntCoeff 10 (bit 1 and BAR1 0xD0) and a
// correction limit of 1 ms in 12.5 ns steps (80 000) for the modes that
// follow an outside time; the oscillator's mid-range tuning word for VCXO.
TEST_F(TimingSync, Timing3TimeSourceFollowsTheInputMode) {
  ASSERT_NO_FATAL_FAILURE(openTiming3());
  EXPECT_EQ(read(kSyncIn, "mode"), "Disable");
  const struct {
    const char* mode;
    uint32_t source;
    uint32_t loop;
    uint32_t limit;
  } cases[] = {
      // Each row changes the field from the row before, so a mode that left
      // the field as read would show.
      {"Disable", 5, 0, 0}, {"GPS", 0, 1, 80000}, {"IRIG", 1, 1, 80000}, {"PPS", 3, 1, 80000},
      {"PTP", 4, 1, 80000}, {"VCXO", 5, 0, 0},    {"GPS", 0, 1, 80000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(setText(kSyncIn, "mode", c.mode), ERR_NONE);
    EXPECT_EQ(read(kSyncIn, "mode"), c.mode);
    ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), ERR_NONE);
    const uint32_t control = simulatedBar1Register(kTimingControl);
    EXPECT_EQ(field(control, 12, 7), c.source);
    EXPECT_EQ(field(control, 1, 1), c.loop);
    EXPECT_EQ(field(control, 11, 1), 0u) << "the input is not inverted by default";
    EXPECT_EQ(simulatedBar1Register(kCorrectionLimit), c.limit);
    if (c.loop == 1) {
      EXPECT_EQ(simulatedBar1Register(kCoefficients), (10u << 16) | 100u);
    }
  }
  EXPECT_EQ(simulatedBar1Register(kControlValue), 32768u) << "VCXO's tuning word stays";
  // Nothing else is an input mode of the board.
  EXPECT_EQ(setText(kSyncIn, "mode", "NoSuchMode"), ERROR_SYNC_IN_MODE_NOT_VALID);
  EXPECT_EQ(read(kSyncIn, "mode"), "GPS");
}

// IRIG: bits 10..8 tell A (000) from B (001), bits 5..4 the coupling, AC
// 01, DC 00, TTL 10; bit 11 the inverted input. The DC formats arrive 20 us
// late, which the cable compensation takes back: with no cable, 1 s - 20 us
// = 999.98 ms, 999 whole milliseconds in bits 31..20 and 0.98 ms / 12.5 ns
// = 78 400 steps below; with 1.5 ms of cable on an AC format, 1 ms and
// 0.5 ms / 12.5 ns = 40 000 steps.
TEST_F(TimingSync, Timing3IrigFormatsReachTheControlWordAndTheCompensation) {
  ASSERT_NO_FATAL_FAILURE(openTiming3());
  ASSERT_EQ(setText(kSyncIn, "mode", "irig"), ERR_NONE);
  EXPECT_EQ(read(kSyncIn, "irigformat"), "IRIG_B_DC");
  EXPECT_EQ(read(kSyncIn, "domainnumber"), "PARAM_NOT_USED") << "a PTP setting";
  const struct {
    const char* format;
    const char* inverted;
    const char* cable;
    uint32_t code;
    uint32_t coupling;
    uint32_t compensation;
  } cases[] = {
      {"IRIG_A_AC", "False", "1.5 ms", 0, 1, (1u << 20) | 40000u},
      {"IRIG_A_DC", "True", "0 sec", 0, 0, (999u << 20) | 78400u},
      {"IRIG_B_AC", "False", "0 sec", 1, 1, 0u},
      {"IRIG_B_DC", "True", "0 sec", 1, 0, (999u << 20) | 78400u},
      {"IRIG_A_TTL", "False", "1.5 ms", 0, 2, (1u << 20) | 40000u},
      {"IRIG_B_TTL", "True", "1.5 ms", 1, 2, (1u << 20) | 40000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    ASSERT_EQ(setText(kSyncIn, "irigformat", c.format), ERR_NONE);
    ASSERT_EQ(setText(kSyncIn, "invertedinput", c.inverted), ERR_NONE);
    ASSERT_EQ(setText(kSyncIn, "cablelengthcompensation", c.cable), ERR_NONE);
    EXPECT_EQ(read(kSyncIn, "irigformat"), c.format);
    ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), ERR_NONE);
    const uint32_t control = simulatedBar1Register(kTimingControl);
    EXPECT_EQ(field(control, 12, 7), 1u);
    EXPECT_EQ(field(control, 8, 7), c.code);
    EXPECT_EQ(field(control, 4, 3), c.coupling);
    EXPECT_EQ(field(control, 11, 1), std::string(c.inverted) == "True" ? 1u : 0u);
    EXPECT_EQ(simulatedBar1Register(kCableCompensation), c.compensation);
  }
  // Beyond the 10 ms of cable the board compensates.
  EXPECT_EQ(setText(kSyncIn, "cablelengthcompensation", "20 ms"), 291910);
}

// The PTP slave comes with the profile defaults of IEEE 1588.
TEST_F(TimingSync, Timing3PtpInputBringsItsProfileDefaults) {
  ASSERT_NO_FATAL_FAILURE(openTiming3());
  ASSERT_EQ(setText(kSyncIn, "mode", "PTP"), ERR_NONE);
  const struct {
    const char* item;
    const char* reads;
  } defaults[] = {{"profile", "Standard_End_To_End"},
                  {"protocol", "UDP_IPv4"},
                  {"delaymechanism", "E2E"},
                  {"ipmode", "Multicast"},
                  {"domainnumber", "0"},
                  {"irigformat", "PARAM_NOT_USED"}};
  for (const auto& d : defaults) EXPECT_EQ(read(kSyncIn, d.item), d.reads) << d.item;
  EXPECT_EQ(setText(kSyncIn, "domainnumber", "128"), 292510);
}

// An output that drives a signal makes a board without outside time the
// time master: it is in a timing mode, and the update presets its board
// time (the second of the day, 13:45:07 = 49 507, in BAR1 0xA8). RJ45 as
// PTP master sets the controller's master enable (0x1100 bit 0) and clears
// its "not PTP" flag (0x1101 bit 0).
TEST_F(TimingSync, Timing3OutputsMakeTheBoardTheTimeMaster) {
  ASSERT_NO_FATAL_FAILURE(openTiming3());
  const std::string bnc = std::string(kSyncIn) + "/SyncOut/BNC";
  const std::string rj45 = std::string(kSyncIn) + "/SyncOut/RJ45";
  EXPECT_EQ(read(bnc, "mode"), "Disable");
  EXPECT_EQ(read(rj45, "mode"), "Disable");
  ASSERT_EQ(setText("BoardId0/AcqProp/Timing/SystemTime", "Sec", "49507"), ERR_NONE);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), ERR_NONE);
  EXPECT_EQ(simulatedBar1Register(0xA8), 0u) << "no output: no preset";
  EXPECT_EQ(getUntouched(0, CMD_TIMING_TIME).result, WARNING_TIMINGSTATE_NOTIMINGMODE);

  for (const char* mode : {"PPS", "ACQRun", "IRIG_B_DC"}) EXPECT_EQ(setText(bnc, "mode", mode), ERR_NONE) << mode;
  // The preset comes from the host's time; a timing-time read before would
  // have replaced it with the board's.
  for (const auto& [item, value] : {std::pair{"Year", "2024"}, {"Day", "61"}, {"Sec", "49507"}})
    ASSERT_EQ(setText("BoardId0/AcqProp/Timing/SystemTime", item, value), ERR_NONE) << item;
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), ERR_NONE);
  EXPECT_EQ(simulatedBar1Register(0xA8), 49507u);
  EXPECT_EQ(getUntouched(0, CMD_TIMING_TIME).result, ERR_NONE);

  ASSERT_EQ(setText(rj45, "mode", "PTP"), ERR_NONE);
  EXPECT_EQ(read(rj45, "profile"), "Standard_End_To_End");
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), ERR_NONE);
  const NumberAnswer enable = getUntouched(0, 0x11000510);
  const NumberAnswer notPtp = getUntouched(0, 0x11010510);
  ASSERT_EQ(enable.result, ERR_NONE);
  ASSERT_EQ(notPtp.result, ERR_NONE);
  EXPECT_EQ(enable.value & 1, 1);
  EXPECT_EQ(notPtp.value & 1, 0);

  // A new input mode gives the outputs their defaults again.
  ASSERT_EQ(setText(kSyncIn, "mode", "GPS"), ERR_NONE);
  EXPECT_EQ(read(bnc, "mode"), "Disable");
  EXPECT_EQ(read(rj45, "mode"), "Disable");
}

// The BNC frequency comes from internal signal 0 on the 80 MHz system
// clock (the signal's source the host selects): a whole divisor D = 80 MHz / f periods, written as Divider D - 1
// and DivHigh (D - 1) / 2 with ties to even. 1 kHz: D = 80 000, DivHigh
// 39 999.5 to 40 000; 3.2 kHz: D = 25 000, DivHigh 12 499.5 to 12 500; 7 Hz:
// 11 428 571.43 rounds to D = 11 428 571, whose frequency the board
// reports as adjusted. A continuous output does
// not wait for the acquisition start.
TEST_F(TimingSync, Timing3BncFrequencyDividesTheSystemClock) {
  ASSERT_NO_FATAL_FAILURE(openTiming3());
  const std::string bnc = std::string(kSyncIn) + "/SyncOut/BNC";
  const std::string intSig = "BoardID0/IntSig0";
  ASSERT_EQ(setText(intSig, "Source", "80MHz"), ERR_NONE);
  ASSERT_EQ(setText(bnc, "mode", "Frequency"), ERR_NONE);
  EXPECT_EQ(read(intSig, "Divider"), "79999") << "the default 1 kHz";
  const struct {
    const char* frequency;
    int result;
    const char* divider;
    const char* divHigh;
  } cases[] = {
      {"3200 Hz", ERR_NONE, "24999", "12500"},
      {"7 Hz", WARNING_SYNC_OUT_FREQUENCY_ADJUSTED, "11428570", "5714285"},
      {"1000 Hz", ERR_NONE, "79999", "40000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frequency);
    EXPECT_EQ(setText(bnc, "Frequency", c.frequency), c.result);
    EXPECT_EQ(read(intSig, "Divider"), c.divider);
    EXPECT_EQ(read(intSig, "DivHigh"), c.divHigh);
  }
  EXPECT_EQ(setText(bnc, "Frequency", "1 Hz"), ERROR_SYNC_OUT_FREQUENCY_TOO_LOW) << "beyond the divider";
  EXPECT_EQ(read(intSig, "Divider"), "79999");
  for (const auto& [continuous, startSync] : {std::pair{"True", "False"}, {"False", "True"}}) {
    ASSERT_EQ(setText(bnc, "ContinuousOutput", continuous), ERR_NONE);
    EXPECT_EQ(read(intSig, "StartSync"), startSync) << continuous;
  }
}

// The legacy board's time-source field (bits 13..12) follows the timing
// section's TimeSource: GPS 00, IRIG 01 (the IRIG input route is not the
// board's, so the updater defaults to the IRIG input). The input mode, now
// settable, does not enter the word.
TEST_F(TimingSync, TimingGnssTimeSourceFollowsTheTimingSectionNotTheInputMode) {
  ASSERT_NO_FATAL_FAILURE(openTimingGnss());
  EXPECT_EQ(read(kSyncIn, "mode"), "GPS");
  EXPECT_EQ(setText(kSyncIn, "mode", "PTP"), ERROR_SYNC_IN_MODE_NOT_VALID) << "no PTP on the board";
  const struct {
    const char* syncIn;
    const char* timeSource;
    uint32_t source;
  } cases[] = {
      {"Disable", "GPS", 0}, {"IRIG", "GPS", 0}, {"GPS", "IRIG", 1}, {"Disable", "IRIG", 1}, {"GPS", "GPS", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.syncIn) + " " + c.timeSource);
    ASSERT_EQ(setText(kSyncIn, "mode", c.syncIn), ERR_NONE);
    ASSERT_EQ(setText("BoardId0/AcqProp/Timing", "TimeSource", c.timeSource), ERR_NONE);
    ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), ERR_NONE);
    EXPECT_EQ(field(simulatedBar1Register(kTimingControl), 12, 3), c.source);
  }
}

}  // namespace
}  // namespace korva_host
