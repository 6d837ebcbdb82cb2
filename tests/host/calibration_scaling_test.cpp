// The calibrated analog inputs of a simulated 4130 LV through the exports:
// after an update every used channel's FPGA scaling pair (BAR 1 offset
// 0x100 + 8n, gain 0x104 + 8n) holds the gain and offset of the board's
// calibration documents, and the channel's AD5245 potentiometers the
// settings of its current range.
//
// The expected register values are worked out here in double precision
// from the documents the host reads back (VeMaGetParamXML_str): the range
// and sample-rate points of "BaseCal", the method's rates and gain
// polynomial, the self calibration. The library works in single precision
// step by step, so a register may differ from this by one count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int kCalDataCommand = 0x0432;  // SetCalData(board, channel)
constexpr double kSteps = 16777215.0;    // 2^24 - 1 steps over -range..+range
constexpr double kMantissaOne = 524287.0;

// A channel's settings: its range (symmetric, in volts, and as the text a
// host writes) and whether its high-pass filter couples it AC.
struct ChannelSetting {
  int channel;
  const char* range;
  double volts;
  bool ac;
};
constexpr ChannelSetting kChannels[] = {
    {0, "10 V", 10.0, false}, {1, "1 V", 1.0, true},     {2, "100 mV", 0.1, false}, {3, "5 V", 5.0, true},
    {4, "20 V", 20.0, false}, {5, "50 mV", 0.05, false}, {6, "2 V", 2.0, true},     {7, "100 V", 100.0, false},
};

std::string channelTarget(int channel) { return "BoardId0/AI" + std::to_string(channel); }

double number(const pugi::xml_node& node, const std::string& path) {
  const pugi::xml_node found = node.first_element_by_path(path.c_str());
  EXPECT_TRUE(found) << path;
  return std::strtod(found.child_value(), nullptr);
}

// A document node as the host reads it, parsed.
struct Fragment {
  pugi::xml_document document;
  pugi::xml_node root() const { return document.document_element(); }
};
void readFragment(Fragment& fragment, const std::string& target, const std::string& item) {
  const TextAnswer answer = getXml(target, item);
  ASSERT_EQ(answer.result, 0) << target << " " << item;
  ASSERT_TRUE(fragment.document.load_string(answer.text.c_str())) << answer.text;
}

// The ID list of a calibration-method node ("Range" or "SampleRate"), in
// document order: ID, value.
std::vector<std::pair<int, double>> idList(const pugi::xml_node& list) {
  std::vector<std::pair<int, double>> entries;
  for (const pugi::xml_node& child : list.children()) {
    int id = 0;
    if (std::sscanf(child.name(), "ID%d", &id) == 1)
      entries.emplace_back(id, std::strtod(child.child_value(), nullptr));
  }
  return entries;
}

std::string idPath(const std::string& prefix, int id) { return prefix + "/ID" + std::to_string(id); }

// The scaling pair of one channel as the calibration documents give it.
struct Expected {
  double gain = 0.0;
  double offsetSteps = 0.0;
};
// The rates the calibration takes: the ADC rate picks the two calibrated
// rates around it and the rate gain; the offset follows the acquisition's
// sample rate on the line through those two rates.
struct CalibrationRates {
  double adc;
  double sample;
};
Expected expectedScaling(const pugi::xml_node& method, const pugi::xml_node& channelCal, const pugi::xml_node& selfCal,
                         const ChannelSetting& setting, CalibrationRates at) {
  // The calibrated range that covers the channel's range, and the defaults.
  const pugi::xml_node ranges = method.child("Range");
  int rangeId = -1;
  for (const auto& [id, value] : idList(ranges))
    if (rangeId == -1 && value >= setting.volts * (1 - 1e-6)) rangeId = id;
  const int defaultRange = ranges.attribute("Default").as_int(-1);
  const pugi::xml_node rates = method.child("SampleRate");
  const int defaultRate = rates.attribute("Default").as_int(-1);
  const auto rateList = idList(rates);
  // The calibrated rates around the ADC rate.
  std::size_t upper = 0;
  while (upper < rateList.size() && rateList[upper].second < at.adc) ++upper;
  if (upper == 0) upper = 1;
  const auto [lowerId, lowerRate] = rateList[upper - 1];
  const auto [upperId, upperRate] = rateList[upper];

  const std::string range = idPath("ADC/Range", rangeId);
  const std::string defaultRangePath = idPath("ADC/Range", defaultRange);
  const double rangeGain = number(channelCal, range + "/Gain");
  const double rangeOffset = number(channelCal, range + (setting.ac ? "/OffsetAC" : "/Offset")) * 1000.0;
  const double defaultRangeGain = number(channelCal, defaultRangePath + "/Gain");
  const double defaultRangeValue = idList(ranges)[static_cast<std::size_t>(defaultRange)].second;
  const auto rateGain = [&](int id) { return number(channelCal, idPath("ADC/SampleRate", id) + "/Gain"); };
  const auto rateOffset = [&](int id) { return number(channelCal, idPath("ADC/SampleRate", id) + "/Offset") * 1000; };

  // The rate gain: the lower rate's gain polynomial from the lower rate,
  // corrected linearly so that it meets the upper rate's gain there.
  const std::string coefficients = "Gain/CoeffSR_ID" + std::to_string(lowerId);
  const double c[3] = {number(method, coefficients + "/ID0"), number(method, coefficients + "/ID1"),
                       number(method, coefficients + "/ID2")};
  const auto poly = [&c](double d) { return 1 + c[0] * d + c[1] * d * d + c[2] * d * d * d; };
  const double a = rateGain(lowerId);
  const double b = rateGain(upperId);
  const double mismatch = poly(upperRate - lowerRate) - b / a;
  const double atRate = (poly(at.adc - lowerRate) - (at.adc - lowerRate) / (upperRate - lowerRate) * mismatch) * a;

  // The offset at the rate, relative to the default rate's, scaled from
  // the default range to the channel's, plus the range's own offset (mV).
  const double rateOff =
      (rateOffset(upperId) - rateOffset(lowerId)) / (upperRate - lowerRate) * (at.sample - lowerRate) +
      rateOffset(lowerId);
  const double baseOffset =
      (rateOff - rateOffset(defaultRate)) * (setting.volts / defaultRangeValue) * (rangeGain / defaultRangeGain) +
      rangeOffset;

  const pugi::xml_node selfRange = selfCal.first_element_by_path(("ADC/Range/ID" + std::to_string(rangeId)).c_str());
  const double selfGain = selfRange ? std::strtod(selfRange.child_value("Gain"), nullptr) : 1.0;
  const double selfOffset =
      selfRange ? std::strtod(selfRange.child_value(setting.ac ? "OffsetAC" : "Offset"), nullptr) * 1000.0 : 0.0;

  const double product = rangeGain * atRate * selfGain;
  const double stepMilliVolt = 2.0 * setting.volts / kSteps * 1000.0;
  return {product, (-selfOffset - baseOffset) / stepMilliVolt / product};
}

uint32_t gainRegister(double gain) { return static_cast<uint32_t>(gain * kMantissaOne); }
uint32_t offsetRegister(double steps) {
  const uint32_t magnitude = static_cast<uint32_t>(std::fabs(steps));
  if (steps >= 0) return std::min<uint32_t>(magnitude, 0x7FFFFF);
  return magnitude >= 0x7FFFFF ? 0x800000u : ((~magnitude & 0x7FFFFFu) | 0x800000u);
}

struct ScalingPair {
  uint32_t gain;
  uint32_t offset;
};
ScalingPair pairOf(const std::map<uint32_t, uint32_t>& registers, int channel) {
  const auto at = [&registers](uint32_t offset) {
    const auto found = registers.find(offset);
    return found == registers.end() ? 0u : found->second;
  };
  return {at(0x104 + 8u * static_cast<uint32_t>(channel)), at(0x100 + 8u * static_cast<uint32_t>(channel))};
}

// The wiper of the channel's AD5245 at the 8-bit address.
std::optional<int> wiper(int channel, int address8) {
  char request[96];
  std::snprintf(request, sizeof request, "<i2c board='0' address='%d' clock='%x'/>", address8, 0x10000u << channel);
  const TextAnswer answer = getText(kSystemSim, request);
  EXPECT_EQ(answer.result, 0) << request;
  pugi::xml_document document;
  if (!document.load_string(answer.text.c_str())) return std::nullopt;
  const pugi::xpath_node device = document.select_node("//Device[@PartNumber='AD5245']");
  if (!device) return std::nullopt;
  return device.node().child("Wiper").text().as_int(-1);
}

class CalibrationScaling : public OpenSimulated4130Lv {
 protected:
  void configure(double sampleRate) {
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", std::to_string(static_cast<int>(sampleRate))), 0);
    for (const ChannelSetting& c : kChannels) {
      const std::string target = channelTarget(c.channel);
      ASSERT_EQ(setText(target, "Used", "True"), 0) << target;
      ASSERT_EQ(setText(target, "Mode", "Voltage"), 0) << target;
      ASSERT_GE(setText(target, "range", c.range), 0) << target << " " << c.range;
      ASSERT_GE(setText(target, "hpfilter_val", c.ac ? "1" : "0"), 0) << target;
    }
    ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  }

  // The channel's scaling pair as its documents give it.
  void expectCalibrated(const std::map<uint32_t, uint32_t>& registers, const ChannelSetting& setting,
                        CalibrationRates at) {
    Fragment method;
    Fragment channelCal;
    Fragment selfCal;
    const std::string ai = "AI" + std::to_string(setting.channel);
    ASSERT_NO_FATAL_FAILURE(readFragment(method, "BoardId0/BaseEEPROM", "CalMethod/AI_ADC"));
    ASSERT_NO_FATAL_FAILURE(readFragment(channelCal, "BoardId0/BaseEEPROM", "BaseCal/" + ai));
    ASSERT_NO_FATAL_FAILURE(readFragment(selfCal, "BoardId0/BaseEEPROMSelfCal", "SelfCal/" + ai));
    const Expected expected = expectedScaling(method.root(), channelCal.root(), selfCal.root(), setting, at);
    const ScalingPair pair = pairOf(registers, setting.channel);
    EXPECT_NEAR(static_cast<double>(pair.gain), static_cast<double>(gainRegister(expected.gain)), 1.0)
        << ai << " gain " << expected.gain;
    const uint32_t offset = offsetRegister(expected.offsetSteps);
    EXPECT_NEAR(static_cast<double>(pair.offset), static_cast<double>(offset), 1.0)
        << ai << " offset " << expected.offsetSteps << " steps";
  }
};

// Eight channels at eight ranges, three of them AC coupled: the update-all,
// the AI update and the calibration command answer 0 and leave each
// channel's pair as its documents give it.
TEST_F(CalibrationScaling, EveryUsedChannelGetsTheScalingOfItsDocuments) {
  constexpr double kRate = 10000.0;
  ASSERT_NO_FATAL_FAILURE(configure(kRate));
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 100000), 0);
  EXPECT_EQ(api().SetParam_i32(0, kCalDataCommand, 100000), 0);
  const std::map<uint32_t, uint32_t> registers = simulatedBarRegisters(1);
  for (const ChannelSetting& c : kChannels) expectCalibrated(registers, c, {kRate, kRate});
}

// A rate between two calibrated rates takes the rate gain between theirs.
TEST_F(CalibrationScaling, ARateBetweenCalibratedRatesIsInterpolated) {
  constexpr double kRate = 20000.0;
  ASSERT_NO_FATAL_FAILURE(configure(kRate));
  const std::map<uint32_t, uint32_t> registers = simulatedBarRegisters(1);
  for (const ChannelSetting& c : kChannels) expectCalibrated(registers, c, {kRate, kRate});
}

// Oversampled, the converter runs far above the highest calibrated rate
// (10 kHz "Auto": 200 x 10 kHz = 2 MHz against 200 kHz): every channel
// takes the rate gain of that end rate, its offset follows the 10 kHz on
// the line through the two highest rates, and the developer log says so.
TEST_F(CalibrationScaling, AnOversampledRateAboveTheCalibratedRatesTakesTheHighestOne) {
  stop();
  writeConfiguration(oneSimulated4130Lv(loggerSection("LogOnWarning")));
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  ASSERT_EQ(setText("BoardId0/AcqProp", "OverSampling", "Auto"), 0);
  ASSERT_NO_FATAL_FAILURE(configure(10000.0));
  Fragment method;
  ASSERT_NO_FATAL_FAILURE(readFragment(method, "BoardId0/BaseEEPROM", "CalMethod/AI_ADC"));
  const auto rates = idList(method.root().child("SampleRate"));
  ASSERT_FALSE(rates.empty());
  const double highest = rates.back().second;
  ASSERT_LT(highest, 2.0e6) << "the oversampled converter must lie above the calibrated rates";
  const std::map<uint32_t, uint32_t> registers = simulatedBarRegisters(1);
  for (const ChannelSetting& c : kChannels) expectCalibrated(registers, c, {highest, 10000.0});
  stop();
  const std::string log = developerLog();
  EXPECT_NE(log.find("outside the calibrated rates"), std::string::npos) << log;
}

// The potentiometers of each channel hold the settings of its current
// range: "GainDAC" on the gain AD5245 (0x5A), "OffsetPoti" on the offset
// AD5245 (0x58), "OffsetPotiAC" while the channel is AC coupled.
TEST_F(CalibrationScaling, ThePotentiometersHoldTheRangesSettings) {
  ASSERT_NO_FATAL_FAILURE(configure(10000.0));
  Fragment method;
  ASSERT_NO_FATAL_FAILURE(readFragment(method, "BoardId0/BaseEEPROM", "CalMethod/AI_ADC"));
  for (const ChannelSetting& c : kChannels) {
    int rangeId = -1;
    for (const auto& [id, value] : idList(method.root().child("Range")))
      if (rangeId == -1 && value >= c.volts * (1 - 1e-6)) rangeId = id;
    Fragment channelCal;
    ASSERT_NO_FATAL_FAILURE(readFragment(channelCal, "BoardId0/BaseEEPROM", "BaseCal/AI" + std::to_string(c.channel)));
    const std::string range = idPath("ADC/Range", rangeId);
    EXPECT_EQ(wiper(c.channel, 0x5A), static_cast<int>(number(channelCal.root(), range + "/GainDAC"))) << c.channel;
    EXPECT_EQ(wiper(c.channel, 0x58),
              static_cast<int>(number(channelCal.root(), range + (c.ac ? "/OffsetPotiAC" : "/OffsetPoti"))))
        << c.channel;
  }
}

// A changed calibration value reaches the registers of its channel only,
// with the calibration command on that channel.
TEST_F(CalibrationScaling, AChangedCalibrationValueChangesOnlyItsChannel) {
  constexpr double kRate = 10000.0;
  ASSERT_NO_FATAL_FAILURE(configure(kRate));
  const std::map<uint32_t, uint32_t> before = simulatedBarRegisters(1);
  // AI3 is set to 5 V: range ID 9.
  struct Change {
    const char* target;
    const char* item;
    const char* value;
  };
  const Change changes[] = {
      {"BoardId0/BaseEEPROM/BaseCal/AI3/ADC/Range/ID9", "Gain", "1.004"},
      {"BoardId0/BaseEEPROMSelfCal/SelfCal/AI3/ADC/Range/ID9", "OffsetAC", "0.0002"},
  };
  std::map<uint32_t, uint32_t> previous = before;
  for (const Change& change : changes) {
    ASSERT_EQ(setXml(change.target, change.item, change.value), 0) << change.target;
    ASSERT_EQ(api().SetParam_i32(0, kCalDataCommand, 3), 0);
    const std::map<uint32_t, uint32_t> after = simulatedBarRegisters(1);
    for (const ChannelSetting& c : kChannels) {
      const ScalingPair was = pairOf(previous, c.channel);
      const ScalingPair now = pairOf(after, c.channel);
      if (c.channel == 3) {
        EXPECT_TRUE(was.gain != now.gain || was.offset != now.offset) << change.item;
        expectCalibrated(after, c, {kRate, kRate});
      } else {
        EXPECT_EQ(was.gain, now.gain) << c.channel;
        EXPECT_EQ(was.offset, now.offset) << c.channel;
      }
    }
    previous = after;
  }
}

// A gain beyond the plain gain register's range, infinite ones included,
// gives the largest mantissa and 121212 (the offset an infinite gain
// scales is no number: its register gets 0); a gain that is no number is
// refused with 100010 and writes nothing.
TEST_F(CalibrationScaling, AGainBeyondTheRegisterGivesTheLargestMantissa) {
  ASSERT_NO_FATAL_FAILURE(configure(10000.0));
  struct Case {
    const char* gain;
    int result;
    bool infinite;
  };
  for (const Case& c : {Case{"1e30", 121212, false}, Case{"-0.5", 121212, false}, Case{"inf", 121212, true},
                        Case{"-inf", 121212, true}, Case{"nan", 100010, false}}) {
    SCOPED_TRACE(c.gain);
    ASSERT_EQ(setXml("BoardId0/BaseEEPROM/BaseCal/AI3/ADC/Range/ID9", "Gain", "1"), 0);
    ASSERT_EQ(api().SetParam_i32(0, kCalDataCommand, 3), 0);
    const std::map<uint32_t, uint32_t> before = simulatedBarRegisters(1);
    ASSERT_EQ(setXml("BoardId0/BaseEEPROM/BaseCal/AI3/ADC/Range/ID9", "Gain", c.gain), 0);
    EXPECT_EQ(api().SetParam_i32(0, kCalDataCommand, 3), c.result);
    const std::map<uint32_t, uint32_t> after = simulatedBarRegisters(1);
    if (c.result == 100010) {
      EXPECT_EQ(after, before) << "nothing written";
    } else {
      EXPECT_EQ(pairOf(after, 3).gain, 0x00FFFFFFu);
      if (c.infinite) {
        EXPECT_EQ(pairOf(after, 3).offset, 0u);
      }
    }
  }
}

// A channel number beyond the board's records is refused and writes nothing.
TEST_F(CalibrationScaling, AChannelBeyondTheRecordsIsRefused) {
  ASSERT_NO_FATAL_FAILURE(configure(10000.0));
  const std::map<uint32_t, uint32_t> before = simulatedBarRegisters(1);
  EXPECT_EQ(api().SetParam_i32(0, kCalDataCommand, 32), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(simulatedBarRegisters(1), before);
}

// An unused channel keeps its pair: the update writes used channels only.
TEST_F(CalibrationScaling, AnUnusedChannelIsLeftAlone) {
  ASSERT_NO_FATAL_FAILURE(configure(10000.0));
  ASSERT_EQ(setText(channelTarget(5), "Used", "False"), 0);
  ASSERT_EQ(setXml("BoardId0/BaseEEPROM/BaseCal/AI5/ADC/Range/ID3", "Gain", "1.004"), 0);
  const ScalingPair before = pairOf(simulatedBarRegisters(1), 5);
  EXPECT_EQ(api().SetParam_i32(0, kCalDataCommand, 5), 0);
  const ScalingPair after = pairOf(simulatedBarRegisters(1), 5);
  EXPECT_EQ(before.gain, after.gain);
  EXPECT_EQ(before.offset, after.offset);
}

// The reset and the close (which runs the reset's update-all) end with the
// scaling: both answer 0, and the developer log names no empty seam of
// the scaling.
TEST_F(CalibrationScaling, TheResetAndTheCloseAnswerZero) {
  stop();
  writeConfiguration(oneSimulated4130Lv(loggerSection("LogOnWarning")));
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  ASSERT_NO_FATAL_FAILURE(configure(10000.0));
  EXPECT_EQ(api().SetParam_i32(0, CMD_RESET_BOARD, 0), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_CLOSE_BOARD, 0), 0);
  stop();
  const std::string log = developerLog();
  EXPECT_EQ(log.find("SetCalData"), std::string::npos) << log;
}

}  // namespace
}  // namespace korva_host
