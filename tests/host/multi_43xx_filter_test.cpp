// The 43XX_MULTI filters, trims, scaling and reference through the
// exports, on the listed entries opened on a simulated board (mostly the
// four-channel one, whose front-end chips sit behind the PCA9546 at 8-bit
// address 0xE0 on bus 0x40000, port = channel): the IIR stages' delay and
// characteristic, the analog low-pass the IIR low-pass chooses, the trims
// of the base calibration with what the listed board refuses (a fixture
// listing), the eight-channel board's scaling registers by location, and
// the reference's limited calibration PWM.
#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "front_end_chips.h"
#include "multi_43xx_entries.h"
#include "sim_support.h"

namespace korva_host {
namespace {

using namespace multi_43xx;

// The chips behind AI channel `channel`'s port (bus 0x40000, port =
// channel).
uint32_t expanderOutput(int channel, const char* part, const char* address) {
  pugi::xml_document document;
  return expanderGroup(frontEndChip(document, "40000", channel, part, address), "Output");
}
uint32_t tca6424(int channel) { return expanderOutput(channel, "TCA6424", "0x22"); }
uint32_t firstTca6408(int channel) { return expanderOutput(channel, "TCA6408", "0x20"); }
uint32_t secondTca6408(int channel) { return expanderOutput(channel, "TCA6408", "0x21"); }
uint32_t wiper(int channel) {
  pugi::xml_document document;
  return frontEndChip(document, "40000", channel, "TPL0401")
      .child("Registers")
      .child("WiperResistance")
      .text()
      .as_uint();
}

// The cut-off of the delay-normalised Bessel low-pass of order n (its
// denominator the reverse Bessel polynomial, coefficients (2n - k)! /
// (2^(n-k) k! (n-k)!)), where |H(j w)|^2 = 1/2, found by bisection.
double besselCornerRadPerS(int n) {
  std::vector<double> a(n + 1);  // a[k] multiplies s^k
  for (int k = 0; k <= n; ++k)
    a[k] = std::tgamma(2 * n - k + 1) / (std::pow(2.0, n - k) * std::tgamma(k + 1) * std::tgamma(n - k + 1));
  const auto gain2 = [&](double w) {
    std::complex<double> d = 0, s(0, w), p = 1;
    for (int k = 0; k <= n; ++k, p *= s) d += a[k] * p;
    return std::norm(a[0] / d);
  };
  double lo = 0.1, hi = 10.0;
  for (int i = 0; i < 200; ++i) (gain2((lo + hi) / 2) > 0.5 ? lo : hi) = (lo + hi) / 2;
  return lo;
}

class Multi43xxFilters : public HostTest {
 protected:
  void open(const Entry& entry = k4) {
    writeConfiguration(oneSimulated(entry));
    ASSERT_EQ(start().result, 0);
    ASSERT_GE(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
  static void set(int channel, const Settings& settings) {
    for (const auto& [item, value] : settings)
      EXPECT_GE(setText("BoardId0/AI" + std::to_string(channel), item, value), 0)
          << channel << " " << item << " " << value;
  }
  static void useAll() {
    for (int channel = 0; channel < 4; ++channel)
      set(channel, {{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "Input"}, {"Excitation", "0"}});
  }
  static int update() { return api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 100000); }
  static void rate(const char* hz) {
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", hz), 0);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ, 0), 0);
  }

  // The built listing with a 40 kHz IIR low-pass and order 3 on the
  // four-channel board's channels, and the base calibration's trims of AI0
  // (no divider capacitor nodes, an empty divider resistor) and AI1
  // (divider capacitor Neg 20, divider resistor -3).
  bool runWithFixtureListing() {
    if (inInstalledCopy()) return false;
    std::vector<std::pair<std::string, std::string>> files = listingsWithEdits({});
    pugi::xml_document listing;
    EXPECT_TRUE(listing.load_string(files[0].second.c_str()));
    const pugi::xml_node board = listing.select_node("//Board[@BoardName='43xx-MULTI-4']").node();
    for (const pugi::xpath_node& node : board.select_nodes(".//iirfilter_val"))
      node.node().append_child("ID8").text().set("40000");
    for (const pugi::xpath_node& node : board.select_nodes(".//iirfilter_order"))
      node.node().append_child("ID2").text().set("3");
    const pugi::xml_node eeprom = listing.select_node("//BaseEEPROM[@Name='KORVA-43xx-MULTI-4']").node();
    pugi::xml_node ai0 = eeprom.select_node(".//AI0[DividerCapTuningNeg]").node();
    pugi::xml_node ai1 = eeprom.select_node(".//AI1[DividerCapTuningNeg]").node();
    EXPECT_TRUE(ai0 && ai1);
    ai0.remove_child("DividerCapTuningNeg");
    ai0.remove_child("DividerCapTuningPos");
    ai0.child("DividerResTuning").child("ID0").text().set("");
    ai1.child("DividerCapTuningNeg").child("ID0").text().set("20");
    ai1.child("DividerResTuning").child("ID0").text().set("-3");
    // The eight-channel board's channels calibrated with gains 1.01 (AI0)
    // to 1.08 (AI7) in every range.
    const pugi::xml_node eight = listing.select_node("//BaseEEPROM[@Name='KORVA-43xx-MULTI-8']").node();
    for (int c = 0; c < 8; ++c) {
      const std::string path = ".//AI" + std::to_string(c) + "/ADC/Range/*/Gain";
      const pugi::xpath_node_set gains = eight.select_nodes(path.c_str());
      EXPECT_FALSE(gains.empty()) << c;
      for (const pugi::xpath_node& gain : gains) gain.node().text().set(("1.0" + std::to_string(c + 1)).c_str());
    }
    std::ostringstream text;
    listing.save(text);
    files[0].second = text.str();
    return runInInstalledCopy(KORVA_HOST_TEST_BINARY, files);
  }
};

// "iirfilter_delay": the low-frequency group delay of the IIR low-pass in
// ns plus 1000 ns of the converter. Bessel order 4 takes the board's
// constant 3363 (10^4 times delay times corner); an order without a
// constant (3) the delay of its prototype, which for the delay-normalised
// Bessel low-pass (1 s) is its -3 dB corner over 2 pi; without an active
// stage the not-supported marker.
TEST_F(Multi43xxFilters, TheIirLowPassReportsItsDelay) {
  if (runWithFixtureListing()) return;
  ASSERT_NO_FATAL_FAILURE(open());
  useAll();
  ASSERT_NO_FATAL_FAILURE(rate("10000"));
  set(0, {{"iirfilter_val", "1000"}, {"iirfilter_type", "Bessel"}, {"iirfilter_order", "4"}});
  EXPECT_EQ(update(), 0);
  // 100000 / 1000 * 3363 + 1000
  EXPECT_EQ(getText("BoardId0/AI0", "iirfilter_delay").text, "337300");

  set(0, {{"iirfilter_order", "3"}});
  EXPECT_EQ(update(), 0);
  const double k3 = std::floor(1e4 * besselCornerRadPerS(3) / (2.0 * std::numbers::pi));
  EXPECT_EQ(k3, 2794.0) << "the prototype's constant, four digits";
  EXPECT_EQ(getText("BoardId0/AI0", "iirfilter_delay").text, std::to_string(static_cast<int>(100.0 * k3 + 1000)));

  set(0, {{"iirfilter_val", "Off"}});
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(getText("BoardId0/AI0", "iirfilter_delay").text, "PARAM_NOT_USED") << "the not-supported marker";
}

// The analog low-pass "Auto" takes the corner above the IIR low-pass: the
// entry of the listing's "LPFlt" (ID1 100 kHz, ID2 500 kHz, ID3 2 MHz) in
// bits 5..4 (ID1 10, ID2 01, ID3 11); the channel keeps asking for "Auto".
TEST_F(Multi43xxFilters, TheAutomaticLowPassFollowsTheIirLowPass) {
  if (runWithFixtureListing()) return;
  ASSERT_NO_FATAL_FAILURE(open());
  useAll();
  ASSERT_NO_FATAL_FAILURE(rate("200000"));
  expectAutomaticLowPass({{"40000", 0x10}, {"20000", 0x20}, {"Off", 0x30}, {"40000", 0x10}}, [] { return tca6424(0); });
}

// The high-pass stage (control 0x2F4) is designed as a high-pass. In the
// decimating table (one section at 0x200) the numerator ratio b1 / b0 at
// 0x208 in Q.22 is -2 (1 - 2 z^-1 + z^-2) where the low-pass stage's is +2;
// in the full-rate table of the board with 0x01010005 (one section at
// 0x1200) the section's control word marks it active with a negative
// numerator.
TEST_F(Multi43xxFilters, TheSecondStageIsAHighPass) {
  const struct Case {
    Entry entry;
    const char* address;
    const char* lowPass;
    const char* highPass;
  } cases[] = {{k4, "0208", "00800000", "FF800000"}, {k4Hf, "1218", nullptr, "C0000000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.baseModel);
    ASSERT_NO_FATAL_FAILURE(open(c.entry));
    useAll();
    ASSERT_NO_FATAL_FAILURE(rate("10000"));
    set(1, {{"iirfilter_val", "1000"}, {"hpfilter_val", "0"}, {"hpiirfilter_val", "10"}});
    EXPECT_EQ(update(), 0);
    std::map<std::string, std::string> lowPass = iirCapture(1, 0x2F0);
    std::map<std::string, std::string> highPass = iirCapture(1, 0x2F4);
    if (c.lowPass) {
      EXPECT_EQ(lowPass[c.address], c.lowPass);
    }
    EXPECT_EQ(highPass[c.address], c.highPass);
    stop();
  }
}

// The trims of the base calibration through 0x0430 (gain, then divider
// resistor) and 0x0431 (divider capacitors): missing capacitor nodes give
// 7 and 7, an empty resistor node 64, values beyond the range are written
// limited with their warnings; the gain trim keeps the upper nibble of the
// second expander.
TEST_F(Multi43xxFilters, TheTrimsOfTheBaseCalibrationAreLimitedToTheirRanges) {
  if (runWithFixtureListing()) return;
  constexpr int32_t kUpdateResCmr = 0x0430;
  constexpr int32_t kUpdateCTrimm = 0x0431;
  ASSERT_NO_FATAL_FAILURE(open());
  // The bring-up wrote the listed trims of AI2 (divider resistor 70).
  EXPECT_EQ(wiper(2), 70u);
  EXPECT_EQ(api().SetParam_i32(0, kUpdateCTrimm, 0), 0);
  EXPECT_EQ(firstTca6408(0), 0x77u);
  EXPECT_EQ(api().SetParam_i32(0, kUpdateResCmr, 0), 0);
  EXPECT_EQ(wiper(0), 64u);
  EXPECT_EQ(api().SetParam_i32(0, kUpdateCTrimm, 1), WARNING_AI_CAL_HF_TUNE_ADJUSTED);
  EXPECT_EQ(firstTca6408(1), 0xF6u);
  EXPECT_EQ(api().SetParam_i32(0, kUpdateResCmr, 1), WARNING_AI_CAL_CMR_ADJUSTED);
  EXPECT_EQ(wiper(1), 0u);
  // The listed channels 2 and 3 as listed.
  EXPECT_EQ(api().SetParam_i32(0, kUpdateResCmr, 2), 0);
  EXPECT_EQ(wiper(2), 70u);

  // The gain trim on a second expander that holds 0x5A: the multiplexer
  // routed to AI2's port (control 0x04), the expander's output register
  // (command 1) written through the raw I2C items.
  ASSERT_EQ(setText("BoardID0/i2c", "i2cchannel_ctrlbytestop", "40000 E0 04"), 0);
  ASSERT_EQ(setText("BoardID0/i2c", "ctrlwordstop", "42 015A"), 0);
  ASSERT_EQ(secondTca6408(2), 0x5Au);
  EXPECT_EQ(api().SetParam_i32(0, kUpdateResCmr, 2), 0);
  EXPECT_EQ(secondTca6408(2), 0x53u);

  // A channel beyond the variant: nothing written.
  const uint32_t before = firstTca6408(1);
  EXPECT_EQ(api().SetParam_i32(0, kUpdateCTrimm, 5), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(api().SetParam_i32(0, kUpdateResCmr, 4), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(firstTca6408(1), before);
  EXPECT_EQ(wiper(1), 0u);
}

// The eight-channel board keeps the FPGA scaling of channel c (gain
// register 0x104 + 8 i) at its location i: even channels 0..3, odd ones
// 4..7. With the gains rising with the channel, the registers in the order
// of the channels' locations rise too.
TEST_F(Multi43xxFilters, TheEightChannelBoardScalesEachChannelAtItsLocation) {
  if (runWithFixtureListing()) return;
  ASSERT_NO_FATAL_FAILURE(open(k8));
  for (int channel = 0; channel < 8; ++channel)
    set(channel, {{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "Input"}, {"Excitation", "0"}});
  EXPECT_EQ(update(), 0);
  const int location[8] = {0, 4, 1, 5, 2, 6, 3, 7};
  std::vector<uint32_t> gains;
  for (int channel = 0; channel < 8; ++channel) gains.push_back(simulatedBar1Register(0x104 + 8 * location[channel]));
  for (int channel = 1; channel < 8; ++channel)
    EXPECT_GT(gains[channel], gains[channel - 1]) << channel << " " << gains[channel];
}

// The reference's calibration PWM below the listing's first point is
// limited to 0 with its warning in the developer log; a negative
// reference, which the board lacks, is refused and writes nothing.
TEST_F(Multi43xxFilters, TheReferencePwmIsLimitedWithAWarning) {
  ASSERT_NO_FATAL_FAILURE(open());
  const uint32_t upper = simulatedBar1Register(0x140) & ~0xFFFFFu;
  ASSERT_EQ(setText("BoardId0/ARef0", "Mode", "RefPos"), 0);
  ASSERT_EQ(setText("BoardId0/ARef0", "Value", "2 V"), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0x140), upper | 3000u);
  EXPECT_EQ(setText("BoardId0/ARef0", "Mode", "RefNeg"), ERROR_AREF_MODE_NOT_VALID);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0x140), upper | 3000u);

  ASSERT_EQ(setText("BoardId0/ARef0", "Mode", "RefPos"), 0);
  ASSERT_EQ(setText("BoardId0/ARef0", "Value", "0.4 V"), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 0), 0);
  EXPECT_EQ(simulatedBar1Register(0x140), upper);
  stop();
  EXPECT_FALSE(linesWith(developerLog(), "WARNING_AREF_VALUE_ADJUSTED (-301211)").empty());
}

}  // namespace
}  // namespace korva_host
