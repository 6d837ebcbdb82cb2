/*
 * Exercises error-code merging, skippable waits, GPS setting names and the readers that copy
 * property values into caller variables. The reader tests put a fake value source into a
 * process-wide seam, so a read goes from the reader through the seam to the texts held in the
 * test's own property map. The simulation flag, the configuration instance and the seams are
 * shared by the whole process. The fixtures therefore reset them in TearDown, and a new test that
 * touches them needs the same care.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Delay.h"
#include "ErrorMerge.h"
#include "KorvaConfig.h"
#include "PropertyReaders.h"
#include "SharedHelpers.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"

// Stand-ins of the property model for these tests.
namespace Prop {
// An empty optional means that the property has no default or no resolution, which is different
// from an empty text.
class Property {
 public:
  std::optional<std::string> defaultText;
  std::optional<std::string> resolution;
};
class PropertyMap {
 public:
  std::map<std::string, Property> properties;
  std::map<std::string, std::string> values;
};
}  // namespace Prop

namespace {

using namespace std::chrono_literals;

// Zero gives way to the other code, a positive code beats a negative one, and of two negative
// codes the first stays. The variants differ only for two positive codes: 7 then 9 merges to 9,
// but keep-first answers 7. The last row rules out taking the larger number, since 256 replaces
// 100010.
TEST(ErrorMerge, BothVariantsFollowTheTable) {
  struct Case {
    int32_t first, second, merged, keepFirst;
  } cases[] = {
      {0, 0, 0, 0},  {0, -5, -5, -5}, {0, 9, 9, 9}, {-5, 0, -5, -5}, {-5, -7, -5, -5},           {-5, 9, 9, 9},
      {7, -5, 7, 7}, {7, 0, 7, 7},    {7, 9, 9, 7}, {0, -7, -7, -7}, {100010, 256, 256, 100010},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mergeErrorCode(c.first, c.second), c.merged) << c.first << ", " << c.second;
    EXPECT_EQ(mergeErrorCodeKeepFirst(c.first, c.second), c.keepFirst) << c.first << ", " << c.second;
  }
  // Evaluated at compile time, so the build breaks if mergeErrorCode can no longer be used in a
  // constant expression.
  static_assert(mergeErrorCode(-1, 2) == 2);
}

// The waits read the driver's simulation flag and the "sleeps/skip" setting.
class Sleeps : public ::testing::Test {
 protected:
  // Both the flag and the configuration outlive a test; left as they are, they would decide
  // whether waits in later tests are skipped.
  void TearDown() override {
    g_simulatedMode = false;
    KorvaConfig::releaseInstance();
  }
  // A failed ASSERT_TRUE returns from this helper only, and the calling test goes on after
  // recording the failure.
  static void configure(bool simulated, bool skipConfigured) {
    g_simulatedMode = simulated;
    ASSERT_TRUE(KorvaConfig::getInstance().setValue("sleeps/skip", skipConfigured ? "true" : "false"));
  }
  // The steady clock cannot be set back during the wait, so the elapsed time is a sound lower
  // bound.
  static std::chrono::steady_clock::duration timed(uint32_t ms, bool force) {
    const auto start = std::chrono::steady_clock::now();
    apiSleepMs(ms, force);
    return std::chrono::steady_clock::now() - start;
  }
};

// The rule behind the rows is simulated && (skipConfigured || force). Neither the setting nor
// force has an effect while the flag is off, as the row {false, true, true} shows.
TEST_F(Sleeps, SkippedOnlyWhileSimulated) {
  struct Case {
    bool simulated, skipConfigured, force, skipped;
  } cases[] = {
      {false, false, false, false}, {false, true, false, false}, {false, true, true, false},
      {true, false, false, false},  {true, true, false, true},   {true, false, true, true},
  };
  for (const auto& c : cases) {
    configure(c.simulated, c.skipConfigured);
    EXPECT_EQ(isSleepSkipped(c.force), c.skipped) << c.simulated << c.skipConfigured << c.force;
  }
  // A skipped wait is held to nothing: it adds nothing to the time the
  // waits were held to.
  configure(true, true);
  // Compared as a difference, because earlier waits may already have added to the total.
  const std::int64_t before = delayedMicroseconds();
  apiSleepMs(1000, false);
  EXPECT_EQ(delayedMicroseconds() - before, 0);
  configure(false, true);
  // Only lower bounds are checked, since a busy machine may wake the thread later than asked.
  EXPECT_GE(timed(25, false), 25ms);  // real boards: waits whatever the configuration says
  EXPECT_GE(timed(3, true), 3ms);     // the short poll
}

TEST_F(Sleeps, TheDefaultSettingDoesNotSkip) {
  // Dropping the instance discards a setting stored earlier, so the default is what gets read.
  KorvaConfig::releaseInstance();
  g_simulatedMode = true;
  EXPECT_FALSE(isSleepSkipped(false));  // "sleeps/skip" defaults to false
  EXPECT_TRUE(isSleepSkipped(true));
}

TEST(GpsReceiverSettings, Names) {
  EXPECT_STREQ(gpsReceiverSettingName(0), "ReceiverDynamic");
  EXPECT_STREQ(gpsReceiverSettingName(1), "PositionSmoothing");
  EXPECT_STREQ(gpsReceiverSettingName(2), "SBAS");
  EXPECT_STREQ(gpsReceiverSettingName(3), "VelocityType");
  // An index past either end gives a null pointer, not an empty text, so callers must test the
  // result before using it as a string.
  EXPECT_EQ(gpsReceiverSettingName(4), nullptr);
  EXPECT_EQ(gpsReceiverSettingName(-1), nullptr);
}

// A property model whose values are texts; the resolution is a text with unit.
class FakeSource : public IfPropertyValueSource {
 public:
  // Without a default text the answer is nullopt, which the readers take as success with nothing
  // to write.
  std::optional<uint32_t> defaultAsUInt(const Prop::Property& p) const override {
    return p.defaultText ? std::optional<uint32_t>(std::stoul(*p.defaultText)) : std::nullopt;
  }
  std::optional<float> defaultAsFloat(const Prop::Property& p) const override {
    return p.defaultText ? std::optional<float>(std::stof(*p.defaultText)) : std::nullopt;
  }
  std::optional<RationalScalar> defaultAsRationalScalar(const Prop::Property& p) const override {
    return p.defaultText ? std::optional<RationalScalar>(parseRationalScalarText(*p.defaultText)) : std::nullopt;
  }
  std::optional<uint32_t> valueAsUInt(const Prop::PropertyMap& m, std::string_view n) const override {
    const auto* v = find(m, n);
    return v ? std::optional<uint32_t>(std::stoul(*v)) : std::nullopt;
  }
  std::optional<float> valueAsFloat(const Prop::PropertyMap& m, std::string_view n) const override {
    const auto* v = find(m, n);
    return v ? std::optional<float>(std::stof(*v)) : std::nullopt;
  }
  std::optional<RationalScalar> valueAsRationalScalar(const Prop::PropertyMap& m, std::string_view n) const override {
    const auto* v = find(m, n);
    return v ? std::optional<RationalScalar>(parseRationalScalarText(*v)) : std::nullopt;
  }
  // map::at throws std::out_of_range for an unknown name; the "Orphan" check below depends on
  // that.
  const Prop::Property& propertyAt(const Prop::PropertyMap& m, std::string_view n) const override {
    return m.properties.at(std::string(n));
  }
  int makeFloatSteps(const Prop::Property& p, float value, FloatSteps& steps) const override {
    // The text "refused" plays a step maker that fails. It returns before steps is assigned, and
    // comparing an empty optional with the text is simply false.
    if (p.resolution == "refused") return 100011;
    steps = p.resolution ? stepsOfFloat(value, parseRationalScalarText(*p.resolution).toDouble()) : FloatSteps{};
    return 0;
  }
  int makeScalarSteps(const Prop::Property& p, const RationalScalar& value, ScalarSteps& steps) const override {
    // A property without resolution is counted in steps of 1.
    steps = Scalar::divide(value, parseRationalScalarText(p.resolution.value_or("1")));
    return 0;
  }

 private:
  // Treats an empty text like an absent name. The pointer refers into the map, so it holds only
  // while that entry exists and is unchanged.
  static const std::string* find(const Prop::PropertyMap& m, std::string_view n) {
    const auto it = m.values.find(std::string(n));
    return (it == m.values.end() || it->second.empty()) ? nullptr : &it->second;
  }
};

// Scaling the numerator keeps the result exact: 1.05 V becomes 10.5 V with no floating-point
// rounding.
class TenfoldConverter : public IfScalarConverter {
 public:
  Scalar convert(const Prop::Property&, const RationalScalar& value) const override {
    return Scalar(value.numerator() * 10, value.denominator(), value.unit());
  }
};

class PropertyReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda shares ownership of one source and hands out that same object on each call; its 0
    // reports success.
    korva_seams::propertyValueSource.refill(
        [source = std::make_shared<const FakeSource>()](std::shared_ptr<const IfPropertyValueSource>& out) {
          out = source;
          return 0;
        });
    rate.defaultText = "250";
    rate.resolution = "0.1 V";
    bare.resolution.reset();
    map.properties["Rate"] = rate;
    map.values["Rate"] = "1.05 V";
    map.values["Empty"] = "";
  }
  // Takes the fake source out again, so that no later test reads through it.
  void TearDown() override { korva_seams::clearAllSeams(); }
  Prop::Property rate, bare;
  Prop::PropertyMap map;
};

TEST_F(PropertyReaders, WriteOnlyWhatThePropertyHas) {
  // The 7s are marks: a reader that finds no value must leave them in place.
  uint32_t u = 7;
  float f = 7;
  EXPECT_EQ(readDefaultUInt(rate, u), 0);
  EXPECT_EQ(u, 250u);
  EXPECT_EQ(readDefaultFloat(rate, f), 0);
  EXPECT_EQ(f, 250.0f);
  u = 7;
  f = 7;
  EXPECT_EQ(readDefaultUInt(bare, u), 0);
  EXPECT_EQ(readDefaultFloat(bare, f), 0);
  EXPECT_EQ(u, 7u);
  EXPECT_EQ(f, 7.0f);

  std::optional<FloatSteps> fs;
  EXPECT_EQ(readDefaultFloatSteps(bare, fs), 0);
  EXPECT_FALSE(fs.has_value());
  EXPECT_EQ(readDefaultFloatSteps(rate, fs), 0);
  ASSERT_TRUE(fs.has_value());
  // 250 / 0.1 gives 2500 steps.
  EXPECT_EQ(fs->count, 2500);

  std::optional<ScalarSteps> ss;
  EXPECT_EQ(readValueScalarSteps(map, "Rate", ss), 0);
  ASSERT_TRUE(ss.has_value());
  // 1.05 V / 0.1 V is 10.5, and the count holds the 10 whole steps.
  EXPECT_EQ(ss->count, 10);
  EXPECT_EQ(ss->sourceUnit, 0x00010000u);

  // Emptied first, because the read above filled it and an untouched output would otherwise look
  // like a written one.
  ss.reset();
  EXPECT_EQ(readValueScalarSteps(map, "Empty", ss), 0);
  EXPECT_EQ(readValueScalarSteps(map, "Missing", ss), 0);
  EXPECT_FALSE(ss.has_value());
  EXPECT_EQ(readValueFloat(map, "Missing", f), 0);
  EXPECT_EQ(f, 7.0f);

  std::optional<Scalar> converted;
  // A null converter is not an error: the reader answers 0 and writes nothing.
  EXPECT_EQ(readValueConverted(nullptr, map, "Rate", converted), 0);
  EXPECT_FALSE(converted.has_value());
  EXPECT_EQ(readValueConverted(std::make_shared<TenfoldConverter>(), map, "Rate", converted), 0);
  ASSERT_TRUE(converted.has_value());
  EXPECT_EQ(converted->toString(), "10.5 V");

  // A value without its property: the property model's error reaches the caller.
  map.values["Orphan"] = "3";
  EXPECT_THROW(readValueFloatSteps(map, "Orphan", fs), std::out_of_range);
}

TEST_F(PropertyReaders, AStepMakersCodeIsAnsweredWithTheOutputUntouched) {
  rate.resolution = "refused";
  std::optional<FloatSteps> fs;
  // The step maker's own code comes back unchanged through the reader.
  EXPECT_EQ(readDefaultFloatSteps(rate, fs), 100011);
  EXPECT_FALSE(fs.has_value());
}

TEST_F(PropertyReaders, WithoutAPropertyModelReportNotImplemented) {
  // Undoes what SetUp installed. The readers then answer 100011 before writing, so u keeps its 7.
  korva_seams::propertyValueSource.clear();
  uint32_t u = 7;
  std::optional<ScalarSteps> ss;
  EXPECT_EQ(readDefaultUInt(rate, u), 100011);
  EXPECT_EQ(readValueScalarSteps(map, "Rate", ss), 100011);
  EXPECT_EQ(u, 7u);
  EXPECT_FALSE(ss.has_value());
}

}  // namespace
