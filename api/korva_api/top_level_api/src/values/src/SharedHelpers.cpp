#include "SharedHelpers.h"

#include <chrono>
#include <thread>

#include "KorvaConfig.h"
#include "korva_core/DriverState.h"

namespace {

// Below 20 ms the poll yields the processor.
void delayFor(std::chrono::microseconds duration) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + duration;
  if (duration >= std::chrono::milliseconds(20)) {
    std::this_thread::sleep_until(until);
    return;
  }
  while (Clock::now() < until) {
    std::this_thread::yield();
  }
}

}  // namespace

void delayUs(uint32_t microseconds) { delayFor(std::chrono::microseconds(microseconds)); }

void delayMs(uint32_t milliseconds) { delayFor(std::chrono::milliseconds(milliseconds)); }

bool isSleepSkipped(bool force) {
  if (!g_simulatedMode.load()) {
    return false;
  }
  return force || KorvaConfig::getInstance().isTrue("sleeps/skip");
}

void apiSleepMs(uint32_t milliseconds, bool force) {
  if (!isSleepSkipped(force)) {
    delayMs(milliseconds);
  }
}

const char* gpsReceiverSettingName(int index) {
  static const char* const kNames[] = {"ReceiverDynamic", "PositionSmoothing", "SBAS", "VelocityType"};
  return (index >= 0 && index < 4) ? kNames[index] : nullptr;
}
