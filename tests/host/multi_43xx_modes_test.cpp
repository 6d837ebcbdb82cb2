// The 43XX_MULTI boards' AI modes through the exports: every mode of the
// listing with its input types set, updated and acquired on each entry;
// the front-end bits of the modes, the excitation DAC codes and PWM bytes
// the excitation rules give, and the corrections the modes bring to the
// channel's FPGA scaling.
#include <chrono>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "front_end_chips.h"
#include "multi_43xx_entries.h"
#include "sim_support.h"

namespace korva_host {
namespace {

using namespace multi_43xx;

// The chip `part` behind AI channel `channel`'s multiplexer port of the
// four-channel board (bus 0x40000, port = channel).
pugi::xml_node frontEndChip(pugi::xml_document& document, int channel, const std::string& part) {
  return korva_host::frontEndChip(document, "40000", channel, part);
}

uint32_t tca6424Output(int channel) {
  pugi::xml_document document;
  return expanderGroup(frontEndChip(document, channel, "TCA6424"), "Output");
}

// The AD5667's two DAC codes: A the excitation voltage, B the current
// limit.
std::pair<uint32_t, uint32_t> ad5667Codes(int channel) { return korva_host::ad5667Codes("40000", channel); }

// The chips the channel's AD5667 saw addressed on its port after its own
// codes ("FramesSinceUpdate": 7-bit addresses; the second TCA6408 is 21H,
// written with the TCA6424 22H in the expander step; the analog low-pass
// writes the TCA6424 alone after the DAC in every order).
std::string framesAfterTheDacCodes(int channel) {
  pugi::xml_document document;
  return frontEndChip(document, channel, "AD5667").child("FramesSinceUpdate").text().get();
}

uint32_t pwmByteOf4ChannelBoard(int channel) { return (simulatedBar1Register(0xEC) >> (8 * channel)) & 0xFFu; }

// The listing's neutral calibration of the AD5667: "AI_ExcVoltage" 0..24 V
// on codes 0..60000, "AI_ExcCur" (high range, tag 0) 5..100 mA on codes
// 3000..60000. Exact in whole codes for the values below.
uint32_t voltageCode(double volts) { return static_cast<uint32_t>(volts * 60000.0 / 24.0); }
uint32_t currentLimitCode(double milliamperes) {
  return static_cast<uint32_t>(3000.0 + (milliamperes - 5.0) * (60000.0 - 3000.0) / (100.0 - 5.0));
}

class Multi43xxModes : public OneEntryTest {
 protected:
  static void set(int channel, const Settings& settings) {
    for (const auto& [item, value] : settings)
      EXPECT_EQ(setText("BoardId0/AI" + std::to_string(channel), item, value), 0)
          << "AI" << channel << " " << item << " " << value;
  }
  static int update() { return api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 100000); }
};

// Every mode with the input types that switch the front end differently.
const Settings kModes[] = {
    {{"Mode", "Resistance"}, {"InputType", "Input"}},      {{"Mode", "Resistance"}, {"InputType", "3Wire"}},
    {{"Mode", "RTD-Temperature"}, {"InputType", "3Wire"}}, {{"Mode", "Bridge"}, {"InputType", "BRFULL5W"}},
    {{"Mode", "Bridge"}, {"InputType", "BRQUARTER3W"}},    {{"Mode", "Bridge"}, {"InputType", "CompletionVoltage"}},
    {{"Mode", "Current"}, {"InputType", "Input"}},         {{"Mode", "Current"}, {"InputType", "CURRLOOP"}},
    {{"Mode", "Potentiometer"}, {"InputType", "Input"}},   {{"Mode", "ExcCurrentMonitor"}, {"InputType", "Input"}},
    {{"Mode", "ExcVoltMonitor"}, {"InputType", "Input"}},  {{"Mode", "Calibration"}, {"InputType", "CalSource"}},
    {{"Mode", "IEPE"}, {"InputType", "IEPECurrent"}},      {{"Mode", "IEPE"}, {"InputType", "IEPEBias"}},
    {{"Mode", "Voltage"}, {"InputType", "Input"}},
};

TEST_F(Multi43xxModes, EveryModeUpdatesOnEveryEntryAndTheBoardAcquires) {
  for (const Entry& entry : {k4, k8, k4Hf}) {
    SCOPED_TRACE(entry.baseModel);
    ASSERT_NO_FATAL_FAILURE(open(entry));
    for (int channel = 0; channel < entry.channels; ++channel) set(channel, {{"Used", "True"}});
    // Each mode on one channel after the other, the others spread over the
    // board's channels so that they stay set for the acquisition.
    int channel = 0;
    for (const Settings& mode : kModes) {
      SCOPED_TRACE(mode[0].second + " " + mode[1].second);
      set(channel, mode);
      EXPECT_EQ(update(), 0) << developerLog();
      channel = (channel + 1) % entry.channels;
    }
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
    ASSERT_EQ(buildRingOfBoard0(1000, 16), 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), 0);
    int32_t waiting = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waiting < 1000 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      waiting = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE).value;
    }
    EXPECT_GE(waiting, 1000);
    EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), 0);
    stop();
  }
}

// The front end of the modes on channel 1 of the four-channel board: the
// supply selection (bits 1..0), the input switches (11..8), the return
// (16) and the completion resistor (22..20, code 7 - ID of the resistor in
// "Variable/BridgeRes": 350 Ohm is ID1, the current loop's 120 Ohm shunt
// ID0).
TEST_F(Multi43xxModes, TheFrontEndSwitchesFollowTheMode) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  set(1, {{"Used", "True"}});
  constexpr uint32_t kMask = 0x710F03u;
  const struct Case {
    Settings settings;
    uint32_t bits;
  } cases[] = {
      {{{"Mode", "Bridge"}, {"InputType", "BRQUARTER3W"}}, 0x610800},
      {{{"Mode", "Bridge"}, {"InputType", "CompletionVoltage"}}, 0x610600},
      {{{"Mode", "Current"}, {"InputType", "CURRLOOP"}}, 0x710600},
      {{{"Mode", "Current"}, {"InputType", "Input"}}, 0x700F00},
      {{{"Mode", "Potentiometer"}, {"InputType", "Input"}}, 0x710800},
      {{{"Mode", "ExcCurrentMonitor"}, {"InputType", "Input"}}, 0x710F01},
      {{{"Mode", "ExcVoltMonitor"}, {"InputType", "Input"}}, 0x710F02},
      {{{"Mode", "RTD-Temperature"}, {"InputType", "3Wire"}}, 0x710100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings[0].second + " " + c.settings[1].second);
    set(1, c.settings);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(tca6424Output(1) & kMask, c.bits) << std::hex << tca6424Output(1);
  }
}

// The excitation rules: a voltage draws at most min(100 mA, P / V) with
// the budget P 1000 mW at 24 V (in whatever unit) and 650 mW otherwise; a
// current gets 24 V up to P / 24, 10 V up to P / 10, at most 15 V in the
// resistance modes. The AD5667 holds voltage and limit, the PWM byte
// follows the voltage.
TEST_F(Multi43xxModes, TheExcitationGivesTheDacCodesAndThePwm) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  set(1, {{"Used", "True"}});
  const struct Case {
    Settings settings;
    double volts;
    double limitMa;
    uint32_t pwm;
  } cases[] = {
      {{{"Mode", "Voltage"}, {"Excitation", "10 V"}}, 10.0, 65.0, 21},
      {{{"Mode", "Voltage"}, {"Excitation", "24 V"}}, 24.0, 1000.0 / 24.0, 40},
      {{{"Mode", "Voltage"}, {"Excitation", "24000 mV"}}, 24.0, 1000.0 / 24.0, 40},
      {{{"Mode", "Voltage"}, {"Excitation", "15 V"}}, 15.0, 650.0 / 15.0, 27},
      {{{"Mode", "Voltage"}, {"Excitation", "5 V"}}, 5.0, 100.0, 14},
      {{{"Mode", "Voltage"}, {"Excitation", "5.01 V"}}, 5.01, 100.0, 14},
      {{{"Mode", "Bridge"}, {"Excitation", "30 mA"}}, 10.0, 30.0, 21},
      {{{"Mode", "Bridge"}, {"Excitation", "20 mA"}}, 24.0, 20.0, 40},
      {{{"Mode", "Resistance"}, {"Excitation", "20 mA"}}, 15.0, 20.0, 27},
      {{{"Mode", "Resistance"}, {"Excitation", "30 mA"}}, 10.0, 30.0, 21},
      {{{"Mode", "Resistance"}, {"Excitation", "2 mA"}}, 15.0, 2.0, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings[0].second + " " + c.settings[1].second);
    set(1, c.settings);
    EXPECT_EQ(update(), 0);
    const auto [voltage, limit] = ad5667Codes(1);
    EXPECT_EQ(voltage, voltageCode(c.volts));
    // Below 5 mA the low current range has its own points.
    if (c.limitMa >= 5.0) {
      EXPECT_NEAR(limit, currentLimitCode(c.limitMa), 1.0);
    }
    EXPECT_EQ(pwmByteOf4ChannelBoard(1), c.pwm);
  }
}

// The current range's order, per channel: leaving the low range (bit 23,
// below 5 mA) the AD5667 takes its high-range codes before the TCA6424
// switches the range, so that the expander is written after the DAC; every
// other transition writes the expanders first and the DAC last. Channel 2
// leaves the low range after channel 1 has already left it: its own history
// decides, not channel 1's.
TEST_F(Multi43xxModes, LeavingTheLowCurrentRangeWritesTheDacFirstPerChannel) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  for (const int channel : {1, 2})
    set(channel, {{"Used", "True"}, {"Mode", "Resistance"}, {"InputType", "Input"}, {"Excitation", "2 mA"}});
  EXPECT_EQ(update(), 0);
  const struct Step {
    int channel;
    const char* excitation;
    bool lowRange;
    bool dacFirst;
  } steps[] = {
      {1, "2 mA", true, false},    // low -> low
      {1, "20 mA", false, true},   // low -> high
      {2, "20 mA", false, true},   // low -> high, after channel 1 left it
      {1, "10 mA", false, false},  // high -> high
      {2, "1 mA", true, false},    // high -> low
      {2, "30 mA", false, true},   // low -> high
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.channel) + " " + step.excitation);
    set(step.channel, {{"Excitation", step.excitation}});
    EXPECT_EQ(update(), 0);
    EXPECT_EQ((tca6424Output(step.channel) >> 23) & 1u, step.lowRange ? 1u : 0u);
    const std::string after = framesAfterTheDacCodes(step.channel);
    EXPECT_EQ(after.find("21H") != std::string::npos, step.dacFirst) << after;
  }
}

// The FPGA gain of a channel (BAR1 0x104 + 8 * channel, 24-bit mantissa
// of gain * 524287) doubles with the three-wire return of a resistance
// channel: its special gain is 2.
TEST_F(Multi43xxModes, AThreeWireResistanceDoublesTheChannelsGain) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  for (const int channel : {1, 2})
    set(channel, {{"Used", "True"}, {"Mode", "Resistance"}, {"InputType", "Input"}, {"Excitation", "1 mA"}});
  set(2, {{"InputType", "3Wire"}});
  EXPECT_EQ(update(), 0);
  const uint32_t twoWire = simulatedBar1Register(0x104 + 8 * 1) & 0xFFFFFFu;
  const uint32_t threeWire = simulatedBar1Register(0x104 + 8 * 2) & 0xFFFFFFu;
  ASSERT_NE(twoWire, 0u);
  EXPECT_NEAR(static_cast<double>(threeWire), 2.0 * twoWire, 2.0);
}

// The internal shunt of a bridge channel (350 Ohm at 5 V) for its shunt
// target t (mV/V), kept within r * 1e-5 / 2U .. r * 7.5e-5 / 2U: with
// k = t / 1000 + 0.5 the shunt is (k - 1) r / (1 - 2k), its current
// (1 - k) / shunt * U, in the MCP4725 code on the listing's 0..1000 uA over
// 0..4000. A shorted bridge has no shunt.
TEST_F(Multi43xxModes, TheBridgeShuntFollowsTheTargetAndReachesItsDac) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  set(1, {{"Used", "True"}, {"Mode", "Bridge"}, {"InputType", "BRFULL"}, {"Excitation", "5 V"}});
  ASSERT_EQ(getText("BoardId0/AI1", "ShuntTarget").text, "1 mV/V");
  ASSERT_EQ(getText("BoardId0/AI1", "bridgeres").text, "350");
  // k = 0.501: 0.499 * 350 / 0.002 = 87325 Ohm; 0.499 / 87325 * 5 V =
  // 28.57 uA, code 114.
  EXPECT_EQ(getText("BoardId0/AI1", "shuntresistance").text, "87325 Ohm");
  EXPECT_EQ(update(), 0);
  pugi::xml_document document;
  EXPECT_EQ(frontEndChip(document, 1, "MCP4725").child("Registers").child("D").text().as_uint(), 114u);

  // 10 mV/V is beyond 350 * 7.5e-5 / 10 V = 2.625 mV/V: k = 0.502625,
  // 0.497375 * 350 / 0.00525 = 33158.33 Ohm.
  EXPECT_EQ(setText("BoardId0/AI1", "ShuntTarget", "10 mV/V"), WARNING_AI_SHUNTRESISTANCE_ADJUSTED);
  EXPECT_EQ(getText("BoardId0/AI1", "ShuntTarget").text, "2.625 mV/V");
  EXPECT_EQ(getText("BoardId0/AI1", "shuntresistance").text, "33158.332031 Ohm");

  set(1, {{"InputType", "Short"}});
  EXPECT_EQ(getText("BoardId0/AI1", "shuntresistance").text, "PARAM_NOT_USED");
}

// The base EEPROM's corrections of channel 0 (current shunt 120 Ohm 1.25,
// current monitor gain 0.5, voltage monitor gain 2 and offset) reach its
// FPGA gain (BAR1 0x104 + 8 * channel) against channel 1's neutral ones.
TEST_F(Multi43xxModes, TheCurrentAndMonitorCorrectionsScaleTheChannel) {
  const std::string entry = R"(<BaseEEPROM Name="KORVA-43xx-MULTI-4">)";
  // The built listing as the library reads it: one element a line.
  const std::string gain = "\n            <Gain>1</Gain>";
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY,
                         listingsWithEdits({{entry, "<CorrFactor>1</CorrFactor>", "<CorrFactor>1.25</CorrFactor>"},
                                            {entry, "<ExcCurMonitor>" + gain, "<ExcCurMonitor><Gain>0.5</Gain>"},
                                            {entry, "<ExcVoltMonitor>" + gain + "\n            <Offset>0</Offset>",
                                             "<ExcVoltMonitor><Gain>2</Gain><Offset>0.01</Offset>"}})))
    return;
  ASSERT_NO_FATAL_FAILURE(open(k4));
  const struct Case {
    Settings settings;
    double ratio;
  } cases[] = {
      {{{"Mode", "Current"}, {"InputType", "Input"}}, 1.25},
      {{{"Mode", "ExcCurrentMonitor"}, {"InputType", "Input"}}, 0.5},
      {{{"Mode", "ExcVoltMonitor"}, {"InputType", "Input"}}, 2.0},
      {{{"Mode", "Voltage"}, {"InputType", "Input"}}, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings[0].second);
    for (const int channel : {0, 1}) {
      set(channel, {{"Used", "True"}});
      set(channel, c.settings);
    }
    EXPECT_EQ(update(), 0);
    const uint32_t corrected = simulatedBar1Register(0x104) & 0xFFFFFFu;
    const uint32_t neutral = simulatedBar1Register(0x104 + 8) & 0xFFFFFFu;
    ASSERT_NE(neutral, 0u);
    EXPECT_NEAR(static_cast<double>(corrected), c.ratio * neutral, 2.0);
  }
  // The voltage monitor's offset moves channel 0's offset only.
  set(0, {{"Mode", "ExcVoltMonitor"}});
  set(1, {{"Mode", "ExcVoltMonitor"}});
  EXPECT_EQ(update(), 0);
  EXPECT_NE(simulatedBar1Register(0x100), simulatedBar1Register(0x100 + 8));
}

}  // namespace
}  // namespace korva_host
