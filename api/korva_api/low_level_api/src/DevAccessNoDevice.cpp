// Device-access mode 2, no device: the boards are Bresk modules, reached by
// another path, and every operation gives a fixed answer. Register and ring
// set-up calls answer 772 for the invalid handle and 770 for any other,
// buffer flow calls 770, board memory, CAN channel and UART calls 512, the
// CAN FD transmit calls and the RAM partition 518. Opening stores handle 0.
#include "DevAccessTable.h"
#include "DeviceEnum.h"

namespace {
namespace no_device_access {

template <class... Args>
std::int32_t registerAccess(plat::HANDLE h, Args...) {
  return isValidDeviceHandle(h) ? ApiIoctlError : ApiFixmeError;
}

std::int32_t deviceOpen(korva_trace::DevDeviceOpenTrace&, int, BOARD_PROP& record) {
  record.hDevice = nullptr;
  return ApiSuccess;
}

// Reads as 0.
std::int32_t readByteI2C(korva_trace::DevI2cByteTrace&, plat::HANDLE, std::uint8_t* byte, bool, bool) {
  if (byte) *byte = 0;
  return ApiSuccess;
}

constexpr DevAccessTable kTable{
    .closeStoresInvalidHandle = true,
    .deviceOpen = deviceOpen,
    .deviceClose = answerWith<ApiSuccess>,
    .pciBoardReset = answerWith<ApiSuccess>,
    .acqStart = answerWith<ApiSuccess>,
    .prepareAcqStop = answerWith<ApiIoctlError>,
    .finishAcqStop = answerWith<ApiIoctlError>,
    .dmaOpen = answerWith<ApiIoctlError>,
    .dmaStart = answerWith<ApiIoctlError>,
    .dmaClose = answerWith<ApiIoctlError>,
    .clearBufferError = answerWith<ApiSuccess>,
    .dmaBufferInit = registerAccess,
    .dmaBufferGet = registerAccess,
    .dmaBufferSize = registerAccess,
    .getAvailSampleCount = answerWith<ApiIoctlError>,
    .waitAvailSampleCount = answerWith<ApiIoctlError>,
    .setFreeSampleCount = answerWith<ApiIoctlError>,
    .getCurrentStartPos = answerWith<ApiIoctlError>,
    .getBufferFreeMem = answerWith<ApiSuccess>,
    .waitBufferFreeMem = answerWith<ApiSuccess>,
    .getBufferCommitSamples = answerWith<ApiSuccess>,
    .getBoardFreeMem = answerWith<ApiSuccess>,
    .getBoardMemSize = answerWith<ApiSuccess>,
    .registerRead = registerAccess,
    .registerWrite = registerAccess,
    .readByteI2C = readByteI2C,
    .writeByteI2C = answerWith<ApiSuccess>,
    .driverVersion = registerAccess,
    .setRamPartition = answerWith<ApiUnsupportedFunction>,
    .initDma = answerWith<ApiSuccess>,
    .setCanBackend = answerWith<ApiSuccess>,
    .setUartBackend = answerWith<ApiSuccess>,
    .openPxiCan = answerWith<ApiSuccess>,
    .closePxiCan = answerWith<ApiSuccess>,
    .setPropPxiCan = answerWith<ApiSuccess>,
    .startPxiCan = answerWith<ApiSuccess>,
    .stopPxiCan = answerWith<ApiSuccess>,
    .canWrite = answerWith<ApiSuccess>,
    .openDmaUart = answerWith<ApiSuccess>,
    .startDmaUart = answerWith<ApiSuccess>,
    .stopDmaUart = answerWith<ApiSuccess>,
    // The poll time still goes to the driver.
    .setAsyncPollTime = ioctlAsyncSetPollTimeMs,
    // No frames.
    .asyncRead = answerWith<ApiSuccess>,
    .asyncSetFreeSampleCount = answerWith<ApiSuccess>,
    .initTxBuffer = answerWith<ApiSuccess>,
    .canTxStart = answerWith<ApiUnsupportedFunction>,
    .canTxStop = answerWith<ApiUnsupportedFunction>,
    .canTxCommitFrames = answerWith<ApiUnsupportedFunction>,
    .canTxGetFramesBuffAvail = answerWith<ApiUnsupportedFunction>,
    .canTxGetWritePtr = answerWith<ApiUnsupportedFunction>,
    .quietRing = nullptr,
};

}  // namespace no_device_access
}  // namespace

constinit const DevAccessTable kDevAccessNoDevice = no_device_access::kTable;
