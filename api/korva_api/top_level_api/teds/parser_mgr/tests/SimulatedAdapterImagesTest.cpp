// The TEDS images of the simulated sensor adapters that are built on the
// standard template 30 of the shipped template file, through the library's
// wiring.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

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
      std::ifstream in(std::string(KORVA_TDL_SOURCES) + "/" + name, std::ios::binary);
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

}  // namespace
