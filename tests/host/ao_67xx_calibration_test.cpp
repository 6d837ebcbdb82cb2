// The calibration of the 67xx AO output paths through the exports: after
// an update every used channel's FPGA scaling pair (BAR1 offset 0x100 + 8n,
// gain 0x104 + 8n) holds the gain of the record its own output path
// ("OutputMode") and its range unit's kind select. The base EEPROM given
// here has a different gain in each of those records; the gain word is
// trunc(gain * (2^19 - 1)), exact for these gains.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ao_67xx_board.h"

namespace korva_host {
namespace {

constexpr uint32_t kOffsetWord = 0x100;
constexpr uint32_t kGainWord = 0x104;

// The gain of a channel's record: path p (0 HighSpeed, 1 HighResolution),
// kind k (0 Voltage, 1 Current, 2 V). Channel 3's high-speed voltage
// record has gain 0.
double recordGain(int channel, int path, int kind) {
  if (channel == 3 && path == 0 && kind == 0) return 0.0;
  return 0.25 * (1 + path * 3 + kind) + 0.25 * channel;
}

std::string baseEeprom() {
  std::ostringstream out;
  out << "<BaseEEProm><BoardInfo/><CalMethod>";
  for (const char* tag : {"HighSpeed", "HighResolution"})
    out << "<AI_ADC Tag='" << tag << "'><Range Default='0'><ID0>10</ID0></Range>"
        << "<SampleRate Default='0'><ID0>1</ID0><ID1>5000000</ID1></SampleRate>"
        << "<Gain><CoeffSR_ID0><ID0>0</ID0><ID1>0</ID1><ID2>0</ID2></CoeffSR_ID0>"
        << "<CoeffSR_ID1><ID0>0</ID0><ID1>0</ID1><ID2>0</ID2></CoeffSR_ID1></Gain></AI_ADC>";
  out << "</CalMethod><BaseCal>";
  for (int channel = 0; channel < 4; ++channel) {
    out << "<AI" << channel << ">";
    for (int path = 0; path < 2; ++path) {
      out << "<ADC Tag='" << (path == 0 ? "HighSpeed" : "HighResolution") << "'>";
      for (int kind = 0; kind < 3; ++kind)
        out << "<Range Tag='"
            << (kind == 0   ? "Voltage"
                : kind == 1 ? "Current"
                            : "V")
            << "'><ID0><Gain>" << recordGain(channel, path, kind) << "</Gain><Offset>0</Offset></ID0></Range>";
      out << "<SampleRate><ID0><Gain>1</Gain><Offset>0</Offset></ID0><ID1><Gain>1</Gain><Offset>0</Offset></ID1>"
          << "</SampleRate></ADC>";
    }
    out << "</AI" << channel << ">";
  }
  out << "</BaseCal><SelfCal/></BaseEEProm>";
  return out.str();
}

uint32_t gainWord(double gain) { return static_cast<uint32_t>(gain * 524287.0); }

class Ao67xxCalibration : public OpenAo67xxBoard {
 protected:
  void SetUp() override {
    OpenAo67xxBoard::SetUp();
    const std::filesystem::path file = root() / "base.xml";
    std::ofstream(file) << baseEeprom();
    ASSERT_EQ(setText("BoardId0", "baseeepromfile", file.string()), 0);
  }
  static void set(int channel, const char* item, const char* value) {
    ASSERT_EQ(setText("BoardId0/AI" + std::to_string(channel), item, value), 0) << channel << " " << item;
  }
  static void use(int channel, const char* outputMode) {
    set(channel, "Used", "True");
    set(channel, "Mode", "ConstOutput");
    set(channel, "OutputMode", outputMode);
  }
};

TEST_F(Ao67xxCalibration, EachChannelTakesTheRecordOfItsOwnPath) {
  use(0, "HighSpeed");
  use(1, "HighResolution");
  use(2, "HighResolution");
  set(2, "range", "10000 mV");  // millivolts are of the voltage kind too
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  const struct { int channel, path; } cases[] = {{0, 0}, {1, 1}, {2, 1}};
  for (const auto& c : cases) {
    // A -10..10 V span over the 10 V range: k = 1, the offset 0.
    EXPECT_EQ(simulatedBar1Register(kGainWord + 8u * c.channel), gainWord(recordGain(c.channel, c.path, 0)))
        << "AI" << c.channel;
    EXPECT_EQ(simulatedBar1Register(kOffsetWord + 8u * c.channel), 0u) << "AI" << c.channel;
  }
  EXPECT_EQ(simulatedBar1Register(kGainWord + 24u), 0u) << "AI3 is unused";

  // The path follows the channel's setting at the next update.
  set(0, "OutputMode", "HighResolution");
  set(1, "OutputMode", "HighSpeed");
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  EXPECT_EQ(simulatedBar1Register(kGainWord), gainWord(recordGain(0, 1, 0)));
  EXPECT_EQ(simulatedBar1Register(kGainWord + 8u), gainWord(recordGain(1, 0, 0)));
}

// A calibration gain of 0 would divide the offset by zero: the update
// fails and the channel keeps the scaling it had.
TEST_F(Ao67xxCalibration, AZeroCalibrationGainWritesNothing) {
  use(3, "HighResolution");
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 3), 0);
  const uint32_t before = simulatedBar1Register(kGainWord + 24u);
  ASSERT_EQ(before, gainWord(recordGain(3, 1, 0)));
  set(3, "OutputMode", "HighSpeed");
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 3), ERR_INTERNAL_ERROR);
  EXPECT_EQ(simulatedBar1Register(kGainWord + 24u), before);
  EXPECT_EQ(simulatedBar1Register(kOffsetWord + 24u), 0u);
}

}  // namespace
}  // namespace korva_host
