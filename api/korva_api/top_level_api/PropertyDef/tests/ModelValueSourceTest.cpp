// The value readers of the shared helpers on the real property model.
#include <gtest/gtest.h>

#include "ModelValueSource.h"
#include "Property.h"
#include "korva_core/Seams.h"

namespace {

using Prop::ValueVariant;

// Checks the value readers against a small map in which "Rate" has two float elements and a
// Default naming the second, and "Blank" has a Default but no elements. SetUp puts the model's
// value source into its seam before the readers run, and TearDown clears both seams, which live
// outside the fixture and would otherwise carry over into later tests.
class ModelValueReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    korva_seams::propertyValueSource.refill([](std::shared_ptr<const IfPropertyValueSource>& source) {
      source = Prop::modelValueSource();
      return 0;
    });
    Prop::Property& rate = map.getOrCreate("Rate");
    // Default is a text while the IDs below are numbers; they are matched as integers, so the
    // element with ID 1, value 2000, is the default.
    rate.attributes.set("Default", ValueVariant("1"));
    for (uint32_t id = 0; id < 2; ++id) {
      Prop::IDElement e{ValueVariant(1000.0f * static_cast<float>(id + 1)), {}};
      e.attributes.set("ID", ValueVariant(id));
      rate.values.push_back(e);
    }
    map.getOrCreate("Blank").attributes.set("Default", ValueVariant(""));
  }
  void TearDown() override {
    korva_seams::propertyValueSource.clear();
    korva_seams::makeFloatSteps.clear();
  }

  Prop::PropertyMap map;
};

TEST_F(ModelValueReaders, DefaultsAndValuesAreConvertedOnlyWhenPresent) {
  uint32_t u = 7;
  float f = 7;
  EXPECT_EQ(readDefaultUInt(map.at("Rate"), u), 0);
  EXPECT_EQ(u, 1u);
  EXPECT_EQ(readValueFloat(map, "Rate", f), 0);
  EXPECT_EQ(f, 2000.0f);
  EXPECT_EQ(readValueUInt(map, "Rate", u), 0);
  EXPECT_EQ(u, 2000u);

  // Back to 7, so that a write by the readers would show in the checks below.
  u = 7;
  f = 7;
  EXPECT_EQ(readDefaultUInt(map.at("Blank"), u), 0);
  EXPECT_EQ(readValueFloat(map, "Blank", f), 0);
  EXPECT_EQ(readValueFloat(map, "Missing", f), 0);
  EXPECT_EQ(u, 7u);
  EXPECT_EQ(f, 7.0f);

  std::optional<ScalarSteps> ss;
  EXPECT_THROW(readValueScalarSteps(map, "Rate", ss), std::runtime_error) << "a float is no rational scalar";
}

TEST_F(ModelValueReaders, StepsComeFromTheStepMakers) {
  std::optional<FloatSteps> fs;
  EXPECT_EQ(readValueFloatSteps(map, "Rate", fs), 100011) << "no step maker yet";
  EXPECT_FALSE(fs.has_value());
  korva_seams::makeFloatSteps.refill([](const Prop::Property& property, float value, FloatSteps& steps) {
    // The value 2000 plus two elements gives the 2002 expected below, which shows that both
    // arguments arrive.
    steps.count = static_cast<int64_t>(value) + static_cast<int64_t>(property.values.size());
    return 0;
  });
  EXPECT_EQ(readValueFloatSteps(map, "Rate", fs), 0);
  ASSERT_TRUE(fs.has_value());
  EXPECT_EQ(fs->count, 2002);
}

}  // namespace
