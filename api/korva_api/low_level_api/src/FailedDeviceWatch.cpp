// The devices the board driver failed, by handle, found out by the driver's
// greeting after a request of them answered 513.
#include "FailedDeviceWatch.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "BoardProp.h"
#include "DevAccess.h"
#include "DeviceEnum.h"
#include "KorvaIoctl.h"

namespace {

// This thread's requests answered 513, and the device of the last of them.
thread_local std::uint64_t failedRequests = 0;
thread_local plat::HANDLE lastFailedHandle = nullptr;

// The handles of failed devices; the count lets a call on a sound system
// pass with one load.
std::mutex g_failedLock;
std::vector<plat::HANDLE> g_failed;
std::atomic<std::size_t> g_failedCount{0};

bool known(plat::HANDLE handle) {
  if (g_failedCount.load(std::memory_order_acquire) == 0) return false;
  const std::lock_guard lock(g_failedLock);
  return std::find(g_failed.begin(), g_failed.end(), handle) != g_failed.end();
}

void remember(plat::HANDLE handle) {
  const std::lock_guard lock(g_failedLock);
  if (std::find(g_failed.begin(), g_failed.end(), handle) != g_failed.end()) return;
  g_failed.push_back(handle);
  g_failedCount.store(g_failed.size(), std::memory_order_release);
}

// The driver answers its greeting with success on every device that did
// not fail.
bool greetingFails(plat::HANDLE handle) {
  KorvaRequestRecord record;
  record.setTag(KorvaLayoutNone);
  return sendKorvaRequest(handle, KORVA_SAY_HELLO, record) && record.result() == ApiFailed;
}

}  // namespace

FailedDeviceWatch::FailedDeviceWatch() : start_(failedRequests) {}

bool FailedDeviceWatch::failed(plat::HANDLE handle) const {
  if (!isValidDeviceHandle(handle)) return false;
  if (known(handle)) return true;
  if (failedRequests == start_ || lastFailedHandle != handle || !greetingFails(handle)) return false;
  remember(handle);
  return true;
}

namespace {

// The device of a board on the driver; no device otherwise.
plat::HANDLE deviceOfBoard(int board) {
  if (board < 0 || board >= kBoardPropCount || getDeviceAccessMode() != DEVICE_ACCESS_DRIVER)
    return plat::INVALID_HANDLE_VALUE;
  return g_boardProps[board].hDevice;
}

}  // namespace

bool FailedDeviceWatch::boardFailed(int board) const { return failed(deviceOfBoard(board)); }

bool FailedDeviceWatch::requestMetFailedDevice() const { return failedRequests != start_ && failed(lastFailedHandle); }

bool anyDeviceKnownFailed() { return g_failedCount.load(std::memory_order_acquire) != 0; }

bool boardDeviceFailed(int board, bool ringRuns) {
  const plat::HANDLE handle = deviceOfBoard(board);
  if (!isValidDeviceHandle(handle)) return false;
  if (known(handle)) return true;
  // A board that vanished while its acquisition ran fails its device at the
  // next poll of the running ring (the driver reads the board's fill level);
  // the answer itself says nothing, the greeting tells.
  if (ringRuns) {
    std::uint32_t waiting = 0;
    (void)ioctlSyncBufferGetAvailSamples(handle, 0, &waiting);
  }
  if (!greetingFails(handle)) return false;
  remember(handle);
  return true;
}

void noteFailedRequest(plat::HANDLE handle) {
  ++failedRequests;
  lastFailedHandle = handle;
}

void forgetFailedDevice(plat::HANDLE handle) {
  if (g_failedCount.load(std::memory_order_acquire) == 0) return;
  const std::lock_guard lock(g_failedLock);
  g_failed.erase(std::remove(g_failed.begin(), g_failed.end(), handle), g_failed.end());
  g_failedCount.store(g_failed.size(), std::memory_order_release);
}
