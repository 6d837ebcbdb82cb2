// The named trace signatures of the API entry points and their readers.
// Each alias is one argument list; the trace site passes the arguments in
// the order of its items, for example
//   InternalGetParamI32Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "InternalGetParam_i32",
//                                  nBoardNo, nCommand, pVal);
#pragma once
#include "FunctionTraceScope.h"

namespace korva_trace {

// InternalGetParamXML_str, InternalSetParamXML_str, InternalGetParamStructEx_str,
// InternalSetParamStruct_str (level 3).
using TargetItemVarTrace =
    FunctionTraceScope<TraceString<"std::string Target">, TraceString<"std::string Item">, TraceString<"std::string Var">>;

// InternalGetParam_i32 (level 3): board, command name, the address of the
// value.
using InternalGetParamI32Trace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceCommand, TraceHandle<"int* pVal">>;

// InternalGetParamXML_strLEN, InternalGetParamStruct_strLEN (level 3).
using TargetItemLenTrace =
    FunctionTraceScope<TraceString<"std::string Target">, TraceString<"std::string Item">, TraceIntPtr<"int* Len">>;

// InternalReadCAN, InternalReadCANEx (level 3).
using InternalReadCanTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHandle<"PBOARD_CAN_FRAME pCanFrames">,
                       TraceDec<"int nMaxFrameCount">, TraceIntPtr<"int* nRealFrameCount">>;

// InternalReadCANNg (level 3).
using InternalReadCanNgTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHandle<"PBOARD_CAN_FD_FRAME_NG pCanFrames">,
                       TraceDec<"int nMaxFrameCount">, TraceIntPtr<"int* nRealFrameCount">>;

// swFlushUART (level 4).
using SwFlushUartTrace =
    FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int chn_no">, TraceDec<"uint32 to_ms">>;

// readUARTLine (level 4).
using ReadUartLineTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"uint32 to_ms">, TraceString<"std::string sLine">>;

// The API properties of ApiProp and boardInfoSystemInfo (level 4).
using ApiConfigSetTrace = FunctionTraceScope<TraceDec<"int tgt.nNo">, TraceDec<"int stgt.nNo">,
                                             TraceCString<"const char* pcTarget">, TraceCString<"const char* sval">>;
using SystemVersionsTrace =
    FunctionTraceScope<TraceDec<"int Item">, TraceDec<"int SubItem">, TraceString<"std::string sval">>;
using ApiConfigGetTrace = FunctionTraceScope<TraceDec<"int tgt.nNo">, TraceDec<"int stgt.nNo">,
                                             TraceCString<"const char* pcTarget">, TraceString<"std::string sval">>;
using SimCommandTrace = FunctionTraceScope<TraceCString<"const char* cmd">, TraceCString<"const char* mode">>;

// The background measurement (level 4).
using BackgroundAvgAcqTrace =
    FunctionTraceScope<TraceDec64<"uint64 consumablesamples">, TraceAddress<"void* pDataAcq">>;
using BoardBufferInfoTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHandle<"BufferInfo* pBufferInfo">>;
using PumpOtherBoardsTrace = FunctionTraceScope<TraceOpaque<"vector<int> vOtherBoards">>;
using BackgroundAcqErrorTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nErrorCode">>;

}  // namespace korva_trace
