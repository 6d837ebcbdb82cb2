// A device-access mode whose table nobody installed (the simulator's, in a
// process without the simulator): every operation logs the mode once and
// throws korva_seams::SeamNotFilled, the one answer of a part of the
// library that is not there, which the exports turn into 100011.
#include <atomic>
#include <iterator>

#include "ApiLog.h"
#include "DevAccessTable.h"
#include "korva_core/Seam.h"

namespace {
namespace not_installed_access {

struct ModeName {
  std::int32_t mode;
  const char* name;    // in the log line
  const char* access;  // the name the thrown SeamNotFilled carries
};
constexpr ModeName kModeNames[] = {
    {DEVICE_ACCESS_SIMULATOR, "simulator", "simulator device access"},
    {DEVICE_ACCESS_DRIVER, "board driver", "board driver device access"},
    {DEVICE_ACCESS_NO_DEVICE, "no device", "no-device device access"},
};
// One flag per mode: each mode is logged once.
std::atomic_flag g_reported[std::size(kModeNames)] = {ATOMIC_FLAG_INIT, ATOMIC_FLAG_INIT, ATOMIC_FLAG_INIT};

// Only the current mode's operations run, so the current mode is the one
// without a table.
[[noreturn]] void reportNotInstalled() {
  const std::int32_t mode = getDeviceAccessMode();
  for (std::size_t i = 0; i < std::size(kModeNames); ++i) {
    if (kModeNames[i].mode != mode) continue;
    if (!g_reported[i].test_and_set())
      KORVA_LOG(LogOnWarning, "Device access not installed: {} (mode {})", kModeNames[i].name, mode);
    throw korva_seams::SeamNotFilled(kModeNames[i].access);
  }
  throw korva_seams::SeamNotFilled("device access");
}

template <class... Args>
std::int32_t notInstalled(Args...) {
  reportNotInstalled();
}

constexpr DevAccessTable kTable{
    .closeStoresInvalidHandle = false,
    .deviceOpen = notInstalled,
    .deviceClose = notInstalled,
    .pciBoardReset = notInstalled,
    .acqStart = notInstalled,
    .prepareAcqStop = notInstalled,
    .finishAcqStop = notInstalled,
    .dmaOpen = notInstalled,
    .dmaStart = notInstalled,
    .dmaClose = notInstalled,
    .clearBufferError = notInstalled,
    .dmaBufferInit = notInstalled,
    .dmaBufferGet = notInstalled,
    .dmaBufferSize = notInstalled,
    .getAvailSampleCount = notInstalled,
    .waitAvailSampleCount = notInstalled,
    .setFreeSampleCount = notInstalled,
    .getCurrentStartPos = notInstalled,
    .getBufferFreeMem = notInstalled,
    .waitBufferFreeMem = notInstalled,
    .getBufferCommitSamples = notInstalled,
    .getBoardFreeMem = notInstalled,
    .getBoardMemSize = notInstalled,
    .registerRead = notInstalled,
    .registerWrite = notInstalled,
    .readByteI2C = notInstalled,
    .writeByteI2C = notInstalled,
    .driverVersion = notInstalled,
    .setRamPartition = notInstalled,
    .initDma = notInstalled,
    .setCanBackend = notInstalled,
    .setUartBackend = notInstalled,
    .openPxiCan = notInstalled,
    .closePxiCan = notInstalled,
    .setPropPxiCan = notInstalled,
    .startPxiCan = notInstalled,
    .stopPxiCan = notInstalled,
    .canWrite = notInstalled,
    .openDmaUart = notInstalled,
    .startDmaUart = notInstalled,
    .stopDmaUart = notInstalled,
    .setAsyncPollTime = notInstalled,
    .asyncRead = notInstalled,
    .asyncSetFreeSampleCount = notInstalled,
    .initTxBuffer = notInstalled,
    .canTxStart = notInstalled,
    .canTxStop = notInstalled,
    .canTxCommitFrames = notInstalled,
    .canTxGetFramesBuffAvail = notInstalled,
    .canTxGetWritePtr = notInstalled,
    .quietRing = nullptr,
};

}  // namespace not_installed_access
}  // namespace

constinit const DevAccessTable kDevAccessNotInstalled = not_installed_access::kTable;
