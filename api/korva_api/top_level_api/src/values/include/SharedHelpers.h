// Small helpers shared by the whole device library: waits that simulation may
// skip, register bit patterns, and the names of the GNSS receiver settings.
//
// The board access layer and the settings map plug into these helpers through
// the hooks below, installed once at start-up. Until a hook is installed the
// helpers act as with real boards (waits are not skipped) or report a missing
// board (register access).
#pragma once

#include <cstdint>

namespace shared_helper_hooks {

// True while the boards are simulated.
using SimulatedModeHook = bool (*)();
// The truth of the configuration key "sleeps/skip".
using SleepSkipConfigHook = bool (*)();
// Register access of the board access layer; both return the driver result
// code (512 ApiSuccess on success).
using RegisterReadHook = uint32_t (*)(int board, uint32_t registerSpace, uint32_t offset, uint32_t* value);
using RegisterWriteHook = uint32_t (*)(int board, uint32_t registerSpace, uint32_t offset, uint32_t value);

// Each takes nullptr to remove the hook.
void installSimulatedModeHook(SimulatedModeHook hook);
void installSleepSkipConfigHook(SleepSkipConfigHook hook);
void installRegisterAccessHooks(RegisterReadHook read, RegisterWriteHook write);

}  // namespace shared_helper_hooks

// While the boards are simulated: true when force is set, else the setting
// "sleeps/skip". Always false with real boards.
bool isSleepSkipped(bool force);

// Waits the given time unless isSleepSkipped(force). From 20 ms up it sleeps,
// below it polls a high-resolution clock.
void apiSleepMs(uint32_t milliseconds, bool force = false);

// Reads the 32-bit register at offset of a register space of the board, then
// for every character of pattern: '0' clears the mask bits, '1' sets them, any
// other character keeps the value; writes the value back and waits delayMs
// (when not 0) before the next character. Results: 0; 256 ERR_BOARD_NOT_FOUND
// for a board outside 0..128 or without register access; 100007
// ERR_PARAM_INVALID for a null pattern; 100010 ERR_INTERNAL_ERROR when a read
// or write fails.
int setRegisterBits(int board, uint32_t registerSpace, uint32_t offset, uint32_t mask, const char* pattern,
                    uint32_t delayMs);

// 0 "ReceiverDynamic", 1 "PositionSmoothing", 2 "SBAS", 3 "VelocityType"; else nullptr.
const char* gpsReceiverSettingName(int index);
