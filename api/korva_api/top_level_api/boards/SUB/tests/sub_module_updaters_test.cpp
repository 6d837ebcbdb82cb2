// The SUB module updaters on recorded BAR1 registers and a recording TEDS
// access: the voltage module's range byte in its lane, the ranges without
// a code, and the current transducer's ports against the channel's cached
// DS2406 (written once, kept after a failed write for the next update, a
// board without TEDS access refused).
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "KorvaBackends.h"
#include "ParamUpdateAISub.h"
#include "PortsAccess.h"
#include "TEDSHWAccess.h"
#include "TEDSHWCache.h"
#include "TedsFacet.h"
#include "UpdateBoardFixture.h"

namespace {

using paramupdateai::ParamUpdateAISubCT;
using paramupdateai::ParamUpdateAISubXV;
using sub_test::PortsAccess;

class SubModuleUpdaters : public update_test::UpdateBoardTest {
 protected:
  static BOARD_AI_CHANNEL_PROP module(float rangeMax, std::uint32_t autoRanging = 0, std::uint32_t inputType = 2) {
    BOARD_AI_CHANNEL_PROP record;
    record.HWRangeMax = rangeMax;
    record.AutoRanging = autoRanging;
    record.InputType = inputType;
    return record;
  }
};

TEST_F(SubModuleUpdaters, TheRangeByteGoesIntoTheChannelsLane) {
  struct Case {
    int channel;
    float rangeMax;
    std::uint32_t autoRanging;
    std::uint32_t offset, expected;  // from 0x11223344 in both registers
  };
  const Case cases[] = {
      {5, 10.0f, 1, 0x344, 0x11228244},   {0, 1000.0f, 0, 0x340, 0x11223300}, {1, 10.0f, 0, 0x340, 0x11220244},
      {3, 1.0f, 1, 0x340, 0x83223344},    {4, 100.0f, 0, 0x344, 0x11223301},  {7, 1.9f, 0, 0x344, 0x03223344},
      {6, 1000.5f, 1, 0x344, 0x11803344},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    registers->values = {{0x340, 0x11223344}, {0x344, 0x11223344}};
    registers->writes.clear();
    EXPECT_EQ(ParamUpdateAISubXV(0, c.channel).updateRange(module(c.rangeMax, c.autoRanging)), 0);
    ASSERT_EQ(registers->writes.size(), 1u);
    EXPECT_EQ(registers->writes[0].first, c.offset);
    EXPECT_EQ(registers->writes[0].second, c.expected) << std::hex << registers->writes[0].second;
  }
}

TEST_F(SubModuleUpdaters, NoRangeByteIsWrittenWithoutACodeOrARegister) {
  registers->values = {{0x340, 0x11223344}, {0x344, 0x11223344}};
  for (float rangeMax : {20.0f, 0.5f, 0.0f, -10.0f, 1e30f}) {
    EXPECT_EQ(ParamUpdateAISubXV(0, 1).updateRange(module(rangeMax)), ERR_INTERNAL_ERROR) << rangeMax;
  }
  // Channel 8 would land in channel 4's lane.
  EXPECT_EQ(ParamUpdateAISubXV(0, 8).updateRange(module(10.0f)), ERR_INTERNAL_ERROR);
  EXPECT_EQ(ParamUpdateAISubXV(0, -1).updateRange(module(10.0f)), ERR_INTERNAL_ERROR);
  // An unreadable register keeps the other channels' bytes.
  registers->failReads = {0x344};
  EXPECT_EQ(ParamUpdateAISubXV(0, 5).updateRange(module(10.0f)), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(registers->writes.empty());
  registers->failReads.clear();
  registers->failWrites = {0x340};
  EXPECT_EQ(ParamUpdateAISubXV(0, 2).updateRange(module(10.0f)), ERR_INTERNAL_ERROR);
}

class CurrentTransducer : public SubModuleUpdaters {
 protected:
  void SetUp() override {
    SubModuleUpdaters::SetUp();
    backendFactories().tedsHWAccess.registerType("Teds_PortsTest", [this](int) { return access; });
    describeTedsType("Teds_PortsTest");
    device->setTEDSType(TEDSTYPE_DS2406);
    device->setROMCodeRaw(kRom);
    cache()->store(teds::kTedsPageChecksums | teds::kTedsChecksumByte, kRom, device);
  }
  static void describeTedsType(const std::string& name) {
    auto document = std::make_shared<pugi::xml_document>();
    const std::string text = "<Properties><BoardSetup><BaseBoard>" +
                             (name.empty() ? std::string() : "<TedsType>" + name + "</TedsType>") +
                             "</BaseBoard></BoardSetup></Properties>";
    ASSERT_TRUE(document->load_string(text.c_str()));
    documents().setPropertiesXML(document);
    backendAccess().getBackends()->createAll(0);
  }
  static std::shared_ptr<teds::TEDSHWCache> cache() {
    return getBoardMgr().part<BoardFacetAccess>(0)->facet<TedsFacet>().tedsHWCache(2);
  }
  int update(const BOARD_AI_CHANNEL_PROP& record, const rompagedata_t& rom = kRom) {
    return ParamUpdateAISubCT(0, 2, rom).updateIOPorts(record);
  }

  static inline const rompagedata_t kRom = {0x12, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x6B};
  std::shared_ptr<PortsAccess> access = std::make_shared<PortsAccess>();
  std::shared_ptr<TEDSData> device = std::make_shared<TEDSData>();
};

TEST_F(CurrentTransducer, ThePortsFollowTheInputAndTheRange) {
  constexpr std::uint32_t kDiff = 4;
  struct Case {
    float rangeMaxAmpere;
    std::uint32_t inputType;
    const char* written;  // nullptr: nothing to write
  };
  const Case cases[] = {
      {5.0f, kDiff, "2:00"},  // the first state is written: nothing valid cached
      {0.5f, kDiff, "2:01"}, {0.5f, kDiff, nullptr}, {0.999f, 2, "2:11"},
      {1.0f, 2, "2:10"},     {1.0f, 2, nullptr},     {20.0f, kDiff, "2:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rangeMaxAmpere << " A, input " << c.inputType);
    access->writes.clear();
    EXPECT_EQ(update(module(c.rangeMaxAmpere, 0, c.inputType)), 0);
    EXPECT_EQ(access->writes, c.written ? std::vector<std::string>{c.written} : std::vector<std::string>{});
    EXPECT_TRUE(device->getIOPorts().valid);
  }
}

TEST_F(CurrentTransducer, AFailedWriteIsRetriedByTheNextUpdate) {
  ASSERT_EQ(update(module(5.0f, 0, 4)), 0);
  access->results = {ERROR_TEDS_CRC};
  EXPECT_EQ(update(module(0.5f, 0, 4)), ERROR_TEDS_CRC);
  EXPECT_FALSE(device->getIOPorts().channelB) << "the cache keeps the ports the module has";
  access->writes.clear();
  EXPECT_EQ(update(module(0.5f, 0, 4)), 0);
  EXPECT_EQ(access->writes, (std::vector<std::string>{"2:01"}));
}

TEST_F(CurrentTransducer, WithoutItsDeviceOrAccessNothingIsWritten) {
  // Another ROM code, or none, finds no DS2406 in the cache: nothing to set.
  EXPECT_EQ(update(module(5.0f), {0x12, 0x09}), 0);
  EXPECT_EQ(update(module(5.0f), {}), 0);
  EXPECT_TRUE(access->writes.empty());
  // A board without TEDS access cannot reach the ports: refused, no throw.
  describeTedsType("");
  EXPECT_EQ(update(module(5.0f)), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(access->writes.empty());
}

}  // namespace
