#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardBackendInterfaces.h"
#include "ParamUpdateAcq.h"
#include "PropBoard.h"
#include "RecordingAiUpdate.h"
#include "UpdateBoardFixture.h"
#include "ValueUnit.h"

namespace {

using Writes = decltype(update_test::RegisterEntries::writes);

constexpr std::uint32_t kExtClkSource = 48;
constexpr float kOff = static_cast<float>(0x7FFFF200u);
constexpr float kNotSupported = static_cast<float>(0x7FFFFC00u);

// A clock path that owns `mask` of the ADC control register and answers
// `answer` to its update.
class MaskedClockPath : public acq_clk::IfAcqClk {
 public:
  MaskedClockPath(std::uint32_t mask, int answer) : mask_(mask), answer_(answer) {}
  int calculateSamplingRate(float wanted, double* actual) override {
    *actual = wanted / 2;
    return answer_;
  }
  int updateClockPath() override {
    ++updates;
    return answer_;
  }
  std::uint32_t getAdcConMask() override { return mask_; }
  int updates = 0;

 private:
  std::uint32_t mask_;
  int answer_;
};

class AcqRegistersTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    auto model = std::make_shared<Prop::Board>(0);
    Prop::Property& delay = model->sections["AcqProp"].properties.getOrCreate("StartDelay");
    delay.attributes.set("Unit", Prop::ValueVariant("ms"));
    delay.attributes.set("Resolution", Prop::ValueVariant("0.3"));
    documents().setPropBoard(model);
    record().AcqProp.StartDelay = {kNotSupported, kNoUnitCode};
    installPath(0, 0);
  }
  std::shared_ptr<MaskedClockPath> installPath(std::uint32_t mask, int answer) {
    auto path = std::make_shared<MaskedClockPath>(mask, answer);
    backendFactories().acqClkPath.registerType("AcqClkPath_Masked", [path](int) { return path; });
    describe("<AcqClkPathType>AcqClkPath_Masked</AcqClkPathType>");
    return path;
  }
  static Prop::Property& startDelayProperty() {
    return documents().getPropBoard()->sections["AcqProp"].properties.getOrCreate("StartDelay");
  }
  static void externalClock(bool on) { record().SigRouting.AcqClk.Source = on ? kExtClkSource : 0; }
};

TEST_F(AcqRegistersTest, TheAdcControlWordFollowsTheAcquisitionSettings) {
  const struct Case {
    const char* name;
    std::uint32_t operationMode, startCondition, extClk;
    bool externalClock;
    int archetype;
    std::uint32_t featureChannels, resolution;
    std::uint32_t word;
    int result;
  } cases[] = {
      {"slave, PosEdge", 0, 0, 1, false, 4, 8, 24, 0x20001, 0},
      {"master, IntSig1, EXT_CLK", 1, 2, 0, true, 4, 8, 24, 0x31081, 0},
      {"timing, IntSig0", 3, 1, 0, false, 4, 8, 24, 0x1041, 0},
      {"4312 dLV, 32 channels, external clock", 1, 0, 0, true, 2, 32, 24, 0x131801, 0},
      {"4312 dLV, 16 channels", 1, 0, 0, false, 2, 16, 24, 0x1001, 0},
      {"multi, 8 channels", 1, 0, 0, false, 3, 8, 24, 0x101001, 0},
      {"multi, 4 channels", 1, 0, 0, false, 19, 4, 24, 0x1001, 0},
      {"multi, 16 channels", 1, 0, 0, false, 3, 16, 24, 0x1001, ERR_INTERNAL_ERROR},
      {"other archetype, 16 bits", 1, 0, 0, false, 1, 8, 16, 0x101001, 0},
      {"other archetype, 24 bits", 1, 0, 0, false, 1, 8, 24, 0x1001, 0},
      {"no AI channels", 1, 0, 0, false, 1, 0, 16, 0x1001, 0},
      {"unknown operation mode", 7, 0, 0, false, 4, 8, 24, 0x1, ERR_INTERNAL_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    registers->writes.clear();
    record().AcqProp.OperationMode = c.operationMode;
    record().AcqProp.StartCondition = c.startCondition;
    record().AcqProp.ExtClk = c.extClk;
    externalClock(c.externalClock);
    identity().setArchetype(c.archetype);
    record().FeatureInfo.Board.MaxChannelCountAI = c.featureChannels;
    record().SampleRateInfo[0].Resolution = c.resolution;
    EXPECT_EQ(ParamUpdateAcqAdcCon(0), c.result);
    EXPECT_EQ(registers->writes, (Writes{{0x7C, c.word}}));
  }
}

TEST_F(AcqRegistersTest, TheClockPathKeepsItsBitsOfTheControlRegister) {
  installPath(0x1C, 0);
  record().AcqProp.OperationMode = 1;
  registers->values[0x7C] = 0xFFFFFFFFu;
  EXPECT_EQ(ParamUpdateAcqAdcCon(0), 0);
  EXPECT_EQ(registers->values[0x7C], 0x101Du);

  // A failed read would clear the path's bits: nothing is written.
  registers->writes.clear();
  registers->failReads = {0x7C};
  EXPECT_EQ(ParamUpdateAcqAdcCon(0), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(registers->writes.empty());

  describe("");
  EXPECT_EQ(ParamUpdateAcqAdcCon(0), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(registers->writes.empty());
}

TEST_F(AcqRegistersTest, TheStartDelayCountsResolutionStepsRoundedUp) {
  const struct Case {
    float value;
    std::uint32_t unit;
    std::uint32_t count;
  } cases[] = {
      {1.0f, makeUnitCode(UNITKIND_TIME, -3), 4},    // 3.33 steps
      {0.0006f, makeUnitCode(UNITKIND_TIME, 0), 2},  // 0.6 ms
      {0.0f, makeUnitCode(UNITKIND_TIME, -3), 0},
      {1.0f, kNoUnitCode, 0},  // no valid unit: no delay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    registers->values[0x84] = 0xABCD1234u;
    record().AcqProp.StartDelay = {c.value, c.unit};
    EXPECT_EQ(setStartDelay(0), 0);
    EXPECT_EQ(registers->values[0x84], (c.count << 16) | 0x1234u);
  }
}

TEST_F(AcqRegistersTest, AStartDelayThatDoesNotFitIsRefused) {
  registers->values[0x84] = 0x1234u;
  const std::uint32_t ms = makeUnitCode(UNITKIND_TIME, -3);
  record().AcqProp.StartDelay = {19661.0f * 1.0f, ms};  // 65537 steps of 0.3 ms
  EXPECT_EQ(setStartDelay(0), ERR_INTERNAL_ERROR);
  for (const char* resolution : {"0", "-1", "x"}) {
    startDelayProperty().attributes.set("Resolution", Prop::ValueVariant(resolution));
    record().AcqProp.StartDelay = {1.0f, ms};
    EXPECT_EQ(setStartDelay(0), ERR_INTERNAL_ERROR) << resolution;
  }
  EXPECT_TRUE(registers->writes.empty());
  // The control register is not written after a refused delay.
  EXPECT_EQ(ParamUpdateAcqAdcCon(0), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(registers->writes.empty());
}

TEST_F(AcqRegistersTest, TheStartDelayIsLeftAloneWhereItDoesNotApply) {
  record().AcqProp.StartDelay = {1.0f, makeUnitCode(UNITKIND_TIME, -3)};
  externalClock(true);
  EXPECT_EQ(setStartDelay(0), 0);
  externalClock(false);
  record().AcqProp.StartDelay = {kNotSupported, makeUnitCode(UNITKIND_TIME, -3)};
  EXPECT_EQ(setStartDelay(0), 0);
  EXPECT_TRUE(registers->writes.empty());

  record().AcqProp.StartDelay = {1.0f, makeUnitCode(UNITKIND_TIME, -3)};
  registers->failReads = {0x84};
  EXPECT_EQ(setStartDelay(0), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(registers->writes.empty());
  registers->failReads.clear();
  documents().getPropBoard()->sections["AcqProp"].properties = {};
  EXPECT_EQ(setStartDelay(0), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(registers->writes.empty());
}

TEST_F(AcqRegistersTest, TheStartCounterIsScaledByTheOversamplingFactor) {
  const struct Case {
    std::uint32_t counter, factor, written;
  } cases[] = {{1000, 4, 3999}, {1000, 0, 999}, {1000, 1, 999}, {0, 4, 0}, {1, 1, 0}};
  for (const Case& c : cases) {
    record().AcqProp.StartCounter = c.counter;
    record().SampleRateInfo[0].ClockDivisor = c.factor;
    EXPECT_EQ(ParamUpdateAcqStartCount(0), 0);
    EXPECT_EQ(registers->values[0x80], c.written) << c.counter << " x " << c.factor;
  }
  registers->failWrites = {0x80};
  EXPECT_EQ(ParamUpdateAcqStartCount(0), ERR_INTERNAL_ERROR);
  EXPECT_EQ(ParamUpdateAcqStartCount(-1), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(ParamUpdateAcqStartCount(129), ERR_BOARD_NOT_FOUND);
}

TEST_F(AcqRegistersTest, TheFilterCodesGoIntoTheLowByte) {
  const struct Case {
    float clock, trigger;
    int result;
    bool written;
    std::uint32_t value;
  } cases[] = {
      {kOff, 5.0f, 0, true, 0xABCDEF50u},         {100.0f, 0.1f, 0, true, 0xABCDEF17u},
      {0.5f, kOff, 0, true, 0xABCDEF03u},         {0.3f, 5.0f, ERR_INTERNAL_ERROR, false, 0},
      {1.0f, 2.0f, ERR_INTERNAL_ERROR, false, 0}, {kNotSupported, 0.3f, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    registers->writes.clear();
    registers->values[0x40B4] = 0xABCDEFFFu;
    record().AcqProp.FilterExtClk = c.clock;
    record().AcqProp.FilterExtTrg = c.trigger;
    EXPECT_EQ(ParamUpdateAcqFilterExt(0), c.result);
    EXPECT_EQ(!registers->writes.empty(), c.written);
    if (c.written) {
      EXPECT_EQ(registers->values[0x40B4], c.value);
    }
  }
  record().AcqProp.FilterExtClk = kOff;
  record().AcqProp.FilterExtTrg = kOff;
  registers->writes.clear();
  registers->failReads = {0x40B4};
  EXPECT_EQ(ParamUpdateAcqFilterExt(0), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(registers->writes.empty());
  registers->failReads.clear();
  registers->failWrites = {0x40B4};
  EXPECT_EQ(ParamUpdateAcqFilterExt(0), ERR_INTERNAL_ERROR);
}

class ClockPathUpdateTest : public AcqRegistersTest {
 protected:
  std::shared_ptr<update_test::RecordingAiUpdate> installUpdater(const std::string& more = "") {
    auto updater = std::make_shared<update_test::RecordingAiUpdate>(0);
    backendFactories().channelUpdateAI.registerType("AiUpdate_Recording", [updater](int) { return updater; });
    describe("<AiUpdateType>AiUpdate_Recording</AiUpdateType>" + more);
    return updater;
  }
};

TEST_F(ClockPathUpdateTest, TheChannelsFollowTheNewRate) {
  auto path = installPath(0, 0);
  auto updater = installUpdater("<AcqClkPathType>AcqClkPath_Masked</AcqClkPathType>");
  channels(8, {3});
  EXPECT_EQ(updateClockPath(0), 0);
  EXPECT_EQ(path->updates, 1);
  int filters = 0, dataPaths = 0;
  for (const std::string& call : updater->calls) {
    filters += call.rfind("updateDigitalFilters", 0) == 0;
    dataPaths += call.rfind("updateDataPathDependencies", 0) == 0;
  }
  EXPECT_EQ(filters, 1);
  EXPECT_EQ(dataPaths, 8);
  EXPECT_EQ(updater->calls.front(), "updateDataPathDependencies 0");
  EXPECT_EQ(updater->calls[3], "updateDigitalFilters 3");
}

TEST_F(ClockPathUpdateTest, TheResultMergesThePathAndTheChannels) {
  const struct Case {
    const char* name;
    int pathAnswer;
    int channel2, channel5;
    int expected;
    bool channelsVisited;
  } cases[] = {
      {"error on 2, warning on 5", 0, ERR_INTERNAL_ERROR, -5, ERR_INTERNAL_ERROR, true},
      {"a path warning alone", -7, 0, 0, -7, true},
      {"a path warning, then a channel error", -7, ERR_INTERNAL_ERROR, 0, ERR_INTERNAL_ERROR, true},
      {"a path error", ERR_INTERNAL_ERROR, 0, 0, ERR_INTERNAL_ERROR, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    installPath(0, c.pathAnswer);
    auto updater = installUpdater("<AcqClkPathType>AcqClkPath_Masked</AcqClkPathType>");
    channels(8, {});
    updater->answers[{"updateDataPathDependencies", 2}] = c.channel2;
    updater->answers[{"updateDataPathDependencies", 5}] = c.channel5;
    EXPECT_EQ(updateClockPath(0), c.expected);
    EXPECT_EQ(!updater->calls.empty(), c.channelsVisited);
  }
}

TEST_F(ClockPathUpdateTest, ChannelsWithoutAnUpdaterAreRefused) {
  auto path = installPath(0, 0);
  channels(4, {0});
  EXPECT_EQ(updateClockPath(0), ERR_BOARD_TYPE_NOT_VALID);
  EXPECT_EQ(path->updates, 0);
  channels(0, {});
  EXPECT_EQ(updateClockPath(0), 0);
  EXPECT_EQ(path->updates, 1);
}

TEST_F(ClockPathUpdateTest, TheReachableRateComesFromTheClockPath) {
  double actual = 7.0;
  EXPECT_EQ(calculateActualSamplingRate(0, 1000.0f, actual), 0);
  EXPECT_EQ(actual, 500.0);
  describe("");
  actual = 7.0;
  EXPECT_EQ(calculateActualSamplingRate(0, 1000.0f, actual), ERR_INTERNAL_ERROR);
  EXPECT_EQ(actual, 7.0);
}

}  // namespace
