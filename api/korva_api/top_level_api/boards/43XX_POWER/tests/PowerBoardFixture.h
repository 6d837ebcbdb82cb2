// Board 0 with eight 43xx POWER or SUB channels on recorded BAR1
// registers: every channel's converter, phase, padding, IIR and low-pass
// marked not supported until a test sets them.
#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "KorvaBackends.h"
#include "PortsAccess.h"
#include "TEDSHWAccess.h"
#include "TEDSHWCache.h"
#include "TedsFacet.h"
#include "UpdateBoardFixture.h"

namespace power_test {

inline constexpr std::uint32_t kOn = 0x7FFFF100, kOff = 0x7FFFF200, kAuto = 0x7FFFF400, kNotSupported = 0x7FFFFC00;
inline constexpr float kOffValue = 2147480064.0f, kAutoValue = 2147480576.0f, kNotSupportedValue = 2147482624.0f;
inline constexpr std::uint32_t kNs = 0x71009, kMicroSeconds = 0x71006;

inline std::uint32_t lane(std::uint32_t value, int n) { return (value >> (8 * n)) & 0xFFu; }

class PowerUpdaterTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    channels(8, {0, 1, 2, 3, 4, 5, 6, 7});
    for (int c = 0; c < 8; ++c) {
      BOARD_AI_CHANNEL_PROP& ai = record().AiChnProp[c];
      ai.AdcMode = 0;
      ai.AdcMaxSampleRate = kNotSupported;
      ai.AdcPhaseCompensation = kNotSupportedValue;
      ai.ZeroPaddingMode = kNotSupported;
      ai.Upsampling = kOff;
      ai.IIRFilterVal = kOffValue;
      ai.LPFilterVal = kNotSupportedValue;
    }
  }
  static BOARD_AI_CHANNEL_PROP& ai(int channel) { return record().AiChnProp[channel]; }
  bool wrote(std::uint32_t offset) const { return registers->written(offset); }
  // The sample delay's inputs of the worked cases: ADC clock 10 MHz, IIR
  // bypassed, no padding.
  void delayBoard(int channel, float phaseNs) {
    rings().setAdcClockRate(10e6);
    rings().setRealSampleRate(0, 10000.0);
    record().SampleRateInfo[0].SampleRate = 10000.0f;
    ai(channel).AdcPhaseCompensation = phaseNs;
  }
};

using sub_test::PortsAccess;

// The channel's TEDS as the AITEDSEx document holds it: one template 57
// module of the amplifier type; a current transducer (13) also gets its
// DS2406 in the channel's cache and in the channel-module document, and
// the board the recording access.
inline std::shared_ptr<PortsAccess> plugSubModule(int channel, int amplifierType) {
  pugi::xml_document document;
  const std::string text = "<AI><TEDSData><TEDSInfo><Template Number='57'><Property Name='AmplifierType'>" +
                           std::to_string(amplifierType) + "</Property></Template></TEDSInfo></TEDSData></AI>";
  EXPECT_TRUE(document.load_string(text.c_str()));
  getBoardMgr().partAt<BoardFacetAccess>(0)->setAITEDSExData(channel, document.document_element());
  auto access = std::make_shared<PortsAccess>();
  if (amplifierType != 13) return access;
  backendFactories().tedsHWAccess.registerType("Teds_PortsTest", [access](int) { return access; });
  auto properties = std::make_shared<pugi::xml_document>();
  EXPECT_TRUE(properties->load_string(
      "<Properties><BoardSetup><BaseBoard><TedsType>Teds_PortsTest</TedsType></BaseBoard></BoardSetup></Properties>"));
  BoardDocuments& documents = *getBoardMgr().partAt<BoardDocuments>(0);
  documents.setPropertiesXML(properties);
  getBoardMgr().partAt<BoardBackendAccess>(0)->getBackends()->createAll(0);
  const rompagedata_t rom = {0x12, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x6B};
  documents.resetChannelModuleDocument()
      .append_child(("AI" + std::to_string(channel)).c_str())
      .append_child("PortIOROMCodeRaw")
      .text()
      .set("120102030405066B");
  auto device = std::make_shared<TEDSData>();
  device->setTEDSType(TEDSTYPE_DS2406);
  device->setROMCodeRaw(rom);
  getBoardMgr().part<BoardFacetAccess>(0)->facet<TedsFacet>().tedsHWCache(channel)->store(
      teds::kTedsPageChecksums | teds::kTedsChecksumByte, rom, device);
  return access;
}

}  // namespace power_test
