#include "SharedHelpers.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

constexpr int kErrBoardNotFound = 256;    // ERR_BOARD_NOT_FOUND
constexpr int kErrParamInvalid = 100007;  // ERR_PARAM_INVALID
constexpr int kErrInternal = 100010;      // ERR_INTERNAL_ERROR
constexpr uint32_t kApiSuccess = 512;
constexpr int kMaxBoardIndex = 128;

std::atomic<shared_helper_hooks::SimulatedModeHook> g_simulatedModeHook{nullptr};
std::atomic<shared_helper_hooks::SleepSkipConfigHook> g_sleepSkipHook{nullptr};

struct RegisterHooks {
  shared_helper_hooks::RegisterReadHook read;
  shared_helper_hooks::RegisterWriteHook write;
};
std::mutex g_registerHooksMutex;
RegisterHooks g_registerHooks{nullptr, nullptr};

RegisterHooks registerHooks() {
  const std::lock_guard<std::mutex> lock(g_registerHooksMutex);
  return g_registerHooks;
}

// The library's delay: a sleep from 20 ms up, below it a poll of the
// high-resolution clock that yields the processor.
void delayMs(uint32_t milliseconds) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  if (milliseconds >= 20) {
    std::this_thread::sleep_until(until);
    return;
  }
  while (Clock::now() < until) {
    std::this_thread::yield();
  }
}

}  // namespace

namespace shared_helper_hooks {

void installSimulatedModeHook(SimulatedModeHook hook) { g_simulatedModeHook.store(hook); }
void installSleepSkipConfigHook(SleepSkipConfigHook hook) { g_sleepSkipHook.store(hook); }
void installRegisterAccessHooks(RegisterReadHook read, RegisterWriteHook write) {
  const std::lock_guard<std::mutex> lock(g_registerHooksMutex);
  g_registerHooks = RegisterHooks{read, write};
}

}  // namespace shared_helper_hooks

bool isSleepSkipped(bool force) {
  const auto simulated = g_simulatedModeHook.load(std::memory_order_relaxed);
  if (simulated == nullptr || !simulated()) {
    return false;
  }
  if (force) {
    return true;
  }
  const auto skipConfigured = g_sleepSkipHook.load(std::memory_order_relaxed);
  return skipConfigured != nullptr && skipConfigured();
}

void apiSleepMs(uint32_t milliseconds, bool force) {
  if (!isSleepSkipped(force)) {
    delayMs(milliseconds);
  }
}

int setRegisterBits(int board, uint32_t registerSpace, uint32_t offset, uint32_t mask, const char* pattern,
                    uint32_t delayMilliseconds) {
  if (board < 0 || board > kMaxBoardIndex) {
    return kErrBoardNotFound;
  }
  if (pattern == nullptr) {
    return kErrParamInvalid;
  }
  const RegisterHooks hooks = registerHooks();
  if (hooks.read == nullptr || hooks.write == nullptr) {
    return kErrBoardNotFound;
  }
  uint32_t value = 0;
  if (hooks.read(board, registerSpace, offset, &value) != kApiSuccess) {
    return kErrInternal;
  }
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p == '0') {
      value &= ~mask;
    } else if (*p == '1') {
      value |= mask;
    }
    if (hooks.write(board, registerSpace, offset, value) != kApiSuccess) {
      return kErrInternal;
    }
    if (delayMilliseconds != 0 && p[1] != '\0') {
      delayMs(delayMilliseconds);
    }
  }
  return 0;
}

const char* gpsReceiverSettingName(int index) {
  static const char* const kNames[] = {"ReceiverDynamic", "PositionSmoothing", "SBAS", "VelocityType"};
  return (index >= 0 && index < 4) ? kNames[index] : nullptr;
}
