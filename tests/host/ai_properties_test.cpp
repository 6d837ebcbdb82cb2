// The AI property table on a simulated 4130 LV with its eight described AI
// channels: items reach their rows whatever their case, rows without a
// setter refuse a set, channel-selector rows are called once with the
// selector, and items and channels the board does not have are refused.
// The driver start resets every channel to the 4130's default mode,
// "Voltage": the items that mode does not use hold the not-used marker.
#include "sim_support.h"

namespace korva_host {
namespace {

std::string errorText(int code) {
  const char* text = api().ErrorConstantToString(code);
  return text ? text : "";
}

class AiPropertyTable : public HostTest {};

TEST_F(AiPropertyTable, ItemsReachTheirRowsOrAreRefused) {
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  const struct {
    const char* target;
    const char* item;
    int set;
    int get;
  } cases[] = {
      // A number without a unit is no range.
      {"BoardId0/AI0", "RANGE", ERROR_AI_RANGE_NOT_VALID, ERR_NONE},
      // The excitation row takes every item beginning with its keyword; the
      // voltage mode uses no excitation, which the set answers first.
      {"BoardId0/AI7", "ExcitationUnit", WARNING_AI_EXCITATION_NOT_USED, ERR_NONE},
      // A cut-off below the mode's listed ones.
      {"BoardId0/AI0", "LPFILTER_VAL", ERROR_AI_LPFILTER_VAL_TO_LOW, ERR_NONE},
      // The range ends have no setter; their getter takes only a unit suffix.
      {"BoardId0/AI0", "rangeminV", ERR_INTERNAL_ERROR, ERR_COMMAND_INVALID},
      {"BoardId0/AI0", "rangemin", ERR_INTERNAL_ERROR, ERR_NONE},
      {"BoardId0/aiall", "rangemin", ERR_INVALID_CHANNEL_NO, ERR_AI_CHANNEL_NOT_VALID},
      // The output items reach their handlers; the mode uses no coefficient.
      {"BoardId0/AI0", "Coefficient8", WARNING_AO_COEFFICIENT_NOT_USED, WARNING_AO_COEFFICIENT_NOT_USED},
      {"BoardId0/AI0", "Coefficient9", ERR_AI_ITEM_NOT_VALID, ERR_AI_ITEM_NOT_VALID},
      {"BoardId0/AI8", "Used", ERR_AI_CHANNEL_NOT_VALID, ERR_AI_CHANNEL_NOT_VALID},
      {"BoardId0/ARef0", "nosuchitem", ERR_AREF_CHANNEL_NOT_VALID, ERR_AREF_CHANNEL_NOT_VALID},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setText(c.target, c.item, "1"), c.set) << c.target << " " << c.item;
    EXPECT_EQ(getText(c.target, c.item).result, c.get) << c.target << " " << c.item;
  }
  EXPECT_EQ(errorText(ERR_AI_ITEM_NOT_VALID), "ERR_AI_ITEM_NOT_VALID (120112)");
}

TEST_F(AiPropertyTable, SelectorRowsAreCalledOnceWithTheSelector) {
  writeConfiguration(oneSimulated4130Lv(loggerSection("LogFuncCalls")));
  ASSERT_EQ(start().result, 0);
  // The scan descriptor rows see the selectors as the host wrote them: the
  // channel group is refused there, which an expanded row never sees.
  EXPECT_EQ(getText("BoardId0/aiall", "scandescriptor").result, ERR_NONE);
  EXPECT_EQ(getText("BoardId0/aigrp", "scandescriptor").result, ERR_TARGET_UNKNOWN);
  EXPECT_EQ(setText("BoardId0/aiall", "Mode", "Voltage"), ERR_NONE);
  stop();
  const std::string log = developerLog();
  // The expanded rows run once per described channel: each mode change
  // resets its channel to the mode's defaults. The resets of the driver
  // start did so before; count from the refused group query on.
  const std::size_t query = log.rfind("aigrp");
  ASSERT_NE(query, std::string::npos) << "the group query is traced with its target";
  EXPECT_EQ(linesWith(log.substr(query), "Entering setChannelPropAiDefault(").size(), 8u);
}

// A range the channel's mode does not describe (here the default voltage
// mode) is refused and the channel keeps what it had.
TEST_F(AiPropertyTable, ARangeTheModeDoesNotDescribeIsRefusedThroughTheExports) {
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  const std::string before = getText("BoardId0/AI3", "range").text;
  const struct {
    const char* value;
    int result;
  } sets[] = {{"3 V", ERROR_AI_RANGE_NOT_VALID},
              {"-500 mV..1 V", ERROR_AI_RANGE_NOT_VALID},
              {"abc", ERROR_AI_RANGE_NOT_VALID},
              {"Auto", ERROR_AI_RANGE_NOT_VALID}};
  for (const auto& c : sets) {
    EXPECT_EQ(setText("BoardId0/AI3", "range", c.value), c.result) << c.value;
    EXPECT_EQ(getText("BoardId0/AI3", "range").text, before) << c.value;
  }
  const struct {
    const char* item;
    int result;
  } gets[] = {
      {"rangemax[asUnit(NoUnit)]", ERR_NONE},
      {"rangemax[ASUNIT(mV)]", ERR_COMMAND_INVALID},
      {"rangemaxV", ERR_COMMAND_INVALID},
      {"rangeunit", ERR_NONE},
      {"scaleoffset", ERR_NONE},
  };
  for (const auto& c : gets) EXPECT_EQ(getText("BoardId0/AI3", c.item).result, c.result) << c.item;
  EXPECT_EQ(getText("BoardId0/AI3", "scaleoffset").text, "0");
  EXPECT_EQ(getText("BoardId0/AI9", "range").result, ERR_AI_CHANNEL_NOT_VALID);
}

// In the "Voltage" mode a host selects, the 4130's described ranges are
// taken and every other range is refused with the channel's range kept:
// beyond the largest range, an asymmetric span, one between two described
// ranges, a unit of another quantity.
TEST_F(AiPropertyTable, TheVoltageModeTakesItsDescribedRangesOnly) {
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(setText("BoardId0/AI3", "Mode", "Voltage"), ERR_NONE);
  const struct {
    const char* value;
    int result;
    const char* stored;
  } cases[] = {
      {"10 V", ERR_NONE, "10 V"},
      {"100 V", ERR_NONE, "100 V"},
      {"-0.5..0.5 V", ERR_NONE, "0.5 V"},
      {"200 V", ERROR_AI_RANGE_NOT_VALID, "0.5 V"},
      {"0..10 V", ERROR_AI_RANGE_NOT_VALID, "0.5 V"},
      {"3 V", ERROR_AI_RANGE_NOT_VALID, "0.5 V"},
      {"10 A", ERROR_AI_RANGE_NOT_VALID, "0.5 V"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setText("BoardId0/AI3", "range", c.value), c.result) << c.value;
    EXPECT_EQ(getText("BoardId0/AI3", "range").text, c.stored) << c.value;
  }
  EXPECT_EQ(getText("BoardId0/AI3", "rangemin").text, "-0.5 V");
  EXPECT_EQ(getText("BoardId0/AI3", "rangemax[asUnit(mV)]").text, "500");
}

// The Voltage mode's filters of the 4130: a low-pass cut-off between two
// listed ones is raised to the next (a warning), one beyond the list is
// refused (an error, the setting stays), a name of another kind is no cut-off;
// the IIR items take their listed values.
TEST_F(AiPropertyTable, TheVoltageModeRoundsItsFilterSettingsToTheListedOnes) {
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(setText("BoardId0/AI1", "Mode", "Voltage"), ERR_NONE);
  EXPECT_EQ(getText("BoardId0/AI1", "lpfilter_val").text, "Auto");
  const struct {
    const char* item;
    const char* value;
    int result;
    const char* stored;
  } cases[] = {
      {"lpfilter_val", "100000", ERR_NONE, "100000"},
      {"lpfilter_val", "200000", WARNING_AI_LPFILTER_VAL_ADJUSTED, "300000"},
      {"lpfilter_val", "5000000", ERROR_AI_LPFILTER_VAL_TO_HIGH, "300000"},
      {"lpfilter_val", "Butterworth", ERROR_AI_LPFILTER_VAL_NOT_VALID, "300000"},
      {"lpfilter_val", "30000x", ERROR_AI_LPFILTER_VAL_NOT_VALID, "300000"},
      {"iirfilter_type", "Bessel", ERR_NONE, "Bessel"},
      {"iirfilter_order", "6", ERR_NONE, "6"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setText("BoardId0/AI1", c.item, c.value), c.result) << c.item << " " << c.value;
    EXPECT_EQ(getText("BoardId0/AI1", c.item).text, c.stored) << c.item << " " << c.value;
  }
}

// The filter, FIR and converter items through the exports, on a channel in
// the default voltage mode: a value text that does not read is refused by
// its item, a readable value of an item the mode does not use is answered
// with its not-used warning and changes nothing.
TEST_F(AiPropertyTable, FilterFirAndConverterItemsReadTheirTextsFirst) {
  writeConfiguration(oneSimulated4130Lv(loggerSection("LogOnError")));
  ASSERT_EQ(start().result, 0);
  const struct {
    const char* item;
    const char* value;
    int result;
  } sets[] = {
      // A number item takes a number or a marker name, as the whole text.
      {"lpfilter_val", "Butterworth", ERROR_AI_LPFILTER_VAL_NOT_VALID},
      {"lpfilter_val", "12abc", ERROR_AI_LPFILTER_VAL_NOT_VALID},
      {"lpfilter_val", "100000", ERR_NONE},
      {"lpfilter_val", "Auto", ERR_NONE},
      {"lpfilter_order", "2nd", ERROR_AI_LPFILTER_ORDER_NOT_VALID},
      {"iirfilter_val", "Bessel", ERROR_AI_IIRFILTER_VAL_NOT_VALID},
      {"hpiirfilter_val", "x", ERROR_AI_HPIIRFILTER_VAL_NOT_VALID},
      {"iirfilterdelaycompensationenabled", "Bandpass", ERROR_AI_IIRFILTERCOMPENSATION_NOT_VALID},
      {"delaycompensation", "5", WARNING_AI_DELAYCOMPENSATION_NOT_USED},
      {"delaycompensation", "5 ms", WARNING_AI_DELAYCOMPENSATION_NOT_USED},
      {"SampleRateDivider", "4x", ERROR_SAMPLERATE_DIVIER_NOT_VALID},
      // An enumerated FIR item takes names of its own kind only.
      {"firfilter_type", "Butterworth", ERROR_AI_FIRFILTER_VAL_NOT_VALID},
      {"firfilter_length", "12x", ERROR_AI_FIRFILTER_VAL_NOT_VALID},
      {"firfilter_lowcutofffreq_0", "abc", ERROR_AI_FIRFILTER_VAL_NOT_VALID},
      {"adcmode", "3.0", ERROR_AI_ADCMODE_NOT_VALID},
      {"adcmode", " 3", ERROR_AI_ADCMODE_NOT_VALID},
      {"adcmode", "+3", WARNING_AI_ADCMODE_NOT_USED},
      {"powerpeak", "2", WARNING_AI_POWERPEAK_NOT_USED},
      {"LinearisationTable", "TypeK", WARNING_AI_LINEARISATIONTABLE_NOT_USED},
  };
  for (const auto& c : sets) {
    EXPECT_EQ(setText("BoardId0/AI2", c.item, c.value), c.result) << c.item << " " << c.value;
  }
  const struct {
    const char* item;
    const char* text;
  } gets[] = {
      {"lpfilter_val", "Auto"},
      {"lpfilter_type", "Butterworth"},
      {"HPFilter_Val[asUnit(kHz)]", "0"},
      {"iirfilterdelaycompensationenabled", "PARAM_NOT_USED"},
      {"firfilter_type", "PARAM_NOT_USED"},
      {"delaycompensation", "PARAM_NOT_USED"},
      {"adcmode", "PARAM_NOT_USED"},
      {"adcphasecompensation", "PARAM_NOT_USED"},
      {"moduleserialnumber", "PARAM_NOT_USED"},
      {"LinearisationTable", "PARAM_NOT_USED"},
      {"channelmodule", ""},
  };
  for (const auto& c : gets) {
    const TextAnswer answer = getText("BoardId0/AI2", c.item);
    EXPECT_EQ(answer.result, ERR_NONE) << c.item;
    EXPECT_EQ(answer.text, c.text) << c.item;
  }
  EXPECT_EQ(getText("BoardId0/AI2", "hpfilter_val[asUnit(V)]").result, ERR_COMMAND_INVALID);
  EXPECT_EQ(setText("BoardId0/AI8", "lpfilter_val", "100000"), ERR_AI_CHANNEL_NOT_VALID);
  // The default mode is described: no item looked for a missing definition.
  EXPECT_EQ(getText("BoardId0/AI2", "Mode").text, "Voltage");
  stop();
  EXPECT_TRUE(linesWith(developerLog(), "Mode not found").empty());
}

// The excitation, sensor supply and sensor-circuit items of a channel in
// the default voltage mode, which uses none of them: a set is answered with
// the item's not-used warning (the shunt type, a named item, refuses the
// value), a get reads the not-used marker, and the channel keeps what it had.
TEST_F(AiPropertyTable, SensorCircuitItemsOfAModeTheBoardDoesNotDescribe) {
  writeConfiguration(oneSimulated4130Lv(loggerSection("LogOnError")));
  ASSERT_EQ(start().result, 0);
  const struct {
    const char* item;
    const char* value;
    int result;
  } sets[] = {
      {"Excitation", "5", WARNING_AI_EXCITATION_NOT_USED},
      {"Excitation", "Auto", WARNING_AI_EXCITATION_NOT_USED},
      {"Excitation", "5 Ohm", WARNING_AI_EXCITATION_NOT_USED},
      {"excitation", "5 V", WARNING_AI_EXCITATION_NOT_USED},
      {"SensorSupply", "12000 mV", WARNING_AI_SENSORSUPPLY_NOT_USED},
      {"SensorSupply", "abc", WARNING_AI_SENSORSUPPLY_NOT_USED},
      {"bridgeres", "abc", WARNING_AI_BRIDGERESISTANCE_NOT_USED},
      {"bridgeres", "350 V", WARNING_AI_BRIDGERESISTANCE_NOT_USED},
      {"bridgeres", "350 kOhm", WARNING_AI_BRIDGERESISTANCE_NOT_USED},
      {"shunttype", "External", ERROR_AI_SHUNTTYPE_NOT_VALID},
      {"shuntresistance", "100000", WARNING_AI_SHUNTRESISTANCE_NOT_USED},
      {"shuntresistance", "100 kOhm", WARNING_AI_SHUNTRESISTANCE_NOT_USED},
      {"ShuntTarget", "Off", WARNING_AI_SHUNTTARGET_NOT_USED},
      {"ShuntTarget", "2 mV/mA", WARNING_AI_SHUNTTARGET_NOT_USED},
      {"SensorType", "pt", WARNING_AI_SENSORTYPE_NOT_USED},
      {"SensorRes0", "abc", WARNING_AI_SENSORRES0_NOT_USED},
  };
  for (const auto& c : sets) EXPECT_EQ(setText("BoardId0/AI3", c.item, c.value), c.result) << c.item << " " << c.value;
  const struct {
    const char* item;
    int result;
    const char* text;
  } gets[] = {
      // A field without a unit reads as the marker whatever unit is asked.
      {"Excitation[asUnit(mV)]", ERR_NONE, "PARAM_NOT_USED"},
      {"SensorSupply", ERR_NONE, "PARAM_NOT_USED"},
      {"bridgeres", ERR_NONE, "PARAM_NOT_USED"},
      {"bridgeres[asUnit(kOhm)]", ERR_NONE, "PARAM_NOT_USED"},
      {"bridgeres[asUnit(V)]", ERR_NONE, "PARAM_NOT_USED"},
      {"shunttype", ERR_NONE, "PARAM_NOT_USED"},
      {"shuntresistance", ERR_NONE, "PARAM_NOT_USED"},
      {"ShuntTarget", ERR_NONE, "PARAM_NOT_USED"},
      {"SensorRes0", ERR_NONE, "PARAM_NOT_USED"},
  };
  for (const auto& c : gets) {
    const auto answer = getText("BoardId0/AI3", c.item);
    EXPECT_EQ(answer.result, c.result) << c.item;
    if (c.result == ERR_NONE) {
      EXPECT_EQ(answer.text, c.text) << c.item;
    }
  }
  EXPECT_EQ(getText("BoardId0/AI9", "bridgeres").result, ERR_AI_CHANNEL_NOT_VALID);
  stop();
  EXPECT_TRUE(linesWith(developerLog(), "Mode props not found").empty());
}

// The IEPE mode of the 4130 feeds its sensor with 4, 8 or 12 mA: a mode
// change brings the mode's defaults, and the excitation is rounded to the
// currents the mode offers.
TEST_F(AiPropertyTable, TheModeBringsItsDefaultsAndTheExcitationItsCurrents) {
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  EXPECT_EQ(setText("BoardId0/AI2", "Mode", "Voltage2"), ERROR_AI_MODE_NOT_VALID);
  ASSERT_EQ(setText("BoardId0/AI2", "Mode", "IEPE"), ERR_NONE);
  EXPECT_EQ(getText("BoardId0/AI2", "Mode").text, "IEPE");
  EXPECT_EQ(getText("BoardId0/AI2", "range").text, "10 V");
  EXPECT_EQ(getText("BoardId0/AI2", "InputType").text, "SE");
  EXPECT_EQ(getText("BoardId0/AI2", "Excitation").text, "4 mA");
  const struct {
    const char* value;
    int result;
    const char* text;
  } sets[] = {
      {"8 mA", ERR_NONE, "8 mA"},
      {"0.012 A", ERR_NONE, "0.012 A"},
      {"10 mA", WARNING_AI_EXCITATION_ADJUSTED, "8 mA"},
      {"20 mA", ERROR_AI_EXCITATION_TO_HIGH, "4 mA"},
      {"1 mA", ERROR_AI_EXCITATION_TO_LOW, "4 mA"},
      {"5 V", ERROR_AI_EXCITATION_NOT_VALID, "4 mA"},
      {"5", ERROR_AI_EXCITATION_NOT_VALID, "4 mA"},
  };
  for (const auto& c : sets) {
    ASSERT_EQ(setText("BoardId0/AI2", "Excitation", "4 mA"), ERR_NONE);
    EXPECT_EQ(setText("BoardId0/AI2", "Excitation", c.value), c.result) << c.value;
    EXPECT_EQ(getText("BoardId0/AI2", "Excitation").text, c.text) << c.value;
  }
  ASSERT_EQ(setText("BoardId0/AI2", "Excitation", "8 mA"), ERR_NONE);
  EXPECT_EQ(getText("BoardId0/AI2", "Excitation[asUnit(uA)]").text, "8000");
  EXPECT_EQ(getText("BoardId0/AI2", "ExcitationUnit").result, ERR_COMMAND_INVALID);
  // Back to the voltage mode: its defaults hold no excitation.
  ASSERT_EQ(setText("BoardId0/AI2", "Mode", "voltage"), ERR_NONE);
  EXPECT_EQ(getText("BoardId0/AI2", "Excitation").text, "PARAM_NOT_USED");
  EXPECT_EQ(setText("BoardId0/AI2", "Excitation", "4 mA"), WARNING_AI_EXCITATION_NOT_USED);
  EXPECT_EQ(getText("BoardId0/AI2", "InputType").text, "DIFF");
  EXPECT_EQ(setText("BoardId0/AI2", "InputType", "SE"), ERR_NONE);
  EXPECT_EQ(getText("BoardId0/AI2", "InputType").text, "SE");
  EXPECT_EQ(setText("BoardId0/AI2", "inputimpedance", "High"), ERROR_AI_INPUTIMPEDANCE_NOT_VALID);
  // The 4130 gives its ranges no input offset: any offset falls back to 0.
  EXPECT_EQ(setText("BoardId0/AI2", "inputoffset", "0.5"), ERROR_AI_INPUTOFFSET_NOT_VALID);
  EXPECT_EQ(setText("BoardId0/AI2", "inputoffset", "500 mV"), WARNING_AI_RANGE_INPUT_OFFSET_ADJUSTED);
  EXPECT_EQ(getText("BoardId0/AI2", "inputoffset").text, "0 V");
  EXPECT_EQ(setText("BoardId0/AI2", "SampleRateDivider", "12abc"), ERROR_SAMPLERATE_DIVIER_NOT_VALID);
  // The other channels kept the default mode the driver start gave them.
  EXPECT_EQ(getText("BoardId0/AI3", "Mode").text, "Voltage");
  EXPECT_EQ(setText("BoardId0/AI2", "Used", "False"), ERR_NONE);
  EXPECT_EQ(getText("BoardId0/AI2", "Used").text, "False");
}

// The plain 4130 LV's voltage range made programmable (or given offset
// limits) in a copy of the listing.
std::vector<std::pair<std::string, std::string>> listingsWithVoltageRange(const std::string& attributes) {
  return listingsWithEdits({{R"(BoardName="4130-LV")", R"(<range Unit="V" Default="10">)",
                             R"(<range Unit="V" Default="10" )" + attributes + ">"}});
}

// A programmable range whose ends equal a marker's number (2147482624 nV is
// 2.1 V) is a range like any: the next range is taken, in its own unit.
TEST_F(AiPropertyTable, ARangeEqualToAMarkersNumberIsARange) {
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY, listingsWithVoltageRange(R"(ProgMin="-10" ProgMax="10")"))) return;
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(setText("BoardId0/AI0", "range", "2147482624 nV"), ERR_NONE);
  EXPECT_EQ(getText("BoardId0/AI0", "range").text, "2.147483E+09 nV");
  EXPECT_EQ(setText("BoardId0/AI0", "range", "10 V"), ERR_NONE);
  EXPECT_EQ(getText("BoardId0/AI0", "range").text, "10 V");
}

// The input offset is held in the range's unit: a range in another unit of
// the same kind keeps the offset's value (2000 mV become 2 V).
TEST_F(AiPropertyTable, TheInputOffsetKeepsItsValueAcrossARangeUnit) {
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY,
                         listingsWithVoltageRange(R"(MinInputOffset="-50" MaxInputOffset="50" )"
                                                  R"(MinTotalOffset="-100" MaxTotalOffset="100")")))
    return;
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(setText("BoardId0/AI0", "range", "10000 mV"), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AI0", "inputoffset", "2 V"), ERR_NONE);
  EXPECT_EQ(getText("BoardId0/AI0", "inputoffset").text, "2000 mV");
  EXPECT_EQ(setText("BoardId0/AI0", "range", "10 V"), ERR_NONE);
  EXPECT_EQ(getText("BoardId0/AI0", "inputoffset").text, "2 V");
}

}  // namespace
}  // namespace korva_host
