// Page-granular regions over anonymous mappings; the table remembers each
// region's length so that it can be released whole.
#include "plat/memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>

#include "plat/root.h"

namespace plat {
namespace {
std::mutex regionMutex;  // guards regions
std::map<std::uintptr_t, std::size_t> regions;
}  // namespace

void* VirtualAlloc(void* address, std::size_t size, DWORD allocationType, DWORD protect) {
  if (address || size == 0 || allocationType != (MEM_COMMIT | MEM_RESERVE) || protect != PAGE_READWRITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (isFailureInjected("virtual_alloc")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Shared, so that the kernel services can map locked pages a second
  // time into their system space.
  void* region = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard lock(regionMutex);
  regions.emplace(reinterpret_cast<std::uintptr_t>(region), size);
  SetLastError(ERROR_SUCCESS);
  return region;
}

bool VirtualFree(void* address, std::size_t size, DWORD freeType) {
  if (!address || size != 0 || freeType != MEM_RELEASE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::size_t length = 0;
  {
    std::lock_guard lock(regionMutex);
    auto it = regions.find(reinterpret_cast<std::uintptr_t>(address));
    if (it == regions.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return false;
    }
    length = it->second;
    regions.erase(it);
  }
  ::munmap(address, length);
  SetLastError(ERROR_SUCCESS);
  return true;
}

namespace {
std::atomic<bool (*)(const void*, std::size_t)> foreignRegions{nullptr};
}

void useVirtualAllocRegions(bool (*isRange)(const void*, std::size_t)) { foreignRegions = isRange; }

bool IsVirtualAllocRange(const void* address, std::size_t size) {
  if (auto foreign = foreignRegions.load()) return foreign(address, size);
  const auto start = reinterpret_cast<std::uintptr_t>(address);
  if (start + size < start) return false;
  std::lock_guard lock(regionMutex);
  auto it = regions.upper_bound(start);
  if (it == regions.begin()) return false;
  --it;
  const std::uintptr_t regionEnd = it->first + it->second;
  return start < regionEnd && start + size <= regionEnd;
}

}  // namespace plat
