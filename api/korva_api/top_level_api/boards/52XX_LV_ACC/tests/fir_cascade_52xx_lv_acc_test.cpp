// The FIR cascade of the 52xx LV ACC channels on a board whose BAR1
// registers are recorded: the anti-aliasing presets designed stage by stage
// at the rate the stages before leave, against the taps and responses of
// tests/reference/fir_cascade_reference.py; the decimation and enable
// registers; the settings that leave a stage without a design.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ChannelUpdateAI_52XX_LV_ACC.h"
#include "ParamUpdateChannelCnt.h"
#include "UpdateBoardFixture.h"

namespace lv_acc_fir_test {

constexpr float kOff = 2147480064.0f;  // 0x7FFFF200
constexpr std::uint32_t kOn = 0x7FFFF100;
constexpr std::uint32_t kOffCode = 0x7FFFF200;
constexpr std::uint32_t kManual = 2;
constexpr std::uint32_t kEnable = 0x78C;
constexpr double kClock = 2000000.0;

struct ReferenceStage {
  double rate = 0;
  int stage = 0;
  double inputRate = 0;
  double passDb = 0;
  std::vector<std::int32_t> words;
};

std::vector<ReferenceStage> readReference() {
  std::ifstream in(KORVA_FIR_REFERENCE);
  std::vector<ReferenceStage> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    ReferenceStage row;
    double cutOff = 0;
    fields >> row.rate >> row.stage >> row.inputRate >> cutOff >> row.passDb;
    for (std::int32_t w; fields >> w;) row.words.push_back(w);
    rows.push_back(std::move(row));
  }
  return rows;
}

// The pass frequency of each preset row.
double passFrequency(double rate) { return rate * 0.4; }

// |H(f)| in dB of the symmetric filter whose first half (centre tap last)
// the 128 words hold.
double responseDb(const std::vector<std::int32_t>& words, double f, double fs) {
  std::vector<double> taps;
  for (std::int32_t w : words) taps.push_back(w / 16777216.0);
  for (std::size_t k = words.size() - 1; k-- > 0;) taps.push_back(words[k] / 16777216.0);
  std::complex<double> sum = 0;
  for (std::size_t k = 0; k < taps.size(); ++k) sum += taps[k] * std::polar(1.0, -2.0 * M_PI * f / fs * k);
  return 20.0 * std::log10(std::abs(sum));
}

class LvAcc52xxFirTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    channels(6, {0, 1, 2, 3, 4, 5});
    rings().setRealSampleRate(0, kClock);
    for (int c = 0; c < 6; ++c) {
      ai(c).FIRWindow = 7;
      ai(c).FIRTapsLength = 255;
      ai(c).FIRAdvAntiAliasing = kOn;
      ai(c).FIRDelayCompensation = 1;
    }
  }
  static BOARD_AI_CHANNEL_PROP& ai(int channel) { return record().AiChnProp[channel]; }

  // The coefficient words written behind each memory-select bit, by bit.
  std::map<std::uint32_t, std::vector<std::int32_t>> coefficientWrites() const {
    std::map<std::uint32_t, std::vector<std::int32_t>> out;
    std::uint32_t select = 0, block = 0;
    for (const auto& [offset, value] : registers->writes) {
      if (offset == 0x784) {
        select = value;
        out[select];
      } else if (offset == 0x780) {
        block = value;
      } else if (offset >= 0x700 && offset < 0x780) {
        auto& words = out[select];
        const std::size_t index = block * 32 + (offset - 0x700) / 4;
        if (words.size() <= index) words.resize(index + 1);
        words[index] = static_cast<std::int32_t>(value);
      }
    }
    return out;
  }
  int update(int channel, double rate) {
    record().SampleRateInfo[0].SampleRate = static_cast<float>(rate);
    registers->writes.clear();
    return paramupdateai::ChannelUpdateAI_52XX_LV_ACC(0).updateDigitalFilter_FIR(channel);
  }
};

// Every preset row: each stage's 128 words are the reference design at the
// stage's input rate, and its response at the row's pass frequency is flat.
// Odd rows ask for window 9 and 300 taps, which design as Kaiser, 255 taps.
TEST_F(LvAcc52xxFirTest, EveryPresetRowDesignsEachStageAtItsInputRate) {
  const std::vector<ReferenceStage> reference = readReference();
  ASSERT_FALSE(reference.empty());
  std::map<double, std::vector<const ReferenceStage*>> rows;
  for (const ReferenceStage& r : reference) rows[r.rate].push_back(&r);
  int n = 0;
  for (const auto& [rate, stages] : rows) {
    SCOPED_TRACE(rate);
    const bool odd = n++ % 2 != 0;
    ai(0).FIRWindow = odd ? 9 : 7;
    ai(0).FIRTapsLength = odd ? 300 : 255;
    registers->values[kEnable] = 0;
    ASSERT_EQ(update(0, rate), 0);
    const auto written = coefficientWrites();
    for (const ReferenceStage* s : stages) {
      SCOPED_TRACE(s->stage);
      const std::uint32_t bit = 1u << (6 * s->stage);
      ASSERT_EQ(written.count(bit), 1u);
      const std::vector<std::int32_t>& words = written.at(bit);
      ASSERT_EQ(words.size(), 128u);
      for (std::size_t k = 0; k < words.size(); ++k) EXPECT_NEAR(words[k], s->words[k], 1) << "word " << k;
      EXPECT_TRUE(registers->values[kEnable] & bit);
      const double db = responseDb(words, passFrequency(rate), s->inputRate);
      EXPECT_NEAR(db, s->passDb, 0.01);
      // The last stage of the slow rows cuts off near or below the pass
      // frequency: product data, only the first two stages stay flat.
      if (rate >= 5000 || s->stage < 2) {
        EXPECT_NEAR(db, 0.0, 0.1);
      }
    }
    EXPECT_EQ(registers->values[kEnable] & ~0x1041u, 0u) << "no other channel's bit";
  }
}

// The preset of the nearest row, its decimations fitted to the converter's
// rate: 150000 Hz takes the cut-offs of the 200000 row, but its converter
// runs at 13 x 150000 Hz, which the two stages divide by 1 and 13 (the
// delay half the 255 taps of both at 1.95 MHz, the pass frequency 0.4 of
// 150 kHz).
TEST_F(LvAcc52xxFirTest, ThePresetSetsDecimationDelayAndPassFrequency) {
  const struct Case {
    double rate;
    std::uint32_t compensation;
    std::uint32_t decimation, enabled;
    float delay, pass;
    double clock;
  } cases[] = {
      {20000, 1, 0x030404, 0x1041, 1976.3f, 8000.0f, kClock},
      {20000, 0, 0x030404, 0x1041, 0.0f, 0.0f, kClock},
      {200000, 1, 0x0104, 0x41, 382.5f, 80000.0f, kClock},
      {150000, 1, 0x0C00, 0x41, static_cast<float>(2 * (127.5 / 1950000.0 * 1e6)), 60000.0f, 1950000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    rings().setRealSampleRate(0, c.clock);
    ai(0).FIRDelayCompensation = c.compensation;
    ai(0).FIRDelay = ai(0).FIRPassFreq = 7.0f;
    registers->values[kEnable] = 0;
    EXPECT_EQ(update(0, c.rate), 0);
    EXPECT_EQ(registers->values[0x790], c.decimation);
    EXPECT_EQ(registers->values[kEnable], c.enabled);
    EXPECT_EQ(ai(0).FIRDelay, c.delay);
    EXPECT_EQ(ai(0).FIRPassFreq, c.pass);
    EXPECT_EQ(ai(0).FIRHighCutOffFreq[0], kOff);
    EXPECT_EQ(ai(0).FIRLowCutOffFreq[0], c.rate == 20000 ? 70000.0f : 150000.0f);
  }
}

// Switching one channel's cascade off, by its setting or because the
// channel is not used, leaves the other channels' stages running.
TEST_F(LvAcc52xxFirTest, SwitchingOffClearsOnlyTheChannelsBits) {
  registers->values[kEnable] = 0x3FFFF;
  registers->values[0x794] = registers->values[0x798] = 0x030404;
  ai(1).FIRAdvAntiAliasing = kOffCode;
  EXPECT_EQ(update(1, 20000), 0);
  EXPECT_EQ(registers->values[0x794], 0u);
  EXPECT_EQ(registers->values[kEnable], 0x3FFFFu & ~0x2082u);
  EXPECT_EQ(ai(1).FIRLowCutOffFreq[0], kOff);
  EXPECT_EQ(ai(1).FIRSkipper[0], 0u);

  EXPECT_EQ(paramupdateai::ChannelUpdateAI_52XX_LV_ACC(0).disableDigitalFilter_FIR(2), 0);
  EXPECT_EQ(registers->values[0x798], 0u);
  EXPECT_EQ(registers->values[kEnable], 0x3FFFFu & ~0x2082u & ~0x4104u);

  registers->failWrites.insert(kEnable);
  EXPECT_EQ(paramupdateai::ChannelUpdateAI_52XX_LV_ACC(0).disableDigitalFilter_FIR(3), ERR_INTERNAL_ERROR);
}

// Settings that leave stages without a design: no coefficient reaches the
// board, the stage stays switched off and its decimation byte is 0.
TEST_F(LvAcc52xxFirTest, StagesWithoutADesignWriteNoCoefficients) {
  const struct Case {
    const char* name;
    double clock;
    float low[3], high[3];
    int result;
    std::uint32_t decimation, enabled;
    bool coefficients;
  } cases[] = {
      {"no clock", 0.0, {70000, 15000, 8900}, {kOff, kOff, kOff}, ERR_INTERNAL_ERROR, 0, 0, false},
      // Undecimated by stage 0, stage 1 runs at 2 MHz: 15 kHz and 8.9 kHz fit.
      {"stage 0 at half its rate",
       kClock,
       {1000000, 15000, 8900},
       {kOff, kOff, kOff},
       WARNING_AI_FIRFILTER_VAL_ADJUSTED,
       0x030400,
       0x1040,
       true},
      // Stages 0 and 1 leave 80 kHz.
      {"stage 2 at half the rate stages 0 and 1 leave",
       kClock,
       {70000, 15000, 40000},
       {kOff, kOff, kOff},
       WARNING_AI_FIRFILTER_VAL_ADJUSTED,
       0x0404,
       0x41,
       true},
      {"a low-pass with only a high cut-off", kClock, {kOff, kOff, kOff}, {1000, kOff, kOff}, 0, 0x04, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rings().setRealSampleRate(0, c.clock);
    ai(0).FIRAdvAntiAliasing = kManual;
    for (int i = 0; i < 3; ++i) {
      ai(0).FIRLowCutOffFreq[i] = c.low[i];
      ai(0).FIRHighCutOffFreq[i] = c.high[i];
      ai(0).FIRSkipper[i] = i == 2 ? 3 : 4;
    }
    registers->values[kEnable] = 0x1041;
    EXPECT_EQ(update(0, 20000), c.result);
    EXPECT_EQ(registers->values[0x790], c.decimation);
    EXPECT_EQ(registers->values[kEnable], c.enabled);
    bool any = false;
    for (const auto& [bit, words] : coefficientWrites()) any = any || !words.empty();
    EXPECT_EQ(any, c.coefficients);
    // Every stage is still visited: select, four blocks with their strobes.
    int strobes = 0;
    for (const auto& [offset, value] : registers->writes) strobes += offset == 0x788 && value == 1;
    EXPECT_EQ(strobes, 12);
  }
}

TEST_F(LvAcc52xxFirTest, AFailedDecimationWriteIsReported) {
  registers->failWrites.insert(0x790);
  EXPECT_EQ(update(0, 20000), ERR_INTERNAL_ERROR);
  EXPECT_EQ(registers->values[kEnable], 0x1041u) << "the stages are still loaded";
}

}  // namespace lv_acc_fir_test

namespace lv_acc_counter_test {

// The comparator levels of "Input_AI1" (0..100 V) into 0x4B0 / 0x4B4 as
// (level / 50 - 1) of the largest int32; a level beyond is written at the
// end of the range it passed and reported. Other inputs have no registers.
class LvAcc52xxCounterLevelTest : public update_test::UpdateBoardTest {};

TEST_F(LvAcc52xxCounterLevelTest, TheLevelsOfAnalogInputOneReachItsRegisters) {
  describe("<CntUpdateType>CntUpdate_52XX_LV_ACC</CntUpdateType>");
  const struct Case {
    float threshold, retrigger;
    int result;
    std::uint32_t first, second;
  } cases[] = {
      {50, 0, 0, 0, 0x80000001},
      {100, 75, 0, 0x7FFFFFFF, 0x3FFFFFFF},
      {150, -5, WARNING_CNT_THRESHOLD_ADJUSTED, 0x7FFFFFFF, 0x80000001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold);
    record().CntChannelMap.clear();
    record().CntChannelMap["Input_AI1"] = {c.threshold, c.retrigger};
    record().CntChannelMap["Input_AI2"] = {1000, 1000};
    registers->writes.clear();
    EXPECT_EQ(UpdateCNTKorva_52XX_LV_ACC(0, 0), c.result);
    EXPECT_EQ(registers->values[0x4B0], c.first);
    EXPECT_EQ(registers->values[0x4B4], c.second);
    EXPECT_EQ(registers->writes.size(), 2u) << "Input_AI2 writes nothing";
  }
}

}  // namespace lv_acc_counter_test
