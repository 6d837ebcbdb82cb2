// The board the excitation and sensor-circuit tests run on: board 0 with
// one AI channel whose modes come from a small board description read by
// the document reader, and an AI channel updater that counts its shunt
// recomputes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <string>

#include "BoardBackendAccess.h"
#include "BoardBackendInterfaces.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "ChannelPropAIReaders.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OneAiBoard.h"
#include "PropBoard.h"
#include "paramupdateai.h"

namespace sensor_circuit_test {

inline constexpr uint32_t kVolt = 0x10000u;
inline constexpr uint32_t kMilliVolt = 0x11003u;
inline constexpr uint32_t kMilliAmpere = 0x21003u;
inline constexpr uint32_t kOhm = 0x30000u;
inline constexpr uint32_t kKiloOhm = 0x30003u;
inline constexpr uint32_t kMilliVoltPerVolt = 0x50000u;
inline constexpr uint32_t kMilliVoltPerMilliAmpere = 0x60000u;
inline constexpr uint32_t kNoUnitMarker = 0xFFFF0001u;
inline constexpr float kNotUsed = 2147482624.0f;

inline constexpr uint32_t kCalibrationMode = 0;
inline constexpr uint32_t kVoltageMode = 1;
inline constexpr uint32_t kResistanceMode = 2;
inline constexpr uint32_t kBridgeMode = 5;
inline constexpr uint32_t kCurrentMode = 6;
// The input type "BRFULL".
inline constexpr uint32_t kFullBridge = 5;

// Bridge: 1/2.5/5/10 V (default 5 V) or 4/8 mA, shunt targets in both
// units, a bridge resistance of 100..10000 Ohm selected by the input type,
// an external shunt of 100000 Ohm. Voltage: an excitation of 0.5..10 V.
// It also offers the sensor resistances 100/500/1000 Ohm, two sensor
// types, the "High" input impedance, a FIR skipper, a coefficient, input
// offsets of up to half the range and the automatic range switching. Resistance: three ranges with three excitation
// currents. Calibration: an amplifier that covers 8 V of a 10 V range. Current: an input type without reference list, a
// shunt resistance the family derives. ExcVoltMonitor: an excitation monitor with its own excitation. KAD-BR-TH-K: a
// sensor-adapter mode. The bridge's second input type "DIFF" selects no bridge resistance.
inline const char* kSensorCircuitModes = R"(<AI0>
  <Mode Mode="Bridge">
    <range Unit="mV/V" Default="0"><ID0>2</ID0></range>
    <range Unit="mV/mA" Default="0"><ID0>2</ID0></range>
    <Excitation Unit="V" Default="2"><ID0>1</ID0><ID1>2.5</ID1><ID2>5</ID2><ID3>10</ID3></Excitation>
    <Excitation Unit="mA" Default="0"><ID0>4</ID0><ID1>8</ID1></Excitation>
    <ShuntTarget Unit="mV/V" Default="0"><ID0>0.5</ID0><ID1>1</ID1></ShuntTarget>
    <ShuntTarget Unit="mV/mA" Default="1"><ID0>1</ID0><ID1>2</ID1></ShuntTarget>
    <InputType Default="0" ReferenceNode="bridgeres;shunttype">
      <ID0 Type="full">BRFULL</ID0>
      <ID1 Type="half">DIFF</ID1>
    </InputType>
    <bridgeres Type="full" ProgMin="100" ProgMax="10000"/>
    <shunttype Type="full" Default="0"><ID0>Internal</ID0><ID1 shuntresistance="100000">External</ID1></shunttype>
    <shuntresistance Config="Derived"/>
    <SensorSupply Unit="V" Default="0"><ID0>12</ID0></SensorSupply>
  </Mode>
  <Mode Mode="Voltage">
    <range Unit="V" Default="0" MinInputOffset="-50" MaxInputOffset="50" MinTotalOffset="-100"
           MaxTotalOffset="100"><ID0>10</ID0></range>
    <SmallRangeSampleCount Default="0" ProgMin="1" ProgMax="1000"><ID0>10</ID0></SmallRangeSampleCount>
    <SampleRateDivider Default="0"><ID0>1</ID0><ID1>2</ID1><ID2>4</ID2></SampleRateDivider>
    <AutoRanging Default="0"><ID0>False</ID0></AutoRanging>
    <Excitation Unit="V" ProgMin="0.5" ProgMax="10"/>
    <Amplitude Unit="V" Default="1"><ID0>1</ID0><ID1>2</ID1></Amplitude>
    <Offset Unit="V" Default="0"><ID0>0.5</ID0></Offset>
    <Amplitude Unit="mA" Default="0"><ID0>4</ID0></Amplitude>
    <Offset Unit="mA"><ID0>0</ID0></Offset>
    <inputimpedance Default="0"><ID0>High</ID0></inputimpedance>
    <firfilter_skipper_1 Default="0"><ID0>4</ID0></firfilter_skipper_1>
    <Coefficient0 Default="0"><ID0>1.5</ID0></Coefficient0>
    <SensorRes0 Default="0"><ID0>100</ID0><ID1>500</ID1><ID2>1000</ID2></SensorRes0>
    <SensorType Default="0"><ID0>pt</ID0><ID1>TypeK</ID1></SensorType>
  </Mode>
  <Mode Mode="Resistance">
    <range Unit="Ohm" Default="0"><ID0>100</ID0><ID1>1000</ID1><ID2>10000</ID2></range>
    <Excitation Unit="mA" Default="9"><ID0>1</ID0><ID1>0.5</ID1><ID2>0.1</ID2></Excitation>
  </Mode>
  <Mode Mode="Calibration">
    <range Unit="V" Default="0" AmplRangeMax="8" AmplRangeMaxUnit="V"><ID0>10</ID0></range>
    <Excitation Unit="V" Default="0"><ID0>5</ID0></Excitation>
  </Mode>
  <Mode Mode="ExcVoltMonitor">
    <range Unit="V" Default="0"><ID0>10</ID0></range>
    <Excitation Unit="V" Default="1"><ID0>5</ID0><ID1>10</ID1></Excitation>
  </Mode>
  <Mode Mode="KAD-BR-TH-K">
    <range Unit="V" Default="0"><ID0>1</ID0></range>
  </Mode>
  <Mode Mode="Current">
    <InputType Default="0"><ID0 Type="full">BRFULL</ID0></InputType>
    <bridgeres Type="full" ProgMin="100" ProgMax="10000"/>
    <shunttype Default="0"><ID0>Internal</ID0></shunttype>
    <shuntresistance Config="DERIVED"/>
  </Mode>
  <Used Default="1"><ID0>True</ID0><ID1>False</ID1></Used>
</AI0>)";

// The document stays while the model refers to its texts.
inline std::shared_ptr<Prop::Board> sensorCircuitModel() {
  static pugi::xml_document document;
  static const bool loaded = static_cast<bool>(document.load_string(kSensorCircuitModes));
  EXPECT_TRUE(loaded);
  auto model = std::make_shared<Prop::Board>(0);
  EXPECT_EQ(ProcessChannelPropAI(document.document_element(), model.get(), 0), 0u);
  return model;
}

// Counts its shunt recomputes and answers `answer`.
struct CountingShuntUpdate : paramupdateai::ChannelUpdateAI_None {
  CountingShuntUpdate() : ChannelUpdateAI_None(0) {}
  int updateShuntResistance(BOARD_AI_CHANNEL_PROP&) override {
    ++calls;
    return answer;
  }
  int calls = 0;
  int answer = 0;
};

inline std::shared_ptr<CountingShuntUpdate>& shuntUpdater() {
  static std::shared_ptr<CountingShuntUpdate> updater;
  return updater;
}

// A getter that takes the item text, asked for each item of a table: its
// result and its text ("untouched" where the getter must leave it).
struct ItemText {
  const char* item;
  int result;
  const char* text;
};
inline void expectItemTexts(int (*getter)(int, int, const char*, std::string&), std::initializer_list<ItemText> cases) {
  for (const ItemText& c : cases) {
    std::string text = "untouched";
    EXPECT_EQ(getter(0, 0, c.item, text), c.result) << c.item;
    EXPECT_EQ(text, c.text) << c.item;
  }
}

inline BOARD_AI_CHANNEL_PROP& record() { return g_boardProps[0].AiChnProp[0]; }
inline uint8_t& updateNeeded() { return g_boardProps[0].UpdateState.AiChannel[0].UpdateNeeded; }

class SensorCircuitBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    korva_ai_test::openOneAiBoard(sensorCircuitModel());
    backendFactories().channelUpdateAI.registerType("AiUpdate_CountingShunt", [](int) {
      shuntUpdater() = std::make_shared<CountingShuntUpdate>();
      return shuntUpdater();
    });
    auto document = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(document->load_string(
        "<BoardProperties><BoardSetup><BaseBoard><Updater><AiUpdateType>AiUpdate_CountingShunt</AiUpdateType>"
        "</Updater></BaseBoard></BoardSetup></BoardProperties>"));
    getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(document);
    getBoardMgr().partAt<BoardBackendAccess>(0)->getBackends()->createAll(0);
    ASSERT_TRUE(shuntUpdater());
  }
  void TearDown() override {
    shuntUpdater().reset();
    korva_ai_test::closeOneAiBoard();
  }

  // A 2 mV/V bridge excited with 5 V, its shunt target used.
  static void bridgeChannel() {
    record() = BOARD_AI_CHANNEL_PROP{};
    record().Mode = kBridgeMode;
    record().InputType = kFullBridge;
    record().RangeUnit = kMilliVoltPerVolt;
    record().RangeMax = 2.0f;
    record().RangeMin = -2.0f;
    record().Excitation = 5.0f;
    record().ExcitationUnit = kVolt;
    record().ShuntTarget = {1.0f, kMilliVoltPerVolt};
    record().SensorSupply = {12.0f, kVolt};
    updateNeeded() = 0;
    shuntUpdater()->calls = 0;
  }
  static int calls() { return shuntUpdater()->calls; }
};

}  // namespace sensor_circuit_test
