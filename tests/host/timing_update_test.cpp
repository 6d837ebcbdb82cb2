// The timing updater of a simulated 4130 LV through the exports: the
// timing state, its resynchronisation, the timing update and the board
// time, on the board as the project describes it (no timing function) and
// on one whose listing adds a GPS timing function.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

class TimingUpdate : public HostTest {
 protected:
  void startAndOpen() {
    writeConfiguration(oneSimulated4130Lv());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
};

TEST_F(TimingUpdate, ABoardWithoutTimingFunctionReportsNoTimingState) {
  ASSERT_NO_FATAL_FAILURE(startAndOpen());
  const NumberAnswer state = getUntouched(0, CMD_TIMING_STATE);
  EXPECT_EQ(state.result, WARNING_TIMINGSTATE_NOTIMINGMODE);
  EXPECT_EQ(state.value, 0xFFFF);
  // No resynchronisation either, and the timing update writes nothing.
  EXPECT_EQ(api().SetParam_i32(0, CMD_TIMING_STATE, 0), WARNING_TIMINGSTATE_NOTIMINGMODE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0xBC), 0u);
  EXPECT_EQ(simulatedBar1Register(0xAC), 0u);
  // The board is in no timing mode.
  EXPECT_EQ(getUntouched(0, CMD_TIMING_TIME).result, WARNING_TIMINGSTATE_NOTIMINGMODE);
}

TEST_F(TimingUpdate, TheLegacyUpdaterHasNoMicrocontrollerBytes) {
  ASSERT_NO_FATAL_FAILURE(startAndOpen());
  // 0x0511 with address 0x0010 in the upper half: controller address
  // 0x00FF0010; the legacy updater offers none and the value stays.
  for (int32_t command : {0x00100511, 0x00100510}) {
    const NumberAnswer answer = getUntouched(0, command);
    EXPECT_EQ(answer.result, WARNING_FUNCTION_NOT_IMPLEMENTED) << std::hex << command;
    EXPECT_EQ(answer.value, kUntouched) << std::hex << command;
  }
}

// The 4130 LV with a timing function whose time source defaults to GPS.
class GpsTimingBoard : public TimingUpdate {
 protected:
  bool runWithTimingListing() {
    if (inInstalledCopy()) return false;
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        listingsWith4130LvInsert("</AcqProp>",
                                 "<Timing><TimeSource Default=\"1\"><ID0>IRIG</ID0><ID1>GPS</ID1></TimeSource>"
                                 "<Enable Default=\"1\"><ID0>False</ID0><ID1>True</ID1></Enable></Timing>"));
  }
};

TEST_F(GpsTimingBoard, TheStateIsOneAndTwoWhileAResyncRuns) {
  if (runWithTimingListing()) return;
  ASSERT_NO_FATAL_FAILURE(startAndOpen());
  EXPECT_EQ(getText("BoardId0/AcqProp/Timing", "TimeSource").text, "GPS");

  // The simulated control word reads bits 16 and 18: state 1.
  NumberAnswer state = getUntouched(0, CMD_TIMING_STATE);
  EXPECT_EQ(state.result, 0);
  EXPECT_EQ(state.value, 1);

  // The timing update writes the mode word: GPS is source 00, Enable sets
  // bit 1 and the time format bit 8 is set: 0x102. No correction limit is
  // set: 0.
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0xBC), 0x102u);

  // A set requests a resynchronisation: the word read back (with the
  // status bits 16 and 18, 0x50000) and bit 0. With GPS the request stays
  // set and the state reads 2 while the board is busy with it.
  EXPECT_EQ(api().SetParam_i32(0, CMD_TIMING_STATE, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0xBC), 0x50103u);
  state = getUntouched(0, CMD_TIMING_STATE);
  EXPECT_EQ(state.result, 0);
  EXPECT_EQ(state.value, 2);
}

TEST_F(GpsTimingBoard, TheBoardTimeIsTheSimulatorsClock) {
  if (runWithTimingListing()) return;
  ASSERT_NO_FATAL_FAILURE(startAndOpen());
  const std::time_t before = std::time(nullptr);
  // The 4130 LV runs no timing operation mode: a warning, with the time
  // read all the same.
  EXPECT_EQ(getUntouched(0, CMD_TIMING_TIME).result, WARNING_TIMINGSTATE_NOTIMINGMODE);
  const std::time_t after = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&before, &utc);
  EXPECT_EQ(getText("BoardId0/AcqProp/Timing/SystemTime", "Year").text, std::to_string(utc.tm_year + 1900));
  const long second = std::stol(getText("BoardId0/AcqProp/Timing/SystemTime", "Sec").text);
  const long expected = utc.tm_hour * 3600L + utc.tm_min * 60L + utc.tm_sec;
  // Within the time the call took (a day change aside).
  EXPECT_GE(second, expected);
  EXPECT_LE(second, expected + static_cast<long>(after - before) + 1);
}

// The 4130 LV with a timing function whose settings reach its registers:
// the external clock divider (BAR1 0xC8, 24 bits) and the control value
// (BAR1 0xD4, 32 bits), each masked to its field, and the delay
// compensation (BAR1 0xCC) in milliseconds and cycles of the system clock.
class TimingRegistersBoard : public TimingUpdate {
 protected:
  bool runWithTimingListing() {
    if (inInstalledCopy()) return false;
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        listingsWith4130LvInsert(
            "</AcqProp>",
            "<Timing><TimeSource Default=\"1\"><ID0>IRIG</ID0><ID1>GPS</ID1></TimeSource>"
            "<OptionExtClkDiv Default=\"0\" ProgMin=\"1\" ProgMax=\"100000000\"><ID0>1</ID0></OptionExtClkDiv>"
            "<ControlValue Default=\"0\" ProgMin=\"0\" ProgMax=\"5000000000\"><ID0>0</ID0></ControlValue>"
            "<DelayComp Default=\"0\" ProgMin=\"-1000\" ProgMax=\"1000\"><ID0>0</ID0></DelayComp>"
            "</Timing>"));
  }
};

// A value too big for its field is written masked to the field and the
// update answers 100010.
TEST_F(TimingRegistersBoard, AValueBeyondItsFieldIsMaskedAndRefused) {
  if (runWithTimingListing()) return;
  ASSERT_NO_FATAL_FAILURE(startAndOpen());
  const std::string timing = "BoardId0/AcqProp/Timing";
  const struct {
    const char* item;
    const char* value;
    uint32_t offset;
    uint32_t written;
    int result;
  } cases[] = {
      {"OptionExtClkDiv", "1000", 0xC8, 1000, 0},
      {"ControlValue", "4000000000", 0xD4, 4000000000u, 0},
      // 20 000 000 & 0xFFFFFF = 0x312D00.
      {"OptionExtClkDiv", "20000000", 0xC8, 0x312D00, ERR_INTERNAL_ERROR},
      // 2^32 in 32 bits.
      {"ControlValue", "4294967296", 0xD4, 0, ERR_INTERNAL_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.value);
    ASSERT_EQ(setText(timing, "OptionExtClkDiv", "1000"), 0);
    ASSERT_EQ(setText(timing, "ControlValue", "0"), 0);
    ASSERT_EQ(setText(timing, c.item, c.value), 0);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), c.result);
    EXPECT_EQ(simulatedBar1Register(c.offset), c.written);
  }
}

// The listing gives the 4130 LV's system clock as 80000000 Hz; the
// compensation counts its cycles in MHz: 2.5 ms is 2 whole milliseconds in
// bits 31..20 and 0.5 x 80 x 1000 = 40000 cycles below.
TEST_F(TimingRegistersBoard, TheDelayCompensationCountsCyclesOfTheSystemClock) {
  if (runWithTimingListing()) return;
  ASSERT_NO_FATAL_FAILURE(startAndOpen());
  const struct {
    const char* delay;
    uint32_t written;
  } cases[] = {{"2.5", 2u << 20 | 40000u}, {"-0.25", 999u << 20 | 60000u}, {"0.125", 10000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay);
    ASSERT_EQ(setText("BoardId0/AcqProp/Timing", "DelayComp", c.delay), 0);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_TIMING, 0), 0);
    EXPECT_EQ(simulatedBar1Register(0xCC), c.written);
  }
}

}  // namespace
}  // namespace korva_host
