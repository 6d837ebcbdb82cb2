// The sensor-circuit items of an AI channel over a small board
// description: the bridge resistance with its limits and the shunt
// recompute, the shunt type that fixes the shunt resistance, the shunt
// target of the excitation's kind, the sensor type and the sensor
// resistance compared in its definition's unit.
#include <gtest/gtest.h>

#include <string>

#include "AiBridgeItems.h"
#include "ApiErrorCodes.h"
#include "SensorCircuitBoard.h"

namespace sensor_circuit_test::bridge_items {

class AiBridgeItems : public SensorCircuitBoard {
 protected:
  // A bridge of 350 Ohm on the internal shunt.
  static void freshBridge() {
    bridgeChannel();
    record().BridgeResistance = 350.0f;
    record().ShuntType = 0;
    record().ShuntResistance = {50000.0f, kOhm};
  }
};

std::string textOf(int (*getter)(int, int, std::string&)) {
  std::string text = "untouched";
  EXPECT_EQ(getter(0, 0, text), ERR_NONE);
  return text;
}

TEST_F(AiBridgeItems, BridgeResistanceWithinItsLimits) {
  const struct {
    const char* value;
    int result;
    float stored;
    int calls;
  } cases[] = {
      {"20000", ERROR_AI_BRIDGERESISTANCE_TO_HIGH, 10000.0f, 1},
      {"350 kOhm", ERROR_AI_BRIDGERESISTANCE_TO_HIGH, 10000.0f, 1},
      {"50 Ohm", ERROR_AI_BRIDGERESISTANCE_TO_LOW, 100.0f, 1},
      {"120", ERR_NONE, 120.0f, 1},
      {"0.12 kOhm", ERR_NONE, 120.0f, 1},
      {"350", ERR_NONE, 350.0f, 0},
      {"350 V", ERROR_AI_BRIDGERESISTANCE_NOT_VALID, 350.0f, 0},
      {"350 xyz", ERROR_AI_BRIDGERESISTANCE_NOT_VALID, 350.0f, 0},
      {"Auto", ERROR_AI_BRIDGERESISTANCE_NOT_VALID, 350.0f, 0},
      {"External", ERROR_AI_BRIDGERESISTANCE_NOT_VALID, 350.0f, 0},
      {"", ERROR_AI_BRIDGERESISTANCE_NOT_VALID, 350.0f, 0},
  };
  for (const auto& c : cases) {
    freshBridge();
    EXPECT_EQ(SetChannelPropAiBridgeResistance_Str(0, 0, c.value), c.result) << c.value;
    EXPECT_EQ(record().BridgeResistance, c.stored) << c.value;
    EXPECT_EQ(calls(), c.calls) << c.value;
    EXPECT_EQ(updateNeeded(), c.calls) << c.value;
  }
  // The updater's answer is the setter's; the same value again calls nothing.
  freshBridge();
  shuntUpdater()->answer = WARNING_AI_SHUNTRESISTANCE_ADJUSTED;
  EXPECT_EQ(SetChannelPropAiBridgeResistance_Str(0, 0, "120"), WARNING_AI_SHUNTRESISTANCE_ADJUSTED);
  EXPECT_EQ(SetChannelPropAiBridgeResistance_Str(0, 0, "120"), ERR_NONE);
  EXPECT_EQ(calls(), 1);
  record().BridgeResistance = kNotUsed;
  EXPECT_EQ(SetChannelPropAiBridgeResistance_Str(0, 0, "120"), WARNING_AI_BRIDGERESISTANCE_NOT_USED);
}

TEST_F(AiBridgeItems, TheInputTypeSelectsTheBridgeResistance) {
  // The input type of the current mode lists no reference: nothing fits.
  freshBridge();
  record().Mode = kCurrentMode;
  EXPECT_EQ(SetChannelPropAiBridgeResistance_Str(0, 0, "120"), ERROR_AI_BRIDGERESISTANCE_NOT_VALID);
  // A mode without input type.
  record().Mode = kVoltageMode;
  EXPECT_EQ(SetChannelPropAiBridgeResistance_Str(0, 0, "120"), ERR_INTERNAL_ERROR);
  // An input type whose "Type" selects no bridge resistance.
  freshBridge();
  record().InputType = 7;
  EXPECT_EQ(SetChannelPropAiBridgeResistance_Str(0, 0, "120"), ERROR_AI_BRIDGERESISTANCE_NOT_VALID);
  EXPECT_EQ(record().BridgeResistance, 350.0f);
}

TEST_F(AiBridgeItems, BridgeResistanceReadInOhmOrTheAskedUnit) {
  freshBridge();
  expectItemTexts(GetChannelPropAiBridgeResistance_Str,
                  {
                      {"bridgeres", ERR_NONE, "350"},
                      {"BRIDGERES", ERR_NONE, "350"},
                      {"bridgeres[asUnit(kOhm)]", ERR_NONE, "0.35"},
                      {"bridgeres[asUnit(NoUnit)]", ERR_NONE, "350"},
                      {"bridgeres[asUnit(V)]", ERR_COMMAND_INVALID, "untouched"},
                      {"bridgeres[ASUNIT(kOhm)]", ERR_COMMAND_INVALID, "untouched"},
                  });
}

TEST_F(AiBridgeItems, TheShuntTypeFixesTheShuntResistance) {
  freshBridge();
  EXPECT_EQ(SetChannelPropAiShuntType_Str(0, 0, "external"), ERR_NONE);
  EXPECT_EQ(record().ShuntType, 1u);
  EXPECT_EQ(record().ShuntResistance.Val, 100000.0f);
  EXPECT_EQ(record().ShuntResistance.Unit, kOhm);
  EXPECT_EQ(textOf(GetChannelPropAiShuntType_Str), "External");
  EXPECT_EQ(textOf(GetChannelPropAiShuntResistance_Str), "100000 Ohm");

  const struct {
    const char* value;
    int result;
    float stored;
    uint32_t unit;
  } cases[] = {
      {"100 kOhm", ERR_NONE, 100.0f, kKiloOhm},
      {"100000 Ohm", ERR_NONE, 100000.0f, kOhm},
      {"99 kOhm", ERROR_AI_SHUNTRESISTANCE_NOT_VALID, 100000.0f, kOhm},
      {"100000", ERROR_AI_SHUNTRESISTANCE_NOT_VALID, 100000.0f, kOhm},
      {"100 V", ERROR_AI_SHUNTRESISTANCE_NOT_VALID, 100000.0f, kOhm},
      {"Auto", ERROR_AI_SHUNTRESISTANCE_NOT_VALID, 100000.0f, kOhm},
  };
  for (const auto& c : cases) {
    record().ShuntResistance = {100000.0f, kOhm};
    EXPECT_EQ(SetChannelPropAiShuntResistance_Str(0, 0, c.value), c.result) << c.value;
    EXPECT_EQ(record().ShuntResistance.Val, c.stored) << c.value;
    EXPECT_EQ(record().ShuntResistance.Unit, c.unit) << c.value;
  }
  record().ShuntResistance = {100.0f, kKiloOhm};
  EXPECT_EQ(textOf(GetChannelPropAiShuntResistance_Str), "100 kOhm");

  // The internal shunt fixes none: every resistance but the one the family
  // derived (as a saved configuration holds it) is refused, and the mode's
  // one shunt-resistance definition, not derived, marks it not used.
  EXPECT_EQ(SetChannelPropAiShuntType_Str(0, 0, "Internal"), ERR_NONE);
  EXPECT_EQ(record().ShuntResistance.Val, 100.0f) << "derived by the family";
  EXPECT_EQ(SetChannelPropAiShuntResistance_Str(0, 0, "99 kOhm"), ERROR_AI_SHUNTRESISTANCE_NOT_VALID);
  EXPECT_EQ(SetChannelPropAiShuntResistance_Str(0, 0, "100000 Ohm"), ERR_NONE) << "the one it holds";
  EXPECT_EQ(record().ShuntResistance.Val, 100.0f);
  EXPECT_EQ(record().ShuntResistance.Unit, kKiloOhm);
  EXPECT_EQ(SetChannelPropAiShuntType_Str(0, 0, "bogus"), ERROR_AI_SHUNTTYPE_NOT_VALID);
  EXPECT_EQ(record().ShuntType, 0u);
  record().ShuntResistance = {kNotUsed, kNoUnitMarker};
  EXPECT_EQ(textOf(GetChannelPropAiShuntResistance_Str), "PARAM_NOT_USED");
  EXPECT_EQ(SetChannelPropAiShuntResistance_Str(0, 0, "1 Ohm"), WARNING_AI_SHUNTRESISTANCE_NOT_USED);
  record().ShuntType = 9;
  EXPECT_EQ(textOf(GetChannelPropAiShuntType_Str), "");
}

TEST_F(AiBridgeItems, TheShuntTargetTakesTheUnitOfTheExcitationsKind) {
  const struct {
    uint32_t excitation;
    const char* value;
    int result;
    const char* text;
    int calls;
  } cases[] = {
      {kMilliAmpere, "2 mV/mA", ERR_NONE, "2 mV/mA", 1},
      {kMilliAmpere, "2 mV/V", ERROR_AI_SHUNTTARGET_NOT_VALID, "1 mV/mA", 0},
      {kMilliAmpere, "7 mV/mA", ERROR_AI_SHUNTTARGET_NOT_VALID, "1 mV/mA", 0},
      {kMilliAmpere, "1 mV/mA", ERR_NONE, "1 mV/mA", 0},
      {kVolt, "0.5 mV/V", ERR_NONE, "0.5 mV/V", 1},
      {kMilliVolt, "0.5 mV/V", ERR_NONE, "0.5 mV/V", 1},
      {kVolt, "2", ERROR_AI_SHUNTTARGET_NOT_VALID, "1 mV/V", 0},
      {kVolt, "Off", ERROR_AI_SHUNTTARGET_NOT_VALID, "1 mV/V", 0},
      {kVolt, "Auto", ERROR_AI_SHUNTTARGET_NOT_VALID, "1 mV/V", 0},
  };
  for (const auto& c : cases) {
    freshBridge();
    record().ExcitationUnit = c.excitation;
    record().ShuntTarget = {1.0f, c.excitation == kMilliAmpere ? kMilliVoltPerMilliAmpere : kMilliVoltPerVolt};
    EXPECT_EQ(SetChannelPropAiShuntTarget_Str(0, 0, c.value), c.result) << c.value;
    EXPECT_EQ(textOf(GetChannelPropAiShuntTarget_Str), c.text) << c.value;
    EXPECT_EQ(calls(), c.calls) << c.value;
  }
  // An excitation of no kind has no shunt-target definition.
  freshBridge();
  record().ExcitationUnit = kOhm;
  EXPECT_EQ(SetChannelPropAiShuntTarget_Str(0, 0, "1 mV/V"), ERR_INTERNAL_ERROR);
  record().ShuntTarget = {kNotUsed, kNoUnitMarker};
  EXPECT_EQ(SetChannelPropAiShuntTarget_Str(0, 0, "1 mV/V"), WARNING_AI_SHUNTTARGET_NOT_USED);
  EXPECT_EQ(textOf(GetChannelPropAiShuntTarget_Str), "PARAM_NOT_USED");
}

TEST_F(AiBridgeItems, SensorTypeAmongTheAllowedOnes) {
  bridgeChannel();
  record().Mode = kVoltageMode;
  record().SensorType = 1;
  EXPECT_EQ(SetChannelPropAiSensorType_Str(0, 0, "TypeK"), ERR_NONE);
  EXPECT_EQ(record().SensorType, 2u);
  EXPECT_EQ(textOf(GetChannelPropAiSensorType_Str), "TypeK");
  EXPECT_EQ(updateNeeded(), 1);
  EXPECT_EQ(SetChannelPropAiSensorType_Str(0, 0, "pt"), ERR_NONE);
  EXPECT_EQ(record().SensorType, 1u);
  for (const char* value : {"TypeJ", "xyz", ""}) {
    EXPECT_EQ(SetChannelPropAiSensorType_Str(0, 0, value), ERROR_AI_SENSORTYPE_NOT_VALID) << value;
    EXPECT_EQ(record().SensorType, 1u) << value;
  }
  // A mode without a sensor type: the item is not used there.
  record().Mode = kBridgeMode;
  EXPECT_EQ(SetChannelPropAiSensorType_Str(0, 0, "pt"), WARNING_AI_SENSORTYPE_NOT_USED);
  record().SensorType = 0x7FFFFC00u;
  EXPECT_EQ(SetChannelPropAiSensorType_Str(0, 0, "pt"), WARNING_AI_SENSORTYPE_NOT_USED);
  EXPECT_EQ(textOf(GetChannelPropAiSensorType_Str), "PARAM_NOT_USED");
}

TEST_F(AiBridgeItems, SensorResistanceComparedInTheDefinitionsUnit) {
  const struct {
    const char* value;
    int result;
    const char* text;
  } cases[] = {
      {"200 Ohm", WARNING_AI_SENSORRES0_ADJUSTED, "500 Ohm"},
      {"0.5 kOhm", ERR_NONE, "0.5 kOhm"},
      {"1000 Ohm", ERR_NONE, "1000 Ohm"},
      {"0.2 kOhm", WARNING_AI_SENSORRES0_ADJUSTED, "500 Ohm"},
      {"2000 Ohm", ERROR_AI_SENSORRES0_TO_HIGH, "100 Ohm"},
      {"500", ERROR_AI_SENSORRES0_NOT_VALID, "100 Ohm"},
      {"500 V", ERROR_AI_SENSORRES0_NOT_VALID, "100 Ohm"},
      {"Auto", ERROR_AI_SENSORRES0_NOT_VALID, "100 Ohm"},
  };
  for (const auto& c : cases) {
    bridgeChannel();
    record().Mode = kVoltageMode;
    record().RangeUnit = kVolt;
    record().RangeMax = 10.0f;
    record().RangeMin = -10.0f;
    record().SensorRes0 = {100.0f, kOhm};
    EXPECT_EQ(SetChannelPropAiSensorRes0_Str(0, 0, c.value), c.result) << c.value;
    EXPECT_EQ(textOf(GetChannelPropAiSensorRes0_Str), c.text) << c.value;
  }
  // The range re-applied afterwards answers too.
  bridgeChannel();
  record().Mode = kVoltageMode;
  record().RangeUnit = kVolt;
  record().RangeMax = 5.0f;
  record().RangeMin = -5.0f;
  record().SensorRes0 = {100.0f, kOhm};
  EXPECT_GT(SetChannelPropAiSensorRes0_Str(0, 0, "0.5 kOhm"), 0);
  record().SensorRes0 = {kNotUsed, kNoUnitMarker};
  EXPECT_EQ(SetChannelPropAiSensorRes0_Str(0, 0, "500 Ohm"), WARNING_AI_SENSORRES0_NOT_USED);
  EXPECT_EQ(textOf(GetChannelPropAiSensorRes0_Str), "PARAM_NOT_USED");
}

}  // namespace sensor_circuit_test::bridge_items
