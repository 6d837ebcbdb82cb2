// The device library bound at run time: one process-wide table of its 39
// entry points, filled by loadDeviceApi and emptied by unloadDeviceApi, and
// the interface level that says which groups of entry points it offers.
// The explorer and the calibration server share it. Every call goes
// through callDeviceApi, which answers 2 (kNotBound) for an entry point
// that is not bound, also when the library is unloaded meanwhile: the
// library is freed only after the last call in flight has returned.
//
// Interface levels:
//   0  no library bound: the library is missing or lacks one of the core
//      entry points (life cycle, error text, numeric commands, string and
//      XML properties); then nothing stays bound;
//   1  the core;
//   2  and the classic CAN calls (open, close, start, stop, error counter,
//      frame release, read, write, the channel property calls);
//   3  and VeMaReadCANEx and VeMaWriteCANEx;
//   4  and VeMaReadCANNg;
//   5  and the raw-frame calls VeMaReadCANRawFrame and VeMaReadCANRawFrameEx;
//   6  and the DMA-UART calls (with their raw-frame and channel property
//      calls).
// A level promises every group below it: the count stops at the first
// group of which an entry point is missing. Entry points of the groups
// above are bound all the same, each for itself.
#pragma once
#include <cstdint>
#include <string>

#include "korvanet_api/korvanet_codes.h"
#include "vmpxi_api.h"

namespace korvanet_api {

enum class DeviceApiGroup { Core, ClassicCan, CanEx, CanNg, RawFrame, DmaUart };

// X(entry point, group), in the order of vmpxi_api.h.
#define KORVANET_DEVICE_API_ENTRIES(X)  \
  X(VeMaDriverInit, Core)               \
  X(VeMaDriverDeInit, Core)             \
  X(VeMaErrorConstantToString, Core)    \
  X(VeMaGetParam_i32, Core)             \
  X(VeMaSetParam_i32, Core)             \
  X(VeMaGetParam_i64, Core)             \
  X(VeMaSetParam_i64, Core)             \
  X(VeMaGetParamStruct_str, Core)       \
  X(VeMaGetParamStructEx_str, Core)     \
  X(VeMaGetParamStruct_strLEN, Core)    \
  X(VeMaSetParamStruct_str, Core)       \
  X(VeMaGetParamXML_str, Core)          \
  X(VeMaGetParamXML_strLEN, Core)       \
  X(VeMaSetParamXML_str, Core)          \
  X(VeMaOpenCAN, ClassicCan)            \
  X(VeMaCloseCAN, ClassicCan)           \
  X(VeMaStartCAN, ClassicCan)           \
  X(VeMaStopCAN, ClassicCan)            \
  X(VeMaErrorCntCAN, ClassicCan)        \
  X(VeMaFreeFramesCAN, ClassicCan)      \
  X(VeMaReadCAN, ClassicCan)            \
  X(VeMaReadCANEx, CanEx)               \
  X(VeMaReadCANNg, CanNg)               \
  X(VeMaReadCANRawFrame, RawFrame)      \
  X(VeMaReadCANRawFrameEx, RawFrame)    \
  X(VeMaWriteCAN, ClassicCan)           \
  X(VeMaWriteCANEx, CanEx)              \
  X(VeMaOpenDmaUart, DmaUart)           \
  X(VeMaCloseDmaUart, DmaUart)          \
  X(VeMaStartDmaUart, DmaUart)          \
  X(VeMaStopDmaUart, DmaUart)           \
  X(VeMaReadDmaUart, DmaUart)           \
  X(VeMaReadDmaUartRawFrame, DmaUart)   \
  X(VeMaFreeDmaUartRawFrame, DmaUart)   \
  X(VeMaWriteDmaUart, DmaUart)          \
  X(VeMaGetChannelPropCAN, ClassicCan)  \
  X(VeMaSetChannelPropCAN, ClassicCan)  \
  X(VeMaGetChannelPropDmaUart, DmaUart) \
  X(VeMaSetChannelPropDmaUart, DmaUart)

// The bound entry points, typed as vmpxi_api.h declares them; an entry
// that is not bound is null.
struct DeviceApiTable {
#define KORVANET_TABLE_ENTRY(entry, group) decltype(&::entry) entry = nullptr;
  KORVANET_DEVICE_API_ENTRIES(KORVANET_TABLE_ENTRY)
#undef KORVANET_TABLE_ENTRY
};

// The level of the bound library, 0 when none is bound.
std::int32_t deviceApiLevel();

struct Binding;

// One call in flight: while it lives, the table it took stays bound and
// the library mapped, even if another thread unloads it meanwhile.
class DeviceApiCall {
 public:
  DeviceApiCall();
  ~DeviceApiCall();
  DeviceApiCall(const DeviceApiCall&) = delete;
  DeviceApiCall& operator=(const DeviceApiCall&) = delete;

  // Null when no library is bound.
  const DeviceApiTable* table() const;

 private:
  Binding* binding_;
};

// The entry point's result, or kNotBound when it is not bound.
template <class Entry, class... Args>
std::int32_t callDeviceApi(Entry DeviceApiTable::*entry, Args... args) {
  DeviceApiCall call;
  const DeviceApiTable* table = call.table();
  if (!table || !(table->*entry)) return kNotBound;
  return (table->*entry)(args...);
}

// The bound VeMaErrorConstantToString's text for the code, copied while
// the library is held; empty when it is not bound.
std::string deviceApiErrorText(std::int32_t code);

}  // namespace korvanet_api

// Binds the library of that file name ("vmpxi_api_x64.dll" is found as the
// platform's loader finds it) and answers its interface level. While a
// library is bound, answers its level again without a second load.
std::int32_t loadDeviceApi(const char* libraryFileName);

// Unbinds the library: from now on every call answers kNotBound; the
// library is de-initialised (VeMaDriverDeInit, when bound) and freed once
// the calls in flight have returned. Nothing happens when none is bound.
void unloadDeviceApi();
