// The mode of an AI channel and the defaults it brings, the channel's use,
// input type and input impedance, over a small board description.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AiChannelDefaults.h"
#include "AiExcitationItems.h"
#include "AiModeItems.h"
#include "ApiErrorCodes.h"
#include "KadAdapterData.h"
#include "SensorCircuitBoard.h"
#include "korva_core/Seams.h"

namespace sensor_circuit_test::mode_items {

// An adapter of one type.
struct AdapterOfType : IfKADData {
  explicit AdapterOfType(int32_t t) : type(t) {}
  int32_t getType() const override { return type; }
  bool isChargeAdapter() const override { return false; }
  bool isVoltageAdapter() const override { return false; }
  bool isRTDAdapter() const override { return false; }
  // True for every type, so the type number is what separates the refused adapter from the
  // accepted one in the test below.
  bool isThermocoupleAdapter() const override { return true; }
  float getMinPhysVal() const override { return 0.0f; }
  float getMaxPhysVal() const override { return 1.0f; }
  int32_t type;
};

class AiModeItems : public SensorCircuitBoard {
 protected:
  // The adapter source is global and outlives a test. Left filled, it would answer in a later
  // test, and the adapter test relies on starting without adapter data.
  void TearDown() override {
    korva_seams::kadAdapterData.clear();
    SensorCircuitBoard::TearDown();
  }
  static void voltageChannel() {
    bridgeChannel();
    record().Mode = kVoltageMode;
    record().RangeUnit = kVolt;
    record().RangeMax = 10.0f;
    record().RangeMin = -10.0f;
  }
  static std::string modeText() {
    std::string text = "untouched";
    EXPECT_EQ(GetChannelPropAiMode_Str(0, 0, text), ERR_NONE);
    return text;
  }
};

// A mode change rewrites the record from the new mode's description. Items the mode describes get
// their default, the others get the not-used marker, and Used is carried over unchanged.
TEST_F(AiModeItems, ANewModeBringsItsDefaults) {
  voltageChannel();
  record().Used = 1;
  record().LPFilterVal = 1000.0f;
  EXPECT_EQ(SetChannelPropAiMode_Str(0, 0, "Bridge"), ERR_NONE);
  EXPECT_EQ(modeText(), "Bridge");
  EXPECT_EQ(record().Used, 1u);
  EXPECT_EQ(record().RangeUnit, kMilliVoltPerVolt);
  EXPECT_EQ(record().RangeMax, 2.0f);
  EXPECT_EQ(record().RangeMin, -2.0f);
  EXPECT_EQ(record().Excitation, 5.0f);
  EXPECT_EQ(record().ExcitationUnit, kVolt);
  EXPECT_EQ(record().InputType, kFullBridge);
  EXPECT_EQ(record().ShuntType, 0u);
  EXPECT_EQ(record().ShuntTarget.Val, 0.5f);
  EXPECT_EQ(record().ShuntTarget.Unit, kMilliVoltPerVolt);
  EXPECT_EQ(record().SensorSupply.Val, 12.0f);
  // Items the mode does not describe are not used.
  EXPECT_EQ(record().LPFilterVal, kNotUsed);
  EXPECT_EQ(record().BridgeResistance, kNotUsed);
  EXPECT_EQ(record().PowerPeak.Unit, kNoUnitMarker);
  EXPECT_EQ(updateNeeded(), 1);
  EXPECT_EQ(calls(), 1);

  // The same mode again resets the fields as well.
  record().Excitation = 10.0f;
  // Mode names are matched without regard to case, and there is no shortcut for a mode already
  // set: the 10 written just above falls back to the default of 5.
  EXPECT_EQ(SetChannelPropAiMode_Str(0, 0, "bridge"), ERR_NONE);
  EXPECT_EQ(record().Excitation, 5.0f);

  EXPECT_EQ(SetChannelPropAiMode_Str(0, 0, "Voltage"), ERR_NONE);
  // Array items are filled element by element, so index 1 can have a default of 4 while index 0
  // holds the marker.
  EXPECT_EQ(record().FIRSkipper[1], 4u);
  EXPECT_EQ(record().FIRSkipper[0], 0x7FFFFC00u);
  EXPECT_EQ(record().InputImpedance, 1u);
  EXPECT_EQ(record().Coefficient[0], 1.5f);
  EXPECT_EQ(record().Coefficient[1], kNotUsed);
  EXPECT_EQ(record().SensorRes0.Val, 100.0f);
  EXPECT_EQ(record().SensorRes0.Unit, kNoUnitMarker) << "the default names no unit";
}

// "Voltage2" checks that a name is compared to its end: an offered name with something after it is
// no match.
TEST_F(AiModeItems, ModesTheChannelDoesNotOfferChangeNothing) {
  voltageChannel();
  const BOARD_AI_CHANNEL_PROP before = record();
  for (const char* value : {"Voltage2", "Charge", "", "Auto"}) {
    EXPECT_EQ(SetChannelPropAiMode_Str(0, 0, value), ERROR_AI_MODE_NOT_VALID) << value;
    EXPECT_EQ(record().Mode, before.Mode) << value;
    EXPECT_EQ(record().RangeMax, before.RangeMax) << value;
  }
  EXPECT_EQ(updateNeeded(), 0);
  EXPECT_EQ(SetChannelPropAiMode_Str(0, 32, "Voltage"), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(SetChannelPropAiMode_Str(129, 0, "Voltage"), ERR_BOARD_NOT_FOUND);
  BOARD_AI_CHANNEL_PROP request = before;
  request.Mode = 9;  // a mode without entry
  // A direct call skips the name lookup, so an unknown mode number reaches the defaults step and
  // gives -1. With the bad channel of the next call, the same request gets the channel error, so
  // the channel is checked before the mode.
  EXPECT_EQ(setChannelPropAiDefault(0, 0, request), -1);
  EXPECT_EQ(setChannelPropAiDefault(0, 32, request), ERR_AI_CHANNEL_NOT_VALID);
}

TEST_F(AiModeItems, ASensorAdapterModeNeedsItsAdapter) {
  voltageChannel();
  // No adapter data at all.
  EXPECT_EQ(SetChannelPropAiMode_Str(0, 0, "KAD-BR-TH-K"), ERROR_AI_MODE_NOT_VALID);
  for (const auto& [type, result] : {std::pair{3, ERROR_AI_MODE_NOT_VALID}, std::pair{2, ERR_NONE}}) {
    korva_seams::kadAdapterData.refill([type](int, int, std::shared_ptr<const IfKADData>& adapter) {
      adapter = std::make_shared<AdapterOfType>(type);
      return ERR_NONE;
    });
    EXPECT_EQ(SetChannelPropAiMode_Str(0, 0, "KAD-BR-TH-K"), result) << type;
  }
  EXPECT_EQ(modeText(), "KAD-BR-TH-K");
}

// A failing recompute is reported but does not stop or undo the defaults: the coefficient is set
// and the update flag raised although the answer is the forced error.
TEST_F(AiModeItems, EveryDefaultIsSetWhenTheShuntRecomputeFails) {
  voltageChannel();
  shuntUpdater()->answer = ERROR_AI_SHUNTRESISTANCE_NOT_VALID;
  EXPECT_EQ(SetChannelPropAiMode_Str(0, 0, "Voltage"), ERROR_AI_SHUNTRESISTANCE_NOT_VALID);
  EXPECT_EQ(record().Coefficient[0], 1.5f);
  EXPECT_EQ(updateNeeded(), 1);
}

TEST_F(AiModeItems, LeavingAnExcitationMonitorKeepsItsExcitation) {
  // Entering the monitor keeps the voltage channel's 5 V, not the
  // monitor's default of 10 V; leaving it keeps what was set there.
  voltageChannel();
  ASSERT_EQ(SetChannelPropAiMode_Str(0, 0, "ExcVoltMonitor"), ERR_NONE);
  EXPECT_EQ(record().Excitation, 5.0f);
  ASSERT_EQ(SetChannelPropAiExcitation_Str(0, 0, "10 V"), ERR_NONE);
  ASSERT_EQ(SetChannelPropAiMode_Str(0, 0, "Voltage"), ERR_NONE);
  EXPECT_EQ(record().Excitation, 10.0f);
  EXPECT_EQ(record().ExcitationUnit, kVolt);
}

TEST_F(AiModeItems, UsedChangesOnlyWhileTheBoardIsIdle) {
  voltageChannel();
  record().Used = 0;
  EXPECT_EQ(SetChannelPropAiUsed_Str(0, 0, "True"), ERR_NONE);
  EXPECT_EQ(record().Used, 1u);
  EXPECT_EQ(updateNeeded(), 1);
  g_boardProps[0].AcqRunning = true;
  // While acquisition runs, a text equal to the current state is accepted, as nothing would
  // change; only a real change is refused.
  EXPECT_EQ(SetChannelPropAiUsed_Str(0, 0, "true"), ERR_NONE);
  EXPECT_EQ(SetChannelPropAiUsed_Str(0, 0, "False"), ERR_DAQ_ALREADY_STARTED);
  EXPECT_EQ(record().Used, 1u);
  g_boardProps[0].AcqRunning = false;
  // Acquisition is stopped first, so the text itself is what gets refused.
  EXPECT_EQ(SetChannelPropAiUsed_Str(0, 0, "maybe"), ERROR_AI_USED_NOT_VALID);
  std::string text;
  EXPECT_EQ(GetChannelPropAiUsed_Str(0, 0, text), ERR_NONE);
  EXPECT_EQ(text, "True");
  record().Used = 0x7FFFFC00u;
  EXPECT_EQ(SetChannelPropAiUsed_Str(0, 0, "True"), WARNING_AI_USED_NOT_USED);
  EXPECT_EQ(GetChannelPropAiUsed_Str(0, 0, text), ERR_NONE);
  EXPECT_EQ(text, "PARAM_NOT_USED");
}

TEST_F(AiModeItems, InputTypeAndImpedanceAmongTheAllowedOnes) {
  bridgeChannel();
  EXPECT_EQ(SetChannelPropAiInputType_Str(0, 0, "BRFULL"), ERR_NONE);
  EXPECT_EQ(calls(), 0) << "the same input type changes nothing";
  EXPECT_EQ(SetChannelPropAiInputType_Str(0, 0, "SE"), ERROR_AI_INPUTTYPE_NOT_VALID);
  EXPECT_EQ(record().InputType, kFullBridge);
  std::string text;
  EXPECT_EQ(GetChannelPropAiInputType_Str(0, 0, text), ERR_NONE);
  EXPECT_EQ(text, "BRFULL");
  // The field still holds the bridge type, so the setter looks for a definition, finds none in
  // this mode and reports an internal error. Once the field holds the marker, that is answered
  // first, with a warning.
  record().Mode = kVoltageMode;
  EXPECT_EQ(SetChannelPropAiInputType_Str(0, 0, "SE"), ERR_INTERNAL_ERROR) << "the mode has no input type";
  record().InputType = 0x7FFFFC00u;
  EXPECT_EQ(SetChannelPropAiInputType_Str(0, 0, "SE"), WARNING_AI_INPUTTYPE_NOT_USED);

  record().InputImpedance = 0;
  EXPECT_EQ(SetChannelPropAiInputImpedance_Str(0, 0, "1M"), ERROR_AI_INPUTIMPEDANCE_NOT_VALID);
  EXPECT_EQ(SetChannelPropAiInputImpedance_Str(0, 0, "high"), ERR_NONE);
  EXPECT_EQ(record().InputImpedance, 1u);
  EXPECT_EQ(GetChannelPropAiInputImpedance_Str(0, 0, text), ERR_NONE);
  EXPECT_EQ(text, "High");
  record().Mode = kBridgeMode;
  // The field holds 1 from the step above and not the marker, so this warning comes from the mode.
  // Unlike the input type, a missing impedance definition is no internal error.
  EXPECT_EQ(SetChannelPropAiInputImpedance_Str(0, 0, "High"), WARNING_AI_INPUTIMPEDANCE_NOT_USED);
}

}  // namespace sensor_circuit_test::mode_items
