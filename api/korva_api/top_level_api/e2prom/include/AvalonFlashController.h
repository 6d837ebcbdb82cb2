// The flash controller of the Avalon boards' configuration flash, in the
// board's register space 3, and the driver's firmware-flash requests: the
// steps that the EEPROM image's flash back end and the base firmware's
// updater share. Sectors are 64 KiB; sector s starts at flash byte s << 16.
#pragma once
#include <cstdint>

#include "plat/file.h"

namespace avalon_flash {

inline constexpr std::uint32_t kRegisterSpace = 3;
inline constexpr std::uint32_t kStatusRegister = 0x1000000;
inline constexpr std::uint32_t kControlRegister = 0x100000C;
inline constexpr std::uint32_t kSectorSize = 0x10000;
// An erase reads the status up to this often, pausing between reads.
inline constexpr int kEraseStatusReads = 100;
inline constexpr int kEraseStatusPauseMs = 100;
// The flash takes a status register write within this time.
inline constexpr int kProtectionPauseMs = 10;

// The pauses of the status polling and after the protection writes; tests
// count them instead of sleeping.
using Pause = void (*)(int milliseconds);
void sleepMs(int milliseconds);

// Erases a sector: write enable and erase command, then the status read
// until none of `busyBits` is set. 0; 260103 when the erase command or a
// status read fails; 541 when the flash is still busy at the last read.
int eraseSector(plat::HANDLE device, std::uint32_t space, std::uint32_t sector, std::uint32_t busyBits, Pause pause);

// 1 lifts the write protection (status register 0), 0 sets it (0x1F);
// the status write is skipped when the write enable fails. 0, 260106 when
// a write fails, 100010 for another value.
int setWriteEnable(plat::HANDLE device, std::uint32_t space, int enable, Pause pause);

// Writes the bytes at the flash address; with verify reads them back into
// a buffer of its own. 0; 260104 when the write fails, 260105 when the
// read-back cannot be made, 260102 when it differs.
int writeFlash(plat::HANDLE device, std::uint32_t address, const void* data, std::uint32_t size, bool verify);

}  // namespace avalon_flash
