// Mode dispatch of the device access layer and the board reset walk.
#include "DevAccess.h"

#include <atomic>
#include <stdexcept>

#include "ApiLog.h"
#include "DeviceEnum.h"
#include "TraceArguments.h"
#include "korva_core/Seams.h"
#include "plat/system.h"

namespace {

// Written only during discovery and simulation set-up (under the API lock);
// read on every call, also from polling threads.
std::atomic<std::int32_t> g_deviceAccessMode{DEVICE_ACCESS_DRIVER};

// The simulator's entries live as long as the library.
IfSimDeviceEntries& simulator() {
  return korva_seams::simDeviceEntries();
}

bool validBuffer(int buffer) { return buffer == 0 || buffer == 1; }

std::int32_t noDeviceRegisterAccess(plat::HANDLE h) {
  return isValidDeviceHandle(h) ? ApiIoctlError : ApiFixmeError;
}

// The handle of a board index; false for an index outside the records.
bool boardHandle(int nBoardNo, plat::HANDLE& h) {
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return false;
  h = g_boardProps[nBoardNo].hDevice;
  return true;
}

std::int32_t mode() { return g_deviceAccessMode.load(std::memory_order_relaxed); }

void invalidI2cCombination() {
  KORVA_LOG(LogOnError, "Invalid combination of bStart and bStop");
}

int mergeResult(int earlier, int later) { return (earlier != 0 && later <= 0) ? earlier : later; }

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

std::int32_t DevDeviceOpen(int device_no, const char* /*pDriverName*/, BOARD_PROP& record) {
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevDeviceOpen(device_no);
    case DEVICE_ACCESS_DRIVER: {
      plat::HANDLE h = openDeviceInterface(device_no);
      if (isValidDeviceHandle(h)) {
        record.hDevice = h;
        return ApiSuccess;
      }
      std::string message = plat::errorText(plat::GetLastError()).substr(0, 255);
      if (!message.empty()) message.pop_back();
      if (isLogWritten(LogKernelCalls)) {
        TraceLineBuffer line("open device: ");
        korva_trace::appendItem<korva_trace::TraceCString<"char* the_msg">>(line, message.c_str());
        writeWithSeverity(getDevLogger(), LogSeverity::Scope, KORVA_LOG_SOURCE, line.view());
      }
      return ApiInvalidDeviceInfo;
    }
    case DEVICE_ACCESS_NO_DEVICE: record.hDevice = nullptr; return ApiSuccess;
    default: return ApiFailed;
  }
}

std::int32_t DevDeviceClose(plat::HANDLE hDevice) {
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevDeviceClose(hDevice);
    case DEVICE_ACCESS_DRIVER: closeDeviceHandle(hDevice); return ApiSuccess;
    case DEVICE_ACCESS_NO_DEVICE: return ApiSuccess;
    default: return ApiFailed;
  }
}

std::int32_t DevDeviceClose(BOARD_PROP& record) {
  std::int32_t m = mode();
  std::int32_t result = DevDeviceClose(record.hDevice);
  if (m == DEVICE_ACCESS_DRIVER || m == DEVICE_ACCESS_NO_DEVICE) record.hDevice = plat::INVALID_HANDLE_VALUE;
  return result;
}

std::int32_t DevPciBoardReset() {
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
    result = mode() == DEVICE_ACCESS_DRIVER ? ioctlPciBoardReset(record.hDevice) : ApiSuccess;
    if (result != ApiSuccess) {
      noteFailure(result);
      record.Opened = false;
      DevDeviceClose(record);
      continue;
    }
    record.DeviceIndex = i;
    record.Opened = true;
    // Without the board description code the type word stays unread.
    korva_seams::TypeInfoFromFPGA(a);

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
  return mode() == DEVICE_ACCESS_SIMULATOR ? simulator().SimDevAcqStart(hDevice) : ApiSuccess;
}

std::int32_t DevPrepareAcqStop(plat::HANDLE /*hDevice*/) {
  return mode() == DEVICE_ACCESS_NO_DEVICE ? ApiIoctlError : ApiSuccess;
}

std::int32_t DevFinishAcqStop(plat::HANDLE hDevice) {
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevFinishAcqStop(hDevice);
    case DEVICE_ACCESS_DRIVER: return ioctlSyncFinishAcqStop(hDevice, 0);
    case DEVICE_ACCESS_NO_DEVICE: return ApiIoctlError;
    default: return ApiSuccess;
  }
}

#define KORVA_DMA_OP(NAME, SIMCALL, IOCTL)                     \
  std::int32_t NAME(plat::HANDLE hDevice, int buffer_select) { \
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
  if (!validBuffer(buffer_select)) return ApiFailed;
  return mode() == DEVICE_ACCESS_DRIVER ? ioctlSyncDmaClearOverflow(hDevice, buffer_select) : ApiSuccess;
}

std::int32_t devDmaBufferInit(plat::HANDLE hDevice, int buffer_select, std::uint64_t nBuffer, std::uint32_t scanSize,
                              std::uint32_t blockSize, std::uint32_t nBlockCount) {
  if (!validBuffer(buffer_select)) return ApiFailed;
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevDmaBufferInit(hDevice, buffer_select, nBuffer, scanSize, blockSize, nBlockCount);
    case DEVICE_ACCESS_DRIVER:
      return ioctlSyncDmaBufferInit(hDevice, nBuffer, scanSize, blockSize, nBlockCount, buffer_select);
    case DEVICE_ACCESS_NO_DEVICE: return noDeviceRegisterAccess(hDevice);
    default: return ApiSuccess;
  }
}

std::int32_t devDmaBufferGet(plat::HANDLE hDevice, int buffer_select, std::uint64_t* nBuffer, std::uint32_t* scanSize,
                             std::uint32_t* blockSize, std::uint32_t* nBlockCount) {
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
    case DEVICE_ACCESS_NO_DEVICE: return noDeviceRegisterAccess(hDevice);
    default: return ApiSuccess;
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
  if (!validBuffer(buffer_select)) return ApiFailed;
  if (buffer_size) *buffer_size = 0;
  return mode() == DEVICE_ACCESS_NO_DEVICE ? noDeviceRegisterAccess(hDevice) : ApiSuccess;
}

// Buffer flow by board index. `noDevice` is the answer of mode 2.
#define KORVA_FLOW_QUERY(NAME, SIMCALL, IOCTL, NODEVICE)                   \
  std::int32_t NAME(int nBoardNo, int buffer_select, std::uint32_t* out) { \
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
  if (!validBuffer(buffer_select)) return ApiFailed;
  plat::HANDLE h = nullptr;
  if (!boardHandle(nBoardNo, h)) return ApiFailed;
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevGetBufferCommitSamples(h, buffer_select, count);
    case DEVICE_ACCESS_DRIVER: return ioctlSyncBufferCommitSamples(h, buffer_select, count);
    default: return ApiSuccess;
  }
}

std::int32_t DevSetFreeSampleCount(plat::HANDLE hDevice, int buffer_select, std::uint32_t count) {
  if (!validBuffer(buffer_select)) return ApiFailed;
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevSetFreeSampleCount(hDevice, buffer_select, count);
    case DEVICE_ACCESS_DRIVER: return ioctlSyncBufferSetFreeSamples(hDevice, buffer_select, count);
    case DEVICE_ACCESS_NO_DEVICE: return ApiIoctlError;
    default: return ApiSuccess;
  }
}

std::int32_t DevGetCurrentStartPos(plat::HANDLE hDevice, int buffer_select, std::uint64_t* position) {
  if (!validBuffer(buffer_select)) return ApiFailed;
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevGetCurrentStartPos(hDevice, buffer_select, position);
    case DEVICE_ACCESS_DRIVER: return ioctlSyncBufferGetCurStartPos(hDevice, buffer_select, position);
    case DEVICE_ACCESS_NO_DEVICE: return ApiIoctlError;
    default: return ApiSuccess;
  }
}

std::int32_t DevRegisterRead(plat::HANDLE hDevice, std::uint32_t barIndex, std::uint32_t offset, std::uint32_t* data) {
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevRegisterRead(hDevice, barIndex, offset, data);
    case DEVICE_ACCESS_DRIVER: return ioctlBarGet(hDevice, barIndex, offset, data);
    case DEVICE_ACCESS_NO_DEVICE: return noDeviceRegisterAccess(hDevice);
    default: return ApiSuccess;
  }
}

std::int32_t DevRegisterWrite(plat::HANDLE hDevice, std::uint32_t barIndex, std::uint32_t offset, std::uint32_t data) {
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevRegisterWrite(hDevice, barIndex, offset, data);
    case DEVICE_ACCESS_DRIVER: return ioctlBarSet(hDevice, barIndex, offset, data);
    case DEVICE_ACCESS_NO_DEVICE: return noDeviceRegisterAccess(hDevice);
    default: return ApiSuccess;
  }
}

std::int32_t DevRegisterWrite(plat::HANDLE hDevice, std::uint32_t barIndex, std::uint32_t offset, std::uint8_t data) {
  return DevRegisterWrite(hDevice, barIndex, offset, static_cast<std::uint32_t>(data));
}

std::int32_t DevReadByteI2C(plat::HANDLE hDevice, std::uint8_t* byte, bool bStart, bool bStop) {
  std::int32_t m = mode();
  if ((m == DEVICE_ACCESS_SIMULATOR || m == DEVICE_ACCESS_DRIVER) && bStart) {
    invalidI2cCombination();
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
    case DEVICE_ACCESS_NO_DEVICE: result = ApiSuccess; break;
    default: return ApiSuccess;
  }
  if (result == ApiSuccess && byte) *byte = value;
  return result;
}

std::int32_t DevWriteByteI2C(plat::HANDLE hDevice, std::uint8_t byte, bool bStart, bool bStop) {
  std::int32_t m = mode();
  if ((m == DEVICE_ACCESS_SIMULATOR || m == DEVICE_ACCESS_DRIVER) && bStart && bStop) {
    invalidI2cCombination();
    return ApiInvalidValue;
  }
  switch (m) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevWriteByteI2C(hDevice, bStart, bStop, byte);
    case DEVICE_ACCESS_DRIVER:
      if (bStart) return ioctlI2cWritebyteStartnostop(hDevice, byte);
      return bStop ? ioctlI2cWritebyteNostartstop(hDevice, byte) : ioctlI2cWritebyteNostartnostop(hDevice, byte);
    default: return ApiSuccess;
  }
}

std::int32_t DevGetDriverVersion(plat::HANDLE hDevice, std::string& text) {
  char buffer[128] = {};
  std::int32_t result;
  switch (mode()) {
    case DEVICE_ACCESS_DRIVER: result = ioctlGetVersionInfoApiVersion(hDevice, buffer, sizeof buffer); break;
    case DEVICE_ACCESS_NO_DEVICE: result = noDeviceRegisterAccess(hDevice); break;
    default: result = ApiSuccess; break;
  }
  buffer[sizeof buffer - 1] = '\0';
  text = buffer;
  return result;
}

std::int32_t DevSetRamPartition(plat::HANDLE hDevice, std::uint32_t fpgaIndex, std::uint32_t start, std::uint32_t end) {
  switch (mode()) {
    case DEVICE_ACCESS_DRIVER: return ioctlAvalonSetRamPartition(hDevice, fpgaIndex, start, end);
    case DEVICE_ACCESS_NO_DEVICE: return ApiUnsupportedFunction;
    default: return ApiSuccess;
  }
}

std::int32_t devInitDma(plat::HANDLE hDevice, std::uint32_t asyncChannel, const CanFrameMemory& memory) {
  std::uint32_t bytes = 0;
  std::int32_t m = mode();
  if ((m == DEVICE_ACCESS_SIMULATOR || m == DEVICE_ACCESS_DRIVER) && !frameBytes(memory, bytes)) return ApiInvalidValue;
  switch (m) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevInitDma(hDevice, memory.address, bytes, memory.frameCount);
    case DEVICE_ACCESS_DRIVER:
      return ioctlAsyncConfigureMemory(hDevice, memory.address, bytes, memory.frameCount, asyncChannel);
    default: return ApiSuccess;
  }
}

std::int32_t DevSetPXICanNumberOfChannels(plat::HANDLE hDevice, std::uint32_t asyncChannel, std::uint32_t nChannels) {
  return mode() == DEVICE_ACCESS_DRIVER ? ioctlAsyncSetBackendCan(hDevice, nChannels, asyncChannel) : ApiSuccess;
}

std::int32_t DevSetPXIUARTBackend(plat::HANDLE hDevice, std::uint32_t asyncChannel) {
  return mode() == DEVICE_ACCESS_DRIVER ? ioctlAsyncSetBackendUart(hDevice, asyncChannel) : ApiSuccess;
}

// Asynchronous engine operations whose simulator answer is SimDevAsyncOk.
#define KORVA_ASYNC_OP(NAME, IOCTL)                                     \
  std::int32_t NAME(plat::HANDLE hDevice, std::uint32_t asyncChannel) { \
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
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevStartPxiCan(hDevice, nChannelNo);
    case DEVICE_ACCESS_DRIVER: return ioctlAsyncCanStartChannel(hDevice, nChannelNo, asyncChannel);
    default: return ApiSuccess;
  }
}

std::int32_t DevStopPxiCan(plat::HANDLE hDevice, std::uint32_t asyncChannel, int nChannelNo) {
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevStopPxiCan(hDevice, nChannelNo);
    case DEVICE_ACCESS_DRIVER: return ioctlAsyncCanStopChannel(hDevice, nChannelNo, asyncChannel);
    default: return ApiSuccess;
  }
}

std::int32_t DevCanWrite(plat::HANDLE hDevice, std::uint32_t asyncChannel, bool frameFlag,
                         const CanFrameFields& frame) {
  std::int32_t m = mode();
  if (m != DEVICE_ACCESS_SIMULATOR && m != DEVICE_ACCESS_DRIVER) return ApiSuccess;
  auto record = makeCanFrameRecord(frame.port, frame.extended, frame.remote, frameFlag, frame.id, frame.length,
                                   frame.data);
  if (!record) return ApiInvalidValue;
  if (m == DEVICE_ACCESS_SIMULATOR) return simulator().SimDevCanWrite(hDevice, asyncChannel, *record);
  return ioctlAsyncCanSendFrame(hDevice, asyncChannel, *record);
}

std::int32_t DevStartDmaUart(plat::HANDLE hDevice, std::uint32_t asyncChannel) {
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevStartDmaUart(hDevice, asyncChannel);
    case DEVICE_ACCESS_DRIVER: return ioctlAsyncDmaStart(hDevice, asyncChannel);
    default: return ApiSuccess;
  }
}

std::int32_t DevCloseDmaUart(plat::HANDLE /*hDevice*/) { return ApiSuccess; }

std::int32_t DevSetAsyncPollTime(plat::HANDLE hDevice, std::uint32_t asyncChannel, std::uint32_t milliseconds) {
  std::int32_t m = mode();
  if (m == DEVICE_ACCESS_DRIVER || m == DEVICE_ACCESS_NO_DEVICE)
    return ioctlAsyncSetPollTimeMs(hDevice, asyncChannel, milliseconds);
  return ApiSuccess;
}

std::int32_t _async_read(plat::HANDLE hDevice, std::uint32_t asyncChannel, std::uint32_t* firstFrame,
                         std::uint32_t* frameCount, std::uint32_t maxFrames) {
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
    default: result = ApiSuccess; break;  // no device: no frames
  }
  if (result == ApiSuccess) {
    if (maxFrames != 0 && maxFrames < count) count = maxFrames;
    if (firstFrame) *firstFrame = first;
    if (frameCount) *frameCount = count;
  }
  return result;
}

std::int32_t _async_set_free_sample_count(plat::HANDLE hDevice, std::uint32_t asyncChannel, std::uint32_t frames) {
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevAsyncSetFreeSampleCount(hDevice, frames);
    case DEVICE_ACCESS_DRIVER: return ioctlAsyncConsumeFrames(hDevice, frames, asyncChannel);
    default: return ApiSuccess;
  }
}

std::int32_t devInitTxBuffer(plat::HANDLE hDevice, int nChannelNo, const CanFrameMemory& memory) {
  std::uint32_t bytes = 0;
  std::int32_t m = mode();
  if ((m == DEVICE_ACCESS_SIMULATOR || m == DEVICE_ACCESS_DRIVER) && !frameBytes(memory, bytes)) return ApiInvalidValue;
  switch (m) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevInitTxBuffer(hDevice, nChannelNo, memory.address, bytes, memory.frameCount);
    case DEVICE_ACCESS_DRIVER:
      return ioctlAsyncConfigureTxMemory(hDevice, memory.address, bytes, memory.frameCount, nChannelNo);
    default: return ApiSuccess;
  }
}

std::int32_t DevCanTxStart(plat::HANDLE hDevice, int nChannelNo) {
  switch (mode()) {
    case DEVICE_ACCESS_DRIVER: return ioctlAsyncCanTxStart(hDevice, nChannelNo);
    case DEVICE_ACCESS_NO_DEVICE: return ApiUnsupportedFunction;
    default: return ApiSuccess;
  }
}

std::int32_t DevCanTxStop(plat::HANDLE hDevice, int nChannelNo) {
  switch (mode()) {
    case DEVICE_ACCESS_DRIVER: return ioctlAsyncCanTxStop(hDevice, nChannelNo);
    case DEVICE_ACCESS_NO_DEVICE: return ApiUnsupportedFunction;
    default: return ApiSuccess;
  }
}

std::int32_t DevCanTxCommitFrames(plat::HANDLE hDevice, int nChannelNo, std::uint32_t frames) {
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevCanTxCommitFrames(hDevice, nChannelNo, frames);
    case DEVICE_ACCESS_DRIVER: return ioctlAsyncCanTxCommitFrames(hDevice, nChannelNo, frames);
    case DEVICE_ACCESS_NO_DEVICE: return ApiUnsupportedFunction;
    default: return ApiSuccess;
  }
}

std::int32_t DevCanTxGetFramesBuffAvail(plat::HANDLE hDevice, int nChannelNo, std::uint32_t* frames) {
  if (!frames) return ApiNullParam;
  *frames = 0;
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevCanTxGetFramesBuffAvail(hDevice, nChannelNo, frames);
    case DEVICE_ACCESS_DRIVER: return ioctlAsyncCanTxGetFramesBuffAvail(hDevice, nChannelNo, frames);
    case DEVICE_ACCESS_NO_DEVICE: return ApiUnsupportedFunction;
    default: return ApiSuccess;
  }
}

std::int32_t DevCanTxGetWritePtr(plat::HANDLE hDevice, int nChannelNo, std::uint64_t* address) {
  if (!address) return ApiNullParam;
  *address = 0;
  switch (mode()) {
    case DEVICE_ACCESS_SIMULATOR:
      return simulator().SimDevCanTxGetWritePtr(hDevice, nChannelNo, address);
    case DEVICE_ACCESS_DRIVER: return ioctlAsyncCanTxGetWritePtr(hDevice, nChannelNo, address);
    case DEVICE_ACCESS_NO_DEVICE: return ApiUnsupportedFunction;
    default: return ApiSuccess;
  }
}

bool DevGetSlotNumber(int nBoardNo, int* pSlotNo) {
  constexpr int kHwAddress = 2;
  constexpr std::uint32_t kClock = 0x4000000u;
  // Without the expander code the slot is not read (100011).
  int result = korva_seams::initPCA9554(nBoardNo, kHwAddress, kClock, 0x1F, 0);
  std::uint8_t input = 0;
  if (result == 0) result = mergeResult(result, korva_seams::getPCA9554(nBoardNo, kHwAddress, kClock, 0, &input));
  if (result < 0)
    KORVA_LOG(LogOnWarning, "DevGetSlotNumber: warning {}", result);
  else if (result > 0)
    KORVA_LOG(LogOnError, "DevGetSlotNumber: error {}", result);
  if (result <= 0 && pSlotNo) *pSlotNo = input & 0x1F;
  return result <= 0;
}
