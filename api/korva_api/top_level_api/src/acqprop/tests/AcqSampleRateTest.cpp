// The sample-rate, output-rate and oversampling setters and the
// oversampling factor of a rate.
#include <string>
#include <vector>

#include "AcqPropFixture.h"
#include "ApiErrorCodes.h"

namespace acqprop_test {
namespace {

using AcqSampleRate = AcqPropTest;

TEST_F(AcqSampleRate, TheRateTextIsAWholeNumberAndTheAcquisitionMustBeStopped) {
  record().SampleRateInfo[0].SampleRate = 500.0f;
  const struct {
    const char* value;
    int result;
  } refused[] = {{"abc", ERROR_SAMPLERATE_NOT_VALID},
                 {"1000abc", ERROR_SAMPLERATE_NOT_VALID},
                 {"", ERROR_SAMPLERATE_NOT_VALID},
                 {"1e40", ERROR_SAMPLERATE_NOT_VALID},
                 {"nan", ERROR_SAMPLERATE_NOT_VALID}};
  for (const auto& c : refused) EXPECT_EQ(SetSampleRate_Str(0, 0, c.value), c.result) << c.value;
  EXPECT_EQ(SetSampleRate_Str(0, 0, nullptr), ERR_PARAM_INVALID);
  EXPECT_EQ(SetSampleRate_Str(129, 0, "1000"), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(SetOutputSampleRate_Str(0, 0, "1000x"), ERROR_OUTPUT_SAMPLERATE_NOT_VALID);
  record().AcqRunning = true;
  EXPECT_EQ(SetSampleRate_Str(0, 0, "1000"), ERR_DAQ_ALREADY_STARTED);
  EXPECT_EQ(record().SampleRateInfo[0].SampleRate, 500.0f);
  EXPECT_EQ(record().UpdateState.AcqUpdate, 0u);
}

TEST_F(AcqSampleRate, TheRateIsClampedThenStoredAsTheClockReachesIt) {
  EXPECT_EQ(SetSampleRate_Str(0, 0, "0.5"), WARNING_SAMPLERATE_ADJUSTED);
  EXPECT_EQ(record().SampleRateInfo[0].SampleRate, 1.0f);
  EXPECT_EQ(record().UpdateState.AcqUpdate, 1u);
  EXPECT_EQ(SetSampleRate_Str(0, 0, "250000"), WARNING_SAMPLERATE_ADJUSTED);
  EXPECT_EQ(record().SampleRateInfo[0].SampleRate, 200000.0f);

  // A clock that reaches 1.5 times the converter rate, with a warning.
  clockPath->answer = [](float rate, double& actual) {
    actual = 1.5 * rate;
    return -190211;
  };
  EXPECT_EQ(SetSampleRate_Str(0, 0, "1000"), -190211);
  EXPECT_EQ(record().SampleRateInfo[0].SampleRate, 1500.0f);

  // Without a clock path the setter says so and keeps the requested rate.
  backends().releaseAll();
  EXPECT_EQ(SetSampleRate_Str(0, 0, "2000"), ERR_INTERNAL_ERROR);
  EXPECT_EQ(record().SampleRateInfo[0].SampleRate, 2000.0f);
}

TEST_F(AcqSampleRate, AnAcceptedRateRecomputesEveryAnalogInput) {
  record().FeatureInfo.Declared.AI = 3;
  std::vector<int> recomputed;
  korva_seams::updateEffectiveDelayCompensation.refill([&recomputed](int, int channel) {
    recomputed.push_back(channel);
    return 0;
  });
  EXPECT_EQ(SetSampleRate_Str(0, 0, "1000"), 0);
  EXPECT_EQ(recomputed, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(record().UpdateState.AiChannel[2].UpdateNeeded, 1u);
  EXPECT_EQ(record().UpdateState.AiChannel[3].UpdateNeeded, 0u);
}

TEST_F(AcqSampleRate, AutoOversamplingPicksTheFactorOfTheBoard) {
  const struct {
    int32_t archetype;
    const char* internalName;
    const char* oversamplingRate;
    double rate;
    int factor;
  } cases[] = {
      {4, "", "10000000", 13000.0, 760},                 // KBT_43XX_POWER: fixed
      {18, "", "2000000", 3000.0, 2000000 / 3000 - 1},   // KBT_QUELTA: 665
      {3, "", "5000000", 11000.0, 5000000 / 11000 - 4},  // KBT_43XX_MULTI: 450
      {2, "", "1000000", 3000.0, 333},                   // KBT_4312_DLV: quotient, below 4096
      {2, "", "100000000", 3000.0, 4096},                // capped by the skipper
      {1, "korva-4130-lv", "1000000", 13000.0, 150},
      {1, "KORVA-4113-LV-X", "1000000", 13000.0, 15},
      {5, "", "1000000", 3000.0, 1},  // no skipper
      {2, "", "1000000", 0.0, 1},     // no quotient
      {2, "", "1e300", 1.0e-300, 1},  // a quotient beyond 32 bits
      {2, "", "abc", 3000.0, 1},      // the text is no number: 0
  };
  record().AcqProp.OverSampling = 1;
  for (const auto& c : cases) {
    identity().setArchetype(c.archetype);
    identity().setNames("", c.internalName);
    describeOversampling(c.oversamplingRate);
    double converterRate = 0.0;
    int factor = 0;
    EXPECT_EQ(calcOversampling(0, c.rate, &converterRate, &factor), 0);
    EXPECT_EQ(factor, c.factor) << c.archetype << " at " << c.rate;
    EXPECT_EQ(converterRate, c.factor * c.rate);
  }
  record().AcqProp.OverSampling = 0;
  double converterRate = 0.0;
  int factor = 0;
  calcOversampling(0, 13000.0, &converterRate, &factor);
  EXPECT_EQ(factor, 1) << "Off";

  // The setter stores the clock's rate divided by the factor.
  record().AcqProp.OverSampling = 1;
  identity().setArchetype(4);
  clockPath->answer = [](float rate, double& actual) {
    EXPECT_EQ(rate, 9880000.0f);
    actual = 9880760.0;
    return 0;
  };
  EXPECT_EQ(SetSampleRate_Str(0, 0, "13000"), 0);
  EXPECT_EQ(record().SampleRateInfo[0].SampleRate, static_cast<float>(9880760.0 / 760));
}

TEST_F(AcqSampleRate, TheOutputRateMovesOntoADivisorOrMultipleOfTheAcquisitionRate) {
  const struct {
    float output;
    int result;
    float fitted;
  } cases[] = {
      {300.0f, WARNING_OUTPUT_SAMPLERATE_ADJUSTED, 1000.0f / 3.0f},
      {2500.0f, WARNING_OUTPUT_SAMPLERATE_ADJUSTED, 2000.0f},
      {500.0f, 0, 500.0f},
      {4000.0f, 0, 4000.0f},
  };
  for (const auto& c : cases) {
    record().SampleRateInfo[0].SampleRate = 1000.0f;
    EXPECT_EQ(SetOutputSampleRate_Str(0, 0, std::to_string(c.output).c_str()), c.result) << c.output;
    EXPECT_EQ(record().SampleRateInfo[1].SampleRate, c.fitted) << c.output;
  }
  record().SampleRateInfo[1].SampleRate = 2147482624.0f;
  EXPECT_EQ(SetOutputSampleRate_Str(0, 0, "100"), WARNING_OUTPUT_SAMPLERATE_NOT_USED);
}

TEST_F(AcqSampleRate, OversamplingTakesListedModesOnly) {
  EXPECT_EQ(set("BoardID0/AcqProp", "OverSampling", "Auto"), 0);
  EXPECT_EQ(record().AcqProp.OverSampling, 1u);
  EXPECT_EQ(record().UpdateState.AcqUpdate, 1u);
  clearFlags();
  EXPECT_EQ(set("BoardID0/AcqProp", "OverSampling", "auto"), 0);
  EXPECT_EQ(record().UpdateState.AcqUpdate, 0u) << "unchanged";
  EXPECT_EQ(set("BoardID0/AcqProp", "OverSampling", "Sometimes"), ERROR_OVERSAMPLING_NOT_VALID);
  record().AcqProp.OverSampling = 0x7FFFFC00;
  EXPECT_EQ(set("BoardID0/AcqProp", "OverSampling", "Off"), WARNING_OVERSAMPLING_NOT_USED);
}

}  // namespace
}  // namespace acqprop_test
