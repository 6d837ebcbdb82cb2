// Traced argument lists of the exported entry points and of the internal
// entry points behind them: the numeric dispatch, the string router, the XML
// parameters, the I2C byte commands, CAN, DMA-UART and the API properties.
// Each alias is one argument list; the trace site passes the arguments in
// the order of its items, for example
//   GetParamI32Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "InternalGetParam_i32",
//                          nBoardNo, nCommand, pVal);
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"
#include "signatures/SharedSignatures.h"

namespace korva_trace {

// InternalGetParamXML_str, InternalSetParamXML_str, InternalGetParamStructEx_str,
// InternalSetParamStruct_str (level 3).
using TargetItemVarTrace = FunctionTraceScope<TraceString<"std::string Target">, TraceString<"std::string Item">,
                                              TraceString<"std::string Var">>;
inline constexpr TraceSite kTargetItemVarSites[] = {
    {"InternalGetParamXML_str", 3},
    {"InternalSetParamXML_str", 3},
    {"InternalGetParamStructEx_str", 3},
    {"InternalSetParamStruct_str", 3},
};

// The numeric entry points (level 3): board, command name and, for the 32-bit
// forms, the value or the address of the value.
using GetParamI32Trace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceCommand, TraceHandle<"int* pVal">>;
inline constexpr TraceSite kGetParamI32Sites[] = {{"VeMaGetParam_i32", 3}, {"InternalGetParam_i32", 3}};
using SetParamI32Trace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceCommand, TraceDec<"int nVal">>;
inline constexpr TraceSite kSetParamI32Sites[] = {{"VeMaSetParam_i32", 3}, {"InternalSetParam_i32", 3}};
using Param64Trace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceCommand>;
inline constexpr TraceSite kParam64Sites[] = {
    {"VeMaGetParam_i64", 3},
    {"VeMaSetParam_i64", 3},
    {"InternalGetParam_i64", 3},
    {"InternalSetParam_i64", 3},
};

// The string and XML exports (level 3): texts with content and address, the
// value buffers of the gets and the XML length by address only.
using ExportGetStrTrace = FunctionTraceScope<TraceCString<"const char* Target">, TraceCString<"const char* Item">,
                                             TraceAddressOnly<"char* Var">>;
inline constexpr TraceSite kExportGetStrSites[] = {{"VeMaGetParamStruct_str", 3}};
using ExportGetStrExTrace = FunctionTraceScope<TraceCString<"const char* target">, TraceCString<"const char* command">,
                                               TraceCString<"const char* arg">, TraceAddressOnly<"char* val">>;
inline constexpr TraceSite kExportGetStrExSites[] = {{"VeMaGetParamStructEx_str", 3}};
using ExportStrLenTrace =
    FunctionTraceScope<TraceCString<"const char* Target">, TraceCString<"const char* Item">, TraceIntPtr<"int* Len">>;
inline constexpr TraceSite kExportStrLenSites[] = {{"VeMaGetParamStruct_strLEN", 3}};
using ExportXmlLenTrace = FunctionTraceScope<TraceCString<"const char* Target">, TraceCString<"const char* Item">,
                                             TraceAddressOnly<"int* Len">>;
inline constexpr TraceSite kExportXmlLenSites[] = {{"VeMaGetParamXML_strLEN", 3}};
using ExportSetStrTrace =
    FunctionTraceScope<TraceCString<"char* Target">, TraceCString<"char* Item">, TraceCString<"char* Var">>;
inline constexpr TraceSite kExportSetStrSites[] = {{"VeMaSetParamStruct_str", 3}, {"VeMaSetParamXML_str", 3}};
using ExportGetXmlTrace =
    FunctionTraceScope<TraceCString<"char* Target">, TraceCString<"char* Item">, TraceAddressOnly<"char* Var">>;
inline constexpr TraceSite kExportGetXmlSites[] = {{"VeMaGetParamXML_str", 3}};

// The CAN exports that trace a frame count besides the board (level 3).
using BoardFrameCountTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nFrameCount">>;
inline constexpr TraceSite kBoardFrameCountSites[] = {{"VeMaFreeFramesCAN", 3}, {"VeMaWriteCANEx", 3}};
using BoardMaxFrameCountTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nMaxFrameCount">>;
inline constexpr TraceSite kBoardMaxFrameCountSites[] = {
    {"VeMaReadCAN", 3},
    {"VeMaReadCANEx", 3},
    {"VeMaReadCANNg", 3},
    {"VeMaReadCANRawFrameEx", 3},
};

// The I2C byte commands of the numeric dispatch (level 3).
using I2CReadByteTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceAddressOnly<"int* pData">>;
inline constexpr TraceSite kI2CReadByteSites[] = {{"VemaI2C_ReadNoStartNoStop", 3}, {"VemaI2C_ReadNoStartStop", 3}};
using I2CWriteByteTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHex32<"uint32 nData">>;
inline constexpr TraceSite kI2CWriteByteSites[] = {
    {"VemaI2C_WriteNoStartNoStop", 3},
    {"VemaI2C_WriteNoStartStop", 3},
    {"VemaI2C_WriteStartNoStop", 3},
};

// InternalGetParamXML_strLEN, InternalGetParamStruct_strLEN (level 3).
using TargetItemLenTrace =
    FunctionTraceScope<TraceString<"std::string Target">, TraceString<"std::string Item">, TraceIntPtr<"int* Len">>;
inline constexpr TraceSite kTargetItemLenSites[] = {
    {"InternalGetParamXML_strLEN", 3},
    {"InternalGetParamStruct_strLEN", 3},
};

// InternalReadCAN, InternalReadCANEx (level 3).
using InternalReadCanTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHandle<"PBOARD_CAN_FRAME pCanFrames">,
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
using SwFlushUartTrace = FunctionTraceScope<TraceDec<"int boardno">, TraceDec<"int chn_no">, TraceDec<"uint32 to_ms">>;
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
    {"GetApiConfig_Str", 4}, {"GetApiConfigDefinition_Str", 4}, {"GetApiConfigListing_Str", 4},
    {"GetApiPath_Str", 4},   {"GetBaseEEPROMDefault_Str", 4},   {"GetConEEPROMDefault_Str", 4},
};
using SimCommandTrace = FunctionTraceScope<TraceCString<"const char* cmd">, TraceCString<"const char* mode">>;
inline constexpr TraceSite kSimCommandSites[] = {
    {"`anonymous-namespace'::SetKorvaSystemSim_Str", 4},
    {"`anonymous-namespace'::handle1WireDevice", 4},
    {"`anonymous-namespace'::handleSimBehaviour", 4},
};

// The frame text parser of the simulated CAN data files (level 4).
using ParseCanFrameTrace =
    FunctionTraceScope<TraceOpaque<"SIMULATION_CAN_FRAME frame">, TraceString<"std::string line">>;
inline constexpr TraceSite kParseCanFrameSites[] = {{"sim::parseCan", 4}};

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
