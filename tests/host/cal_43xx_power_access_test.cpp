// The calibration access of the 43xx POWER family through the exports: the
// POWER, V2 and SUB boards scale a channel with a one-range SUB module from
// the module's TEDS data (supplied by the test host in the board's AI TEDS
// extension document), choose among the templates in the order 55, 56, 57,
// refuse module data without a usable line, take each channel's
// calibration method by its ADC tag and give ADC mode 1 its fixed range.
// The register words are those of reference/sub_module_scaling.py.
#include <cctype>
#include <cmath>

#include "cal_43xx_power_host.h"

namespace korva_host {
namespace {

// The simulated current module KORVA-POWER-SUB-CUR-2A-1 and its words.
const ModuleRange kCurrent2A{"-4.123", "4.567", "-4", "4"};
constexpr Scaling kCurrent2AScaling{0x00068A38, 0x0008B0A2};
// KORVA-SUB-600V.
const ModuleRange kVoltage600V{"-1200.68", "1200.68", "-1200", "1200"};
constexpr Scaling kVoltage600VScaling{0x00000000, 0x00080128};

// Where a case's module data come from: supplied by the test host, or the
// simulated module read through the exports.
struct BoardCase {
  FamilyBoard board;
  bool simulated;
};
class PowerFamilyBoard : public FamilyBoardTest, public ::testing::WithParamInterface<BoardCase> {};

// The base access knows no SUB modules: the module's words show that the
// board's access is the family's.
TEST_P(PowerFamilyBoard, AOneRangeModuleScalesItsChannel) {
  if (GetParam().simulated) {
    open(GetParam().board, simulatedModule(0, "KORVA-POWER-SUB-CUR-2A-1") + simulatedModule(2, "KORVA-SUB-600V"));
    readModule(0);
    readModule(2);
  } else {
    open(GetParam().board);
    ASSERT_EQ(supplyModule(0, oneRangeTemplate(55, kCurrent2A)), 0);
    ASSERT_EQ(supplyModule(2, oneRangeTemplate(56, kVoltage600V)), 0);
  }
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  EXPECT_EQ(scalingOf(0), kCurrent2AScaling);
  EXPECT_EQ(scalingOf(2), kVoltage600VScaling);
  EXPECT_NEAR(gainOf(scalingOf(1).gain), 1.0, 0.01) << "a channel without a module keeps its own calibration";
  presetScaling(2, kUntouchedWord);
  EXPECT_EQ(api().SetParam_i32(0, kCalDataCommand, 2), 0);
  EXPECT_EQ(scalingOf(2), kVoltage600VScaling) << "the channel alone";
}

INSTANTIATE_TEST_SUITE_P(Boards, PowerFamilyBoard,
                         ::testing::Values(BoardCase{kPower, false}, BoardCase{kPowerV2, false}, BoardCase{kSub, false},
                                           BoardCase{kPower, true}, BoardCase{kPowerV2, true}, BoardCase{kSub, true}),
                         [](const auto& info) {
                           std::string name = info.param.board.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name + (info.param.simulated ? "_simulatedModules" : "_suppliedModules");
                         });

struct TemplateCase {
  const char* name;
  std::string templates;
  int result;
  Scaling scaling;  // kUntouchedWord twice: nothing written
};
void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.name; }

class ModuleTemplates : public FamilyBoardTest, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(ModuleTemplates, DecideTheChannelsScaling) {
  open(kPower);
  ASSERT_EQ(supplyModule(0, GetParam().templates), 0);
  presetScaling(0, kUntouchedWord);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), GetParam().result);
  EXPECT_EQ(scalingOf(0), GetParam().scaling);
  EXPECT_EQ(api().SetParam_i32(0, kCalDataCommand, 0), GetParam().result) << "the channel alone";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleTemplates,
    ::testing::Values(
        TemplateCase{"first55then57",
                     oneRangeTemplate(55, kCurrent2A) + multiRangeTemplate("13", {{"-1", "1", "-1", "1"}}), 0,
                     kCurrent2AScaling},
        TemplateCase{"first57then55",
                     multiRangeTemplate("13", {{"-1", "1", "-1", "1"}}) + oneRangeTemplate(55, kCurrent2A), 0,
                     kCurrent2AScaling},
        TemplateCase{"first56then57", oneRangeTemplate(56, kVoltage600V) + multiRangeTemplate("11", {}), 0,
                     kVoltage600VScaling},
        // Trailing white space of a value is no part of the number.
        TemplateCase{"valueWithTrailingSpace", oneRangeTemplate(55, {"-4.123 ", "4.567\n", "-4", "4 "}), 0,
                     kCurrent2AScaling},
        TemplateCase{"equalAdcValues", oneRangeTemplate(56, {"2", "2", "-10", "10"}), ERR_PARAM_INVALID,
                     kNothingWritten},
        // A line of gain 0: its inverse would be no number.
        TemplateCase{"equalDisplayedValues", oneRangeTemplate(56, {"-10", "10", "5", "5"}), ERR_PARAM_INVALID,
                     kNothingWritten},
        TemplateCase{"noDisplayedMaximum", oneRangeTemplate(55, {"-4.123", "4.567", "-4", ""}), ERROR_TEDS_DATA_INVALID,
                     kNothingWritten},
        TemplateCase{"noAdcMinimum", oneRangeTemplate(56, {"", "4.567", "-4", "4"}), ERROR_TEDS_DATA_INVALID,
                     kNothingWritten},
        // A gain beyond the register's 15 halvings.
        TemplateCase{"gainBeyondTheRegister", oneRangeTemplate(55, {"-1000", "1000", "-1e-6", "1e-6"}),
                     ERROR_AI_RANGE_NOT_VALID, kNothingWritten}),
    [](const auto& info) { return std::string(info.param.name); });

// A value that is no number leaves the calibration as an exception, which
// the export reports; nothing is written.
TEST_F(FamilyBoardTest, AModuleValueThatIsNoNumberWritesNothing) {
  open(kPower);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  ASSERT_EQ(supplyModule(0, oneRangeTemplate(55, {"-4.123", "4.5x", "-4", "4"})), 0);
  presetScaling(0, kUntouchedWord);
  EXPECT_EQ(api().SetParam_i32(0, kCalDataCommand, 0), ERR_INTERNAL_EXCEPTION);
  EXPECT_EQ(scalingOf(0), kNothingWritten);
  EXPECT_EQ(api().SetParam_i32(0, kCalDataCommand, 1), 0) << "the library goes on";
}

struct RangeCase {
  const char* adcMode;
  const char* range;
  double gain;  // adc range / amplifier range, calibration within 1 %
};

// ADC mode 1 converts through the fixed range {0, 10 V}, whatever the
// channel's range; mode 0 through the calibrated range that covers it.
TEST_F(FamilyBoardTest, AdcModeOneUsesTheFixedRange) {
  open(kPower);
  const RangeCase cases[] = {
      {"1", "5 V", 2.0}, {"1", "0.5 V", 20.0}, {"1", "20 V", 0.5}, {"0", "5 V", 1.0}, {"0", "0.5 V", 1.0}};
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(std::string(c.adcMode) + " " + c.range);
    set(0, "adcmode", c.adcMode);
    set(0, "range", c.range);
    EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
    EXPECT_NEAR(gainOf(scalingOf(0).gain) / c.gain, 1.0, 0.01);
  }
}

// Each channel's calibrated ranges come from the method its ADC tag names:
// with the "HighCh" method's 5 V range made 10 V, AI4 (HighCh) scales its
// 5 V range through 10 V while AI0 (LowCh) keeps 5 V. A tag that holds a
// quote names no method: that channel alone answers 100010, nothing is
// thrown and nothing written.
TEST_F(FamilyBoardTest, EveryChannelTakesTheMethodOfItsTag) {
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY,
                         listingsWithEdits({{R"(<BaseEEPROM Name="KORVA-4340-POWER">)", R"(<AI_ADC Tag="HighCh">)",
                                             R"(<AI_ADC Tag="HighCh">)"},
                                            {R"(<AI_ADC Tag="HighCh">)", "<ID3>5</ID3>", "<ID3>10</ID3>"},
                                            {R"(<BaseEEPROM Name="KORVA-4340-POWER">)", "<AI1>", "<AI1>"},
                                            {R"(<BaseEEPROM Name="KORVA-4340-POWER">)",
                                             R"(<AI1>
          <ADC Tag="LowCh">)",
                                             R"(<AI1>
          <ADC Tag="Low'Ch">)"}})))
    return;
  open(kPower);
  for (int c : {0, 1, 4}) set(c, "range", "5 V");
  presetScaling(1, kUntouchedWord);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), ERR_INTERNAL_ERROR);
  EXPECT_NEAR(gainOf(scalingOf(0).gain), 1.0, 0.01);
  EXPECT_NEAR(gainOf(scalingOf(4).gain), 2.0, 0.02);
  EXPECT_EQ(scalingOf(1), kNothingWritten);
  EXPECT_EQ(api().SetParam_i32(0, kCalDataCommand, 4), 0);
}

}  // namespace
}  // namespace korva_host
