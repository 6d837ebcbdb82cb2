// Traced argument lists of the XML support helpers, the import resolver and
// the overall result of the self tests. The helpers trace at level 3, the
// resolver's steps and the result at level 4.
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

using OpenXmlTrace = FunctionTraceScope<TraceString<"std::string szFileName">>;
inline constexpr TraceSite kOpenXmlSites[] = {{"OpenXML", 3}};

using LogParsingErrorsTrace = FunctionTraceScope<TraceDec<"int parse_result.status">>;
inline constexpr TraceSite kLogParsingErrorsSites[] = {{"LogParsingErrors", 4}};

using FindNodeTrace = FunctionTraceScope<TraceNode<"pugi::xml_node pParentNode">, TraceString<"std::string szName">,
                                         TraceAddress<"AttributeList* AttribList">>;
inline constexpr TraceSite kFindNodeSites[] = {{"FindNode", 3}};

using LeafCheckTrace = FunctionTraceScope<TraceNode<"pugi::xml_node node">>;
inline constexpr TraceSite kLeafCheckSites[] = {{"HasNodeOnlyLeafs", 3}};

using ReplaceOrAddChildsTrace = FunctionTraceScope<TraceNode<"pugi::xml_node tPtr">, TraceNode<"pugi::xml_node sPtr">>;
inline constexpr TraceSite kReplaceOrAddChildsSites[] = {{"ReplaceOrAddChilds", 3}};

// CloneXMLDocument, processImportFrom and processAttributes trace without
// arguments (NoArgumentsTrace).
inline constexpr TraceSite kXmlNoArgumentsSites[] = {
    {"CloneXMLDocument", 3},
    {"XMLImportResolver::processImportFrom", 4},
    {"XMLImportResolver::processAttributes", 4},
};

using ImportSelectTrace = FunctionTraceScope<TraceString<"std::string context">, TraceString<"std::string xpath_expr">>;
inline constexpr TraceSite kImportSelectSites[] = {
    {"XMLImportResolver::selectNodes", 4},
    {"XMLImportResolver::selectValue", 4},
};

using OverallResultTrace = FunctionTraceScope<TraceDec<"int Len">>;
inline constexpr TraceSite kOverallResultSites[] = {{"getOverallResult", 4}};

// Board type identification: the readers of the EEPROM documents trace the
// board number (BoardNoTrace) at level 3, the FPGA read without arguments
// (NoArgumentsTrace) at level 4.
inline constexpr TraceSite kBoardTypeInfoBoardNoSites[] = {
    {"TypeInfoBoardFromXML", 3},
    {"TypeInfoConnectorFromXML", 3},
    {"LoadDefaultConEEPromXML", 3},
    {"getChannelOffsetInfo", 3},
};
inline constexpr TraceSite kBoardTypeInfoNoArgumentsSites[] = {{"TypeInfoFromFPGA", 4}};

using FeatureSetBitOrderingTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHex32<"uint32 dwBaseModelNo">>;
inline constexpr TraceSite kFeatureSetBitOrderingSites[] = {{"fixFeatureSetBitOrdering", 4}};

// The board listing key of an identification.
using Key2NameTrace = FunctionTraceScope<TraceHex32<"uint32 dwBaseModelNumber">, TraceHex32<"uint32 dwBaseVersion">,
                                         TraceHex32<"uint32 dwConnectorPanel">, TraceHex32<"uint32 feature_set">>;
inline constexpr TraceSite kKey2NameSites[] = {{"key2Name", 3}};

// The listing merge traces the board number (BoardNoTrace) at level 3, its
// board entry look-up without arguments (NoArgumentsTrace) at level 3.
inline constexpr TraceSite kListingMergeBoardNoSites[] = {{"ProcessBoardListing_Merge", 3}};
inline constexpr TraceSite kListingMergeNoArgumentsSites[] = {{"BoardFromName", 3}};

// The board property document of a board and a template version.
using BoardPropertyXmlTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHex32<"uint32 dwDesiredVersion">>;
inline constexpr TraceSite kBoardPropertyXmlSites[] = {{"GenerateBoardPropertyXML", 4}};

// The board listing's digests, made at the start, trace without arguments
// (NoArgumentsTrace).
inline constexpr TraceSite kBoardListingDigestSites[] = {
    {"ProcessBoardListing_Base", 4},     {"ProcessBoardListing_Con", 4},  {"ProcessBoardListing_Key2Name", 4},
    {"ProcessSamplingRateWhiteList", 4}, {"ProcessPeripheralDevices", 4},
};

}  // namespace korva_trace
