// Traced argument lists of the board EEPROM storage: the transfers of the
// storage back ends (24LC, image file, in-memory store), the legacy page
// writer, and the board-level EEPROM commands.
#pragma once
#include <cstddef>

#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

// The site passes the destination's bytes, the offset, the length and the
// count pointer.
using E2PromReadTrace = FunctionTraceScope<TraceAddress<"void* pData">, TraceUnsigned<"size_t offset">,
                                           TraceUnsigned<"size_t len_to_read">, TraceAddress<"void* len_read">>;
inline constexpr TraceSite kE2PromReadSites[] = {
    {"E2PromAccess_24LCXX::read", 4},
    {"E2PromAccess_File::read", 4},
    {"E2PromAccess_Sim::read", 4},
};

using E2PromWriteTrace = FunctionTraceScope<TraceAddress<"void* pData">, TraceUnsigned<"size_t offset">,
                                            TraceUnsigned<"size_t len_to_write">, TraceAddress<"void* len_written">>;
inline constexpr TraceSite kE2PromWriteSites[] = {
    {"E2PromAccess_24LCXX::write", 4},
    {"E2PromAccess_File::write", 4},
    {"E2PromAccess_Sim::write", 4},
};

// The legacy page writer; the count written may be null.
using E2PromPageWriterTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceHex32<"uint32 dwI2CClk">, TraceHex32<"uint32 nDevAddress">,
                       TraceDec<"int nOffset">, TraceAddress<"void* pData">, TraceDec<"int nDataToWrite">,
                       TraceIntPtr<"int* nDataWritten", std::size_t>>;
inline constexpr TraceSite kE2PromPageWriterSites[] = {{"e2prom_legacy::writeE2PromLow", 4}};

// The board EEPROM commands, by board index.
using E2PromBoardCommandTrace = FunctionTraceScope<TraceDec<"int BoardNo">>;
inline constexpr TraceSite kE2PromBoardCommandSites[] = {
    {"BaseEEProm2EEProm", 4}, {"BaseEEProm2SelfCalEEProm", 4}, {"BaseEEPromErase", 4},   {"ConEEProm2EEProm", 4},
    {"ConEEProm2Stream", 4},  {"ConEEPromErase", 4},           {"DestroyBaseEEProm", 4},
};

// The firmware download: board, target and file.
using DownloadFirmwareTrace =
    FunctionTraceScope<TraceDec<"int BoardNo">, TraceHex32<"uint32 static_cast<uint32>(target)">,
                       TraceCString<"const char* FirmwareFile">>;
inline constexpr TraceSite kDownloadFirmwareSites[] = {{"DownloadFirmware", 4}};

}  // namespace korva_trace
