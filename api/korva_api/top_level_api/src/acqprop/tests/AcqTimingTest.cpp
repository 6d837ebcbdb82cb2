// The timing, system-time and external filter setters, and the default
// acquisition control of the board's role and mode.
#include <string>
#include <vector>

#include "AcqPropFixture.h"
#include "ApiErrorCodes.h"

namespace acqprop_test {
namespace {

using AcqTiming = AcqPropTest;

struct TimingCase {
  const char* target;
  const char* item;
  const char* value;
  int result;
  bool flagged;  // the acquisition update flag afterwards
};

void expectTimingSets(std::initializer_list<TimingCase> cases) {
  for (const TimingCase& c : cases) {
    g_boardProps[0].UpdateState.AcqUpdate = 0;
    EXPECT_EQ(InternalSetParamStruct_str(c.target, c.item, c.value), c.result)
        << c.target << " " << c.item << " = " << c.value;
    EXPECT_EQ(g_boardProps[0].UpdateState.AcqUpdate, c.flagged ? 1u : 0u) << c.item << " = " << c.value;
  }
}

constexpr const char* kTiming = "BoardID0/AcqProp/Timing";
constexpr const char* kSystemTime = "BoardID0/AcqProp/Timing/SystemTime";
constexpr const char* kAcq = "BoardID0/AcqProp";

TEST_F(AcqTiming, TimingItemsAreValidatedAndRaiseTheUpdateFlag) {
  expectTimingSets({
      {kTiming, "TimeSource", "GPS", 0, true},
      {kTiming, "TimeSource", "GPS", 0, false},  // unchanged
      {kTiming, "TimeSource", "Galileo", 191012, false},
      {kTiming, "TimeSource", "PPS", 191012, false},  // a word, but not offered
      {kTiming, "ControlValue", "5", 191011, false},
      {kTiming, "ControlValue", "2000", 192010, false},
      {kTiming, "ControlValue", "-1", ERR_PARAM_INVALID, false},
      {kTiming, "ControlValue", "volts", ERR_PARAM_INVALID, false},
      {kTiming, "ControlValue", "50", 0, true},
      {kTiming, "PropCoeff", "1", ERR_INTERNAL_ERROR, false},  // no limits: nothing stored
      {kTiming, "CorrLimit", "100 ns", WARNING_CORRLIMIT_ADJUSTED, true},
      {kTiming, "CorrLimit", "104 ns", 0, false},
      {kTiming, "CorrLimit", "100", ERROR_CORRLIMIT_NOT_VALID, false},
      {kTiming, "CorrLimit", "2 us", ERROR_CORRLIMIT_TOO_HIGH, false},
      {kTiming, "OptionIrig", "CodeB_DC", ERR_INTERNAL_ERROR, false},  // not described
  });
  EXPECT_EQ(record().AcqProp.TimeSource, 1u);
  EXPECT_EQ(record().AcqProp.ControlValue, 50.0f);
  EXPECT_EQ(record().AcqProp.PropCoeff, 0.0f);
  EXPECT_FLOAT_EQ(record().AcqProp.CorrLimit.value, 104.0f);
  EXPECT_EQ(record().AcqProp.CorrLimit.unit, unitFromName("ns"));

  record().AcqProp.TimeSource = 0x7FFFFC00;
  expectTimingSets({{kTiming, "TimeSource", "GPS", -191010, false}});
}

TEST_F(AcqTiming, SystemTimeTakesItsRangesWithoutTheUpdateFlag) {
  record().AcqProp.Day = 5.0f;
  record().AcqProp.Second = 5.0f;
  expectTimingSets({
      {kSystemTime, "Year", "1999", ERROR_SYSTIME_YEAR_NOT_VALID, false},
      {kSystemTime, "Year", "2024", 0, false},
      {kSystemTime, "Day", "0", 0, false},  // days count from 1, 0 is taken too
      {kSystemTime, "Day", "-0.5", ERROR_SYSTIME_DAY_NOT_VALID, false},
      {kSystemTime, "Day", "367", ERROR_SYSTIME_DAY_NOT_VALID, false},
      {kSystemTime, "Day", "366.9", 0, false},
      {kSystemTime, "Day", "abc", ERR_PARAM_INVALID, false},
      {kSystemTime, "Sec", "86400", 0, false},
      {kSystemTime, "Sec", "86401", 192712, false},
      {kSystemTime, "Sec", "-1", 192712, false},
  });
  EXPECT_EQ(record().AcqProp.Year, 2024.0f);
  EXPECT_FLOAT_EQ(record().AcqProp.Day, 366.9f);
  EXPECT_EQ(record().AcqProp.Second, 86400.0f);
}

TEST_F(AcqTiming, FiltersRoundDownToAnAllowedValue) {
  record().AcqProp.FilterExtClk = 1.0f;
  expectTimingSets({
      {kAcq, "FilterExtClk", "2.6", WARNING_FILTER_EXT_ADJUSTED, true},
      {kAcq, "FilterExtClk", "2.5", 0, false},
      // A text without a number is 0.0, below every filter: refused, the
      // filter stays; a number followed by text is the number.
      {kAcq, "FilterExtClk", "abc", ERROR_FILTER_EXT_TOO_LOW, false},
      {kAcq, "FilterExtClk", "2.5abc", 0, false},
      {kAcq, "FilterExtTrg", "1", ERR_INTERNAL_ERROR, false},  // not described
  });
  EXPECT_EQ(record().AcqProp.FilterExtClk, 2.5f);
  record().AcqProp.FilterExtClk = 2147482624.0f;
  expectTimingSets({{kAcq, "FilterExtClk", "1", -330210, false}});
}

// Each setting the default control applies, in the order it is applied.
std::vector<std::string> appliedRouting() {
  const BOARD_SIG_ROUTING& r = g_boardProps[0].SigRouting;
  return {std::to_string(r.AcqClk.Source), std::to_string(r.AcqStart.Source), std::to_string(r.AcqStart.Inverted),
          std::to_string(r.Trig[2].Source), std::to_string(r.Trig[2].GlitchFilt)};
}

TEST_F(AcqTiming, TheDefaultControlAppliesTheRoleThenItsModeAndGoesOnAfterAFailure) {
  record().AcqProp.OperationMode = 0;  // Slave
  record().AcqProp.ExtTrigger = 1;     // PosEdge
  record().AcqProp.ExtClk = 0;         // False
  // TRIG2 does not offer EXT_CLK: that set fails, the others apply.
  EXPECT_EQ(SetDefaultAcqCtrl(0), ERR_SIGROUTE_ITEM_NOT_VALID);
  EXPECT_EQ(appliedRouting(), (std::vector<std::string>{"1", "49", "1", "0", "1"}));

  // Without the mode element only the role's defaults apply.
  record().SigRouting = BOARD_SIG_ROUTING{};
  record().AcqProp.ExtTrigger = 15;  // False
  EXPECT_EQ(SetDefaultAcqCtrl(0), ERR_SIGROUTE_ITEM_NOT_VALID);
  EXPECT_EQ(appliedRouting(), (std::vector<std::string>{"1", "0", "0", "0", "1"}));

  record().SigRouting = BOARD_SIG_ROUTING{};
  record().AcqProp.OperationMode = 1;  // Master: no entry in the description
  EXPECT_EQ(SetDefaultAcqCtrl(0), ERR_INTERNAL_ERROR);
  record().AcqProp.OperationMode = 0x7FFFFC00;  // no role
  EXPECT_EQ(SetDefaultAcqCtrl(0), 0);
  EXPECT_EQ(appliedRouting(), (std::vector<std::string>{"0", "0", "0", "0", "0"}));
  EXPECT_EQ(SetDefaultAcqCtrl(129), ERR_BOARD_NOT_FOUND);
}

// A trigger whose default control cannot be applied in full (TRIG2 does
// not offer EXT_CLK) is refused with that error and changes nothing.
TEST_F(AcqTiming, ChangingTheTriggerAppliesTheDefaultControl) {
  record().AcqProp.OperationMode = 0;
  record().AcqProp.ExtTrigger = 15;
  record().UpdateState.SigRouteUpdate = 0;
  EXPECT_EQ(set(kAcq, "ExtTrigger", "PosEdge"), ERR_SIGROUTE_ITEM_NOT_VALID);
  EXPECT_EQ(record().AcqProp.ExtTrigger, 15u);
  EXPECT_EQ(record().SigRouting.AcqStart.Source, 0u);
  EXPECT_EQ(record().UpdateState.SigRouteUpdate, 0u);
  EXPECT_EQ(set(kAcq, "ExtTrigger", "PosEdge"), ERR_SIGROUTE_ITEM_NOT_VALID) << "still not applicable";
}

}  // namespace
}  // namespace acqprop_test
