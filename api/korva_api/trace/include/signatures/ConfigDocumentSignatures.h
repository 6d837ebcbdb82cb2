// Traced argument lists of the board configuration documents: the writer's
// node walk and property read, the default configuration, the last
// configuration file, the loader, and the configuration items that trace
// other lists than the string getters'; and the other board-information
// items with lists of their own.
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

// Opened for every node and property of a configuration walk, with the
// walk's own path.
using ConfigNodeTrace = FunctionTraceScope<TraceStableString<"std::string sPropertyPath">>;
inline constexpr TraceSite kConfigNodeSites[] = {{"ProcessParamNode", 4}};

using ConfigPropertyTrace = FunctionTraceScope<TraceStableString<"std::string property_path">>;
inline constexpr TraceSite kConfigPropertySites[] = {{"processProperty", 4}};

// The board-number traces (BoardNoTrace of the shared list).
inline constexpr TraceSite kConfigBoardNoSites[] = {
    {"GetDefaultConfig", 4},
    {"GetLastConfigFileName", 4},
    {"BoardLoadParameters", 3},
};

using ConfigFileGetterTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceString<"std::string filename">>;
inline constexpr TraceSite kConfigFileGetterSites[] = {{"GetBoardConfigXMLFile_Str", 4}};

using DefaultConfigSetterTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceAddress<"void* String">>;
inline constexpr TraceSite kDefaultConfigSetterSites[] = {{"SetDefaultBoardConfigXML_Str", 4}};

using BoardTextSetterTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceCString<"char* String">>;
inline constexpr TraceSite kBoardTextSetterSites[] = {{"SetBoardBaseModel_Str", 4}};

// The EEPROM document setters.
using BaseEEPromSetterTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceCString<"const char* String">>;
inline constexpr TraceSite kBaseEEPromSetterSites[] = {{"SetBaseEEPromXML_Str", 3}};
using ConEEPromSetterTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceCString<"const char* con_xml">>;
inline constexpr TraceSite kConEEPromSetterSites[] = {{"SetConEEPromXML_Str", 4}};

using FileWriterTrace = FunctionTraceScope<TraceCString<"const char* String">>;
inline constexpr TraceSite kFileWriterSites[] = {{"WriteFile", 3}};

using ScanBufferTrace = FunctionTraceScope<TraceDec<"int static_cast<int>(buffer_sel)">>;
inline constexpr TraceSite kScanBufferSites[] = {{"GetBoardScanDescriptorAdditionalBuffers_Str", 4}};

}  // namespace korva_trace
