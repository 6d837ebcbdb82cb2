// Small helpers shared by the whole device library: waits that simulation may
// skip and the names of the GNSS receiver settings. The library's delays
// that are never skipped (delayMs, delayUs) come with Delay.h.
#pragma once

#include <cstdint>

#include "Delay.h"

// While the boards are simulated (g_simulatedMode): true when force is set,
// else the setting "sleeps/skip" of KorvaConfig. Always false with real
// boards.
bool isSleepSkipped(bool force);

// Waits the given time unless isSleepSkipped(force). From 20 ms up it sleeps,
// below it polls a high-resolution clock.
void apiSleepMs(uint32_t milliseconds, bool force = false);

// 0 "ReceiverDynamic", 1 "PositionSmoothing", 2 "SBAS", 3 "VelocityType"; else nullptr.
const char* gpsReceiverSettingName(int index);
