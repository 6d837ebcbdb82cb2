// Conditional property values through the exports: a copy of the listing
// whose 4130 LV voltage mode offers the input impedance "High" only when its
// availability expression over the channel's range holds. "1M" has no
// condition and is always offered.
#include "sim_support.h"

namespace korva_host {
namespace {

// The 4130 LV's voltage-mode impedances with the setting 'Range' (the
// channel's upper range end in volts) and "High" carrying `attributes`.
std::vector<std::pair<std::string, std::string>> listingsWithHighImpedance(const std::string& attributes) {
  return listingsWithEdits({{R"(BoardName="4130-LV")", "<ID0>1M</ID0>",
                             R"(<Setting VariableName="Range" Type="AI[BlockIndex]" Path="" Item="rangemax" )"
                             R"(Unit="V"/><ID0>1M</ID0><ID1 )" +
                                 attributes + ">High</ID1>"}});
}

struct ConditionCase {
  const char* label;
  const char* attributes;  // of the "High" entry
  int highAt10V;           // the set's answer on AI0 at "10 V"
  int highAt1V;            // on AI1 at "1 V"
};

void PrintTo(const ConditionCase& c, std::ostream* os) { *os << c.label; }

const ConditionCase kConditions[] = {
    {"RangeAtLeast5", R"(Availability="'Range' &gt;= 5")", ERR_NONE, ERROR_AI_INPUTIMPEDANCE_NOT_VALID},
    // An expression that does not parse, or a setting index past the one
    // value, gives NaN: the value is not offered.
    {"SyntaxError", R"(Availability="'Range' &gt;=")", ERROR_AI_INPUTIMPEDANCE_NOT_VALID,
     ERROR_AI_INPUTIMPEDANCE_NOT_VALID},
    {"IndexPastTheValue", R"(Availability="'Range'[1] &gt;= 0")", ERROR_AI_INPUTIMPEDANCE_NOT_VALID,
     ERROR_AI_INPUTIMPEDANCE_NOT_VALID},
    // A name outside the settings reads NaN, which differs from 1.
    {"UndefinedName", R"(Availability="'Undefined' != 1")", ERR_NONE, ERR_NONE},
    // An unknown function is a fault of the description: the call fails.
    {"UnknownFunction", R"x(Availability="nosuchname('Range')")x", ERR_INTERNAL_EXCEPTION, ERR_INTERNAL_EXCEPTION},
    {"NoCondition", "", ERR_NONE, ERR_NONE},
};

class ConditionalImpedance : public HostTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionalImpedance, HighIsOfferedWhereItsConditionHolds) {
  const ConditionCase& c = GetParam();
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY, listingsWithHighImpedance(c.attributes))) return;
  writeConfiguration(oneSimulated4130Lv());
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(setText("BoardId0/AI0", "range", "10 V"), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AI1", "range", "1 V"), ERR_NONE);
  ASSERT_EQ(getText("BoardId0/AI1", "rangemax[asUnit(V)]").text, "1");
  const struct {
    const char* channel;
    int result;
  } sets[] = {{"BoardId0/AI0", c.highAt10V}, {"BoardId0/AI1", c.highAt1V}};
  for (const auto& set : sets) {
    EXPECT_EQ(setText(set.channel, "inputimpedance", "1M"), ERR_NONE) << set.channel;
    EXPECT_EQ(setText(set.channel, "inputimpedance", "High"), set.result) << set.channel;
    EXPECT_EQ(getText(set.channel, "inputimpedance").text, set.result == ERR_NONE ? "High" : "1M") << set.channel;
  }
}

INSTANTIATE_TEST_SUITE_P(Conditions, ConditionalImpedance, ::testing::ValuesIn(kConditions), PrintedCaseName());

class ConditionalImpedanceText : public HostTest {};

TEST_F(ConditionalImpedanceText, TheRefusalIsNamed) {
  EXPECT_STREQ(api().ErrorConstantToString(ERROR_AI_INPUTIMPEDANCE_NOT_VALID),
               "ERROR_AI_INPUTIMPEDANCE_NOT_VALID (124212)");
}

}  // namespace
}  // namespace korva_host
