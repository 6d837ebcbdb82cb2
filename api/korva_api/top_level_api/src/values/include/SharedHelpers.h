// Small helpers shared by the whole device library: waits that simulation may
// skip and the names of the GNSS receiver settings.
#pragma once

#include <cstdint>

// While the boards are simulated (g_simulatedMode): true when force is set,
// else the setting "sleeps/skip" of KorvaConfig. Always false with real
// boards.
bool isSleepSkipped(bool force);

// Waits the given time unless isSleepSkipped(force). From 20 ms up it sleeps,
// below it polls a high-resolution clock.
void apiSleepMs(uint32_t milliseconds, bool force = false);

// The library's delay, never skipped: a sleep from 20 ms up, below it a
// poll of a high-resolution clock.
void delayMs(uint32_t milliseconds);
// The same in microseconds: a sleep from 20,000 us up, below it a poll of a
// high-resolution clock.
void delayUs(uint32_t microseconds);

// 0 "ReceiverDynamic", 1 "PositionSmoothing", 2 "SBAS", 3 "VelocityType"; else nullptr.
const char* gpsReceiverSettingName(int index);
