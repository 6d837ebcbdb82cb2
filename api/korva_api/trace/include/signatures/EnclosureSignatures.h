// Traced argument lists of the enclosures: the enclosure manager's walk over
// the PCI tree, the string getters of the enclosure targets and the
// enclosure property document with its listing look-ups.
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

// One enclosure's data, by the enclosure object's address (level 3).
using EnclosureObjectTrace = FunctionTraceScope<TraceAddress<"void* Enclosure">>;
inline constexpr TraceSite kEnclosureObjectSites[] = {{"korva_enc::GetSingleEnclosureData", 3}};

// The getters of the enclosure targets and of the virtual enclosure (level 4).
using EnclosureGetterTrace =
    FunctionTraceScope<TraceDec<"int nEnclosureNo">, TraceDec<"int nItemNo">, TraceString<"std::string sval">>;
inline constexpr TraceSite kEnclosureGetterSites[] = {
    {"GetEnclosurePropertiesXML_Str", 4}, {"GetEnclosurePropertiesXMLFile_Str", 4},
    {"GetEnclosurePropertySync_Str", 4},  {"GetEnclosureXMLKey_Str", 4},
    {"GetEnclosureName_Str", 4},          {"GetEnclosureDisplayName_Str", 4},
    {"GetEnclosureOption_Str", 4},        {"GetEnclosureMaxUserData_Str", 4},
    {"GetVirtualEnclosureKey_Str", 4},    {"GetVirtualEnclosureProperties_Str", 4},
};

// The enclosure property document and the enclosure's listing key, by
// enclosure number (level 3).
using EnclosureNoTrace = FunctionTraceScope<TraceDec<"int nEnclosureNo">>;
inline constexpr TraceSite kEnclosureNoSites[] = {{"GenerateEnclosurePropertyXML", 3}, {"Key2NodeEnclosure", 3}};

// The enclosure listing's digest of its keys traces without arguments
// (NoArgumentsTrace, level 4).
inline constexpr TraceSite kEnclosureListingNoArgumentsSites[] = {{"ProcessEnclosureListing_Key2Name", 4}};

}  // namespace korva_trace
