// The excitation and sensor supply of an AI channel over a small board
// description: rounding and limits of the excitation, the bridge's range
// unit following the excitation's kind, the shunt target between used and
// not used, the excitation a range selects, the defaults and the sensor
// supply stored in its definition's unit.
#include <gtest/gtest.h>

#include <string>

#include "AiExcitationItems.h"
#include "AiRangeHelpers.h"
#include "AiRangeItems.h"
#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "KorvaBoardMgr.h"
#include "SensorCircuitBoard.h"

namespace sensor_circuit_test::excitation_items {

// The tests put channel 0 of board 0 into a known bridge state with bridgeChannel(), change single
// fields of its record, and then call a text setter or a helper. They check three things: the
// return code, the record, and the traces left on the board, which are the update flag and the
// number of calls. The record carries over from one call to the next, so a test that needs a fresh
// start calls bridgeChannel() again.
class AiExcitation : public SensorCircuitBoard {};

// The text starts as "untouched", so a getter that reports success without writing anything shows
// up when the caller compares the result.
std::string excitationText(const char* item = "Excitation") {
  std::string text = "untouched";
  EXPECT_EQ(GetChannelPropAiExcitation_Str(0, 0, item, text), ERR_NONE) << item;
  return text;
}

TEST_F(AiExcitation, RoundedToAnAllowedValueOrClampedToTheLimits) {
  // On the bridge a value beyond the limits is clamped and reported as an error, so 12 V stores 10
  // V. The voltage mode answers the same 12 V with a mere warning. A value between two allowed
  // steps is moved to one of them: 3 V becomes 2.5 V, and 3000 mV lands on the same step but is
  // stored as 2500 mV.
  const struct {
    uint32_t mode;
    const char* value;
    int result;
    float stored;
    uint32_t unit;
  } cases[] = {
      {kBridgeMode, "3 V", WARNING_AI_EXCITATION_ADJUSTED, 2.5f, kVolt},
      {kBridgeMode, "12 V", ERROR_AI_EXCITATION_TO_HIGH, 10.0f, kVolt},
      {kBridgeMode, "0.5 V", ERROR_AI_EXCITATION_TO_LOW, 1.0f, kVolt},
      {kBridgeMode, "10V", ERR_NONE, 10.0f, kVolt},
      // Kept in the unit the host wrote it in.
      {kBridgeMode, "5000 mV", ERR_NONE, 5000.0f, kMilliVolt},
      {kBridgeMode, "3000 mV", WARNING_AI_EXCITATION_ADJUSTED, 2500.0f, kMilliVolt},
      {kVoltageMode, "12 V", WARNING_AI_EXCITATION_ADJUSTED, 10.0f, kVolt},
      {kVoltageMode, "0.1 V", WARNING_AI_EXCITATION_ADJUSTED, 0.5f, kVolt},
      {kVoltageMode, "7 V", ERR_NONE, 7.0f, kVolt},
  };
  for (const auto& c : cases) {
    bridgeChannel();
    // bridgeChannel() leaves a range in mV/V, which does not suit the voltage mode, so mode, range
    // unit and both range ends are replaced together.
    if (c.mode == kVoltageMode) {
      record().Mode = kVoltageMode;
      record().RangeUnit = kVolt;
      record().RangeMax = 10.0f;
      record().RangeMin = -10.0f;
    }
    EXPECT_EQ(SetChannelPropAiExcitation_Str(0, 0, c.value), c.result) << c.value;
    EXPECT_FLOAT_EQ(record().Excitation, c.stored) << c.value;
    EXPECT_EQ(record().ExcitationUnit, c.unit) << c.value;
    // An adjusted or clamped value counts as stored. The flag is raised and one call is made even
    // where the result is an error code, so an error from this setter does not mean that the
    // record is unchanged.
    EXPECT_EQ(updateNeeded(), 1) << c.value;
    EXPECT_EQ(calls(), 1) << c.value;
  }
}

TEST_F(AiExcitation, RefusedTextsChangeNothing) {
  // The list covers a number without a unit, markers, a unit of another kind, an unknown unit,
  // plain text, an empty text and null. The cast is needed because a bare nullptr has a type of
  // its own and the list's element type could not be deduced.
  for (const char* value : {"5", "Auto", "Off", "5 Ohm", "5 xyz", "abc", "", static_cast<const char*>(nullptr)}) {
    bridgeChannel();
    EXPECT_EQ(SetChannelPropAiExcitation_Str(0, 0, value), ERROR_AI_EXCITATION_NOT_VALID) << (value ? value : "null");
    EXPECT_EQ(record().RangeUnit, kMilliVoltPerVolt) << (value ? value : "null");
    EXPECT_EQ(record().Excitation, 5.0f) << (value ? value : "null");
    EXPECT_EQ(record().ExcitationUnit, kVolt) << (value ? value : "null");
    EXPECT_EQ(updateNeeded(), 0) << (value ? value : "null");
    EXPECT_EQ(calls(), 0) << (value ? value : "null");
  }
  // A current where the mode offers only a voltage.
  bridgeChannel();
  record().Mode = kCalibrationMode;
  record().RangeUnit = kVolt;
  // The same 4 mA is accepted on a bridge, where it also turns the range unit. Here the range must
  // still be in volts after the refusal.
  EXPECT_EQ(SetChannelPropAiExcitation_Str(0, 0, "4 mA"), ERROR_AI_EXCITATION_NOT_VALID);
  EXPECT_EQ(record().RangeUnit, kVolt);
  bridgeChannel();
  record().ExcitationNotUsed = true;
  // 5 V would be a valid value, but an excitation marked as not used answers with a warning. A bad
  // channel or board gets its own error, although channel 0 still carries the mark.
  EXPECT_EQ(SetChannelPropAiExcitation_Str(0, 0, "5 V"), WARNING_AI_EXCITATION_NOT_USED);
  EXPECT_EQ(SetChannelPropAiExcitation_Str(0, 32, "5 V"), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(SetChannelPropAiExcitation_Str(129, 0, "5 V"), ERR_BOARD_NOT_FOUND);
  // A mode the description lacks.
  bridgeChannel();
  record().Mode = kCurrentMode + 1;
  record().RangeUnit = kVolt;
  // The text is fine and the record does not fit the description, so the result is an internal
  // error and not an invalid value.
  EXPECT_EQ(SetChannelPropAiExcitation_Str(0, 0, "5 V"), ERR_INTERNAL_ERROR);
}

TEST_F(AiExcitation, ABridgeRangeUnitFollowsTheAcceptedKind) {
  bridgeChannel();
  // A bridge range is a ratio to the excitation, so a current turns mV/V into mV/mA. The 5 V below
  // turns it back and builds on the state this call leaves.
  EXPECT_EQ(SetChannelPropAiExcitation_Str(0, 0, "4 mA"), ERR_NONE);
  EXPECT_EQ(record().RangeUnit, kMilliVoltPerMilliAmpere);
  EXPECT_EQ(record().ExcitationUnit, kMilliAmpere);
  // The used shunt target keeps its value across the change of kind.
  EXPECT_EQ(record().ShuntTarget.Val, 1.0f);
  EXPECT_EQ(SetChannelPropAiExcitation_Str(0, 0, "5 V"), ERR_NONE);
  EXPECT_EQ(record().RangeUnit, kMilliVoltPerVolt);
  EXPECT_EQ(record().Excitation, 5.0f);
  // A bridge in a unit no bridge has is not touched.
  record().RangeUnit = kVolt;
  EXPECT_EQ(SetChannelPropAiExcitation_Str(0, 0, "5 V"), ERR_INTERNAL_ERROR);
  EXPECT_EQ(record().RangeUnit, kVolt);
}

TEST_F(AiExcitation, TheShuntTargetFollowsTheKindBetweenUsedAndNotUsed) {
  bridgeChannel();
  // 5000 mV is a voltage like 5 V: the used target stays as it is.
  EXPECT_EQ(SetChannelPropAiExcitation_Str(0, 0, "5000 mV"), ERR_NONE);
  EXPECT_EQ(record().ShuntTarget.Val, 1.0f);
  EXPECT_EQ(record().ShuntTarget.Unit, kMilliVoltPerVolt);
  // A target not used becomes the default of the excitation's kind.
  record().ShuntTarget = {kNotUsed, kNoUnitMarker};
  EXPECT_EQ(SetChannelPropAiExcitation_Str(0, 0, "4 mA"), ERR_NONE);
  // 2 mV/mA is the bridge's default for a current excitation, the same value that
  // getShuntTargetDefault gives for mA.
  EXPECT_EQ(record().ShuntTarget.Val, 2.0f);
  EXPECT_EQ(record().ShuntTarget.Unit, kMilliVoltPerMilliAmpere);
  // A mode without a shunt target makes a used one not used.
  record().Mode = kCalibrationMode;
  record().RangeUnit = kVolt;
  // The range has to fit this mode. With 8 V on either side the setter returns ERR_NONE, while the
  // 10 V of the next test would bring a range warning and hide what is checked here.
  record().RangeMax = 8.0f;
  record().RangeMin = -8.0f;
  EXPECT_EQ(SetChannelPropAiExcitation_Str(0, 0, "5 V"), ERR_NONE);
  EXPECT_EQ(record().ShuntTarget.Val, kNotUsed);
  EXPECT_EQ(record().ShuntTarget.Unit, kNoUnitMarker);
}

TEST_F(AiExcitation, AClampedAmplifierRangeEndsAfterThreeRounds) {
  bridgeChannel();
  record().Mode = kCalibrationMode;
  record().RangeUnit = kVolt;
  record().RangeMax = 10.0f;
  record().RangeMin = -10.0f;
  // The excitation setter also brings the range in line, so its result can speak of the range. 5 V
  // itself is accepted and stored, but 10 V is more than the hardware range of 8 V, so RangeMax
  // drops to 8 and the caller gets the range warning.
  EXPECT_EQ(SetChannelPropAiExcitation_Str(0, 0, "5 V"), WARNING_AI_RANGE_ADJUSTED);
  EXPECT_EQ(record().HWRangeMax, 8.0f);
  EXPECT_EQ(record().RangeMax, 8.0f);
  EXPECT_EQ(record().Excitation, 5.0f);
}

TEST_F(AiExcitation, ReadInItsUnitOrInTheAskedOne) {
  bridgeChannel();
  // The item name ignores case, but the asUnit in the brackets does not. With asUnit the answer is
  // a bare number: 5 V asked for in mV reads 5000, and NoUnit leaves the 5 as it is. A refused
  // item leaves the caller's text alone.
  expectItemTexts(GetChannelPropAiExcitation_Str, {
                                                      {"Excitation", ERR_NONE, "5 V"},
                                                      {"excitation", ERR_NONE, "5 V"},
                                                      {"Excitation[asUnit(mV)]", ERR_NONE, "5000"},
                                                      {"EXCITATION[asUnit(NoUnit)]", ERR_NONE, "5"},
                                                      {"Excitation[ASUNIT(mV)]", ERR_COMMAND_INVALID, "untouched"},
                                                      {"Excitation[asUnit(mA)]", ERR_COMMAND_INVALID, "untouched"},
                                                      {"ExcitationUnit", ERR_COMMAND_INVALID, "untouched"},
                                                  });
  record().Excitation = 2.5f;
  EXPECT_EQ(excitationText(), "2.5 V");
  record().ExcitationNotUsed = true;
  // The not-used mark is answered before the item name is judged: ExcitationUnit, refused above,
  // now succeeds and reads PARAM_NOT_USED.
  EXPECT_EQ(excitationText("ExcitationUnit"), "PARAM_NOT_USED");
  std::string text;
  EXPECT_EQ(GetChannelPropAiExcitation_Str(0, 32, "Excitation", text), ERR_AI_CHANNEL_NOT_VALID);
}

TEST_F(AiExcitation, TheRangeSelectsTheExcitation) {
  // A resistance channel: the n-th range goes with the n-th current.
  bridgeChannel();
  record().Mode = kResistanceMode;
  record().RangeUnit = kOhm;
  record().RangeMax = 500.0f;
  record().RangeMin = -500.0f;
  // A range of 500 Ohm goes with 0.5 mA, which replaces the bridge's 5 V in both value and unit.
  EXPECT_EQ(_setExcitationForResistance(0, 0), ERR_NONE);
  EXPECT_EQ(record().Excitation, 0.5f);
  EXPECT_EQ(record().ExcitationUnit, kMilliAmpere);
  // Unlike the text setter, this helper leaves the update flag alone, although it makes the one
  // call as well.
  EXPECT_EQ(updateNeeded(), 0);
  EXPECT_EQ(calls(), 1);
  // 20000 Ohm matches no range of the mode. That is an error, and no nearest range is taken.
  record().RangeMax = 20000.0f;
  EXPECT_EQ(_setExcitationForResistance(0, 0), ERROR_AI_RANGE_NOT_VALID);
  record().RangeMax = 0.02f;
  record().RangeMin = -0.02f;
  // The range is converted before it is matched: 0.02 kOhm is 20 Ohm, which goes with 1 mA.
  record().RangeUnit = kKiloOhm;
  EXPECT_EQ(_setExcitationForResistance(0, 0), ERR_NONE);
  EXPECT_EQ(record().Excitation, 1.0f);

  // A bridge: an excitation of the other kind becomes the default of the
  // range unit's kind; one of the right kind stays.
  bridgeChannel();
  // 5 V already suits a range in mV/V, so nothing is stored and no call is made.
  EXPECT_EQ(_setExcitationForBridge(0, 0), ERR_NONE);
  EXPECT_EQ(record().Excitation, 5.0f);
  EXPECT_EQ(calls(), 0);
  record().Excitation = 4.0f;
  record().ExcitationUnit = kMilliAmpere;
  EXPECT_EQ(_setExcitationForBridge(0, 0), ERR_NONE);
  EXPECT_EQ(record().Excitation, 5.0f);
  EXPECT_EQ(record().ExcitationUnit, kVolt);
  EXPECT_EQ(calls(), 1);
  // A range in volts is no bridge range, so no kind of excitation can be derived from it.
  record().RangeUnit = kVolt;
  EXPECT_EQ(_setExcitationForBridge(0, 0), ERR_INTERNAL_ERROR);
  EXPECT_EQ(_setExcitationForBridge(0, 32), ERR_AI_CHANNEL_NOT_VALID);

  // Through the range setter of a bridge.
  bridgeChannel();
  // Changing just the unit leaves 5 mA beside a range in mV/V. The range setter has to notice the
  // wrong kind and bring the excitation back to volts.
  record().ExcitationUnit = kMilliAmpere;
  EXPECT_EQ(SetChannelPropAiRange_Str(0, 0, "2 mV/V"), ERR_NONE);
  EXPECT_EQ(record().ExcitationUnit, kVolt);
}

TEST_F(AiExcitation, RangeUnitsAndTheirExcitationUnits) {
  // A ratio names its excitation in the denominator, so mV/V goes with V and mV/mA with mA, while
  // resistances are measured with a current in mA. A range unit without an excitation gives
  // 0xFFFFFFFF, a different code from the 0xFFFF0000 used as an input in the last case.
  const struct {
    uint32_t range;
    uint32_t excitation;
  } cases[] = {
      {kMilliVoltPerVolt, kVolt}, {kOhm, kMilliAmpere},
      {kKiloOhm, kMilliAmpere},   {kMilliVoltPerMilliAmpere, kMilliAmpere},
      {kVolt, 0xFFFFFFFFu},       {0xFFFF0000u, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) EXPECT_EQ(excitationUnitForRangeUnit(c.range), c.excitation) << std::hex << c.range;
}

TEST_F(AiExcitation, SensorAdaptersAndTheirModes) {
  // Modes and adapters are numbered separately, so equal numbers prove nothing: 25 fits 25, but 26
  // does not fit 26. Adapters 45 and -1 are tried with mode 13, which does take adapter 2, so the
  // refusal comes from the adapter.
  const struct {
    uint32_t mode;
    int32_t adapter;
    bool fits;
  } cases[] = {
      {13, 2, true},  {13, 3, false}, {57, 10, true},  {59, 44, true},  {25, 25, true},
      {36, 27, true}, {0, 26, false}, {26, 26, false}, {13, 45, false}, {13, -1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(adapterTypeMatchesMode(c.mode, c.adapter), c.fits) << c.mode << "/" << c.adapter;
}

TEST_F(AiExcitation, DefaultsOfTheMode) {
  // The model and the modes are dereferenced directly, so this test relies on board 0 describing
  // Voltage, Bridge and Resistance.
  const Prop::Board& model = *getBoardMgr().part<BoardDocuments>(0)->getPropBoard();
  const Prop::PropertyMap& voltage = *model.findModePropertyMap(0, Prop::kChannelAI, "Voltage");
  const AmplitudeOffset volts = getDefaultAmplitudeOffset(voltage, kVolt);
  EXPECT_EQ(volts.amplitude.Val, 2.0f);
  EXPECT_EQ(volts.offset.Val, 0.5f);
  EXPECT_EQ(volts.offset.Unit, kVolt);
  // The offset in mA names no default: neither value is used.
  const AmplitudeOffset amperes = getDefaultAmplitudeOffset(voltage, kMilliAmpere);
  EXPECT_EQ(amperes.amplitude.Val, kNotUsed);
  EXPECT_EQ(amperes.offset.Unit, kNoUnitMarker);

  const Prop::PropertyMap& bridge = *model.findModePropertyMap(0, Prop::kChannelAI, "Bridge");
  const Prop::PropertyMap& resistance = *model.findModePropertyMap(0, Prop::kChannelAI, "Resistance");
  bridgeChannel();
  // The defaults are written into a copy, so the board's own record is not changed. Its excitation
  // is set to 0 so that the 5 V can come from nothing but the default.
  BOARD_AI_CHANNEL_PROP filled = record();
  filled.Excitation = 0.0f;
  getExcitationDefault(model, bridge, 0, 0, "Bridge", filled);
  EXPECT_EQ(filled.Excitation, 5.0f);
  EXPECT_EQ(filled.ExcitationUnit, kVolt);
  // The default names no entry of the list: the excitation is not used.
  filled.RangeUnit = kOhm;
  getExcitationDefault(model, resistance, 0, 0, "Resistance", filled);
  EXPECT_EQ(filled.Excitation, kNotUsed);
  EXPECT_TRUE(filled.ExcitationNotUsed);
  EXPECT_EQ(filled.ExcitationUnit, kNoUnitMarker);
  // Without a range the excitation is left alone.
  filled.RangeNotUsed = true;
  // The bridge's default is 5 V, so a 3 that survives shows that nothing was written.
  filled.Excitation = 3.0f;
  getExcitationDefault(model, bridge, 0, 0, "Bridge", filled);
  EXPECT_EQ(filled.Excitation, 3.0f);

  // The range is still marked as not used in this copy. That stops the excitation default but not
  // the sensor supply, which becomes 12 V. The voltage mode then replaces those 12 V with the
  // not-used value and marker.
  getSensorSupplyDefault(model, bridge, 0, "Bridge", filled);
  EXPECT_EQ(filled.SensorSupply.Val, 12.0f);
  EXPECT_EQ(filled.SensorSupply.Unit, kVolt);
  getSensorSupplyDefault(model, voltage, 0, "Voltage", filled);
  EXPECT_EQ(filled.SensorSupply.Val, kNotUsed);
  EXPECT_EQ(filled.SensorSupply.Unit, kNoUnitMarker);

  // The kind of the excitation decides, not its prefix, so V and mV both give 0.5 mV/V. A current
  // gives 2 mV/mA, and Ohm is no excitation at all, so the target is not used.
  const struct {
    uint32_t excitation;
    float value;
    uint32_t unit;
  } targets[] = {
      {kVolt, 0.5f, kMilliVoltPerVolt},
      {kMilliVolt, 0.5f, kMilliVoltPerVolt},
      {kMilliAmpere, 2.0f, kMilliVoltPerMilliAmpere},
      {kOhm, kNotUsed, kNoUnitMarker},
  };
  for (const auto& t : targets) {
    const VALUEUNIT target = getShuntTargetDefault(bridge, t.excitation);
    EXPECT_EQ(target.Val, t.value) << std::hex << t.excitation;
    EXPECT_EQ(target.Unit, t.unit) << std::hex << t.excitation;
  }
  EXPECT_EQ(getShuntTargetDefault(voltage, kVolt).Val, kNotUsed);
}

TEST_F(AiExcitation, TheSensorSupplyIsStoredInItsDefinitionsUnit) {
  // Here 12000 mV becomes 12 V, whereas the excitation keeps the unit it was written in. A value
  // over the limit is not clamped either: 24 V is refused and the 5 V set beforehand stays.
  const struct {
    const char* value;
    int result;
    const char* text;
  } cases[] = {
      {"12000 mV", ERR_NONE, "12 V"},
      {"12 V", ERR_NONE, "12 V"},
      {"24 V", ERROR_AI_SENSORSUPPLY_TO_HIGH, "5 V"},
      {"5 mA", ERROR_AI_SENSORSUPPLY_NOT_VALID, "5 V"},
      {"12", ERROR_AI_SENSORSUPPLY_NOT_VALID, "5 V"},
      {"abc", ERROR_AI_SENSORSUPPLY_NOT_VALID, "5 V"},
      {"Auto", ERROR_AI_SENSORSUPPLY_NOT_VALID, "5 V"},
  };
  for (const auto& c : cases) {
    bridgeChannel();
    record().SensorSupply = {5.0f, kVolt};
    EXPECT_EQ(SetChannelPropAiSensorSupply_Str(0, 0, c.value), c.result) << c.value;
    std::string text;
    EXPECT_EQ(GetChannelPropAiSensorSupply_Str(0, 0, "SensorSupply", text), ERR_NONE);
    EXPECT_EQ(text, c.text) << c.value;
  }
  record().SensorSupply = {kNotUsed, kNoUnitMarker};
  // 12 V was accepted above; now the not-used mark turns the same text into a warning.
  EXPECT_EQ(SetChannelPropAiSensorSupply_Str(0, 0, "12 V"), WARNING_AI_SENSORSUPPLY_NOT_USED);
  std::string text;
  // A null item name is accepted and reads the supply as a whole.
  EXPECT_EQ(GetChannelPropAiSensorSupply_Str(0, 0, nullptr, text), ERR_NONE);
  EXPECT_EQ(text, "PARAM_NOT_USED");
}

}  // namespace sensor_circuit_test::excitation_items
