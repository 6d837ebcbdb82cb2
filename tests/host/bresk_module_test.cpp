// The Bresk I/O module through the exports: the bring-up of its front
// ends, the front-end byte and duty words an update writes, the
// calibration short and external-reference routing over all channels,
// the common-mode trims, the IIR stage, the acquisition and the TEDS.
#include "bresk_module.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "acquired_channels.h"
#include "channel_stats.h"

namespace korva_host {
namespace {

constexpr uint32_t kCalShort = 1u << 20;

// The duty words of the listing's points, on the line through 0: the
// excitation 10 V -> 40000, the sensor supply 24 V -> 60000.
constexpr uint32_t excitationWord(double volts) { return static_cast<uint32_t>(volts / 10.0 * 40000.0); }
constexpr uint32_t supplyWord(double volts) { return static_cast<uint32_t>(volts / 24.0 * 60000.0); }

TEST_F(BreskModule, TheOpenSetsEveryFrontEndAsOutputsWithItsTrim) {
  ASSERT_NO_FATAL_FAILURE(open());
  for (int channel = 0; channel < kBreskChannels; ++channel) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(breskFrontEnd(channel, "Configuration"), 0u) << "every pin an output";
    EXPECT_EQ(breskTrim(channel), 64u) << "the EEPROM's trim";
    EXPECT_EQ(breskFrontEnd(channel), 0x44u) << "not in use";
  }
  EXPECT_EQ(breskModuleExpander("Configuration"), 0u);
}

// The byte of AI0 (AI4 beside it on the second multiplexer): the range
// pattern of the range's RangeDef ID (0.1, 0.5, 1, 2, 5, 10 V), bit 0 the
// sensor supply, bit 1 the self-calibration inputs, bit 5 the half bridge.
TEST_F(BreskModule, TheFrontEndByteFollowsRangeInputAndSupply) {
  ASSERT_NO_FATAL_FAILURE(open());
  const struct Case {
    const char* name;
    Settings settings;
    uint32_t byte;
  } cases[] = {
      {"unused", {{"Used", "False"}, {"SensorSupply", "24 V"}}, 0x44},
      {"0.1 V", {{"Used", "True"}, {"Mode", "Voltage"}, {"range", "0.1 V"}, {"InputType", "Input"}}, 0x44},
      {"0.5 V with supply", {{"range", "0.5 V"}, {"SensorSupply", "5 V"}}, 0x84 | 0x01},
      {"1 V shorted", {{"range", "1 V"}, {"SensorSupply", "0 V"}, {"InputType", "Short"}}, 0x08 | 0x02},
      {"2 V on the calibration source", {{"range", "2 V"}, {"InputType", "CalSource"}}, 0x48 | 0x02},
      {"5 V on the external reference", {{"range", "5 V"}, {"InputType", "ExtRef"}}, 0x88 | 0x02},
      {"10 V with supply", {{"range", "10 V"}, {"InputType", "Input"}, {"SensorSupply", "24 V"}}, 0xC8 | 0x01},
      // 20 mV/V of 5 V: 0.1 V, hardware range ID0.
      {"half bridge",
       {{"Mode", "Bridge"}, {"InputType", "BRHALF"}, {"range", "20 mV/V"}, {"Excitation", "5 V"}},
       0x44 | 0x20},
      {"excitation monitor at 1 V", {{"Mode", "ExcVoltMonitor"}, {"range", "1 V"}}, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(0, c.settings);
    set(4, c.settings);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(breskFrontEnd(0), c.byte);
    EXPECT_EQ(breskFrontEnd(4), c.byte);
  }
  // The monitor takes hardware range ID2 alone, so its mode lists 1 V
  // only: 2 V is refused by the setter and the expander keeps its byte.
  EXPECT_EQ(setText("BoardId0/AI0", "range", "2 V"), ERROR_AI_RANGE_NOT_VALID);
  EXPECT_EQ(getText("BoardId0/AI0", "range").text, "1 V");
  set(4, {{"Mode", "Voltage"}, {"range", "10 V"}, {"SensorSupply", "0 V"}});
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(breskFrontEnd(0), 0x10u);
  EXPECT_EQ(breskFrontEnd(4), 0xC8u) << "the other channels are updated";
}

TEST_F(BreskModule, TheDutyWordsFollowExcitationAndSupply) {
  ASSERT_NO_FATAL_FAILURE(open());
  set(0, {{"Used", "True"}, {"Mode", "Voltage"}, {"SensorSupply", "12 V"}});
  set(1, {{"Used", "True"}, {"Mode", "Voltage"}, {"SensorSupply", "0 V"}});
  set(2, {{"Used", "True"}, {"Mode", "Bridge"}, {"Excitation", "5 V"}});
  set(3, {{"Used", "True"}, {"Mode", "ExcVoltMonitor"}, {"Excitation", "2.5 V"}});
  set(5, {{"Used", "False"}, {"Mode", "Bridge"}, {"Excitation", "10 V"}});
  EXPECT_EQ(update(), 0);
  const struct {
    int channel;
    uint32_t excitation, supply;
  } expected[] = {
      {0, 0, supplyWord(12.0)},
      // Off, the supply rests at 2 V.
      {1, 0, supplyWord(2.0)},
      {2, excitationWord(5.0), supplyWord(2.0)},
      {3, excitationWord(2.5), supplyWord(2.0)},
      // A channel not in use gets no excitation.
      {5, 0, supplyWord(2.0)},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.channel);
    EXPECT_EQ(simulatedBar1Register(0x700 + 4 * e.channel), e.excitation);
    EXPECT_EQ(simulatedBar1Register(0x720 + 4 * e.channel), e.supply);
  }
  EXPECT_EQ(breskFrontEnd(0) & 0x01, 0x01u);
  EXPECT_EQ(breskFrontEnd(1) & 0x01, 0x00u);
}

// Bit 20 of 0x740 while every channel is on the calibration source; one
// channel shorted clears it, in use or not. The reference PWM in bits
// 0..19 stays.
TEST_F(BreskModule, TheCalibrationShortNeedsEveryChannelOnTheSource) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(setText("BoardId0/ARef0", "Mode", "RefPos"), 0);
  ASSERT_EQ(setText("BoardId0/ARef0", "Value", "2.5 V"), 0);
  setAll({{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "CalSource"}});
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0x740), kCalShort | 2500u);
  set(6, {{"Used", "False"}, {"InputType", "Short"}});
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(simulatedBar1Register(0x740), 2500u);
}

TEST_F(BreskModule, AnExternalReferenceChannelSwitchesTheModuleExpander) {
  ASSERT_NO_FATAL_FAILURE(open());
  setAll({{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "Input"}});
  for (const auto& [input, expander] : {std::pair{"ExtRef", 1u}, std::pair{"Input", 0u}}) {
    SCOPED_TRACE(input);
    set(5, {{"InputType", input}});
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(breskModuleExpander(), expander);
  }
}

// A tuning text above the potentiometer's 127 is clamped with a warning, an
// empty one takes the middle 64; the bring-up and the trim command 0x0430
// both write them.
TEST_F(BreskModule, TheTrimsComeFromTheEepromWithinSevenBits) {
  // AI0..AI2 in turn: the first trims of the defaults.
  if (runWithEepromEdits(
          {{"<ID0>64</ID0>", "<ID0>200</ID0>"}, {"<ID0>64</ID0>", "<ID0>17</ID0>"}, {"<ID0>64</ID0>", "<ID0></ID0>"}}))
    return;
  ASSERT_NO_FATAL_FAILURE(open());
  const uint32_t trims[] = {127, 17, 64, 64};
  for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(breskTrim(channel), trims[channel]) << channel;
  EXPECT_EQ(api().SetParam_i32(0, 0x0430, 0), WARNING_AI_CAL_CMR_ADJUSTED);
  EXPECT_EQ(api().SetParam_i32(0, 0x0430, 1), 0);
  EXPECT_EQ(api().SetParam_i32(0, 0x0430, 100000), WARNING_AI_CAL_CMR_ADJUSTED);
}

// The low-pass IIR of a channel in its stage (control 0x2F0, four
// sections from 0x200 and the common register 0x240); "Off" the bypass.
TEST_F(BreskModule, TheIirLowPassIsWrittenOrBypassed) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ, 0), 0);
  set(2, {{"Used", "True"}, {"Mode", "Voltage"}, {"iirfilter_val", "Off"}});
  EXPECT_EQ(update(), 0);
  const std::map<std::string, std::string> bypass = iirCapture(2, 0x2F0);
  ASSERT_FALSE(bypass.empty());
  EXPECT_TRUE(bypass.count("0240"));
  set(2, {{"iirfilter_val", "1000"}});
  EXPECT_EQ(update(), 0);
  const std::map<std::string, std::string> designed = iirCapture(2, 0x2F0);
  EXPECT_NE(designed, bypass);
  for (const auto& [address, value] : designed)
    EXPECT_TRUE(address == "0240" || (address >= "0200" && address < "0240")) << address;
}

// The used channels acquire: the simulator's sines of R / 100 and R / 40 Hz
// on AI0 and AI1, a signal on every used channel.
TEST_F(BreskModule, TheUsedChannelsAcquireTheirGeneratorsSignals) {
  constexpr int kRate = 10000;
  constexpr int kUsed = 4;
  ASSERT_NO_FATAL_FAILURE(open());
  for (int channel = 0; channel < kBreskChannels; ++channel)
    set(channel, {{"Used", channel < kUsed ? "True" : "False"}, {"Mode", "Voltage"}, {"range", "10 V"}});
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", std::to_string(kRate)), 0);
  ASSERT_EQ(buildRingOfBoard0(1000, 16), 0);
  const TextAnswer descriptor = getText("BoardId0/AIAll", "ScanDescriptor_v3");
  ASSERT_EQ(descriptor.result, 0);
  KorvaSampleSlot unused;
  EXPECT_NE(korvaFindSampleSlot(descriptor.text.c_str(), "AI5", &unused), 0) << "AI5 is not used";
  const AcquiredChannels acquired = acquireChannels(kUsed, kRate, 1000, 0.8);
  EXPECT_GE(acquired.taken, 4000);
  expectGeneratorSignals(acquired, kRate);
}

// The TEDS reads still go through the module's DS2482-800 beside the
// front ends.
TEST_F(BreskModule, TheSensorsTedsIsReadOnItsLine) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(setText(kSystemSim1Wire, "BoardId0/AI2", "KAD-BR-V-200-V2"), 0);
  const TextAnswer teds = getText("BoardId0/AI2", "tedsreadex");
  EXPECT_EQ(teds.result, 0);
  EXPECT_NE(teds.text.find("<TEDSData>"), std::string::npos) << teds.text;
  EXPECT_NE(teds.text.find("DS2430A"), std::string::npos) << teds.text;
}

}  // namespace
}  // namespace korva_host
