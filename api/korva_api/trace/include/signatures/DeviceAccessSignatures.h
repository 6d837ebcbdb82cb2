// Traced argument lists of the board access layer: the device operations
// (level 2, printed only at LogKernelCalls), the slot look-up, the ring
// memory and ring set-up, and the Bresk module access (level 4).
#pragma once
#include <cstdint>

#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

// The device operations are traced at level 2: their entry lines print
// only when the API log level is LogKernelCalls.
using DevHandleTrace = FunctionTraceScope<TraceAddress<"void* hDevice">>;
inline constexpr TraceSite kDevHandleSites[] = {
    {"DevPciBoardReset", 2},
    {"DevAcqStart", 2},
    {"DevCanWrite", 2},
    {"DevCloseDmaUart", 2},
    {"DevClosePxiCan", 2},
    {"DevDeviceClose", 2},
    {"DevFinishAcqStop", 2},
    {"DevGetDriverVersion", 2},
    {"DevOpenDmaUart", 2},
    {"DevOpenPxiCan", 2},
    {"DevPrepareAcqStop", 2},
    {"DevSetPXICanNumberOfChannels", 2},
    {"DevSetPXIUARTBackend", 2},
    {"DevStartDmaUart", 2},
    {"DevStopDmaUart", 2},
    {"_async_read", 2},
    {"_async_set_free_sample_count", 2},
    {"devInitDma", 2},
    {"devInitTxBuffer", 2},
};

using DevBufferTrace = FunctionTraceScope<TraceAddress<"void* hDevice">, TraceDec<"int buffer_select">>;
inline constexpr TraceSite kDevBufferSites[] = {
    {"DevClearBufferError", 2}, {"DevDmaClose", 2},           {"DevDmaOpen", 2},
    {"DevDmaStart", 2},         {"DevGetCurrentStartPos", 2}, {"DevSetFreeSampleCount", 2},
};

using DevBoardBufferTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int buffer_select">>;
inline constexpr TraceSite kDevBoardBufferSites[] = {
    {"DevGetAvailSampleCount", 2},    {"DevGetBoardFreeMem", 2},  {"DevGetBoardMemSize", 2},
    {"DevGetBufferCommitSamples", 2}, {"DevGetBufferFreeMem", 2}, {"DevWaitAvailSampleCount", 2},
    {"DevWaitBufferFreeMem", 2},
};

using DevCanChannelTrace = FunctionTraceScope<TraceAddress<"void* hDevice">, TraceDec<"int nChannelNo">>;
inline constexpr TraceSite kDevCanChannelSites[] = {
    {"DevSetPropPxiCan", 2},
    {"DevStartPxiCan", 2},
    {"DevStopPxiCan", 2},
};

using DevDeviceOpenTrace = FunctionTraceScope<TraceDec<"int device_no">, TraceCString<"const char* pDriverName">>;
inline constexpr TraceSite kDevDeviceOpenSites[] = {{"DevDeviceOpen", 2}};

using DevRegisterWriteTrace = FunctionTraceScope<TraceAddress<"void* hDevice">, TraceDec<"uint32 barIndex">,
                                                 TraceHex32<"uint32 offset">, TraceHex32<"uint32 data">>;
inline constexpr TraceSite kDevRegisterWriteSites[] = {{"DevRegisterWrite", 2}};

using DevRegisterReadTrace =
    FunctionTraceScope<TraceAddress<"void* hDevice">, TraceDec<"uint32 barIndex">, TraceHex32<"uint32 offset">>;
inline constexpr TraceSite kDevRegisterReadSites[] = {{"DevRegisterRead", 2}};

// The buffer address and block count: the values handed in (init) or held
// by the result locations on entry (get).
using DevDmaBufferTrace = FunctionTraceScope<TraceAddress<"void* hDevice">, TraceDec<"int buffer_select">,
                                             TraceHex64<"uint64 nBuffer">, TraceDec<"uint32 nBlockCount">>;
inline constexpr TraceSite kDevDmaBufferSites[] = {
    {"devDmaBufferGet", 2},
    {"devDmaBufferInit", 2},
};

using DevDmaBufferSizeTrace =
    FunctionTraceScope<TraceAddress<"void* hDevice">, TraceDec<"int buffer_select">, TraceDec<"uint32 buffer_size">>;
inline constexpr TraceSite kDevDmaBufferSizeSites[] = {{"devDmaBufferSize", 2}};

using DevI2cByteTrace =
    FunctionTraceScope<TraceAddress<"void* hDevice">, TraceBool<"bool bStart">, TraceBool<"bool bStop">>;
inline constexpr TraceSite kDevI2cByteSites[] = {
    {"DevReadByteI2C", 2},
    {"DevWriteByteI2C", 2},
};

using DevGetSlotNumberTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceIntPtr<"int* pSlotNo">>;
inline constexpr TraceSite kDevGetSlotNumberSites[] = {{"DevGetSlotNumber", 3}};

// Ring memory from the system's page allocator; no arguments shown.
using AllocatorTrace = FunctionTraceScope<>;
inline constexpr TraceSite kAllocatorSites[] = {
    {"korva::Allocator::allocate", 4},
    {"korva::Allocator::deallocate", 4},
};

// Ring set-up of a board, Bresk modules included.
using RingSetupTrace = FunctionTraceScope<TraceDec<"int nBoardNo">>;
inline constexpr TraceSite kRingSetupSites[] = {
    {"korva_dma::devInitDma", 4},
    {"devInitSelectedDma", 4},
    {"bresk_dma::devInitDma", 4},
    {"bresk::devInitSelectedDma", 4},
};

// The I2C transfers of a Bresk module over its device file.
using BreskReadByteTrace = FunctionTraceScope<TraceHex8<"uint32 dev_addr">, TraceDec<"int file">>;
inline constexpr TraceSite kBreskReadByteSites[] = {{"bresk::read_byte_data", 4}};
using BreskCommandTrace =
    FunctionTraceScope<TraceHex8<"uint32 dev_addr">, TraceDec<"int file">, TraceHex8<"uint32 command">>;
inline constexpr TraceSite kBreskCommandSites[] = {
    {"bresk::read_word_data", 4},
    {"bresk::write_byte", 4},
};
using BreskCommandByteTrace = FunctionTraceScope<TraceHex8<"uint32 dev_addr">, TraceDec<"int file">,
                                                 TraceHex8<"uint32 command">, TraceHex8<"uint32 byte_value">>;
inline constexpr TraceSite kBreskCommandByteSites[] = {{"bresk::write_command_byte", 4}};

}  // namespace korva_trace
