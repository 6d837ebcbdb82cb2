// The maker's adapters named by a TEDS: the type table, the preferred modes
// and the decoding of an image on template 30 of the shipped templates.
#include <gtest/gtest.h>

#include "KADData.h"
#include "KorvaTEDSParserMgr.h"
#include "TEDSImageCodec.h"
#include "tdl_sources.h"

namespace {

TEDSDescription basic(std::uint32_t maker, std::uint32_t model, std::uint32_t version) {
  TEDSDescription description;
  description.manufacturerId = maker;
  description.modelNumber = model;
  description.versionLetter = 'A';
  description.versionNumber = version;
  description.serialNumber = 0xBEEF;
  return description;
}

TEST(KadType, ModelsAndVersionsGiveTheTableCodes) {
  struct Case {
    std::uint32_t maker, model, version;
    bool known;
    std::int32_t code;
    std::int32_t mode;
    const char* name;
  };
  const Case cases[] = {
      {83, 1, 2, true, 30, 37, "KAD2-TH-K"},           {83, 6, 1, true, 9, 20, "KAD-BR-V-200"},
      {83, 6, 2, true, 10, 57, "KAD-BR-V-200"},        {83, 53, 3, true, 1, -1, "UNKNOWN KAD"},
      {83, 54, 9, true, 41, 48, "KAD2-CH-5"},          {83, 3, 2, true, 32, 39, "KAD-TH-T"},
      {83, 9, 1, true, 1, -1, "UNKNOWN KAD"},          {83, 58, 1, false, 0, -1, "UNKNOWN TEDS OR KAD"},
      {83, 0, 1, false, 0, -1, "UNKNOWN TEDS OR KAD"}, {84, 1, 2, false, 0, -1, "UNKNOWN TEDS OR KAD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maker << "/" << c.model << "/" << c.version);
    auto data = std::make_shared<KADData>();
    EXPECT_EQ(KADDecoder().decodeKADType(data, basic(c.maker, c.model, c.version)), c.known);
    EXPECT_EQ(data->getKADType(), c.code);
    EXPECT_EQ(data->getPreferredMode(), c.mode);
    EXPECT_STREQ(getKADTypeName(c.code), c.name);
  }
}

TEST(KadType, ClassesAndModesAtTheTableEdges) {
  KADData data;
  for (std::int32_t code : {0, 1, 26, 28, 29, 45}) {
    data.setKADType(code);
    EXPECT_EQ(data.getPreferredMode(), -1) << code;
  }
  data.setKADType(30);
  EXPECT_TRUE(data.isThermocouple());
  EXPECT_TRUE(data.isThermocoupleAdapter());
  data.setKADType(12);
  EXPECT_FALSE(data.isRTD() || data.isVoltage() || data.isCharge() || data.isThermocouple());
  data.setKADType(11);
  EXPECT_TRUE(data.isRTDAdapter());
  data.setKADType(44);
  EXPECT_TRUE(data.isVoltageAdapter());
  data.setKADType(25);
  EXPECT_TRUE(data.isChargeAdapter());
}

class KadDecoding : public ::testing::Test {
 protected:
  void SetUp() override {
    KorvaTEDSParserMgr::createInstance();
    loadTemplatesFromSources();
  }
  void TearDown() override { KorvaTEDSParserMgr::releaseInstance(); }

  // An image of the Basic TEDS with the templates' default instances.
  static std::vector<std::uint8_t> image(const TEDSDescription& basicTeds, std::initializer_list<int> templates) {
    const TEDSParser& parser = KorvaTEDSParserMgr::getInstance().parser();
    TEDSDescription description = basicTeds;
    for (int id : templates) {
      const TEDSTemplate* templ = teds::findTemplateEntry(parser, 0, static_cast<std::uint32_t>(id));
      EXPECT_NE(templ, nullptr) << id;
      TEDSTemplateInstance instance;
      instance.resetFromTemplate(*templ);
      description.instances.push_back(instance);
    }
    return teds::encodeBasicTEDS(parser, description, 124);
  }
};

TEST_F(KadDecoding, AnAdapterOnTemplate30IsDecoded) {
  auto data = std::make_shared<KADData>();
  ASSERT_TRUE(KADDecoder().decode(data, image(basic(83, 1, 2), {30})));
  EXPECT_EQ(data->getKADType(), 30);
  EXPECT_EQ(data->getPreferredMode(), 37);
  EXPECT_TRUE(data->isThermocouple());
  EXPECT_EQ(data->getSerialNumber(), "0000BEEF");
}

TEST_F(KadDecoding, OtherTemplatesOrMakersAreNoAdapter) {
  struct Case {
    TEDSDescription basicTeds;
    std::initializer_list<int> templates;
  };
  for (const auto& [basicTeds, templates] :
       {Case{basic(83, 1, 2), {31}}, Case{basic(83, 58, 1), {30}}, Case{basic(677, 1, 2), {30}}}) {
    SCOPED_TRACE(testing::Message() << basicTeds.manufacturerId << "/" << basicTeds.modelNumber << " "
                                    << templates.size() << " instances of " << *templates.begin());
    auto data = std::make_shared<KADData>();
    data->setKADType(7);
    EXPECT_FALSE(KADDecoder().decode(data, image(basicTeds, templates)));
    EXPECT_EQ(data->getKADType(), 0);
    EXPECT_EQ(data->getMinPhysValUnit(), KADValueUnit{});
  }
}

TEST_F(KadDecoding, TheRangeIsTakenFromRealProperties) {
  using Property = TEDSTemplateInstance::Property;
  const TEDSTemplate* templ = teds::findTemplateEntry(KorvaTEDSParserMgr::getInstance().parser(), 0, 30);
  ASSERT_NE(templ, nullptr);
  auto described = [&](std::vector<Property> properties) {
    TEDSDescription description = basic(83, 4, 1);  // code 5, a voltage adapter
    TEDSTemplateInstance instance;
    instance.reset(0, 30, templ);
    for (const Property& property : properties) instance.addProperty(property);
    description.instances.push_back(instance);
    return description;
  };
  auto data = std::make_shared<KADData>();
  ASSERT_TRUE(KADDecoder().decode(data, described({Property::makeFloat("MinPhysVal", -10.0, nullptr),
                                                   Property::makeFloat("maxphysval", 10.0, nullptr)})));
  EXPECT_EQ(data->getKADType(), 5);
  EXPECT_EQ(data->getMinPhysValUnit(), (KADValueUnit{-10.0f, KADData::kVolt}));
  EXPECT_EQ(data->getMaxPhysValUnit(), (KADValueUnit{10.0f, KADData::kVolt}));

  EXPECT_FALSE(KADDecoder().decode(data, described({Property::makeFloat("MinPhysVal", -10.0, nullptr),
                                                    Property::makeUnInt("maxphysval", 10, nullptr)})));
  EXPECT_EQ(data->getKADType(), 0);
  EXPECT_EQ(data->getMinPhysValUnit(), KADValueUnit{});
  EXPECT_EQ(data->getSerialNumber(), "0000BEEF") << "the serial text stays";

  // Code 1 gets its serial text but no range.
  TEDSDescription unknown = described({Property::makeFloat("MinPhysVal", -10.0, nullptr)});
  unknown.modelNumber = 9;
  unknown.serialNumber = 0x12;
  ASSERT_TRUE(KADDecoder().decode(data, unknown));
  EXPECT_EQ(data->getKADType(), 1);
  EXPECT_EQ(data->getSerialNumber(), "00000012");
  EXPECT_EQ(data->getMinPhysValUnit(), KADValueUnit{});
}

TEST_F(KadDecoding, WithoutTheTemplateLibraryTheDecoderThrows) {
  const std::vector<std::uint8_t> bytes = image(basic(83, 1, 2), {30});
  KorvaTEDSParserMgr::releaseInstance();
  EXPECT_THROW(KADDecoder().decode(std::make_shared<KADData>(), bytes), std::runtime_error);
  KorvaTEDSParserMgr::createInstance();
}

}  // namespace
