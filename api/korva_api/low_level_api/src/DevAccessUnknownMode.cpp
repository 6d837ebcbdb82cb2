// A device-access mode value other than 0, 1 and 2: every operation
// answers 512 without effect, except opening and closing a device, which
// answer 513.
#include "DevAccessTable.h"

namespace {
namespace unknown_mode_access {

constexpr DevAccessTable kTable{
    .closeStoresInvalidHandle = false,
    .deviceOpen = answerWith<ApiFailed>,
    .deviceClose = answerWith<ApiFailed>,
    .pciBoardReset = answerWith<ApiSuccess>,
    .acqStart = answerWith<ApiSuccess>,
    .prepareAcqStop = answerWith<ApiSuccess>,
    .finishAcqStop = answerWith<ApiSuccess>,
    .dmaOpen = answerWith<ApiSuccess>,
    .dmaStart = answerWith<ApiSuccess>,
    .dmaClose = answerWith<ApiSuccess>,
    .clearBufferError = answerWith<ApiSuccess>,
    .dmaBufferInit = answerWith<ApiSuccess>,
    .dmaBufferGet = answerWith<ApiSuccess>,
    .dmaBufferSize = answerWith<ApiSuccess>,
    .getAvailSampleCount = answerWith<ApiSuccess>,
    .waitAvailSampleCount = answerWith<ApiSuccess>,
    .setFreeSampleCount = answerWith<ApiSuccess>,
    .getCurrentStartPos = answerWith<ApiSuccess>,
    .getBufferFreeMem = answerWith<ApiSuccess>,
    .waitBufferFreeMem = answerWith<ApiSuccess>,
    .getBufferCommitSamples = answerWith<ApiSuccess>,
    .getBoardFreeMem = answerWith<ApiSuccess>,
    .getBoardMemSize = answerWith<ApiSuccess>,
    .registerRead = answerWith<ApiSuccess>,
    .registerWrite = answerWith<ApiSuccess>,
    .readByteI2C = answerWith<ApiSuccess>,
    .writeByteI2C = answerWith<ApiSuccess>,
    .driverVersion = answerWith<ApiSuccess>,
    .setRamPartition = answerWith<ApiSuccess>,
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
    .setAsyncPollTime = answerWith<ApiSuccess>,
    .asyncRead = answerWith<ApiSuccess>,
    .asyncSetFreeSampleCount = answerWith<ApiSuccess>,
    .initTxBuffer = answerWith<ApiSuccess>,
    .canTxStart = answerWith<ApiSuccess>,
    .canTxStop = answerWith<ApiSuccess>,
    .canTxCommitFrames = answerWith<ApiSuccess>,
    .canTxGetFramesBuffAvail = answerWith<ApiSuccess>,
    .canTxGetWritePtr = answerWith<ApiSuccess>,
    .quietRing = nullptr,
};

}  // namespace unknown_mode_access
}  // namespace

constinit const DevAccessTable kDevAccessUnknownMode = unknown_mode_access::kTable;
