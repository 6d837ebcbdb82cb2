// Device-access mode 1: every operation is one request record sent to the
// board driver through the device handle (the request wrappers of
// KorvaIoctl.h, which write their outputs only on 512); opening and closing
// go through the device interface.
#include <cstring>
#include <string>

#include "ApiLog.h"
#include "DevAccessTable.h"
#include "DeviceEnum.h"
#include "FailedDeviceWatch.h"
#include "TraceArguments.h"
#include "plat/system.h"

namespace {
namespace driver_access {

// A valid handle goes into the record; a failed open logs the system's text
// for the last error.
std::int32_t deviceOpen(korva_trace::DevDeviceOpenTrace& trace, int deviceNo, BOARD_PROP& record) {
  std::string path;
  plat::HANDLE h = openDeviceInterface(deviceNo, &path);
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

std::int32_t deviceClose(plat::HANDLE h) {
  forgetFailedDevice(h);
  closeDeviceHandle(h);
  return ApiSuccess;
}

std::int32_t finishAcqStop(plat::HANDLE h) { return ioctlSyncFinishAcqStop(h, 0); }

std::int32_t dmaOpen(plat::HANDLE h, int buffer) { return ioctlSyncDmaAlloc(h, buffer); }
std::int32_t dmaStart(plat::HANDLE h, int buffer) { return ioctlSyncDmaStart(h, buffer); }
std::int32_t dmaClose(plat::HANDLE h, int buffer) { return ioctlSyncDmaPartialClose(h, buffer); }
std::int32_t clearBufferError(plat::HANDLE h, int buffer) { return ioctlSyncDmaClearOverflow(h, buffer); }

std::int32_t dmaBufferInit(plat::HANDLE h, int buffer, std::uint64_t address, std::uint32_t scanSize,
                           std::uint32_t blockSize, std::uint32_t blockCount) {
  return ioctlSyncDmaBufferInit(h, address, scanSize, blockSize, blockCount, buffer);
}

std::int32_t dmaBufferGet(plat::HANDLE h, int buffer, std::uint64_t* address, std::uint32_t* scanSize,
                          std::uint32_t* blockSize, std::uint32_t* blockCount) {
  return ioctlSyncDmaBufferGetEditable(h, buffer, address, scanSize, blockSize, blockCount);
}

std::int32_t getAvailSampleCount(plat::HANDLE h, int buffer, std::uint32_t* count) {
  return ioctlSyncBufferGetAvailSamples(h, buffer, count);
}
// Blocks in the driver.
std::int32_t waitAvailSampleCount(plat::HANDLE h, int buffer, std::uint32_t* count) {
  return ioctlSyncBufferWaitAvailSamples(h, buffer, count);
}
std::int32_t setFreeSampleCount(plat::HANDLE h, int buffer, std::uint32_t count) {
  return ioctlSyncBufferSetFreeSamples(h, buffer, count);
}
std::int32_t getCurrentStartPos(plat::HANDLE h, int buffer, std::uint64_t* position) {
  return ioctlSyncBufferGetCurStartPos(h, buffer, position);
}
std::int32_t getBufferFreeMem(plat::HANDLE h, int buffer, std::uint32_t* free) {
  return ioctlSyncBufferGetFreeMem(h, buffer, free);
}
std::int32_t waitBufferFreeMem(plat::HANDLE h, int buffer, std::uint32_t* free) {
  return ioctlSyncBufferWaitFreeMem(h, buffer, free);
}
std::int32_t getBufferCommitSamples(plat::HANDLE h, int buffer, std::uint32_t count) {
  return ioctlSyncBufferCommitSamples(h, buffer, count);
}
std::int32_t getBoardFreeMem(plat::HANDLE h, int buffer, std::uint32_t* free) {
  return ioctlSyncBufferGetBoardMemFree(h, buffer, free);
}
std::int32_t getBoardMemSize(plat::HANDLE h, int buffer, std::uint32_t* size) {
  return ioctlSyncBufferGetBoardMemSize(h, buffer, size);
}

std::int32_t readByteI2C(korva_trace::DevI2cByteTrace& trace, plat::HANDLE h, std::uint8_t* byte, bool start,
                         bool stop) {
  if (refuseI2cCombination(trace, start)) return ApiInvalidValue;
  return stop ? ioctlI2cReadbyteNostartstop(h, byte) : ioctlI2cReadbyteNostartnostop(h, byte);
}

std::int32_t writeByteI2C(korva_trace::DevI2cByteTrace& trace, plat::HANDLE h, std::uint8_t byte, bool start,
                          bool stop) {
  if (refuseI2cCombination(trace, start && stop)) return ApiInvalidValue;
  if (start) return ioctlI2cWritebyteStartnostop(h, byte);
  return stop ? ioctlI2cWritebyteNostartstop(h, byte) : ioctlI2cWritebyteNostartnostop(h, byte);
}

std::int32_t initDma(plat::HANDLE h, std::uint32_t asyncChannel, const CanFrameMemory& memory) {
  std::optional<std::uint32_t> bytes = frameMemoryBytes(memory);
  if (!bytes) return ApiInvalidValue;
  return ioctlAsyncConfigureMemory(h, memory.address, *bytes, memory.frameCount, asyncChannel);
}

std::int32_t setCanBackend(plat::HANDLE h, std::uint32_t asyncChannel, std::uint32_t canChannels) {
  return ioctlAsyncSetBackendCan(h, canChannels, asyncChannel);
}

// The second flag is not sent together with the first.
std::int32_t setPropPxiCan(plat::HANDLE h, std::uint32_t asyncChannel, int canChannel,
                           const BOARD_CAN_CHANNEL_PROP_EX& s) {
  if (!validCanChannelMode(s)) return ApiCANBadCounter;
  return ioctlAsyncCanConfigureChannel(h, asyncChannel, static_cast<std::uint8_t>(canChannel), s.Cnf1, s.Cnf2, s.Cnf3,
                                       s.ListenOnly, s.ListenOnly ? 0 : s.Flag2, static_cast<std::uint8_t>(s.Mode));
}

std::int32_t startPxiCan(plat::HANDLE h, std::uint32_t asyncChannel, int canChannel) {
  return ioctlAsyncCanStartChannel(h, canChannel, asyncChannel);
}
std::int32_t stopPxiCan(plat::HANDLE h, std::uint32_t asyncChannel, int canChannel) {
  return ioctlAsyncCanStopChannel(h, canChannel, asyncChannel);
}

std::int32_t canWrite(plat::HANDLE h, std::uint32_t asyncChannel, bool frameFlag, const CanFrameFields& frame) {
  std::optional<CanTxFrame> record = canTxFrameOf(frameFlag, frame);
  if (!record) return ApiInvalidValue;
  return ioctlAsyncCanSendFrame(h, asyncChannel, *record);
}

// Polls without waiting and without wrapping; the first frame's address
// is not passed on.
std::int32_t asyncRead(plat::HANDLE h, std::uint32_t asyncChannel, std::uint32_t* firstFrame,
                       std::uint32_t* frameCount) {
  std::uint64_t address = 0;
  return ioctlAsyncPollFrames(h, asyncChannel, &address, firstFrame, frameCount, false, false);
}

std::int32_t asyncSetFreeSampleCount(plat::HANDLE h, std::uint32_t asyncChannel, std::uint32_t frames) {
  return ioctlAsyncConsumeFrames(h, frames, asyncChannel);
}

std::int32_t initTxBuffer(plat::HANDLE h, int canFdChannel, const CanFrameMemory& memory) {
  std::optional<std::uint32_t> bytes = frameMemoryBytes(memory);
  if (!bytes) return ApiInvalidValue;
  return ioctlAsyncConfigureTxMemory(h, memory.address, *bytes, memory.frameCount, canFdChannel);
}

std::int32_t canTxStart(plat::HANDLE h, int canFdChannel) { return ioctlAsyncCanTxStart(h, canFdChannel); }
std::int32_t canTxStop(plat::HANDLE h, int canFdChannel) { return ioctlAsyncCanTxStop(h, canFdChannel); }
std::int32_t canTxCommitFrames(plat::HANDLE h, int canFdChannel, std::uint32_t frames) {
  return ioctlAsyncCanTxCommitFrames(h, canFdChannel, frames);
}
std::int32_t canTxGetFramesBuffAvail(plat::HANDLE h, int canFdChannel, std::uint32_t* frames) {
  return ioctlAsyncCanTxGetFramesBuffAvail(h, canFdChannel, frames);
}
std::int32_t canTxGetWritePtr(plat::HANDLE h, int canFdChannel, std::uint64_t* address) {
  return ioctlAsyncCanTxGetWritePtr(h, canFdChannel, address);
}

constexpr DevAccessTable kTable{
    .closeStoresInvalidHandle = true,
    .deviceOpen = deviceOpen,
    .deviceClose = deviceClose,
    .pciBoardReset = ioctlPciBoardReset,
    .acqStart = answerWith<ApiSuccess>,
    .prepareAcqStop = answerWith<ApiSuccess>,
    .finishAcqStop = finishAcqStop,
    .dmaOpen = dmaOpen,
    .dmaStart = dmaStart,
    .dmaClose = dmaClose,
    .clearBufferError = clearBufferError,
    .dmaBufferInit = dmaBufferInit,
    .dmaBufferGet = dmaBufferGet,
    .dmaBufferSize = answerWith<ApiSuccess>,
    .getAvailSampleCount = getAvailSampleCount,
    .waitAvailSampleCount = waitAvailSampleCount,
    .setFreeSampleCount = setFreeSampleCount,
    .getCurrentStartPos = getCurrentStartPos,
    .getBufferFreeMem = getBufferFreeMem,
    .waitBufferFreeMem = waitBufferFreeMem,
    .getBufferCommitSamples = getBufferCommitSamples,
    .getBoardFreeMem = getBoardFreeMem,
    .getBoardMemSize = getBoardMemSize,
    .registerRead = ioctlBarGet,
    .registerWrite = ioctlBarSet,
    .readByteI2C = readByteI2C,
    .writeByteI2C = writeByteI2C,
    .driverVersion = ioctlGetVersionInfoApiVersion,
    .setRamPartition = ioctlAvalonSetRamPartition,
    .initDma = initDma,
    .setCanBackend = setCanBackend,
    .setUartBackend = ioctlAsyncSetBackendUart,
    .openPxiCan = ioctlAsyncDmaStart,
    .closePxiCan = ioctlAsyncDmaStop,
    .setPropPxiCan = setPropPxiCan,
    .startPxiCan = startPxiCan,
    .stopPxiCan = stopPxiCan,
    .canWrite = canWrite,
    .openDmaUart = ioctlAsyncUartStart,
    .startDmaUart = ioctlAsyncDmaStart,
    .stopDmaUart = ioctlAsyncDmaStop,
    .setAsyncPollTime = ioctlAsyncSetPollTimeMs,
    .asyncRead = asyncRead,
    .asyncSetFreeSampleCount = asyncSetFreeSampleCount,
    .initTxBuffer = initTxBuffer,
    .canTxStart = canTxStart,
    .canTxStop = canTxStop,
    .canTxCommitFrames = canTxCommitFrames,
    .canTxGetFramesBuffAvail = canTxGetFramesBuffAvail,
    .canTxGetWritePtr = canTxGetWritePtr,
    // The board driver publishes nothing: every poll asks it.
    .quietRing = nullptr,
};

}  // namespace driver_access
}  // namespace

constinit const DevAccessTable kDevAccessDriver = driver_access::kTable;
