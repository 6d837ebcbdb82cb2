// The FPGA linear scaling on a board of the driver model: the gain register
// of the plain and the exponent format, the ones' complement offset, the
// register pair of a scaling channel in BAR 1, and the low-voltage
// potentiometers as the channel's I2C bus carries them. Every expected
// register value is worked out by hand in the row's name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "FpgaLinearScaling.h"
#include "KorvaIoctl.h"
#include "RepeatedLogLines.h"
#include "i2c_bus_fixture.h"
#include "korva_test/captured_dev_log.h"

namespace fpga_scaling_test {
namespace {

using namespace fpga_linear_scaling;
using i2c_test::BusByte;
using i2c_test::BusCase;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Counts matches that do not overlap, as each search resumes behind the last match. The part must
// not be empty, because the search would then never advance.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class FpgaLinearScaling : public i2c_test::I2CBusFixture {
 protected:
  // The base fixture goes first, because describeBoard writes into board 0's identity part. The
  // default of 0x0016 selects the plain gain format for this model.
  void SetUp() override {
    I2CBusFixture::SetUp();
    describeBoard("korva-4130-lv", 0x0016);
  }
  // The internal name and the base firmware revision together decide the gain format, so both are
  // set in one step.
  static void describeBoard(const char* internalName, std::uint32_t baseFirmware) {
    getBoardMgr().partAt<BoardIdentity>(0)->setNames("board", internalName);
    g_boardProps[0].TypeInfo.BaseFWRevision = baseFirmware;
  }
  // The (offset, value) pairs written into BAR 1, in order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> bar1Writes() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
    // A register write is told by its request code and by BAR number 1 at input offset 8; the
    // register offset follows at 12 and the value at 16.
    for (const korva_test::RecordedRequest& r : boards[0]->requests())
      if (r.code == KORVA_BAR_SET && r.input.u32(8) == 1) writes.emplace_back(r.input.u32(12), r.input.u32(16));
    return writes;
  }
};

// The plain format holds gain x 524287 in 24 bits. The exponent format halves the gain until it is
// below 30, at most 15 times, and puts the number of halvings above the 24-bit mantissa: 40
// becomes 20 with e = 1, hence 0x01 before 0x9FFFEC. A gain that takes all 15 halvings is answered
// with an error even if its mantissa fits, and the register value is still delivered.
TEST_F(FpgaLinearScaling, GainRegisterOfBothFormats) {
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  const struct Case {
    const char* name;
    const char* internalName;
    std::uint32_t firmware;
    float gain;
    std::uint32_t registerValue;
    // Kept apart from the limiting flag because the two can differ: 600000 and 491520 are refused
    // as ranges although their mantissas need no limit.
    int result;
    bool limited;  // "need to limit gain" in the developer log
  } cases[] = {
      {"plain below 0x0017: 2 x 524287 = 1048574", "korva-4130-lv", 0x0016, 2.0f, 0x000FFFFE, 0, false},
      {"exponent from 0x0017: 2 is below 30, e = 0", "korva-4130-lv", 0x0017, 2.0f, 0x000FFFFE, 0, false},
      {"exponent: 40 halved once, 20 x 524287 = 10485740 = 0x9FFFEC", "korva-4130-lv", 0x0017, 40.0f, 0x019FFFEC, 0,
       false},
      {"exponent: 30 is not below 30, 15 x 524287 = 7864305 = 0x77FFF1", "korva-4130-lv", 0x0017, 30.0f, 0x0177FFF1, 0,
       false},
      {"exponent: 600000 / 2^15 = 18.310546875, x 524287 = 9599981.69, in single precision 9599982", "korva-4130-lv",
       0x0017, 600000.0f, 0x0F927BEE, ERROR_AI_RANGE_NOT_VALID, false},
      {"exponent: 491520 = 30 x 2^14 takes the 15th halving to 15", "korva-4130-lv", 0x0017, 491520.0f, 0x0F77FFF1,
       ERROR_AI_RANGE_NOT_VALID, false},
      {"exponent: infinity stays infinite after 15 halvings", "korva-4130-lv", 0x0017, kInfinity, 0x0FFFFFFF,
       ERROR_AI_RANGE_NOT_VALID, true},
      {"exponent: a negative gain", "korva-4130-lv", 0x0017, -1.0f, 0x00FFFFFF, ERROR_AI_RANGE_NOT_VALID, true},
      {"plain: 40 x 524287 = 20971480 exceeds 0xFFFFFF", "korva-4130-lv", 0x0016, 40.0f, 0x00FFFFFF,
       ERROR_AI_RANGE_NOT_VALID, true},
      {"plain: 32 x 524287 = 16777184 = 0xFFFFE0 still fits", "korva-4130-lv", 0x0016, 32.0f, 0x00FFFFE0, 0, false},
      {"plain: a negative gain", "korva-4130-lv", 0x0016, -1.0f, 0x00FFFFFF, ERROR_AI_RANGE_NOT_VALID, true},
      {"plain: a negative gain whose mantissa truncates to 0", "korva-4130-lv", 0x0016, -1e-7f, 0x00000000, 0, false},
      {"the name compared without regard to case", "KORVA-4130-LV-L1B", 0x0000, 40.0f, 0x00FFFFFF,
       ERROR_AI_RANGE_NOT_VALID, true},
      {"5212 MULTI below 0x0029: plain", "korva-5212-multi", 0x0028, 40.0f, 0x00FFFFFF, ERROR_AI_RANGE_NOT_VALID, true},
      {"5212 MULTI from 0x0029: exponent", "korva-5212-multi", 0x0029, 40.0f, 0x019FFFEC, 0, false},
      {"a board the table does not name: exponent", "korva-6710-ao", 0x0000, 40.0f, 0x019FFFEC, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case's line in full, not counted as a repeat of the case before.
    korva_log_testing::forgetRepeatedLines();
    describeBoard(c.internalName, c.firmware);
    // The captured log grows over all cases, so only the difference to this count belongs to the
    // current one.
    const std::size_t limitsBefore = occurrences(log.all(), "need to limit gain. gain will be wrong");
    // A start value that no case expects, so that even an expected register value of 0 proves the
    // output was written.
    std::uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(determineGainRegisterVal(0, c.gain, &value), c.result);
    EXPECT_EQ(value, c.registerValue) << std::hex << value;
    EXPECT_EQ(occurrences(log.all(), "need to limit gain. gain will be wrong") - limitsBefore, c.limited ? 1u : 0u);
  }
}

// Both firmware revisions are tried so that the plain and the exponent format each meet the NaN. A
// missing output is refused even with a valid gain.
TEST_F(FpgaLinearScaling, ANaNGainOrNoOutputWritesNothing) {
  for (const std::uint32_t firmware : {0x0016u, 0x0017u}) {
    describeBoard("korva-4130-lv", firmware);
    std::uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(determineGainRegisterVal(0, kNaN, &value), ERR_INTERNAL_ERROR);
    EXPECT_EQ(value, 0xDEADBEEFu);
    EXPECT_EQ(determineGainRegisterVal(0, 2.0f, nullptr), ERR_INTERNAL_ERROR);
  }
}

// Bit 23 is the sign and the lower 23 bits hold the truncated magnitude, inverted for a negative
// offset. For example, -5.7 has magnitude 5, inverted 0x7FFFFA, and gives 0xFFFFFA. The sign comes
// from the offset before truncation, which is why -0.5 gives 0xFFFFFF but -0 gives 0. Large values
// have to be held at 0x7FFFFF before the conversion, since converting a float outside the
// integer's range is undefined.
TEST(FpgaOffsetRegister, OnesComplementStepsHeldTo23Bits) {
  const struct Case {
    const char* name;
    float offset;
    std::uint32_t registerValue;
  } cases[] = {
      {"0.9 truncates to 0", 0.9f, 0x000000},
      {"5.7 truncates to 5", 5.7f, 0x000005},
      {"0x7FFFFE", 8388606.0f, 0x7FFFFE},
      {"0x7FFFFF", 8388607.0f, 0x7FFFFF},
      {"1e9 held", 1e9f, 0x7FFFFF},
      {"1e30 held without conversion", 1e30f, 0x7FFFFF},
      {"infinity held", kInfinity, 0x7FFFFF},
      {"-0 is not below 0", -0.0f, 0x000000},
      {"-0.5: magnitude 0, all 23 bits inverted", -0.5f, 0xFFFFFF},
      {"-1: ~1 in 23 bits = 0x7FFFFE, bit 23", -1.0f, 0xFFFFFE},
      {"-4194303.5: magnitude 0x3FFFFF, inverted 0x400000, bit 23", -4194303.5f, 0xC00000},
      {"-8388606: ~0x7FFFFE = 1, bit 23", -8388606.0f, 0x800001},
      {"-8388607: the magnitude limit", -8388607.0f, 0x800000},
      {"-1e9 held", -1e9f, 0x800000},
      {"-1e30 held without conversion", -1e30f, 0x800000},
      {"-infinity held", -kInfinity, 0x800000},
      {"NaN", kNaN, 0x000000},
  };
  for (const Case& c : cases) EXPECT_EQ(determineOffsetRegisterVal(c.offset), c.registerValue) << c.name;
}

// Each channel owns 8 bytes, the offset register in the lower word and the gain register in the
// upper one. Channel 3 lies 3 x 8 = 24 = 0x18 further on, at 0x118 and 0x11C.
TEST_F(FpgaLinearScaling, TheRegisterPairOfAScalingChannelInBar1) {
  const struct Case {
    const char* name;
    int channel;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
  } cases[] = {
      {"channel 3: gain at 0x104 + 24, then offset at 0x100 + 24", 3, {{0x11C, 0x019FFFEC}, {0x118, 0xC00000}}},
      {"channel 0", 0, {{0x104, 0x019FFFEC}, {0x100, 0xC00000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the requests of the case before, since the comparison below covers every recorded BAR
    // 1 write and its order.
    boards[0]->clearRequests();
    EXPECT_EQ(writeFPGAGainOffsetRegister(0, c.channel, 0x019FFFEC, 0xC00000), ERR_NONE);
    EXPECT_EQ(bar1Writes(), c.writes);
    // Reads the values back from the model's registers, so the writes must have taken effect and
    // not just been requested.
    for (const auto& [offset, value] : c.writes) EXPECT_EQ(boards[0]->reg(1, offset), value);
  }
}

TEST_F(FpgaLinearScaling, AFailedGainWriteLeavesTheOffsetAlone) {
  // A known old offset makes any write to this register visible.
  boards[0]->setReg(1, 0x118, 0x123456);
  // Only the next write fails, which is the gain's. An offset write tried after it would succeed
  // and replace the old value.
  boards[0]->failNextCalls(KORVA_BAR_SET, 1);
  EXPECT_EQ(writeFPGAGainOffsetRegister(0, 3, 0x019FFFEC, 0xC00000), ERR_INTERNAL_ERROR);
  EXPECT_EQ(boards[0]->reg(1, 0x11C), 0u);
  EXPECT_EQ(boards[0]->reg(1, 0x118), 0x123456u);

  // Channels whose registers lie outside BAR 1 (4 KiB) or before the pairs.
  boards[0]->clearRequests();
  // 0x104 + 8 x 600 = 0x13C4, beyond the last byte of a 4 KiB BAR at 0xFFF.
  EXPECT_EQ(writeFPGAGainOffsetRegister(0, 600, 1, 1), ERR_INTERNAL_ERROR);
  // Channel -1 would reach 0xF8 and 0xFC, which lie inside the BAR, so its size alone does not
  // stop this write.
  EXPECT_EQ(writeFPGAGainOffsetRegister(0, -1, 1, 1), ERR_INTERNAL_ERROR);
  // Eight times this channel number does not fit in an int, so an offset computed in int would
  // overflow.
  EXPECT_EQ(writeFPGAGainOffsetRegister(0, std::numeric_limits<int>::max(), 1, 1), ERR_INTERNAL_ERROR);
  // Holds as well if no write was requested at all; what it rules out is an offset write or any
  // access for the other two channels.
  for (const auto& write : bar1Writes()) EXPECT_EQ(write.first, 0x104u + 8 * 600) << "only the gain is tried";
}

// Channel 2 (bus 0x40000) of a 4130 LV: the gain AD5245 at 0x2D (address
// byte 0x5A), the offset one at 0x2C (0x58), each sent the instruction
// byte 0 and the wiper.
constexpr const char* kBaseCal =
    "<E2PromData><BaseCal>"
    "<AI2><ADC><Range>"
    "<ID3><GainDAC>131</GainDAC><OffsetPoti>120</OffsetPoti><OffsetPotiAC>140</OffsetPotiAC></ID3>"
    "<ID4><GainDAC>12x</GainDAC><OffsetPoti>125</OffsetPoti><OffsetPotiAC>126</OffsetPotiAC></ID4>"
    "<ID5><OffsetPoti>125</OffsetPoti><OffsetPotiAC>126</OffsetPotiAC></ID5>"
    "<ID6><GainDAC>130</GainDAC><OffsetPoti>+129</OffsetPoti></ID6>"
    "</Range></ADC></AI2>"
    "<AI40><ADC><Range><ID3><GainDAC>131</GainDAC><OffsetPoti>120</OffsetPoti></ID3></Range></ADC></AI40>"
    "</BaseCal></E2PromData>";

// Adds the calibration document to the board, which keeps the 4130 LV name and its potentiometers
// from the base fixture.
class LowVoltagePotentiometers : public FpgaLinearScaling {
 protected:
  void SetUp() override {
    FpgaLinearScaling::SetUp();
    auto document = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(document->load_string(kBaseCal));
    facets(0).setBaseE2PromXML(document, 0);
    // Has to follow the new document, because the channel nodes are looked up in it.
    facets(0).refreshCalNodes();
  }
  // The channel at the range ID with the high-pass filter value, then the
  // potentiometers set.
  static std::function<int()> setAt(int channel, std::int32_t range, float hpfilter) {
    // The properties are set when the case runs, not when the table is built; otherwise the last
    // row would decide the state for all of them. The arguments are captured by value because they
    // are gone by then. Only channel 2's properties are written, whichever channel is then set.
    return [=] {
      g_boardProps[0].AiChnProp[2].RangeDefNode.Index = range;
      g_boardProps[0].AiChnProp[2].HPFilterVal = hpfilter;
      return SetBoardSpecCalData(0, channel);
    };
  }
};

TEST_F(LowVoltagePotentiometers, TheSettingsOfTheChannelsRange) {
  // One bus selection for each of the two potentiometers. The silent one counts too, although its
  // bytes are missing from the log.
  const std::vector<std::uint32_t> channel2Bus(2, 0x40000);
  // Both markers are exact as floats and greater than 0, so a plain test for a positive filter
  // value would wrongly choose OffsetPotiAC.
  const float notSet = 2147480064.0f;        // the marker 0x7FFFF200
  const float notSupported = 2147482624.0f;  // the marker 0x7FFFFC00
  // The third byte of each transfer is the setting in hex: for range ID 3, 131 = 0x83, then 120 =
  // 0x78 or, when AC-coupled, 140 = 0x8C. A setting that is not a whole number, a range without
  // node and no chosen range all fall back to 128 = 0x80.
  const BusCase cases[] = {
      {"no high-pass filter: OffsetPoti",
       setAt(2, 3, 0.0f),
       nullptr,
       {},
       ERR_NONE,
       "S 5A 00 83 P S 58 00 78 P",
       channel2Bus,
       nullptr},
      {"high-pass 0.5 Hz: OffsetPotiAC",
       setAt(2, 3, 0.5f),
       nullptr,
       {},
       ERR_NONE,
       "S 5A 00 83 P S 58 00 8C P",
       channel2Bus,
       nullptr},
      {"high-pass not set: OffsetPoti",
       setAt(2, 3, notSet),
       nullptr,
       {},
       ERR_NONE,
       "S 5A 00 83 P S 58 00 78 P",
       channel2Bus,
       nullptr},
      {"high-pass not supported: OffsetPoti",
       setAt(2, 3, notSupported),
       nullptr,
       {},
       ERR_NONE,
       "S 5A 00 83 P S 58 00 78 P",
       channel2Bus,
       nullptr},
      {"GainDAC \"12x\": mid-scale 128",
       setAt(2, 4, 0.0f),
       nullptr,
       {},
       ERR_NONE,
       "S 5A 00 80 P S 58 00 7D P",
       channel2Bus,
       nullptr},
      {"a signed setting \"+129\"",
       setAt(2, 6, 0.0f),
       nullptr,
       {},
       ERR_NONE,
       "S 5A 00 82 P S 58 00 81 P",
       channel2Bus,
       nullptr},
      {"no node of the range: both mid-scale",
       setAt(2, 9, 0.0f),
       nullptr,
       {},
       ERR_NONE,
       "S 5A 00 80 P S 58 00 80 P",
       channel2Bus,
       nullptr},
      {"no range chosen: both mid-scale",
       setAt(2, -1, 0.5f),
       nullptr,
       {},
       ERR_NONE,
       "S 5A 00 80 P S 58 00 80 P",
       channel2Bus,
       nullptr},
      {"a silent gain potentiometer: the offset still set, the gain's error answered",
       setAt(2, 3, 0.0f),
       [](const BusByte& b) { return b.start && b.byte == 0x5A; },
       {},
       ERR_SET_VALUE,
       "S 58 00 78 P",
       channel2Bus,
       nullptr},
  };
  for (const BusCase& c : cases) expectBusCase(c);
}

// A range without node falls back to mid-scale, but a node that lacks a needed setting is an
// error. Both settings must be known before the first transfer: range ID 6 has a GainDAC, yet
// without its OffsetPotiAC the bus stays silent.
TEST_F(LowVoltagePotentiometers, MissingSettingsOrBoardsOfOtherModelsSetNothing) {
  const BusCase cases[] = {
      {"no GainDAC", setAt(2, 5, 0.0f), nullptr, {}, ERR_INTERNAL_ERROR, "", {}, nullptr},
      {"no OffsetPotiAC on an AC-coupled channel", setAt(2, 6, 0.5f), nullptr, {}, ERR_INTERNAL_ERROR, "", {}, nullptr},
      {"a channel without calibration node", setAt(7, 3, 0.0f), nullptr, {}, ERR_INTERNAL_ERROR, "", {}, nullptr},
      {"a channel node without AI record", setAt(40, 3, 0.0f), nullptr, {}, ERR_INTERNAL_ERROR, "", {}, nullptr},
      {"a board that is not found",
       [] { return SetBoardSpecCalData(1, 2); },
       nullptr,
       {},
       ERR_INTERNAL_ERROR,
       "",
       {},
       nullptr},
      {"a board without potentiometers",
       [] {
         // The new name outlasts this case, so a later case that needs potentiometers has to name
         // its board again.
         describeBoard("korva-5212-v", 0);
         return SetBoardSpecCalData(0, 2);
       },
       nullptr,
       {},
       ERR_NONE,
       "",
       {},
       nullptr},
      {"no base EEPROM document",
       [this] {
         // A model with potentiometers is named again, since the one before would answer ERR_NONE
         // without looking for the document.
         describeBoard("korva-4113-lv", 0);
         // The document stays away afterwards, so cases that need it must stand before this one.
         facets(0).setBaseE2PromXML(nullptr, 0);
         return SetBoardSpecCalData(0, 2);
       },
       nullptr,
       {},
       ERR_INTERNAL_ERROR,
       "",
       {},
       nullptr},
  };
  for (const BusCase& c : cases) expectBusCase(c);
}

}  // namespace
}  // namespace fpga_scaling_test
