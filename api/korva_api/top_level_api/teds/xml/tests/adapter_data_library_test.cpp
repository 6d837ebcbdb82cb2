// The adapter data a channel keeps from its TEDS reads, in the assembled
// library on a simulated 4130 LV: an adapter's data after its read, none
// after a plain sensor took its place and was read.
#include <string>

#include "KADData.h"
#include "KorvaTEDSParserMgr.h"
#include "korva_core/Seams.h"
#include "simulated_library.h"
#include "tdl_sources.h"
#include "vmpxi_api_codes.h"

namespace {

using korva_test::SimulatedLibraryFixture;

int plug(const std::string& channel, const std::string& device) {
  std::string target = "Driver/API/KorvaSystemSim/1WireDevice";
  std::string item = "BoardId0/" + channel;
  std::string value = device;
  return VeMaSetParamStruct_str(target.data(), item.data(), value.data());
}

class AdapterData : public SimulatedLibraryFixture {
 protected:
  // The template files straight from the sources: the in-process start
  // finds no listing archive with them.
  void SetUp() override {
    SimulatedLibraryFixture::SetUp();
    loadTemplatesFromSources();
  }
  static std::shared_ptr<const IfKADData> adapterAfterRead(int channel) {
    std::string text;
    EXPECT_EQ(korva_seams::tedsReadAiChannel(0, channel, text), 0);
    EXPECT_NE(text.find("<TEDSData>"), std::string::npos) << text;
    std::shared_ptr<const IfKADData> adapter;
    EXPECT_EQ(korva_seams::kadAdapterData(0, channel, adapter), 0);
    return adapter;
  }
};

TEST_F(AdapterData, APlainSensorClearsTheAdapterOfAnEarlierRead) {
  ASSERT_EQ(VeMaSetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  ASSERT_EQ(plug("AI5", "KAD-BR-V-200-V2"), 0);
  std::shared_ptr<const IfKADData> adapter = adapterAfterRead(5);
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(adapter->getType(), 10);
  EXPECT_TRUE(adapter->isVoltageAdapter());
  EXPECT_EQ(adapter->getMinPhysVal(), -2.5f);
  EXPECT_EQ(adapter->getMaxPhysVal(), 2.5f);

  ASSERT_EQ(plug("AI5", "DS2431(000000000055)"), 0);
  EXPECT_EQ(adapterAfterRead(5), nullptr);
  std::shared_ptr<const IfKADData> none;
  EXPECT_EQ(korva_seams::kadAdapterData(0, 4, none), 0);
  EXPECT_EQ(none, nullptr) << "a channel never read";
}

}  // namespace
