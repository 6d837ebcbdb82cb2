// The TEDS images of the simulated sensor adapters that are built on the
// standard template 30 of the shipped template file, through the library's
// wiring; the identification images of the simulated sub-modules read with
// the maker's templates of the shipped "power.tdl".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "BoardDescription.h"
#include "KorvaTEDSParserMgr.h"
#include "TEDSImageCodec.h"
#include "board_sim/OneWireMemories.h"
#include "korva_core/Wiring.h"
#include "system_sim/SimPeripherals.h"

namespace {

class SimulatedAdapterImages : public ::testing::Test {
 protected:
  void SetUp() override {
    korva_core::ensureWired();
    KorvaTEDSParserMgr::createInstance();
    KorvaTEDSParserMgr::getInstance().Init([](const std::string& name, std::string& text) {
      std::ifstream in(std::filesystem::path(KORVA_TDL_SOURCES) / name, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      return 0;
    });
  }
  void TearDown() override { KorvaTEDSParserMgr::releaseInstance(); }

  static float singleAt(const std::vector<std::uint8_t>& image, std::size_t offset) {
    float value = 0;
    std::memcpy(&value, image.data() + offset, sizeof value);
    return value;
  }
};

TEST_F(SimulatedAdapterImages, DescribedAdaptersCarryTheirRangeOnTemplate30) {
  struct Case {
    const char* model;
    std::uint32_t modelNumber;
    std::uint32_t version;
    float minimum;
    float maximum;
  };
  for (const Case& c : {Case{"KAD-BR-V-200-V2", 6, 2, -2.5f, 2.5f}, Case{"KAD-V-ACC-S1", 5, 2, -10.0f, 10.0f}}) {
    const auto image = sim::makeSimulatedTEDSImage(c.model, 31);
    ASSERT_EQ(image.size(), 31U) << c.model;
    // Basic TEDS (8 bytes), IEEE selector and template ID (10 bits), the
    // measurand (6 bits): the physical range starts at byte 10.
    EXPECT_EQ(singleAt(image, 10), c.minimum) << c.model;
    EXPECT_EQ(singleAt(image, 14), c.maximum) << c.model;

    TEDSDescription description;
    ASSERT_TRUE(teds::decodeTEDS(KorvaTEDSParserMgr::getInstance().parser(), image, nullptr, description));
    EXPECT_EQ(description.version, 2);
    EXPECT_EQ(description.manufacturerId, sim::kTedsManufacturerId);
    EXPECT_EQ(description.modelNumber, c.modelNumber);
    EXPECT_EQ(description.versionLetter, 'A');
    EXPECT_EQ(description.versionNumber, c.version);
    EXPECT_EQ(description.serialNumber, 1234U);
    ASSERT_EQ(description.instances.size(), 1U);
    const TEDSTemplateInstance& instance = description.instances[0];
    EXPECT_EQ(instance.key(), "I30-41-2-0");
    TEDSTemplateInstance::Property property;
    ASSERT_TRUE(instance.getProperty(1, property));
    EXPECT_EQ(property.name, "MinPhysVal");
    EXPECT_EQ(std::get<double>(property.value), c.minimum);
    ASSERT_TRUE(instance.getProperty(2, property));
    EXPECT_EQ(std::get<double>(property.value), c.maximum);
    ASSERT_TRUE(instance.getProperty(7, property));
    EXPECT_EQ(property.name, "SensorImped");
    EXPECT_EQ(std::get<double>(property.value), 1.0);
    ASSERT_TRUE(instance.getProperty(instance.countProperties() - 1, property));
    EXPECT_EQ(property.name, "MeasID");
    EXPECT_EQ(std::get<std::uint32_t>(property.value), 874U);
  }
}

TEST_F(SimulatedAdapterImages, NamesCompareExactly) {
  EXPECT_TRUE(sim::makeSimulatedTEDSImage("kad-v-acc-s1", 31).empty());
  EXPECT_FALSE(sim::makeSimulatedTEDSImage("KAD-V-ACC", 31).empty());
}

TEST_F(SimulatedAdapterImages, AnImageTooSmallForTheTemplateIsNone) {
  EXPECT_THROW(sim::makeSimulatedTEDSImage("KAD-V-ACC", 16), std::runtime_error);
}

// The values of a sub-module's template, by name.
std::map<std::string, TEDSTemplateInstance::PropertyValue> valuesByName(const TEDSTemplateInstance& instance) {
  std::map<std::string, TEDSTemplateInstance::PropertyValue> values;
  for (const auto& property : instance.properties) {
    values.emplace(property.name, property.value);
  }
  return values;
}

TEST_F(SimulatedAdapterImages, SubModuleImagesReadWithTheMakersTemplates) {
  struct Module {
    const char* name;
    std::uint32_t model, templateId, amplifierType;
    const char* amplifierName;
    std::uint32_t adcMode, rate;
    const char* limitOrLevelName;
    double limitOrLevel;
    std::vector<float> ranges;  // per range: ADC min, ADC max, displayed min, displayed max
    float nominal;
  };
  const Module modules[] = {
      {"KORVA-POWER-SUB-CUR-20A-1",
       51,
       55,
       1,
       "KORVA-POWER-SUB-CUR-20A-1",
       4,
       1000000,
       "Limit",
       3000,
       {-50.359f, 50.23829f, -40, 40},
       20},
      {"KORVA-POWER-SUB-dlV-1V", 59, 56, 9, "KORVA-POWER-SUB-dlV-1V", 5, 10000000, "Level", -100, {-2, 2, -2, 2}, 1},
      {"KORVA-SUB-XV",
       62,
       57,
       11,
       "KORVA-SUB-XV",
       2,
       10000000,
       "Level",
       2300,
       {-1000.12f, 1000.34f, -1000, 1000, -100.12f, 100.34f, -100, 100, -10.12f, 10.34f, -10, 10, -1.12f, 1.34f, -1, 1},
       600},
      {"KORVA-SUB-CT",
       64,
       57,
       13,
       "KORVA-SUB-CT",
       5,
       10000000,
       "Level",
       0,
       {-2.2f, 2.2f, -2, 2, -0.65f, 0.65f, -0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0},
       1},
  };
  const TEDSParser& parser = KorvaTEDSParserMgr::getInstance().parser();
  using Enum = TEDSTemplateInstance::EnumValue;
  for (const Module& m : modules) {
    SCOPED_TRACE(m.name);
    const auto image = sim::subModuleImage(m.name, 0x123456);
    TEDSDescription description;
    ASSERT_TRUE(teds::decodeTEDS(parser, image, nullptr, description));
    EXPECT_EQ(description.manufacturerId, 83U);
    EXPECT_EQ(description.modelNumber, m.model);
    EXPECT_EQ(description.versionLetter, 'A');
    EXPECT_EQ(description.versionNumber, 1U);
    EXPECT_EQ(description.serialNumber, 0x123456U);
    ASSERT_EQ(description.instances.size(), 1U);
    const TEDSTemplateInstance& instance = description.instances[0];
    EXPECT_EQ(instance.manufacturerId, 83U);
    EXPECT_EQ(instance.templateId, m.templateId);
    // The board looks module templates up under the same manufacturer.
    EXPECT_EQ(static_cast<int>(instance.manufacturerId), tedsManufacturerId());
    auto values = valuesByName(instance);
    EXPECT_EQ(std::get<Enum>(values["AmplifierType"]), (Enum{m.amplifierType, m.amplifierName}));
    EXPECT_EQ(std::get<std::uint32_t>(values["AdcMode"]), m.adcMode);
    EXPECT_EQ(std::get<std::uint32_t>(values["AdcMaxSampleRate"]), m.rate);
    EXPECT_EQ(std::get<double>(values[m.limitOrLevelName]), m.limitOrLevel) << "a signed value";
    const char* const kLine[] = {"AdcMinValue", "AdcMaxValue", "AdcDisplayedMinValue", "AdcDisplayedMaxValue"};
    for (std::size_t i = 0; i < m.ranges.size(); ++i) {
      // One range under the plain names, several with their index appended.
      const std::string name = kLine[i % 4] + (m.ranges.size() == 4 ? std::string() : std::to_string(i / 4));
      ASSERT_EQ(values.count(name), 1U) << name;
      EXPECT_EQ(std::get<double>(values[name]), m.ranges[i]) << name;
    }
    EXPECT_EQ(std::get<double>(values["NominalRange"]), m.nominal);
    EXPECT_EQ(std::get<std::uint32_t>(values["CalDate"]), 7130U);
    EXPECT_EQ(std::get<std::string>(values["CalInitials"]), "VEM");
    EXPECT_EQ(std::get<std::uint32_t>(values["CalPeriod"]), 720U);
    EXPECT_EQ(teds::encodeBasicTEDS(parser, description, image.size()), image) << "encoded back bit for bit";
  }
}

}  // namespace
