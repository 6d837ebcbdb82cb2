// VirtualAlloc / VirtualFree for the DMA rings and flash buffers: whole
// page-aligned, zeroed, read-write regions, released whole.
#pragma once
#include <cstddef>

#include "plat/error.h"

namespace plat {

inline constexpr DWORD MEM_COMMIT = 0x1000;
inline constexpr DWORD MEM_RESERVE = 0x2000;
inline constexpr DWORD MEM_RELEASE = 0x8000;
inline constexpr DWORD PAGE_READWRITE = 0x04;

// Only fresh regions (address null) with MEM_COMMIT | MEM_RESERVE and
// PAGE_READWRITE; size 0 fails with ERROR_INVALID_PARAMETER. Failure switch
// "virtual_alloc".
void* VirtualAlloc(void* address, std::size_t size, DWORD allocationType, DWORD protect);
// MEM_RELEASE with size 0 and the address VirtualAlloc gave; anything else
// fails with ERROR_INVALID_PARAMETER (ERROR_INVALID_ADDRESS for an unknown
// address).
bool VirtualFree(void* address, std::size_t size, DWORD freeType);
// True when [address, address + size) lies inside one region that
// VirtualAlloc gave and that is not yet released (size 0: the address
// alone). The kernel services' page locking accepts only such memory.
bool IsVirtualAllocRange(const void* address, std::size_t size);
// A module with its own copy of these stand-ins (the device host) answers
// IsVirtualAllocRange from the regions of the module that loaded it, whose
// VirtualAlloc the callers used (null: its own regions again).
void useVirtualAllocRegions(bool (*isRange)(const void* address, std::size_t size));

inline constexpr DWORD ERROR_INVALID_ADDRESS = 487;

}  // namespace plat
