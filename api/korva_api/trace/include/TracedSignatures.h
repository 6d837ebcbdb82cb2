// The named trace signatures of the API entry points and their readers.
// Each alias is one argument list; the trace site passes the arguments in
// the order of its items, for example
//   InternalGetParamI32Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "InternalGetParam_i32",
//                                  nBoardNo, nCommand, pVal);
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

// InternalGetParamXML_str, InternalSetParamXML_str, InternalGetParamStructEx_str,
// InternalSetParamStruct_str (level 3).
using TargetItemVarTrace =
    FunctionTraceScope<TraceString<"std::string Target">, TraceString<"std::string Item">, TraceString<"std::string Var">>;
inline constexpr TraceSite kTargetItemVarSites[] = {
    {"InternalGetParamXML_str", 3},
    {"InternalSetParamXML_str", 3},
    {"InternalGetParamStructEx_str", 3},
    {"InternalSetParamStruct_str", 3},
};

// InternalGetParam_i32 (level 3): board, command name, the address of the
// value.
using InternalGetParamI32Trace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceCommand, TraceHandle<"int* pVal">>;
inline constexpr TraceSite kInternalGetParamI32Sites[] = {{"InternalGetParam_i32", 3}};

// InternalGetParamXML_strLEN, InternalGetParamStruct_strLEN (level 3).
using TargetItemLenTrace =
    FunctionTraceScope<TraceString<"std::string Target">, TraceString<"std::string Item">, TraceIntPtr<"int* Len">>;
inline constexpr TraceSite kTargetItemLenSites[] = {
    {"InternalGetParamXML_strLEN", 3},
    {"InternalGetParamStruct_strLEN", 3},
};

// InternalReadCAN, InternalReadCANEx (level 3).
using InternalReadCanTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHandle<"PBOARD_CAN_FRAME pCanFrames">,
                       TraceDec<"int nMaxFrameCount">, TraceIntPtr<"int* nRealFrameCount">>;
inline constexpr TraceSite kInternalReadCanSites[] = {
    {"InternalReadCAN", 3},
    {"InternalReadCANEx", 3},
};

// InternalReadCANNg (level 3).
using InternalReadCanNgTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHandle<"PBOARD_CAN_FD_FRAME_NG pCanFrames">,
                       TraceDec<"int nMaxFrameCount">, TraceIntPtr<"int* nRealFrameCount">>;
inline constexpr TraceSite kInternalReadCanNgSites[] = {{"InternalReadCANNg", 3}};

// swFlushUART (level 4).
using SwFlushUartTrace =
    FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int chn_no">, TraceDec<"uint32 to_ms">>;
inline constexpr TraceSite kSwFlushUartSites[] = {{"swFlushUART", 4}};

// readUARTLine (level 4).
using ReadUartLineTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"uint32 to_ms">, TraceString<"std::string sLine">>;
inline constexpr TraceSite kReadUartLineSites[] = {{"readUARTLine", 4}};

// The API properties of ApiProp and boardInfoSystemInfo (level 4).
using ApiConfigSetTrace = FunctionTraceScope<TraceDec<"int tgt.nNo">, TraceDec<"int stgt.nNo">,
                                             TraceCString<"const char* pcTarget">, TraceCString<"const char* sval">>;
inline constexpr TraceSite kApiConfigSetSites[] = {
    {"SetApiConfig_Str", 4},
    {"SetApiConfigDefinition_Str", 4},
    {"SetApiConfigListing_Str", 4},
};
using SystemVersionsTrace =
    FunctionTraceScope<TraceDec<"int Item">, TraceDec<"int SubItem">, TraceString<"std::string sval">>;
inline constexpr TraceSite kSystemVersionsSites[] = {{"GetSystemVersions_Str", 4}};
using ApiConfigGetTrace = FunctionTraceScope<TraceDec<"int tgt.nNo">, TraceDec<"int stgt.nNo">,
                                             TraceCString<"const char* pcTarget">, TraceString<"std::string sval">>;
inline constexpr TraceSite kApiConfigGetSites[] = {
    {"GetApiConfig_Str", 4},         {"GetApiConfigDefinition_Str", 4}, {"GetApiConfigListing_Str", 4},
    {"GetApiPath_Str", 4},           {"GetBaseEEPROMDefault_Str", 4},   {"GetConEEPROMDefault_Str", 4},
};
using SimCommandTrace = FunctionTraceScope<TraceCString<"const char* cmd">, TraceCString<"const char* mode">>;
inline constexpr TraceSite kSimCommandSites[] = {
    {"`anonymous-namespace'::SetKorvaSystemSim_Str", 4},
    {"`anonymous-namespace'::handle1WireDevice", 4},
    {"`anonymous-namespace'::handleSimBehaviour", 4},
};

// The background measurement (level 4).
using BackgroundAvgAcqTrace =
    FunctionTraceScope<TraceDec64<"uint64 consumablesamples">, TraceAddress<"void* pDataAcq">>;
inline constexpr TraceSite kBackgroundAvgAcqSites[] = {{"BackgroundAvgAcq_v2", 4}};
using BoardBufferInfoTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHandle<"BufferInfo* pBufferInfo">>;
inline constexpr TraceSite kBoardBufferInfoSites[] = {{"getBoardBufferInfo", 4}};
using PumpOtherBoardsTrace = FunctionTraceScope<TraceOpaque<"vector<int> vOtherBoards">>;
inline constexpr TraceSite kPumpOtherBoardsSites[] = {{"pumpOtherBoards", 4}};
using BackgroundAcqErrorTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nErrorCode">>;
inline constexpr TraceSite kBackgroundAcqErrorSites[] = {{"BackGroundAcquisitionError", 4}};

}  // namespace korva_trace
