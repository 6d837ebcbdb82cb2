// Traced argument lists of the AI balance checks, the saving and loading of
// board configurations, and the board command handlers.
#pragma once
#include <cstdint>

#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

// What the trace of setupChanelOffsetTest reads of its test case, through
// the test case's address when the entry text is built: `BoardId`,
// `ChannelId` (signed 32-bit) and `ChannelInfo.Range.sRange` (a string).
// The test-case record lets these readers see the fields, and the site
// passes the test case's address.
namespace balance_fields {
// Reader type handed to FieldDec as a template argument, so it needs no object and holds no state.
// Because `TestCase` is deduced, this header can do without the record's definition: member access
// is checked only where the template is instantiated. Inside `read`, `t.BoardId` looks up the
// record's member, so the struct's own name does not get in the way.
struct BoardId {
  template <class TestCase>
  static auto read(const TestCase& t) noexcept {
    // Plain `auto` returns a copy of the number, so nothing refers back to the test case
    // afterwards.
    return t.BoardId;
  }
};
struct ChannelId {
  template <class TestCase>
  static auto read(const TestCase& t) noexcept {
    return t.ChannelId;
  }
};
// Unlike its two neighbours this reader returns a reference. Copying a string may allocate and
// throw, and an exception leaving a noexcept function ends the program; binding a reference cannot
// throw.
struct Range {
  template <class TestCase>
  static const auto& read(const TestCase& t) noexcept {
    // The reference points into the test case itself, so the record must stay alive and unchanged
    // until the text has been used.
    return t.ChannelInfo.Range.sRange;
  }
};
}  // namespace balance_fields

using BalanceProcessingTrace = FunctionTraceScope<TraceDec<"int nSamplesProcessed">, TraceAddress<"void* pDataAcq">,
                                                  TraceAddress<"void* fAcquisition">, TraceAddress<"void* fError">>;
// The data, acquisition and error arguments are all listed as `void*` addresses, so the compiler
// cannot notice if two of them change places. Keep the order of the labels.
inline constexpr TraceSite kBalanceProcessingSites[] = {{"BalanceAIProcessingFunc", 4}};

using BalanceResultsTrace = FunctionTraceScope<TraceDec<"int BoardNo">, TraceDec<"int ChannelNo">,
                                               TraceDec<"int eTestType">, TraceString<"std::string sval">>;
// Board, channel and test type are three plain decimal ints in a row. A swapped pair would still
// compile and put wrong numbers under the labels.
inline constexpr TraceSite kBalanceResultsSites[] = {{"getBalanceCheckResults", 4}};

using ProcessBalanceResultsTrace = FunctionTraceScope<TraceHandle<"AvgDataAcq AvgDataAcq">>;
inline constexpr TraceSite kProcessBalanceResultsSites[] = {{"ProcessBalanceResults", 4}};

using BalanceAvgAdminTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceOpaque<"vector<int> vChannels">,
                                                TraceHandle<"AVGDATAACQ pAvgDataAcq">>;
// The label text is a template argument, so `AVGDATAACQ pAvgDataAcq` here and `AvgDataAcq_tag
// pAvgAcqData` in the next list form different types even though both are handles.
inline constexpr TraceSite kBalanceAvgAdminSites[] = {{"SetupAvgAcqAdminData", 4}};

using BalanceNextTestTrace =
    FunctionTraceScope<TraceHandle<"AvgDataAcq_tag pAvgAcqData">, TraceOpaque<"std::vector<std::string> vec_chnname">>;
inline constexpr TraceSite kBalanceNextTestSites[] = {{"setupNextTestCase", 4}};

using TestResultTextTrace = FunctionTraceScope<TraceHex32<"uint32 eTestResult">>;
// The result is listed in hexadecimal while the `eTestType` items are decimal: a value of 16 is
// hex 10 here but 16 there.
inline constexpr TraceSite kTestResultTextSites[] = {{"TestResultAsString", 4}};

using UsedChannelListTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceOpaque<"vector<int> vChannelNo">,
                                                TraceOpaque<"vector<string> vChannelName">>;
inline constexpr TraceSite kUsedChannelListSites[] = {{"GetUsedChannelList", 4}};

using RangeInfoTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceHandle<"PBOARD_AI_CHANNEL_PROP Prop">,
                       TraceHandle<"PRANGEINFO pRangeInfo">, TraceDec<"int eTestType">>;
// The test type comes last, after the two handles, whereas BalanceResultsTrace and
// BalanceTestMapTrace have it directly after the channel.
inline constexpr TraceSite kRangeInfoSites[] = {{"getRangeInfo", 4}};

using ChannelOffsetTestTrace = FunctionTraceScope<
    TraceObjectFields<FieldDec<"int TestCase->BoardId", balance_fields::BoardId>,
                      FieldDec<"int TestCase->ChannelId", balance_fields::ChannelId>,
                      FieldString<"std::string TestCase->ChannelInfo.Range.sRange", balance_fields::Range>>>;
// One item covers three fields, so the site hands over a single argument. For a test case with
// BoardId 2 and ChannelId 5, the readers yield 2, 5 and the range string, in the order of the
// FieldDec and FieldString entries. A further field needs its own reader type in balance_fields.
inline constexpr TraceSite kChannelOffsetTestSites[] = {{"setupChanelOffsetTest", 4}};

using TerminateBoardTrace = FunctionTraceScope<TraceDec<"int nBoardId">>;
inline constexpr TraceSite kTerminateBoardSites[] = {{"BalanceChecksAI::terminateBoard", 4}};

using RangeBoundaryTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceHandle<"PBOARD_AI_CHANNEL_PROP Prop">,
                       TraceFloatPtr<"float* Value">>;
// `Value` uses the default pointee of TraceFloatPtr. A location that holds a double has to name
// that type as the second argument, as the PLL lists do.
inline constexpr TraceSite kRangeBoundarySites[] = {{"getHWRangeBoundary", 4}};

using BalanceTestMapTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceDec<"int eTestType">>;
inline constexpr TraceSite kBalanceTestMapSites[] = {{"prepareTestMap", 4}};

// Board configurations.

using ParamNodeTrace = FunctionTraceScope<TraceString<"std::string sPropertyPath">>;
// ConfigDocumentSignatures.h declares the same function name, level and label with
// TraceStableString instead of TraceString. The two are separate types, so a site has to take the
// alias and the site array from the same header.
inline constexpr TraceSite kParamNodeSites[] = {{"ProcessParamNode", 4}};

// PopBoardConfig stands twice: with this list and, without the board
// number, with BoardConfigMapTrace.
using BoardConfigTrace = FunctionTraceScope<TraceOpaque<"_mBoardConfig mapBoardConfig">, TraceDec<"int nBoardNo">>;
inline constexpr TraceSite kBoardConfigSites[] = {
    {"PopBoardConfig", 4},
    {"PopBoardConfigHWTests", 4},
    {"PushBoardConfig", 4},
};

using BoardConfigMapTrace = FunctionTraceScope<TraceOpaque<"_mBoardConfig mapBoardConfig">>;
// The number of items is fixed by the scope's type, so the form without a board number cannot
// share BoardConfigTrace. Name and level equal the first entry of kBoardConfigSites; only the
// argument list tells the two apart.
inline constexpr TraceSite kBoardConfigMapSites[] = {{"PopBoardConfig", 4}};

using PropertyPathTrace = FunctionTraceScope<TraceString<"std::string property_path">>;
inline constexpr TraceSite kPropertyPathSites[] = {{"processProperty", 4}};

// Board commands.

using CommandValueTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nCommandId">, TraceDec<"int nVal">>;
// The level belongs to the entry and not to the list: CmdStartAcq stands at 4 among handlers at 3.
// A handler with the same three int arguments can be added here without a new alias.
inline constexpr TraceSite kCommandValueSites[] = {
    {"CmdOpenBoard", 3},
    {"CmdResetBoard", 3},
    {"CmdSetTimingState", 3},
    {"CmdStartAcq", 4},
    {"CmdUpdateParamAcq", 3},
    {"CmdUpdateParamAcqAll", 3},
    {"CmdUpdateParamAcqBuffer", 3},
    {"CmdUpdateParamAcqSampleRate", 3},
    {"CmdUpdateParamAcqSigRoute", 3},
    {"CmdUpdateParamAll", 3},
    {"CmdUpdateParamCAN", 3},
    {"CmdUpdateParamCANFD", 3},
    {"CmdUpdateParamChnAll", 3},
    {"CmdUpdateParamIntsig", 3},
    {"CmdUpdateParamMux", 3},
    {"CmdUpdateParamTiming", 3},
    {"CmdUpdateResCMR", 3},
};

using CommandValuePtrTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nCommandId">, TraceIntPtr<"int* pVal">>;
// The third argument is an `int*` here, not the int value of CommandValueTrace, so handlers cannot
// move between the two arrays without changing their alias.
inline constexpr TraceSite kCommandValuePtrSites[] = {
    {"CmdGetOpenBoardState", 3},
    {"CmdGetTimingTime", 3},
};

using CommandChannelTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nCommandId">, TraceDec<"int nChannelNo">>;
// Same three decimal items as CommandValueTrace; only the last label differs, which is enough to
// make it another type.
inline constexpr TraceSite kCommandChannelSites[] = {{"CmdUpdateCTRIMM", 3}};

using CommandAddressTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nCommandId">, TraceAddress<"void* pVal">>;
// `pVal` is a `void*` in this handler, so it is listed as an address and not through TraceIntPtr,
// which names a pointee type.
inline constexpr TraceSite kCommandAddressSites[] = {{"CmdGetTimingState", 3}};

using BufferQueryTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int bs">, TraceIntPtr<"int* pVal">>;
// These queries list no command id: the second number is `bs`, not `nCommandId` as in the lists
// above.
inline constexpr TraceSite kBufferQuerySites[] = {
    {"CmdGetBufferAvailFreeMem", 4},  {"CmdGetBufferCurSampleCount", 4}, {"CmdGetBufferWaitAvailFreeMem", 4},
    {"CmdGetNumAvailableSamples", 4}, {"CmdWaitNumAvailableSamples", 4},
};

using SampleValueCountTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceIntPtr<"int* pVal">>;
inline constexpr TraceSite kSampleValueCountSites[] = {{"CmdGetActSampleValueCount", 4}};

using CallbackQueryTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec64Ptr<"uint64* val">>;
// The 64-bit values are decimal in this list but hexadecimal in CallbackSetTrace. A stored 4096
// therefore compares with hex 1000 in the setter's line.
inline constexpr TraceSite kCallbackQuerySites[] = {
    {"CmdGetNewSampleCallbackContext", 4},
    {"CmdGetNewSampleCallbackPointer", 4},
};

using BufferCommitTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int bs">, TraceDec<"int nVal">>;
inline constexpr TraceSite kBufferCommitSites[] = {
    {"CmdSetBufferCommitSamples", 4},
    {"CmdSetFreeSamples", 4},
};

using CommandNotUsedTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int cmdid">, TraceDec<"int notused">>;
// The entries differ in level, 3 for CmdReinitBoard and 4 for CmdSetResetGPS, though they share
// one list.
inline constexpr TraceSite kCommandNotUsedSites[] = {
    {"CmdReinitBoard", 3},
    {"CmdSetResetGPS", 4},
};

using DiscretStateTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int cmdid">, TraceDec<"int chn">>;
inline constexpr TraceSite kDiscretStateSites[] = {
    {"CmdDiscretStateClear", 4},
    {"CmdDiscretStateSet", 4},
};

using IdLedOnTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int cmdid">, TraceDec<"int ledcol">>;
inline constexpr TraceSite kIdLedOnSites[] = {{"CmdIDLEDBoard_On", 4}};

using IdLedOffTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int cmdid">, TraceDec<"int val">>;
inline constexpr TraceSite kIdLedOffSites[] = {{"CmdIDLEDBoard_Off", 4}};

using DiscretGroup32Trace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int cmdid">, TraceHex32<"int val">>;
// Hexadecimal keeps the single bits of `val` readable: an int of -1 is FFFFFFFF, all 32 bits set,
// and 5 has bits 0 and 2 set.
inline constexpr TraceSite kDiscretGroup32Sites[] = {{"CmdDiscretGroup32Set", 4}};

using CallbackSetTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHex64<"uint64 val">>;
// The item has to be 64 bits wide, since a 32-bit one could not hold the upper half of a `uint64`
// value.
inline constexpr TraceSite kCallbackSetSites[] = {
    {"CmdSetNewSampleCallbackContext", 4},
    {"CmdSetNewSampleCallbackPointer", 4},
};

using FreeSamplesCallbackTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int samplestofree">>;
inline constexpr TraceSite kFreeSamplesCallbackSites[] = {{"HandleFreeSamplesCallback", 4}};

using SampleCount64Trace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int bs">, TraceDec64Ptr<"uint64* pVal64">>;
// The location is 64 bits wide, unlike the `int*` of BufferQueryTrace: a count above 2147483647 no
// longer fits a 32-bit int.
inline constexpr TraceSite kSampleCount64Sites[] = {
    {"CmdGetBufferCurSampleCount64", 4},
    {"updateSampleCount", 4},
};

using SampleValuePointerTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec64Ptr<"uint64* pVal64">>;
// Like SampleValueCountTrace this list has no `bs` item, but its location is a `uint64`.
inline constexpr TraceSite kSampleValuePointerSites[] = {{"CmdGetActSampleValuePointer", 4}};

}  // namespace korva_trace
