// Mode dispatch of the device access layer and the board reset walk.
#include "DevAccess.h"

#include <atomic>
#include <cstring>
#include <stdexcept>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "DeviceEnum.h"
#include "FunctionTraceScope.h"
#include "TraceArguments.h"
#include "korva_core/Seams.h"
#include "plat/system.h"
#include "signatures/DeviceAccessSignatures.h"

// Opens the operation's level-2 trace scope `trace`; its entry line prints
// only at LogKernelCalls.
#define DEV_TRACE(Signature, name, ...) \
  korva_trace::Signature trace(getDevLogger(), 2, __FILE__, __LINE__, name, __VA_ARGS__)

namespace {

// Written only during discovery and simulation set-up (under the API lock);
// read on every call, also from polling threads.
std::atomic<std::int32_t> g_deviceAccessMode{DEVICE_ACCESS_DRIVER};

// The simulator's entries live as long as the library.
IfSimDeviceEntries& simulator() { return korva_seams::simDeviceEntries(); }

bool validBuffer(int buffer) { return buffer == 0 || buffer == 1; }

std::int32_t noDeviceRegisterAccess(plat::HANDLE h) { return isValidDeviceHandle(h) ? ApiIoctlError : ApiFixmeError; }

// The handle of a board index; false for an index outside the records.
bool boardHandle(int nBoardNo, plat::HANDLE& h) {
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return false;
  h = g_boardProps[nBoardNo].hDevice;
  return true;
}

std::int32_t mode() { return g_deviceAccessMode.load(std::memory_order_relaxed); }

template <class Scope>
void invalidI2cCombination(Scope& trace) {
  KORVA_TRACE_LOG(trace, LogOnError, "Invalid combination of bStart and bStop");
}

int mergeResult(int earlier, int later) { return (earlier != 0 && later <= 0) ? earlier : later; }

// An operation the simulator and the driver both serve: without a device it
// answers ApiIoctlError, in any other mode ApiSuccess.
template <class SimulatorCall, class DriverCall>
std::int32_t simulatorOrDriver(SimulatorCall&& onSimulator, DriverCall&& onDriver) {
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return onSimulator();
    case DEVICE_ACCESS_DRIVER:
      return onDriver();
    case DEVICE_ACCESS_NO_DEVICE:
      return ApiIoctlError;
    default:
      return ApiSuccess;
  }
}

// Frame memory sizes travel in bytes; a frame of 2^30 words or more cannot.
bool frameBytes(const CanFrameMemory& memory, std::uint32_t& bytes) {
  if (memory.frameWords > 0x3FFFFFFFu) return false;
  bytes = memory.frameWords * 4u;
  return true;
}

}  // namespace

std::int32_t getDeviceAccessMode() { return mode(); }

void setDeviceAccessMode(std::int32_t newMode) {
  if (mode() != newMode) g_deviceAccessMode.store(newMode);
}

std::int32_t DevDeviceOpen(int device_no, const char* pDriverName, BOARD_PROP& record) {
  DEV_TRACE(DevDeviceOpenTrace, "DevDeviceOpen", device_no, pDriverName);
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevDeviceOpen(device_no);
    case DEVICE_ACCESS_DRIVER: {
      std::string path;
      plat::HANDLE h = openDeviceInterface(device_no, &path);
      if (isValidDeviceHandle(h)) {
        record.hDevice = h;
        // The device is known by the path it was opened by (as far as the
        // record's name field holds it).
        std::memset(record.DeviceName, 0, sizeof record.DeviceName);
        std::strncpy(record.DeviceName, path.c_str(), sizeof record.DeviceName - 1);
        return ApiSuccess;
      }
      std::string message = plat::errorText(plat::GetLastError()).substr(0, 255);
      if (!message.empty()) message.pop_back();
      if (isLogWritten(LogKernelCalls)) {
        TraceLineBuffer line("open device: ");
        korva_trace::appendItem<korva_trace::TraceCString<"char* the_msg">>(line, message.c_str());
        KORVA_TRACE_LOG_TEXT(trace, LogKernelCalls, line.view());
      }
      return ApiInvalidDeviceInfo;
    }
    case DEVICE_ACCESS_NO_DEVICE:
      record.hDevice = nullptr;
      return ApiSuccess;
    default:
      return ApiFailed;
  }
}

std::int32_t DevDeviceClose(plat::HANDLE hDevice) {
  DEV_TRACE(DevHandleTrace, "DevDeviceClose", hDevice);
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevDeviceClose(hDevice);
    case DEVICE_ACCESS_DRIVER:
      closeDeviceHandle(hDevice);
      return ApiSuccess;
    case DEVICE_ACCESS_NO_DEVICE:
      return ApiSuccess;
    default:
      return ApiFailed;
  }
}

std::int32_t DevDeviceClose(BOARD_PROP& record) {
  std::int32_t m = mode();
  std::int32_t result = DevDeviceClose(record.hDevice);
  if (m == DEVICE_ACCESS_DRIVER || m == DEVICE_ACCESS_NO_DEVICE) record.hDevice = plat::INVALID_HANDLE_VALUE;
  return result;
}

std::int32_t DevPciBoardReset(BoardTypeReader readType) {
  std::int32_t overall = ApiSuccess;
  auto noteFailure = [&](std::int32_t result) {
    if (overall == ApiSuccess) overall = result;
  };
  int a = 0;
  const int devices = g_boardCount;
  for (int i = 0; i < devices && a < kBoardPropCount; ++i) {
    BOARD_PROP& record = g_boardProps[a];
    std::int32_t result = DevDeviceOpen(i, "", record);
    if (result != ApiSuccess) {
      noteFailure(result);
      continue;
    }
    {
      DEV_TRACE(DevHandleTrace, "DevPciBoardReset", record.hDevice);
      result = mode() == DEVICE_ACCESS_DRIVER ? ioctlPciBoardReset(record.hDevice) : ApiSuccess;
    }
    if (result != ApiSuccess) {
      noteFailure(result);
      record.Opened = false;
      DevDeviceClose(record);
      continue;
    }
    record.DeviceIndex = i;
    record.Opened = true;
    readType(a);

    std::uint32_t type = record.TypeInfo.FPGAType;
    if (type & 0x80000000u) {
      std::uint32_t reg = 0;
      if (DevRegisterRead(record.hDevice, 1, 0x40, &reg) == ApiSuccess) {
        record.SystemInfo.SlotNo = (type == 0x8200000Cu || type == 0x8200000Du) ? 0 : -1;
        record.SystemInfo.BoardInternalSegmentNo = 1 + static_cast<int>((reg >> 28) & 0x3u);
      }
    } else if (type == 0x02000012u) {
      std::uint32_t reg = 0;
      if (DevRegisterRead(record.hDevice, 1, 0x14, &reg) != ApiSuccess) reg = 0;
      record.SystemInfo.SlotNo = (reg & 0xE0u) ? -1 : static_cast<int>(reg & 0x1Fu);
      record.SystemInfo.BoardInternalSegmentNo = -1;
    } else {
      int slot = -1;
      if (DevGetSlotNumber(a, &slot)) {
        record.SystemInfo.SlotNo = slot;
        record.SystemInfo.BoardInternalSegmentNo = -1;
      }
    }

    record.Opened = false;
    DevDeviceClose(record);
    ++a;
  }
  g_boardCount = a;
  return overall;
}

std::int32_t DevAcqStart(plat::HANDLE hDevice) {
  DEV_TRACE(DevHandleTrace, "DevAcqStart", hDevice);
  return mode() == DEVICE_ACCESS_SIMULATOR ? simulator().SimDevAcqStart(hDevice) : ApiSuccess;
}

std::int32_t DevPrepareAcqStop(plat::HANDLE hDevice) {
  DEV_TRACE(DevHandleTrace, "DevPrepareAcqStop", hDevice);
  return mode() == DEVICE_ACCESS_NO_DEVICE ? ApiIoctlError : ApiSuccess;
}

std::int32_t DevFinishAcqStop(plat::HANDLE hDevice) {
  DEV_TRACE(DevHandleTrace, "DevFinishAcqStop", hDevice);
  return simulatorOrDriver([&] { return simulator().SimDevFinishAcqStop(hDevice); },
                           [&] { return ioctlSyncFinishAcqStop(hDevice, 0); });
}

#define KORVA_DMA_OP(NAME, SIMCALL, IOCTL)                     \
  std::int32_t NAME(plat::HANDLE hDevice, int buffer_select) { \
    DEV_TRACE(DevBufferTrace, #NAME, hDevice, buffer_select);  \
    if (!validBuffer(buffer_select)) return ApiFailed;         \
    switch (mode()) {                                          \
      case DEVICE_ACCESS_SIMULATOR:                            \
        return simulator().SIMCALL(hDevice, buffer_select);    \
      case DEVICE_ACCESS_DRIVER:                               \
        return IOCTL(hDevice, buffer_select);                  \
      case DEVICE_ACCESS_NO_DEVICE:                            \
        return ApiIoctlError;                                  \
      default:                                                 \
        return ApiSuccess;                                     \
    }                                                          \
  }
KORVA_DMA_OP(DevDmaOpen, SimDevDmaOpen, ioctlSyncDmaAlloc)
KORVA_DMA_OP(DevDmaStart, SimDevDmaStart, ioctlSyncDmaStart)
KORVA_DMA_OP(DevDmaClose, SimDevDmaClose, ioctlSyncDmaPartialClose)
#undef KORVA_DMA_OP

std::int32_t DevClearBufferError(plat::HANDLE hDevice, int buffer_select) {
  DEV_TRACE(DevBufferTrace, "DevClearBufferError", hDevice, buffer_select);
  if (!validBuffer(buffer_select)) return ApiFailed;
  return mode() == DEVICE_ACCESS_DRIVER ? ioctlSyncDmaClearOverflow(hDevice, buffer_select) : ApiSuccess;
}

std::int32_t devDmaBufferInit(plat::HANDLE hDevice, int buffer_select, std::uint64_t nBuffer, std::uint32_t scanSize,
                              std::uint32_t blockSize, std::uint32_t nBlockCount) {
  DEV_TRACE(DevDmaBufferTrace, "devDmaBufferInit", hDevice, buffer_select, nBuffer, nBlockCount);
  if (!validBuffer(buffer_select)) return ApiFailed;
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevDmaBufferInit(hDevice, buffer_select, nBuffer, scanSize, blockSize, nBlockCount);
    case DEVICE_ACCESS_DRIVER:
      return ioctlSyncDmaBufferInit(hDevice, nBuffer, scanSize, blockSize, nBlockCount, buffer_select);
    case DEVICE_ACCESS_NO_DEVICE:
      return noDeviceRegisterAccess(hDevice);
    default:
      return ApiSuccess;
  }
}

std::int32_t devDmaBufferGet(plat::HANDLE hDevice, int buffer_select, std::uint64_t* nBuffer, std::uint32_t* scanSize,
                             std::uint32_t* blockSize, std::uint32_t* nBlockCount) {
  DEV_TRACE(DevDmaBufferTrace, "devDmaBufferGet", hDevice, buffer_select, nBuffer ? *nBuffer : 0,
            nBlockCount ? *nBlockCount : 0);
  if (!validBuffer(buffer_select)) return ApiFailed;
  std::uint64_t address = 0;
  std::uint32_t scan = 0, block = 0, count = 0;
  std::int32_t result;
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      result = simulator().SimDevDmaBufferGet(hDevice, buffer_select, &address, &scan, &block, &count);
      break;
    case DEVICE_ACCESS_DRIVER:
      result = ioctlSyncDmaBufferGetEditable(hDevice, buffer_select, &address, &scan, &block, &count);
      break;
    case DEVICE_ACCESS_NO_DEVICE:
      return noDeviceRegisterAccess(hDevice);
    default:
      return ApiSuccess;
  }
  if (result == ApiSuccess) {
    if (nBuffer) *nBuffer = address;
    if (scanSize) *scanSize = scan;
    if (blockSize) *blockSize = block;
    if (nBlockCount) *nBlockCount = count;
  }
  return result;
}

std::int32_t devDmaBufferSize(plat::HANDLE hDevice, int buffer_select, std::uint32_t* buffer_size) {
  DEV_TRACE(DevDmaBufferSizeTrace, "devDmaBufferSize", hDevice, buffer_select, buffer_size ? *buffer_size : 0);
  if (!validBuffer(buffer_select)) return ApiFailed;
  if (buffer_size) *buffer_size = 0;
  return mode() == DEVICE_ACCESS_NO_DEVICE ? noDeviceRegisterAccess(hDevice) : ApiSuccess;
}

// Buffer flow by board index. `noDevice` is the answer of mode 2.
#define KORVA_FLOW_QUERY(NAME, SIMCALL, IOCTL, NODEVICE)                   \
  std::int32_t NAME(int nBoardNo, int buffer_select, std::uint32_t* out) { \
    DEV_TRACE(DevBoardBufferTrace, #NAME, nBoardNo, buffer_select);        \
    if (!validBuffer(buffer_select)) return ApiFailed;                     \
    plat::HANDLE h = nullptr;                                              \
    if (!boardHandle(nBoardNo, h)) return ApiFailed;                       \
    switch (mode()) {                                                      \
      case DEVICE_ACCESS_SIMULATOR:                                        \
        return simulator().SIMCALL(h, buffer_select, out);                 \
      case DEVICE_ACCESS_DRIVER:                                           \
        return IOCTL(h, buffer_select, out);                               \
      case DEVICE_ACCESS_NO_DEVICE:                                        \
        return NODEVICE;                                                   \
      default:                                                             \
        return ApiSuccess;                                                 \
    }                                                                      \
  }
KORVA_FLOW_QUERY(DevGetAvailSampleCount, SimDevGetAvailSampleCount, ioctlSyncBufferGetAvailSamples, ApiIoctlError)
KORVA_FLOW_QUERY(DevWaitAvailSampleCount, SimDevWaitAvailSampleCount, ioctlSyncBufferWaitAvailSamples, ApiIoctlError)
KORVA_FLOW_QUERY(DevGetBufferFreeMem, SimDevGetBufferFreeMem, ioctlSyncBufferGetFreeMem, ApiSuccess)
KORVA_FLOW_QUERY(DevWaitBufferFreeMem, SimDevWaitBufferFreeMem, ioctlSyncBufferWaitFreeMem, ApiSuccess)
KORVA_FLOW_QUERY(DevGetBoardFreeMem, SimDevGetBoardFreeMem, ioctlSyncBufferGetBoardMemFree, ApiSuccess)
KORVA_FLOW_QUERY(DevGetBoardMemSize, SimDevGetBoardMemSize, ioctlSyncBufferGetBoardMemSize, ApiSuccess)
#undef KORVA_FLOW_QUERY

std::int32_t DevGetBufferCommitSamples(int nBoardNo, int buffer_select, std::uint32_t count) {
  DEV_TRACE(DevBoardBufferTrace, "DevGetBufferCommitSamples", nBoardNo, buffer_select);
  if (!validBuffer(buffer_select)) return ApiFailed;
  plat::HANDLE h = nullptr;
  if (!boardHandle(nBoardNo, h)) return ApiFailed;
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevGetBufferCommitSamples(h, buffer_select, count);
    case DEVICE_ACCESS_DRIVER:
      return ioctlSyncBufferCommitSamples(h, buffer_select, count);
    default:
      return ApiSuccess;
  }
}

std::int32_t DevSetFreeSampleCount(plat::HANDLE hDevice, int buffer_select, std::uint32_t count) {
  DEV_TRACE(DevBufferTrace, "DevSetFreeSampleCount", hDevice, buffer_select);
  if (!validBuffer(buffer_select)) return ApiFailed;
  return simulatorOrDriver([&] { return simulator().SimDevSetFreeSampleCount(hDevice, buffer_select, count); },
                           [&] { return ioctlSyncBufferSetFreeSamples(hDevice, buffer_select, count); });
}

std::int32_t DevGetCurrentStartPos(plat::HANDLE hDevice, int buffer_select, std::uint64_t* position) {
  DEV_TRACE(DevBufferTrace, "DevGetCurrentStartPos", hDevice, buffer_select);
  if (!validBuffer(buffer_select)) return ApiFailed;
  return simulatorOrDriver([&] { return simulator().SimDevGetCurrentStartPos(hDevice, buffer_select, position); },
                           [&] { return ioctlSyncBufferGetCurStartPos(hDevice, buffer_select, position); });
}

std::int32_t DevRegisterRead(plat::HANDLE hDevice, std::uint32_t barIndex, std::uint32_t offset, std::uint32_t* data) {
  DEV_TRACE(DevRegisterReadTrace, "DevRegisterRead", hDevice, barIndex, offset);
  std::int32_t result;
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      result = simulator().SimDevRegisterRead(hDevice, barIndex, offset, data);
      break;
    case DEVICE_ACCESS_DRIVER:
      result = ioctlBarGet(hDevice, barIndex, offset, data);
      break;
    case DEVICE_ACCESS_NO_DEVICE:
      result = noDeviceRegisterAccess(hDevice);
      break;
    default:
      result = ApiSuccess;
      break;
  }
  // What the output holds afterwards, also after a failed read.
  if (isLogWritten(LogKernelCalls)) {
    if (data)
      KORVA_TRACE_LOG(trace, LogKernelCalls, "       DevRegisterRead() =  uint32 *data = 0x{:08X},", *data);
    else
      KORVA_TRACE_LOG(trace, LogKernelCalls, "       DevRegisterRead() =  uint32 *data = {},",
                      korva_trace::kNotAvailable);
  }
  return result;
}

std::int32_t DevRegisterWrite(plat::HANDLE hDevice, std::uint32_t barIndex, std::uint32_t offset, std::uint32_t data) {
  DEV_TRACE(DevRegisterWriteTrace, "DevRegisterWrite", hDevice, barIndex, offset, data);
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevRegisterWrite(hDevice, barIndex, offset, data);
    case DEVICE_ACCESS_DRIVER:
      return ioctlBarSet(hDevice, barIndex, offset, data);
    case DEVICE_ACCESS_NO_DEVICE:
      return noDeviceRegisterAccess(hDevice);
    default:
      return ApiSuccess;
  }
}

// One scope: the 32-bit form opens it for both.
std::int32_t DevRegisterWrite(plat::HANDLE hDevice, std::uint32_t barIndex, std::uint32_t offset, std::uint8_t data) {
  return DevRegisterWrite(hDevice, barIndex, offset, static_cast<std::uint32_t>(data));
}

std::int32_t DevReadByteI2C(plat::HANDLE hDevice, std::uint8_t* byte, bool bStart, bool bStop) {
  DEV_TRACE(DevI2cByteTrace, "DevReadByteI2C", hDevice, bStart, bStop);
  std::int32_t m = mode();
  if ((m == DEVICE_ACCESS_SIMULATOR || m == DEVICE_ACCESS_DRIVER) && bStart) {
    invalidI2cCombination(trace);
    return ApiInvalidValue;
  }
  std::uint8_t value = 0;
  std::int32_t result;
  switch (m) {
    case DEVICE_ACCESS_SIMULATOR:
      result = simulator().SimDevReadByteI2C(hDevice, bStop, &value);
      break;
    case DEVICE_ACCESS_DRIVER:
      result = bStop ? ioctlI2cReadbyteNostartstop(hDevice, &value) : ioctlI2cReadbyteNostartnostop(hDevice, &value);
      break;
    case DEVICE_ACCESS_NO_DEVICE:
      result = ApiSuccess;
      break;
    default:
      return ApiSuccess;
  }
  if (result == ApiSuccess && byte) *byte = value;
  return result;
}

std::int32_t DevWriteByteI2C(plat::HANDLE hDevice, std::uint8_t byte, bool bStart, bool bStop) {
  DEV_TRACE(DevI2cByteTrace, "DevWriteByteI2C", hDevice, bStart, bStop);
  std::int32_t m = mode();
  if ((m == DEVICE_ACCESS_SIMULATOR || m == DEVICE_ACCESS_DRIVER) && bStart && bStop) {
    invalidI2cCombination(trace);
    return ApiInvalidValue;
  }
  switch (m) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevWriteByteI2C(hDevice, bStart, bStop, byte);
    case DEVICE_ACCESS_DRIVER:
      if (bStart) return ioctlI2cWritebyteStartnostop(hDevice, byte);
      return bStop ? ioctlI2cWritebyteNostartstop(hDevice, byte) : ioctlI2cWritebyteNostartnostop(hDevice, byte);
    default:
      return ApiSuccess;
  }
}

std::int32_t DevGetDriverVersion(plat::HANDLE hDevice, std::string& text) {
  DEV_TRACE(DevHandleTrace, "DevGetDriverVersion", hDevice);
  char buffer[128] = {};
  std::int32_t result;
  switch (mode()) {
    case DEVICE_ACCESS_DRIVER:
      result = ioctlGetVersionInfoApiVersion(hDevice, buffer, sizeof buffer);
      break;
    case DEVICE_ACCESS_NO_DEVICE:
      result = noDeviceRegisterAccess(hDevice);
      break;
    default:
      result = ApiSuccess;
      break;
  }
  buffer[sizeof buffer - 1] = '\0';
  text = buffer;
  return result;
}

std::int32_t DevSetRamPartition(plat::HANDLE hDevice, std::uint32_t fpgaIndex, std::uint32_t start, std::uint32_t end) {
  switch (mode()) {
    case DEVICE_ACCESS_DRIVER:
      return ioctlAvalonSetRamPartition(hDevice, fpgaIndex, start, end);
    case DEVICE_ACCESS_NO_DEVICE:
      return ApiUnsupportedFunction;
    default:
      return ApiSuccess;
  }
}

std::int32_t devInitDma(plat::HANDLE hDevice, std::uint32_t asyncChannel, const CanFrameMemory& memory) {
  DEV_TRACE(DevHandleTrace, "devInitDma", hDevice);
  std::uint32_t bytes = 0;
  std::int32_t m = mode();
  if ((m == DEVICE_ACCESS_SIMULATOR || m == DEVICE_ACCESS_DRIVER) && !frameBytes(memory, bytes)) return ApiInvalidValue;
  switch (m) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevInitDma(hDevice, memory.address, bytes, memory.frameCount);
    case DEVICE_ACCESS_DRIVER:
      return ioctlAsyncConfigureMemory(hDevice, memory.address, bytes, memory.frameCount, asyncChannel);
    default:
      return ApiSuccess;
  }
}

std::int32_t DevSetPXICanNumberOfChannels(plat::HANDLE hDevice, std::uint32_t asyncChannel, std::uint32_t nChannels) {
  DEV_TRACE(DevHandleTrace, "DevSetPXICanNumberOfChannels", hDevice);
  return mode() == DEVICE_ACCESS_DRIVER ? ioctlAsyncSetBackendCan(hDevice, nChannels, asyncChannel) : ApiSuccess;
}

std::int32_t DevSetPXIUARTBackend(plat::HANDLE hDevice, std::uint32_t asyncChannel) {
  DEV_TRACE(DevHandleTrace, "DevSetPXIUARTBackend", hDevice);
  return mode() == DEVICE_ACCESS_DRIVER ? ioctlAsyncSetBackendUart(hDevice, asyncChannel) : ApiSuccess;
}

// Asynchronous engine operations whose simulator answer is SimDevAsyncOk.
#define KORVA_ASYNC_OP(NAME, IOCTL)                                     \
  std::int32_t NAME(plat::HANDLE hDevice, std::uint32_t asyncChannel) { \
    DEV_TRACE(DevHandleTrace, #NAME, hDevice);                          \
    switch (mode()) {                                                   \
      case DEVICE_ACCESS_SIMULATOR:                                     \
        return simulator().SimDevAsyncOk(hDevice);                      \
      case DEVICE_ACCESS_DRIVER:                                        \
        return IOCTL(hDevice, asyncChannel);                            \
      default:                                                          \
        return ApiSuccess;                                              \
    }                                                                   \
  }
KORVA_ASYNC_OP(DevOpenPxiCan, ioctlAsyncDmaStart)
KORVA_ASYNC_OP(DevClosePxiCan, ioctlAsyncDmaStop)
KORVA_ASYNC_OP(DevOpenDmaUart, ioctlAsyncUartStart)
KORVA_ASYNC_OP(DevStopDmaUart, ioctlAsyncDmaStop)
#undef KORVA_ASYNC_OP

std::int32_t DevSetPropPxiCan(plat::HANDLE hDevice, std::uint32_t asyncChannel, int nChannelNo,
                              const BOARD_CAN_CHANNEL_PROP_EX& s) {
  DEV_TRACE(DevCanChannelTrace, "DevSetPropPxiCan", hDevice, nChannelNo);
  std::int32_t m = mode();
  if (m != DEVICE_ACCESS_SIMULATOR && m != DEVICE_ACCESS_DRIVER) return ApiSuccess;
  if (s.Mode > 2) return ApiCANBadCounter;
  if (m == DEVICE_ACCESS_DRIVER)
    return ioctlAsyncCanConfigureChannel(hDevice, asyncChannel, static_cast<std::uint8_t>(nChannelNo), s.Cnf1, s.Cnf2,
                                         s.Cnf3, s.ListenOnly, s.ListenOnly ? 0 : s.Flag2,
                                         static_cast<std::uint8_t>(s.Mode));
  IfSimDeviceEntries& entries = simulator();
  std::int32_t result = entries.SimDevSetPropPxiCan(hDevice, nChannelNo, s);
  if (result != ApiSuccess) return result;
  return entries.SimDevConfigureCanChannel(hDevice, nChannelNo, s.Cnf1, s.Cnf2, s.Cnf3, s.ListenOnly, s.Mode);
}

std::int32_t DevStartPxiCan(plat::HANDLE hDevice, std::uint32_t asyncChannel, int nChannelNo) {
  DEV_TRACE(DevCanChannelTrace, "DevStartPxiCan", hDevice, nChannelNo);
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevStartPxiCan(hDevice, nChannelNo);
    case DEVICE_ACCESS_DRIVER:
      return ioctlAsyncCanStartChannel(hDevice, nChannelNo, asyncChannel);
    default:
      return ApiSuccess;
  }
}

std::int32_t DevStopPxiCan(plat::HANDLE hDevice, std::uint32_t asyncChannel, int nChannelNo) {
  DEV_TRACE(DevCanChannelTrace, "DevStopPxiCan", hDevice, nChannelNo);
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevStopPxiCan(hDevice, nChannelNo);
    case DEVICE_ACCESS_DRIVER:
      return ioctlAsyncCanStopChannel(hDevice, nChannelNo, asyncChannel);
    default:
      return ApiSuccess;
  }
}

std::int32_t DevCanWrite(plat::HANDLE hDevice, std::uint32_t asyncChannel, bool frameFlag,
                         const CanFrameFields& frame) {
  DEV_TRACE(DevHandleTrace, "DevCanWrite", hDevice);
  std::int32_t m = mode();
  if (m != DEVICE_ACCESS_SIMULATOR && m != DEVICE_ACCESS_DRIVER) return ApiSuccess;
  auto record =
      makeCanFrameRecord(frame.port, frame.extended, frame.remote, frameFlag, frame.id, frame.length, frame.data);
  if (!record) return ApiInvalidValue;
  if (m == DEVICE_ACCESS_SIMULATOR) return simulator().SimDevCanWrite(hDevice, asyncChannel, *record);
  return ioctlAsyncCanSendFrame(hDevice, asyncChannel, *record);
}

std::int32_t DevStartDmaUart(plat::HANDLE hDevice, std::uint32_t asyncChannel) {
  DEV_TRACE(DevHandleTrace, "DevStartDmaUart", hDevice);
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevStartDmaUart(hDevice, asyncChannel);
    case DEVICE_ACCESS_DRIVER:
      return ioctlAsyncDmaStart(hDevice, asyncChannel);
    default:
      return ApiSuccess;
  }
}

std::int32_t DevCloseDmaUart(plat::HANDLE hDevice) {
  DEV_TRACE(DevHandleTrace, "DevCloseDmaUart", hDevice);
  return ApiSuccess;
}

std::int32_t DevSetAsyncPollTime(plat::HANDLE hDevice, std::uint32_t asyncChannel, std::uint32_t milliseconds) {
  std::int32_t m = mode();
  if (m == DEVICE_ACCESS_DRIVER || m == DEVICE_ACCESS_NO_DEVICE)
    return ioctlAsyncSetPollTimeMs(hDevice, asyncChannel, milliseconds);
  return ApiSuccess;
}

std::int32_t _async_read(plat::HANDLE hDevice, std::uint32_t asyncChannel, std::uint32_t* firstFrame,
                         std::uint32_t* frameCount, std::uint32_t maxFrames) {
  DEV_TRACE(DevHandleTrace, "_async_read", hDevice);
  std::uint32_t first = 0, count = 0;
  std::int32_t result;
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      result = simulator().SimDevAsyncRead(hDevice, &first, &count);
      break;
    case DEVICE_ACCESS_DRIVER: {
      std::uint64_t address = 0;  // not passed on
      result = ioctlAsyncPollFrames(hDevice, asyncChannel, &address, &first, &count, false, false);
      break;
    }
    default:
      result = ApiSuccess;
      break;  // no device: no frames
  }
  if (result == ApiSuccess) {
    if (maxFrames != 0 && maxFrames < count) count = maxFrames;
    if (firstFrame) *firstFrame = first;
    if (frameCount) *frameCount = count;
  }
  return result;
}

std::int32_t _async_set_free_sample_count(plat::HANDLE hDevice, std::uint32_t asyncChannel, std::uint32_t frames) {
  DEV_TRACE(DevHandleTrace, "_async_set_free_sample_count", hDevice);
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevAsyncSetFreeSampleCount(hDevice, frames);
    case DEVICE_ACCESS_DRIVER:
      return ioctlAsyncConsumeFrames(hDevice, frames, asyncChannel);
    default:
      return ApiSuccess;
  }
}

std::int32_t devInitTxBuffer(plat::HANDLE hDevice, int nChannelNo, const CanFrameMemory& memory) {
  DEV_TRACE(DevHandleTrace, "devInitTxBuffer", hDevice);
  std::uint32_t bytes = 0;
  std::int32_t m = mode();
  if ((m == DEVICE_ACCESS_SIMULATOR || m == DEVICE_ACCESS_DRIVER) && !frameBytes(memory, bytes)) return ApiInvalidValue;
  switch (m) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevInitTxBuffer(hDevice, nChannelNo, memory.address, bytes, memory.frameCount);
    case DEVICE_ACCESS_DRIVER:
      return ioctlAsyncConfigureTxMemory(hDevice, memory.address, bytes, memory.frameCount, nChannelNo);
    default:
      return ApiSuccess;
  }
}

std::int32_t DevCanTxStart(plat::HANDLE hDevice, int nChannelNo) {
  switch (mode()) {
    case DEVICE_ACCESS_DRIVER:
      return ioctlAsyncCanTxStart(hDevice, nChannelNo);
    case DEVICE_ACCESS_NO_DEVICE:
      return ApiUnsupportedFunction;
    default:
      return ApiSuccess;
  }
}

std::int32_t DevCanTxStop(plat::HANDLE hDevice, int nChannelNo) {
  switch (mode()) {
    case DEVICE_ACCESS_DRIVER:
      return ioctlAsyncCanTxStop(hDevice, nChannelNo);
    case DEVICE_ACCESS_NO_DEVICE:
      return ApiUnsupportedFunction;
    default:
      return ApiSuccess;
  }
}

std::int32_t DevCanTxCommitFrames(plat::HANDLE hDevice, int nChannelNo, std::uint32_t frames) {
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevCanTxCommitFrames(hDevice, nChannelNo, frames);
    case DEVICE_ACCESS_DRIVER:
      return ioctlAsyncCanTxCommitFrames(hDevice, nChannelNo, frames);
    case DEVICE_ACCESS_NO_DEVICE:
      return ApiUnsupportedFunction;
    default:
      return ApiSuccess;
  }
}

std::int32_t DevCanTxGetFramesBuffAvail(plat::HANDLE hDevice, int nChannelNo, std::uint32_t* frames) {
  if (!frames) return ApiNullParam;
  *frames = 0;
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevCanTxGetFramesBuffAvail(hDevice, nChannelNo, frames);
    case DEVICE_ACCESS_DRIVER:
      return ioctlAsyncCanTxGetFramesBuffAvail(hDevice, nChannelNo, frames);
    case DEVICE_ACCESS_NO_DEVICE:
      return ApiUnsupportedFunction;
    default:
      return ApiSuccess;
  }
}

std::int32_t DevCanTxGetWritePtr(plat::HANDLE hDevice, int nChannelNo, std::uint64_t* address) {
  if (!address) return ApiNullParam;
  *address = 0;
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevCanTxGetWritePtr(hDevice, nChannelNo, address);
    case DEVICE_ACCESS_DRIVER:
      return ioctlAsyncCanTxGetWritePtr(hDevice, nChannelNo, address);
    case DEVICE_ACCESS_NO_DEVICE:
      return ApiUnsupportedFunction;
    default:
      return ApiSuccess;
  }
}

bool DevGetSlotNumber(int nBoardNo, int* pSlotNo) {
  korva_trace::DevGetSlotNumberTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "DevGetSlotNumber", nBoardNo,
                                           pSlotNo);
  constexpr int kHwAddress = 2;
  constexpr std::uint32_t kClock = 0x4000000u;
  // Without the expander code the slot is not read (100011).
  int result = korva_seams::initPCA9554(nBoardNo, kHwAddress, kClock, 0x1F, 0);
  std::uint8_t input = 0;
  if (result == 0) result = mergeResult(result, korva_seams::getPCA9554(nBoardNo, kHwAddress, kClock, 0, &input));
  if (result < 0)
    KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(result));
  else if (result > 0)
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(result));
  if (result <= 0 && pSlotNo) *pSlotNo = input & 0x1F;
  if (isLogWritten(LogFuncCalls)) {
    char line[96];
    if (pSlotNo)
      std::snprintf(line, sizeof line, " uint32* reinterpret_cast<uint32*>(pSlotNo) = 0x%08X (0x%p),",
                    static_cast<unsigned>(*pSlotNo), static_cast<const void*>(pSlotNo));
    else
      std::snprintf(line, sizeof line, " uint32* reinterpret_cast<uint32*>(pSlotNo) = *NA* (0x%p),",
                    static_cast<const void*>(pSlotNo));
    KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, line);
  }
  return result <= 0;
}
