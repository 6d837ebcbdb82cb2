// Traced argument lists of the common TEDS hardware access: the sensor's ROM
// code, EEPROM pages, memory regions, application register pages and I/O
// ports, all reached through a TEDS connection shown by its address.
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

using TedsConnectionTrace = FunctionTraceScope<TraceHandle<"IfTEDSHWConnection connection">>;
// The shortest list of the group. The lists below start with this same connection argument and
// append what the access needs.
inline constexpr TraceSite kTedsConnectionSites[] = {
    {"teds::TEDSHWAccessCommon::isAppliationRegisterWritable", 4},
};

using TedsIoPortsTrace =
    FunctionTraceScope<TraceHandle<"IfTEDSHWConnection connection">, TraceOpaque<"IOPortsData ports">>;
// Reading and writing share the list, so the direction of a transfer shows only in the function
// name.
inline constexpr TraceSite kTedsIoPortsSites[] = {
    {"teds::TEDSHWAccessCommon::readIOPorts", 4},
    {"teds::TEDSHWAccessCommon::writeIOPorts", 4},
};

using TedsRomCodeTrace =
    FunctionTraceScope<TraceHandle<"IfTEDSHWConnection connection">, TraceOpaque<"rompagedata_t romcode_vec">>;
inline constexpr TraceSite kTedsRomCodeSites[] = {{"teds::TEDSHWAccessCommon::readROMCode", 4}};

using TedsWritePageTrace = FunctionTraceScope<TraceHandle<"IfTEDSHWConnection connection">, TraceDec<"int regionidx">,
                                              TraceDec<"int pageno">, TraceOpaque<"rompagedata_t pagedata">>;
// Region index and page number are both decimal ints, so their order matters: swapped values would
// still compile and be printed under the wrong names.
inline constexpr TraceSite kTedsWritePageSites[] = {{"teds::TEDSHWAccessCommon::writeEEPRomPage", 4}};

using TedsWriteRegionTrace = FunctionTraceScope<TraceHandle<"IfTEDSHWConnection connection">,
                                                TraceDec<"int memregion_idx">, TraceOpaque<"memorydata_t memdata">>;
// Writes by region, so there is no page number, and the index is spelled memregion_idx, unlike
// regionidx in the page lists.
inline constexpr TraceSite kTedsWriteRegionSites[] = {{"teds::TEDSHWAccessCommon::writeMemRegion", 4}};

using TedsApplicationPageTrace =
    FunctionTraceScope<TraceHandle<"IfTEDSHWConnection connection">, TraceOpaque<"IfTEDSData& TEDSData">,
                       TraceDec<"int regionidx">, TraceOpaque<"rompagedata_t& rompage">>;
// The ampersands belong to the argument text. Compared with kTedsReadPageSites, this list has a
// region index but no page number.
inline constexpr TraceSite kTedsApplicationPageSites[] = {
    {"teds::TEDSHWAccessCommon::readApplicationRegisterPage", 4},
};

using TedsMemoryTrace =
    FunctionTraceScope<TraceHandle<"IfTEDSHWConnection connection">, TraceOpaque<"memorydata_t memdata">>;
// readMemRegion is listed here without a region index, whereas writeMemRegion has one and
// therefore needs its own list.
inline constexpr TraceSite kTedsMemorySites[] = {
    {"teds::TEDSHWAccessCommon::readEEPromData", 4},
    {"teds::TEDSHWAccessCommon::readMemRegion", 4},
    {"teds::TEDSHWAccessCommon::writeEEPromData", 4},
};

using TedsReadPageTrace =
    FunctionTraceScope<TraceHandle<"IfTEDSHWConnection connection">, TraceOpaque<"IfTEDSData& TEDSData">,
                       TraceDec<"int regionidx">, TraceDec<"int pageno">, TraceOpaque<"rompagedata_t& rompage">>;
// The page number goes between region index and page buffer, the same order as in
// TedsWritePageTrace.
inline constexpr TraceSite kTedsReadPageSites[] = {{"teds::TEDSHWAccessCommon::readEEPRomPage", 4}};

}  // namespace korva_trace
