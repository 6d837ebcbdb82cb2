// The common init functions: the chips each addresses on which bus, in
// which order, and how each forms its result.
#include <gtest/gtest.h>

#include <functional>

#include "../src/BringUpSteps.h"
#include "ApiErrorCodes.h"
#include "CommonInitFunctions.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

using i2c_test::BusByte;
using i2c_test::BusCase;

// A counter channel's AD5627R (write address 0x18): both outputs powered
// up, the internal reference on.
const std::string kDacPowerUp = "S 18 20 00 03 P";
// The command byte and data differ from the power-up transfer (38 00 01 against 20 00 03), so the
// order of the two phases can be read from the bus log.
const std::string kDacInternalReference = "S 18 38 00 01 P";

// Each copy gets a leading space, so the result can be appended straight to kLm73 or another
// transfer. Zero times gives an empty string, which adds nothing to the expected log.
std::string repeated(const std::string& transfer, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += " " + transfer;
  return text;
}

// initKorvaCNT on a board with that many counter channels.
std::function<int()> counterWithChannels(std::uint32_t channels) {
  // The channel count is written when the case runs, not when the table is built. Writing it at
  // once would leave both counter cases with the count of the last one built, 0. The count is
  // captured by value because the parameter is gone by then.
  return [channels] {
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountCNT = channels;
    return initKorvaCNT(0);
  };
}

using CommonInitTest = BringUpFixture;

TEST_F(CommonInitTest, EachFunctionSetsUpItsChips) {
  const std::vector<std::uint32_t> counterBuses{0x10000, 0x20000, 0x40000, 0x80000};
  // For four channels the list has 11 selections: one for the LM73, four buses for the power-up
  // pass, the same four for the reference pass, and two for the expander's two register writes.
  std::vector<std::uint32_t> counterSelections{0x4000000};
  for (int pass = 0; pass < 2; ++pass)
    counterSelections.insert(counterSelections.end(), counterBuses.begin(), counterBuses.end());
  counterSelections.insert(counterSelections.end(), {0x4000000, 0x4000000});

  // The expander addresses follow 0x70 plus twice the hardware address: 0 gives 0x70 and 3 gives
  // 0x76. Register 3 is written before register 2, and only the base function goes on to write
  // register 1.
  const BusCase cases[] = {
      {"base: expander at hardware address 0 on the second base-board bus, driven high",
       [] { return initKorvaBase(0); },
       nullptr,
       {},
       ERR_NONE,
       kLm73 + " S 70 03 00 P S 70 02 00 P S 70 01 FF P",
       {0x4000000, 0x8000000, 0x8000000, 0x8000000},
       nullptr},
      {"CAN: expander at hardware address 3 made outputs, its output register untouched",
       [] { return initKorvaCAN(0); },
       nullptr,
       {},
       ERR_NONE,
       kLm73 + " S 76 03 00 P S 76 02 00 P",
       {0x4000000, 0x4000000, 0x4000000},
       nullptr},
      {"counter, 4 channels: every DAC powered up before any internal reference",
       counterWithChannels(4),
       nullptr,
       {},
       ERR_NONE,
       kLm73 + repeated(kDacPowerUp, 4) + repeated(kDacInternalReference, 4) + " S 7C 03 00 P S 7C 02 00 P",
       counterSelections,
       nullptr},
      {"counter without channels",
       counterWithChannels(0),
       nullptr,
       {},
       ERR_NONE,
       kLm73 + " S 7C 03 00 P S 7C 02 00 P",
       {0x4000000, 0x4000000, 0x4000000},
       nullptr},
  };
  for (const BusCase& c : cases) expectBusCase(c);
}

TEST_F(CommonInitTest, AFailedSensorWriteIsEachFunctionsResult) {
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountCNT = 2;
  // Only the sensor's address byte is refused, so the chips addressed after it still answer and
  // the one failure comes from the LM73 step.
  const auto refuseSensor = [](const BusByte& b) { return b.start && b.byte == 0x92; };
  const struct Case {
    const char* name;
    int (*function)(int);
  } cases[] = {{"base", &initKorvaBase}, {"CAN", &initKorvaCAN}, {"counter", &initKorvaCNT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus->clear();
    bus->refuse = refuseSensor;
    EXPECT_EQ(c.function(0), ERR_SET_VALUE);
    // The refused sensor write leaves nothing in the log, so any text in it must come from a step
    // after the failure.
    EXPECT_NE(bus->log(), "") << "the later steps still run";
  }
}

TEST_F(CommonInitTest, TheCounterAndCanResultIsTheLastFailureButNeverAWarningOverAnError) {
  // Silent DACs: their calls fail, the expander after them succeeds.
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountCNT = 2;
  // Refusing only 0x18 lets the expander at 0x7C succeed last, which shows that a later success
  // doesn't overwrite the DAC failure.
  bus->refuse = [](const BusByte& b) { return b.start && b.byte == 0x18; };
  EXPECT_EQ(initKorvaCNT(0), ERR_SET_VALUE);
  EXPECT_EQ(bus->log(), kLm73 + " S 7C 03 00 P S 7C 02 00 P");

  // Positive codes are errors and negative ones warnings. A zero step keeps the result, a positive
  // step replaces it, and a negative step replaces it unless it is already positive. So -5 then -7
  // gives -7, while 776 then -5 stays 776.
  const struct Case {
    int result, step, expected;
  } steps[] = {
      {0, 0, 0},
      {0, ERR_SET_VALUE, ERR_SET_VALUE},
      {ERR_SET_VALUE, 0, ERR_SET_VALUE},
      {ERR_SET_VALUE, -5, ERR_SET_VALUE},  // a warning never replaces an error
      {ERR_SET_VALUE, ERR_GET_VALUE, ERR_GET_VALUE},
      {-5, ERR_SET_VALUE, ERR_SET_VALUE},
      {-5, -7, -7},
      {0, -5, -5},
  };
  for (const Case& s : steps)
    EXPECT_EQ(board_init::takeStepResult(s.result, s.step), s.expected) << s.result << " then " << s.step;
}

}  // namespace
}  // namespace board_init_test
