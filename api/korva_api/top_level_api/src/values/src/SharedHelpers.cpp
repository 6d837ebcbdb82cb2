/*
 * Drops pauses only in simulated mode, when the caller forces it or "sleeps/skip" is set, and
 * names settings by index, with null outside 0 to 3.
 */
#include "SharedHelpers.h"

#include "KorvaConfig.h"
#include "korva_core/DriverState.h"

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
