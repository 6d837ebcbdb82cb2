// Traced argument lists of the board self tests and the AI self-measurements:
// the measurement executor in its two instances, the AI hardware check, the
// CAN and I2C board checks, the AI mode checks and the AI self-calibration
// measurements. Every site traces at 4.
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

// What the traces of the CAN and I2C checks read of the test object whose
// constructor or method is traced, when the entry text is built: the CAN
// step's `m_can_chan`, the tests' `CAN_name` and `I2C_name` (strings), and the
// I2C step's `I2C_addr`, `I2C_cmd`, `I2C_cmdlen`, `I2C_resp` and `I2C_scl`
// (signed 32-bit). The test classes let these readers see the fields, and
// the site passes `*this`.
namespace selftest_fields {
// The member is returned by reference, so no string is copied to read it, and the object must stay
// alive while the reference is in use. Because read is a template over the test class, one reader
// serves any class with a field of that name: the expansion for CanName simply returns t.CAN_name.
// The field is named as a token, so renaming it in a test class breaks the build at the reader's
// first use. The expansion ends without a semicolon, which each use below supplies.
#define KORVA_TRACE_FIELD_READER(Reader, field)       \
  struct Reader {                                     \
    template <class Test>                             \
    static const auto& read(const Test& t) noexcept { \
      return t.field;                                 \
    }                                                 \
  }
// Read while the step's constructor is being traced, so m_can_chan must already hold its value
// when the entry text is built; an int member not yet initialised would be read as an
// indeterminate value.
KORVA_TRACE_FIELD_READER(CanChannel, m_can_chan);
// Shared by the execute and combine lists of the CAN test, which differ only in whether a board
// number comes first.
KORVA_TRACE_FIELD_READER(CanName, CAN_name);
KORVA_TRACE_FIELD_READER(I2cName, I2C_name);
// The five I2cTestStepTrace readers start here. Each hands over the bare field; whether it prints
// as hex or decimal is decided by the Field type that wraps it in the list.
KORVA_TRACE_FIELD_READER(I2cAddress, I2C_addr);
KORVA_TRACE_FIELD_READER(I2cCommand, I2C_cmd);
KORVA_TRACE_FIELD_READER(I2cCommandLength, I2C_cmdlen);
KORVA_TRACE_FIELD_READER(I2cResponse, I2C_resp);
KORVA_TRACE_FIELD_READER(I2cClock, I2C_scl);
#undef KORVA_TRACE_FIELD_READER
}  // namespace selftest_fields

// The executor's sites pass the instance's full name.
#define KORVA_SELF_MEAS_SITES(member)                           \
  {"SelfMeasExecutor<class HWChecksAITestTest>::" member, 4}, { \
    "SelfMeasExecutor<class ModeChecksAITestTest>::" member, 4  \
  }

using ExecutorAvgAdminTrace = FunctionTraceScope<TraceOpaque<"hwctestptrvec_t tstvec">, TraceBool<"bool bAPIBoard">,
                                                 TraceHandle<"AvgDataAcq_tag pAvgDataAcq">>;
// The macro joins its argument to the class prefix by literal concatenation, so it accepts a
// string literal and not a variable. One use yields two entries: index 0 is
// "SelfMeasExecutor<class HWChecksAITestTest>::SetupAvgAcqAdminData", index 1 the same member of
// the ModeChecksAITestTest instance.
inline constexpr TraceSite kExecutorAvgAdminSites[] = {KORVA_SELF_MEAS_SITES("SetupAvgAcqAdminData")};

using ExecutorNextTestTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceOpaque<"testtype_t checkblueprint">,
                                                 TraceOpaque<"AVGDATAACQ DataAcq">>;
inline constexpr TraceSite kExecutorNextTestSites[] = {KORVA_SELF_MEAS_SITES("setupnextMeasTest")};

// Also the list of OffsetCompensationMeasurement::SetupImplicitAcqProps.
using ExecutorAcqPropsTrace = FunctionTraceScope<TraceOpaque<"hwctestvec_t testvec">, TraceDec<"int boardno">>;
// Five entries from three lines: 0 and 1 are the explicit setup, 2 and 3 the implicit one, each
// pair with the hardware-check instance first, and 4 is the class outside the executor. A line
// inserted higher up shifts the positions after it.
inline constexpr TraceSite kExecutorAcqPropsSites[] = {
    KORVA_SELF_MEAS_SITES("SetupExpliciteAcqProps"),
    KORVA_SELF_MEAS_SITES("SetupImplicitAcqProps"),
    {"OffsetCompensationMeasurement::SetupImplicitAcqProps", 4},
};

using ExecutorAcquisitionTrace =
    FunctionTraceScope<TraceOpaque<"hwctestvec_t testvec">, TraceOpaque<"std::vector<int> boardvec">>;
inline constexpr TraceSite kExecutorAcquisitionSites[] = {KORVA_SELF_MEAS_SITES("setupAcquisition")};

using ExecutorBlockSizeTrace = FunctionTraceScope<TraceOpaque<"hwctestvec_t testvec">, TraceDec<"int boardno">,
                                                  TraceIntPtr<"int* pblocksize">, TraceIntPtr<"int* pblockcount">>;
// The two int pointers have a pointer kind of their own, TraceIntPtr, and are not listed as
// handles like pAvgDataAcq above.
inline constexpr TraceSite kExecutorBlockSizeSites[] = {KORVA_SELF_MEAS_SITES("CalcBlockSizeBlockCount")};

using ExecutorHwSettingsTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int chnno">,
                                                   TraceOpaque<"hwupdateneeded_tag hwupdateneeded">>;
// Same board, channel and update flags as ExecuteRules below, but without the rule list between
// them, so the two members cannot share one list.
inline constexpr TraceSite kExecutorHwSettingsSites[] = {KORVA_SELF_MEAS_SITES("UpdateHWSettings")};

using ExecutorRulesTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int chnno">,
                                              TraceOpaque<"HWChecksAITestSetupRuleList rulelist">,
                                              TraceOpaque<"hwupdateneeded_tag hwupdateneeded">>;
inline constexpr TraceSite kExecutorRulesSites[] = {KORVA_SELF_MEAS_SITES("ExecuteRules")};

// The mode-check instance too names the hardware-check list type.
using ExecutorTestcaseHardwareTrace = FunctionTraceScope<TraceOpaque<"HWChecksAITestList::hwctestptrvec_t tcvec">>;
// Last table built with KORVA_SELF_MEAS_SITES. The macro is undefined right after it, so a table
// for a further executor member has to stand above that point.
inline constexpr TraceSite kExecutorTestcaseHardwareSites[] = {KORVA_SELF_MEAS_SITES("setupHWforTestcases")};

#undef KORVA_SELF_MEAS_SITES

// AI hardware check and the acquisition callbacks.

using HwCheckAppBoardsTrace =
    FunctionTraceScope<TraceOpaque<"HWChecksAITestList testlist">, TraceOpaque<"vector<int> appboards_vec">>;
// The same function name stands in kModeCheckAppBoardsSites too. The traces are told apart by the
// first argument's type text, HWChecksAITestList here and ModeChecksAITestList there.
inline constexpr TraceSite kHwCheckAppBoardsSites[] = {{"setupAvgAdminAppBoards", 4}};

using TemperatureFromSensorTrace =
    FunctionTraceScope<TraceDec<"int board_id">, TraceString<"std::string temperature_name">>;
// The backtick, hyphen and apostrophe are part of the traced name for a function in an unnamed
// namespace. It is plain text, so the build does not notice when it no longer matches the
// function.
inline constexpr TraceSite kTemperatureFromSensorSites[] = {{"`anonymous-namespace'::updateTemperatureFromSensor", 4}};

using RangeTestMapTrace = FunctionTraceScope<TraceOpaque<"HWChecksAITestList mapTestDefinition">,
                                             TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">>;
inline constexpr TraceSite kRangeTestMapSites[] = {{"SelfTestAI::prepareTestMapForRange", 4}};

using RangeProcessingTrace = FunctionTraceScope<TraceDec<"int nSamplesProcessed">, TraceAddress<"void* pDataAcq">,
                                                TraceAddress<"void* pDataProc">, TraceAddress<"void* fAcquisition">>;
// Differs from ProcessingTrace by pDataProc, which sits between the acquisition data and
// fAcquisition. The three pointers are listed as plain addresses under the type text void*.
inline constexpr TraceSite kRangeProcessingSites[] = {{"HWTestAIRangeProcessingFunc", 4}};

// HWTestAIProcessingFunc stands in HardwareChecksAI and SelfJustageAI, the
// unnamed-namespace one in ThreeWireOffsetMeasurement and
// OffsetCompensationMeasurement.
using ProcessingTrace = FunctionTraceScope<TraceDec<"int nSamplesProcessed">, TraceAddress<"void* pDataAcq">,
                                           TraceAddress<"void* fAcquisition">>;
// Entries 0 and 2 differ only in the namespace prefix. The prefix separates the two groups of
// units, but not the two units within a group.
inline constexpr TraceSite kProcessingSites[] = {
    {"HWTestAIProcessingFunc", 4},
    {"ModeChecksProcessingFunc", 4},
    {"`anonymous-namespace'::HWTestAIProcessingFunc", 4},
};

using SetupRuleTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int chnno">>;
// The argument texts are template arguments, so this is a different type from BoardChannelTrace
// although both hold two decimal ints: "int boardno" is not "int nBoardNo".
inline constexpr TraceSite kSetupRuleSites[] = {{"HWChecksAITestSetupRule::executeRule", 4}};

// CAN and I2C board checks.

using CanTestStepTrace = FunctionTraceScope<TraceNode<"pugi::xml_node node">,
                                            TraceObjectFields<FieldDec<"int m_can_chan", selftest_fields::CanChannel>>>;
// The XML node is the constructor's parameter, whereas the channel comes from the object itself,
// so the site supplies both the node and *this.
inline constexpr TraceSite kCanTestStepSites[] = {{"hwtest::CANTestStep::CANTestStep", 4}};

using CanTestTrace =
    FunctionTraceScope<TraceDec<"int board_no">,
                       TraceObjectFields<FieldString<"std::string CAN_name", selftest_fields::CanName>>>;
inline constexpr TraceSite kCanTestSites[] = {{"hwtest::CANTest::execute", 4}};

using CanTestCombineTrace =
    FunctionTraceScope<TraceObjectFields<FieldString<"std::string CAN_name", selftest_fields::CanName>>>;
// No parameter is listed, but the scope still needs the test object to read the name from.
inline constexpr TraceSite kCanTestCombineSites[] = {{"hwtest::CANTest::combine", 4}};

using I2cTestTrace =
    FunctionTraceScope<TraceDec<"int board_no">,
                       TraceObjectFields<FieldString<"std::string I2C_name", selftest_fields::I2cName>>>;
inline constexpr TraceSite kI2cTestSites[] = {{"hwtest::I2CTest::execute", 4}};

using I2cTestCombineTrace =
    FunctionTraceScope<TraceObjectFields<FieldString<"std::string I2C_name", selftest_fields::I2cName>>>;
inline constexpr TraceSite kI2cTestCombineSites[] = {{"hwtest::I2CTest::combine", 4}};

using I2cTestStepTrace =
    FunctionTraceScope<TraceDec<"int board_no">,
                       TraceObjectFields<FieldHex32<"int I2C_addr", selftest_fields::I2cAddress>,
                                         FieldHex32<"int I2C_cmd", selftest_fields::I2cCommand>,
                                         FieldDec<"int I2C_cmdlen", selftest_fields::I2cCommandLength>,
                                         FieldHex32<"int I2C_resp", selftest_fields::I2cResponse>,
                                         FieldHex32<"int I2C_scl", selftest_fields::I2cClock>>>;
// All five fields come from one object argument. Address, command, response and clock are hex, the
// command length is decimal: sixteen appears with the digits 10 in I2C_addr but as 16 in
// I2C_cmdlen.
inline constexpr TraceSite kI2cTestStepSites[] = {{"hwtest::I2CTestStep::execute", 4}};

// AI mode checks.

using ModeCheckResultTrace =
    FunctionTraceScope<TraceDec<"int BoardNo">, TraceDec<"int ChannelNo">, TraceString<"std::string sval">>;
// One list fits all three because their argument texts agree exactly, including BoardNo and
// ChannelNo without the n prefix used by the test-map lists.
inline constexpr TraceSite kModeCheckResultSites[] = {
    {"GetCompletionVoltageMeasurementResult", 4},
    {"GetLineResistaneMeasurementResult", 4},
    {"GetModeCheckResult", 4},
};

using ModeCheckAppBoardsTrace =
    FunctionTraceScope<TraceOpaque<"ModeChecksAITestList testlist">, TraceOpaque<"vector<int> appboards_vec">>;
inline constexpr TraceSite kModeCheckAppBoardsSites[] = {{"setupAvgAdminAppBoards", 4}};

using ModeCheckTestMapTrace = FunctionTraceScope<TraceOpaque<"ModeChecksAITestList mapTestDefinition">,
                                                 TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">>;
inline constexpr TraceSite kModeCheckTestMapSites[] = {{"ModeChecksAI::prepareTestMap", 4}};

using DynamicTestcaseDataTrace = FunctionTraceScope<TraceOpaque<"listtype_t::hwctestptrvec_t filteredvec">>;
// The type text goes through the name listtype_t and not a concrete list class, which is why three
// different classes can share this list.
inline constexpr TraceSite kDynamicTestcaseDataSites[] = {
    {"ModeChecksAI::RetrieveDynamicTestcaseData", 4},
    {"ThreeWireOffsetMeasurement::RetrieveDynamicTestcaseData", 4},
    {"OffsetCompensationMeasurement::RetrieveDynamicTestcaseData", 4},
};

// AI self-calibration measurements.

using SelfCalEepromTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int chnno">>;
// The texts mix nBoardNo with chnno, so neither SetupRuleTrace nor BoardChannelTrace would print
// the same argument names.
inline constexpr TraceSite kSelfCalEepromSites[] = {
    {"SelfJustageAI::updatee2prom_selfcal", 4},
    {"ThreeWireOffsetMeasurement::updatee2prom_selfcal", 4},
};

using GainErrorTrace = FunctionTraceScope<TraceHandle<"HWChecksAITestTest ptst">,
                                          TraceOpaque<"HWChecksAITestList::hwctestptrvec_t meas_results">>;
inline constexpr TraceSite kGainErrorSites[] = {{"korva_41xx_gainerrors::calcGainErrorForRange", 4}};

using ThreeWireAppBoardsTrace = FunctionTraceScope<TraceOpaque<"ThreeWireOffsetMeasurementTestList testlist">,
                                                   TraceOpaque<"vector<int> appboards_vec">>;
// This entry is identical to the one in kOffsetCompensationAppBoardsSites; only the test list type
// in the argument text shows which measurement was running.
inline constexpr TraceSite kThreeWireAppBoardsSites[] = {{"`anonymous-namespace'::setupAvgAdminAppBoards", 4}};

using ThreeWireTestMapTrace = FunctionTraceScope<TraceOpaque<"ThreeWireOffsetMeasurementTestList hwc_testlist">>;
inline constexpr TraceSite kThreeWireTestMapSites[] = {{"`anonymous-namespace'::prepareTestMap", 4}};

using OffsetCompensationAppBoardsTrace =
    FunctionTraceScope<TraceOpaque<"OffsetCompensationMeasurementTestList testlist">,
                       TraceOpaque<"vector<int> appboards_vec">>;
inline constexpr TraceSite kOffsetCompensationAppBoardsSites[] = {{"`anonymous-namespace'::setupAvgAdminAppBoards", 4}};

using OffsetCompensationTestMapTrace =
    FunctionTraceScope<TraceOpaque<"OffsetCompensationMeasurementTestList hwc_testlist">>;
// Pairs with kThreeWireTestMapSites in the same way: equal name and level, with the list type as
// the distinguishing part.
inline constexpr TraceSite kOffsetCompensationTestMapSites[] = {{"`anonymous-namespace'::prepareTestMap", 4}};

}  // namespace korva_trace
