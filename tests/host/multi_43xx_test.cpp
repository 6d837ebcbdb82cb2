// The 43XX_MULTI boards through the exports: each listed entry opened on a
// simulated board; every channel's front-end chips (behind the PCA9546 at
// 8-bit address 0xE0: the four-channel board on bus 0x40000, port =
// channel; the eight-channel board even channels on 0x40000, odd ones on
// 0x80000, two channels a port) and the FPGA registers read back through
// the simulator's queries after the host's settings and updates.
#include <map>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "front_end_chips.h"
#include "multi_43xx_entries.h"
#include "sim_support.h"

namespace korva_host {
namespace {

using namespace multi_43xx;

// The chip behind AI channel `channel`'s multiplexer port.
uint32_t expanderGroup(const Entry& entry, int channel, const char* part, const char* address,
                       const std::string& semantic) {
  const bool eight = entry.channels == 8;
  pugi::xml_document document;
  return korva_host::expanderGroup(korva_host::frontEndChip(document, eight && channel % 2 == 1 ? "80000" : "40000",
                                                            eight ? channel / 2 : channel, part, address),
                                   semantic);
}

uint32_t tca6424(const Entry& entry, int channel, const char* semantic = "Output") {
  return expanderGroup(entry, channel, "TCA6424", "0x22", semantic);
}
uint32_t tca6408(const Entry& entry, int channel, const char* semantic = "Output") {
  return expanderGroup(entry, channel, "TCA6408", "0x21", semantic);
}

uint32_t pwmByte(int half, int location) {
  return (simulatedBar1Register(half == 0 ? 0xEC : 0xF0) >> (8 * (location % 4))) & 0xFFu;
}

class Multi43xx : public OneEntryTest {
 protected:
  static void set(int channel, const Settings& settings) {
    for (const auto& [item, value] : settings)
      EXPECT_GE(setText("BoardId0/AI" + std::to_string(channel), item, value), 0)
          << channel << " " << item << " " << value;
  }
  static void useAll(const Entry& entry) {
    for (int channel = 0; channel < entry.channels; ++channel)
      set(channel, {{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "Input"}, {"Excitation", "0"}});
  }
  static int update() { return api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 100000); }
};

TEST_F(Multi43xx, EveryEntryOpensWithEveryExpanderPinAnOutputAndUpdates) {
  for (const Entry& entry : {k4, k8, k4Hf}) {
    SCOPED_TRACE(entry.baseModel);
    ASSERT_NO_FATAL_FAILURE(open(entry));
    for (int channel = 0; channel < entry.channels; ++channel) {
      SCOPED_TRACE(channel);
      EXPECT_EQ(tca6424(entry, channel, "Configuration"), 0u);
      EXPECT_EQ(tca6408(entry, channel, "Configuration"), 0u);
      EXPECT_EQ(expanderGroup(entry, channel, "TCA6408", "0x20", "Configuration"), 0u);
    }
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0) << developerLog();
    stop();
  }
}

// The PWM byte follows the excitation voltage at the channel's FPGA
// location: byte lane location mod 4 of 0xEC (half 0) or 0xF0 (half 1).
TEST_F(Multi43xx, TheExcitationVoltageSetsThePwmByteOfTheChannelsLocation) {
  const struct Case {
    Entry entry;
    int channel;
    const char* excitation;
    int half;
    int location;
    uint32_t pwm;
  } cases[] = {
      {k8, 5, "10 V", 1, 6, 21}, {k8, 4, "10 V", 0, 2, 21}, {k4, 1, "10 V", 0, 1, 21},
      {k4, 2, "24 V", 0, 2, 40}, {k4, 3, "5 V", 0, 3, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry.baseModel) + " AI" + std::to_string(c.channel) + " " + c.excitation);
    ASSERT_NO_FATAL_FAILURE(open(c.entry));
    useAll(c.entry);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(simulatedBar1Register(0xEC), 0u);
    set(c.channel, {{"Excitation", c.excitation}});
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(pwmByte(c.half, c.location), c.pwm);
    // Every other lane stays at 0.
    const uint32_t lane = 0xFFu << (8 * (c.location % 4));
    EXPECT_EQ(simulatedBar1Register(c.half == 0 ? 0xEC : 0xF0) & ~lane, 0u);
    EXPECT_EQ(simulatedBar1Register(c.half == 0 ? 0xF0 : 0xEC), 0u);
    stop();
  }
}

// A CAN channel runs on 24 V whatever its setting, with its TCA6408 bit 6.
TEST_F(Multi43xx, ACanChannelGetsItsSupplyAndItsExpanderBit) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  useAll(k4);
  set(2, {{"Mode", "CAN"}, {"InputType", "Input"}});
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(pwmByte(0, 2), 40u);
  EXPECT_EQ(tca6408(k4, 2) & 0x40u, 0x40u);
  EXPECT_EQ(tca6408(k4, 1) & 0x40u, 0u);
  const uint32_t image = tca6424(k4, 2);
  EXPECT_EQ(image & 0xF00u, 0u) << "input switches of the CAN mode";
  EXPECT_FALSE(image & (1u << 15)) << "no 1 MOhm input";
}

// The input switches (bits 11..8), the three-wire return (18) and the
// supply bits (1..0, 3) of the front end by mode and input type.
TEST_F(Multi43xx, TheFrontEndFollowsModeAndInputType) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  useAll(k4);
  const struct Case {
    Settings settings;
    uint32_t mask;
    uint32_t bits;
  } cases[] = {
      {{{"Mode", "Resistance"}, {"InputType", "3Wire"}, {"Excitation", "1 mA"}}, 0x40F00, 0x40100},
      {{{"Mode", "IEPE"}, {"InputType", "IEPEBias"}, {"Excitation", "4 mA"}}, 0xF0B, 0xF0B},
      {{{"Mode", "Bridge"}, {"InputType", "BRHALF"}, {"Excitation", "5 V"}}, 0x40F00, 0x800},
      {{{"Mode", "Bridge"}, {"InputType", "BRFULL5W"}, {"Excitation", "5 V"}}, 0x40F00, 0x40000},
      {{{"Mode", "Voltage"}, {"InputType", "Input"}, {"Excitation", "0"}}, 0x40F0B, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.front().second + " " + c.settings[1].second);
    set(1, c.settings);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(tca6424(k4, 1) & c.mask, c.bits);
  }
}

// The IIR stages at the channel's FPGA location: by default the low-pass
// in four sections from 0x200, the high-pass in one at 0x200; with the
// board's filter configuration 0x01010005 (feature bits 0x600) the
// high-pass in one full-rate section at 0x1200.
TEST_F(Multi43xx, TheIirStagesFollowTheBoardsFilterConfiguration) {
  const struct Case {
    Entry entry;
    int channel;
    int location;
    const char* highPassSection;
  } cases[] = {{k4, 1, 1, "0200"}, {k8, 5, 6, "0200"}, {k4Hf, 0, 0, "1200"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.baseModel);
    ASSERT_NO_FATAL_FAILURE(open(c.entry));
    useAll(c.entry);
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "10000"), 0);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ, 0), 0);
    set(c.channel, {{"iirfilter_val", "1000"}, {"hpfilter_val", "0"}, {"hpiirfilter_val", "10"}});
    EXPECT_EQ(update(), 0);
    const std::map<std::string, std::string> lowPass = iirCapture(c.location, 0x2F0);
    const std::map<std::string, std::string> highPass = iirCapture(c.location, 0x2F4);
    EXPECT_FALSE(lowPass.empty());
    EXPECT_FALSE(highPass.empty());
    std::string addresses;
    for (const auto& [address, value] : highPass) addresses += address + " ";
    EXPECT_NE(addresses.find(c.highPassSection), std::string::npos) << addresses;
    stop();
  }
}

// The internal reference: BAR1 0x140 bits 19..0 on the line through the
// listing's points {1 V: 1000, 2 V: 3000}, bits 31..20 kept; an
// extrapolated code below 0 is limited to 0 instead of wrapping in the 20
// bits (the update command answers the pass's errors, not its warnings).
TEST_F(Multi43xx, TheReferenceVoltageBecomesTheCalibrationPwm) {
  ASSERT_NO_FATAL_FAILURE(open(k4));
  const uint32_t upper = simulatedBar1Register(0x140) & ~0xFFFFFu;
  const struct Case {
    const char* value;
    int result;
    uint32_t pwm;
  } cases[] = {{"1.5 V", 0, 2000}, {"2 V", 0, 3000}, {"3 V", 0, 5000},
               {"0.5 V", 0, 0},    {"1 V", 0, 1000}, {"0.4 V", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_GE(setText("BoardId0/ARef0", "Mode", "RefPos"), 0);
    ASSERT_GE(setText("BoardId0/ARef0", "Value", c.value), 0);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 0), c.result);
    EXPECT_EQ(simulatedBar1Register(0x140), upper | c.pwm);
  }
  ASSERT_GE(setText("BoardId0/ARef0", "Mode", "RefPos"), 0);
  ASSERT_GE(setText("BoardId0/ARef0", "Value", "1.5 V"), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 0), 0);
  // The reference is positive only: a negative one is no mode of the
  // board's and is refused, the mode and the register kept.
  EXPECT_EQ(setText("BoardId0/ARef0", "Mode", "RefNeg"), ERROR_AREF_MODE_NOT_VALID);
  EXPECT_EQ(getText("BoardId0/ARef0", "Mode").text, "RefPos");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0x140), upper | 2000u);
  ASSERT_GE(setText("BoardId0/ARef0", "Mode", "Disable"), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0x140), upper);
}

// Every mode and value the reference's description lists (its IDs and
// limits), on every entry, is taken, reads back and updates with 0.
TEST_F(Multi43xx, EveryListedReferenceModeAndValueUpdates) {
  for (const Entry& entry : {k4, k8, k4Hf}) {
    SCOPED_TRACE(entry.baseModel);
    ASSERT_NO_FATAL_FAILURE(open(entry));
    const TextAnswer listed = getXml("BoardId0/BoardProperties", "ChannelProperties/ARef0");
    ASSERT_EQ(listed.result, 0);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(listed.text.c_str()));
    int modes = 0;
    for (const pugi::xpath_node& found : document.select_nodes("//Mode[@Mode]")) {
      const std::string mode = found.node().attribute("Mode").value();
      SCOPED_TRACE(mode);
      ++modes;
      ASSERT_EQ(setText("BoardId0/ARef0", "Mode", mode), 0);
      EXPECT_EQ(getText("BoardId0/ARef0", "Mode").text, mode);
      EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 0), 0);
      const pugi::xml_node value = found.node().child("Value");
      std::vector<std::string> values;
      for (const pugi::xml_node id : value.children()) values.push_back(id.child_value());
      for (const char* limit : {"ProgMin", "ProgMax"})
        if (value.attribute(limit)) values.push_back(value.attribute(limit).value());
      for (const std::string& v : values) {
        const std::string text = v + " " + value.attribute("Unit").value();
        SCOPED_TRACE(text);
        EXPECT_EQ(setText("BoardId0/ARef0", "Value", text), 0);
        EXPECT_EQ(getText("BoardId0/ARef0", "Value").text, text);
        EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 0), 0);
      }
    }
    EXPECT_GE(modes, 2);
    stop();
  }
}

// The termination of the one CAN channel: bit 7 of channel 0's second
// TCA6408, the other bits kept.
TEST_F(Multi43xx, TheCanTerminationIsBitSevenOfChannelZerosExpander) {
  for (const Entry& entry : {k4, k8}) {
    SCOPED_TRACE(entry.baseModel);
    ASSERT_NO_FATAL_FAILURE(open(entry));
    const uint32_t before = tca6408(entry, 0) & 0x7Fu;
    for (const auto& [termination, bit7] : {std::pair{"True", 0x80u}, std::pair{"False", 0u}}) {
      SCOPED_TRACE(termination);
      ASSERT_GE(setText("BoardId0/CAN0", "Used", "True"), 0);
      ASSERT_GE(setText("BoardId0/CAN0", "Termination", termination), 0);
      EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CAN, 0), 0);
      EXPECT_EQ(tca6408(entry, 0), before | bit7);
    }
    stop();
  }
}

// The trims from the listing's base calibration (divider capacitors 9 and
// 6, gain resistor 3): written by the bring-up and again by the trim
// commands; a channel beyond the variant is refused with nothing written.
TEST_F(Multi43xx, TheTrimsReachTheChannelsExpanders) {
  constexpr int32_t kUpdateResCmr = 0x0430;
  constexpr int32_t kUpdateCTrimm = 0x0431;
  for (const Entry& entry : {k4, k8}) {
    SCOPED_TRACE(entry.baseModel);
    ASSERT_NO_FATAL_FAILURE(open(entry));
    for (int channel = 0; channel < entry.channels; ++channel) {
      SCOPED_TRACE(channel);
      EXPECT_EQ(expanderGroup(entry, channel, "TCA6408", "0x20", "Output"), 0x96u);
      EXPECT_EQ(tca6408(entry, channel) & 0x0Fu, 0x3u);
    }
    EXPECT_EQ(api().SetParam_i32(0, kUpdateResCmr, 100000), 0);
    EXPECT_EQ(api().SetParam_i32(0, kUpdateCTrimm, 1), 0);
    EXPECT_EQ(expanderGroup(entry, 1, "TCA6408", "0x20", "Output"), 0x96u);
    stop();
  }
  ASSERT_NO_FATAL_FAILURE(open(k4));
  EXPECT_EQ(api().SetParam_i32(0, kUpdateCTrimm, 5), ERR_AI_CHANNEL_NOT_VALID);
}

// A TEDS read of an IEPE channel switches the channel to the scan state
// (3 V supply, no current source, PWM 11) for the read and puts it back
// afterwards; the sensor's bridge sits behind the channel's own port.
TEST_F(Multi43xx, ATedsReadOfAnIepeChannelScansItAndPutsItBack) {
  ASSERT_NO_FATAL_FAILURE(open(k8));
  ASSERT_EQ(setText("driver/api/config/sleeps", "skip", "true"), 0);
  useAll(k8);
  set(5, {{"Mode", "IEPE"}, {"InputType", "IEPEBias"}, {"Excitation", "4 mA"}});
  EXPECT_EQ(update(), 0);
  const uint32_t before = tca6424(k8, 5);
  EXPECT_EQ(before & 0xF0Bu, 0xF0Bu);
  EXPECT_EQ(pwmByte(1, 6), 0u);
  ASSERT_EQ(setText(kSystemSim1Wire, "BoardId0/AI5", "DS2431(000000004242)"), 0);
  const TextAnswer answer = getText("BoardId0/AI5", "TedsType");
  EXPECT_EQ(answer.result, 0) << answer.text;
  EXPECT_FALSE(answer.text.empty());
  // Back in its own input type: the same front end, the supply off.
  EXPECT_EQ(tca6424(k8, 5), before);
  EXPECT_EQ(pwmByte(1, 6), 0u);
  EXPECT_EQ(getText("BoardId0/AI5", "InputType").text, "IEPEBias");
}

}  // namespace
}  // namespace korva_host
