#include "SharedHelpers.h"

#include <chrono>
#include <thread>

#include "KorvaConfig.h"
#include "korva_core/DriverState.h"

// Below 20 ms the poll yields the processor.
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
