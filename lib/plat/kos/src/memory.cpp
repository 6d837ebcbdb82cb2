// Pools, register space and page locking.
#include "kos/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "kos/sync.h"
#include "kos/trace.h"
#include "plat/memory.h"

namespace kos {

namespace {
// Each allocation carries its tag in front of the memory it hands out.
struct PoolHeader {
  std::uint32_t tag;
  std::uint32_t magic;
  std::size_t bytes;
};
constexpr std::uint32_t kPoolMagic = 0x4B4F5350;
static_assert(sizeof(PoolHeader) % alignof(std::max_align_t) == 0);

std::mutex poolMutex;  // guards outstanding and failAfter
std::map<std::uint32_t, std::size_t> outstanding;
long failAfter = -1;

struct Mapping {
  std::uint64_t physical;
  std::uint64_t length;
  IoSpace* space;
  std::uintptr_t virtualBase;  // 0 while not mapped
};
std::mutex ioMutex;                       // guards ranges and views
std::map<std::uint64_t, Mapping> ranges;  // by physical start
// The mapped ranges by their view's start: a register access finds its
// range among many boards' without walking them all.
std::map<std::uintptr_t, Mapping*> views;

void dropView(const Mapping& m) {
  if (m.virtualBase) views.erase(m.virtualBase);
}

std::atomic<bool> failMapping{false};
}  // namespace

void* poolAllocate(PoolType, std::size_t bytes, std::uint32_t tag) {
  {
    std::lock_guard lock(poolMutex);
    if (failAfter == 0) return nullptr;
    if (failAfter > 0) --failAfter;
  }
  auto* header = static_cast<PoolHeader*>(std::calloc(1, sizeof(PoolHeader) + bytes));
  if (!header) return nullptr;
  header->tag = tag;
  header->magic = kPoolMagic;
  header->bytes = bytes;
  std::lock_guard lock(poolMutex);
  ++outstanding[tag];
  return header + 1;
}

void poolFree(void* memory, std::uint32_t tag) {
  if (!memory) return;
  auto* header = static_cast<PoolHeader*>(memory) - 1;
  if (header->magic != kPoolMagic || header->tag != tag) fatal(FATAL_POOL_TAG_MISMATCH);
  header->magic = 0;
  {
    std::lock_guard lock(poolMutex);
    --outstanding[tag];
  }
  std::free(header);
}

std::size_t poolOutstanding(std::uint32_t tag) {
  std::lock_guard lock(poolMutex);
  auto it = outstanding.find(tag);
  return it == outstanding.end() ? 0 : it->second;
}

void setPoolFailAfter(long count) {
  std::lock_guard lock(poolMutex);
  failAfter = count;
}

std::uint8_t IoSpace::read8(std::uint64_t offset) {
  return static_cast<std::uint8_t>(read32(offset & ~std::uint64_t{3}) >> (8 * (offset & 3)));
}

void IoSpace::write8(std::uint64_t offset, std::uint8_t value) {
  const std::uint64_t word = offset & ~std::uint64_t{3};
  const unsigned shift = 8 * (offset & 3);
  const std::uint32_t old = read32(word);
  write32(word, (old & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value) << shift));
}

MemoryIoSpace::MemoryIoSpace(std::size_t bytes)
    : memory_(static_cast<std::uint8_t*>(std::calloc(bytes ? bytes : 1, 1))), bytes_(bytes) {}
MemoryIoSpace::~MemoryIoSpace() { std::free(memory_); }

std::uint32_t MemoryIoSpace::read32(std::uint64_t offset) {
  std::uint32_t v = 0;
  if (offset + 4 <= bytes_) std::memcpy(&v, memory_ + offset, 4);
  return v;
}

void MemoryIoSpace::write32(std::uint64_t offset, std::uint32_t value) {
  if (offset + 4 <= bytes_) std::memcpy(memory_ + offset, &value, 4);
}

std::uint8_t MemoryIoSpace::read8(std::uint64_t offset) { return offset < bytes_ ? memory_[offset] : 0; }

void MemoryIoSpace::write8(std::uint64_t offset, std::uint8_t value) {
  if (offset < bytes_) memory_[offset] = value;
}

void registerIoSpace(std::uint64_t physical, std::uint64_t length, IoSpace* space) {
  std::lock_guard lock(ioMutex);
  if (auto it = ranges.find(physical); it != ranges.end()) dropView(it->second);
  ranges[physical] = Mapping{physical, length, space, 0};
}

void unregisterIoSpace(std::uint64_t physical) {
  std::lock_guard lock(ioMutex);
  if (auto it = ranges.find(physical); it != ranges.end()) {
    dropView(it->second);
    ranges.erase(it);
  }
}

void* mapIoSpace(std::uint64_t physical, std::size_t length, CacheType) {
  if (length == 0) return nullptr;
  std::lock_guard lock(ioMutex);
  auto it = ranges.upper_bound(physical);
  if (it == ranges.begin()) return nullptr;
  --it;
  Mapping& m = it->second;
  if (physical != m.physical || length > m.length || m.virtualBase) return nullptr;
  // A reservation no one can touch: every access must go through the
  // register calls, which route it to the range's IoSpace.
  void* base = ::mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  m.virtualBase = reinterpret_cast<std::uintptr_t>(base);
  views[m.virtualBase] = &m;
  return base;
}

void unmapIoSpace(void* base, std::size_t length) {
  if (!base) return;
  std::lock_guard lock(ioMutex);
  if (auto it = views.find(reinterpret_cast<std::uintptr_t>(base)); it != views.end()) {
    it->second->virtualBase = 0;
    views.erase(it);
  }
  ::munmap(base, length);
}

namespace {
// The range of a mapped register and the offset in it; a register outside
// every mapped range is fatal, as a stray access is on the machine.
IoSpace& resolve(const volatile void* address, std::size_t width, std::uint64_t* offset) {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  IoSpace* space = nullptr;
  {
    std::lock_guard lock(ioMutex);
    auto it = views.upper_bound(a);
    if (it != views.begin()) {
      const Mapping& m = *(--it)->second;
      if (a + width <= m.virtualBase + m.length) {
        *offset = a - m.virtualBase;
        space = m.space;
      }
    }
  }
  if (!space) fatal(FATAL_UNMAPPED_REGISTER);
  return *space;
}
}  // namespace

std::uint32_t readRegisterUlong(volatile std::uint32_t* reg) {
  std::uint64_t offset = 0;
  IoSpace& space = resolve(reg, 4, &offset);
  return space.read32(offset);
}

void writeRegisterUlong(volatile std::uint32_t* reg, std::uint32_t value) {
  std::uint64_t offset = 0;
  IoSpace& space = resolve(reg, 4, &offset);
  space.write32(offset, value);
}

std::uint8_t readRegisterUchar(volatile std::uint8_t* reg) {
  std::uint64_t offset = 0;
  IoSpace& space = resolve(reg, 1, &offset);
  return space.read8(offset);
}

void writeRegisterUchar(volatile std::uint8_t* reg, std::uint8_t value) {
  std::uint64_t offset = 0;
  IoSpace& space = resolve(reg, 1, &offset);
  space.write8(offset, value);
}

// A full barrier (the builtin, which ThreadSanitizer understands, unlike a
// bare fence).
void memoryBarrier() { __sync_synchronize(); }

namespace {
constexpr std::uint32_t kMdlTag = 0x4C444D4B;  // "KMDL"
std::uintptr_t pageSize() { return static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)); }
void unmapSystemView(Mdl* mdl) {
  if (mdl->systemView) ::munmap(mdl->systemView, mdl->systemViewBytes);
  mdl->systemView = nullptr;
  mdl->systemViewBytes = 0;
  mdl->systemVa = nullptr;
  mdl->heldBase = nullptr;
}
}  // namespace

Mdl* allocateMdl(std::uint64_t userAddress, std::uint64_t length) {
  void* memory = poolAllocate(PoolType::NonPaged, sizeof(Mdl), kMdlTag);
  if (!memory) return nullptr;
  Mdl* mdl = new (memory) Mdl;
  const std::uintptr_t page = pageSize();
  const auto address = static_cast<std::uintptr_t>(userAddress);
  mdl->startVa = reinterpret_cast<void*>(address & ~(page - 1));
  mdl->byteOffset = static_cast<std::uint32_t>(address & (page - 1));
  mdl->byteCount = length;
  return mdl;
}

void freeMdl(Mdl* mdl) {
  if (!mdl) return;
  unmapSystemView(mdl);
  mdl->~Mdl();
  poolFree(mdl, kMdlTag);
}

NTSTATUS probeAndLockPages(Mdl* mdl) {
  if (currentIrql() != Irql::Passive) fatal(FATAL_PROBE_ABOVE_PASSIVE);
  // The caller's address is any number: computed as an integer, so that
  // the first page (a null page start) or the top of the address space is
  // refused by the range check instead of being pointer arithmetic.
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mdl->startVa) + mdl->byteOffset;
  const auto bytes = static_cast<std::uintptr_t>(mdl->byteCount);
  if (bytes == 0 || bytes != mdl->byteCount || start + bytes < start ||
      !plat::IsVirtualAllocRange(reinterpret_cast<const void*>(start), static_cast<std::size_t>(bytes)))
    return STATUS_ACCESS_VIOLATION;
  // A second view of the same pages holds them (VirtualAlloc's regions are
  // shared mappings, which mremap can map twice): it stays valid while the
  // pages are locked, also when the application releases or unmaps its
  // own view meanwhile.
  const std::uintptr_t page = pageSize();
  const std::size_t viewBytes = static_cast<std::size_t>((mdl->byteOffset + bytes + page - 1) & ~(page - 1));
  void* view = ::mremap(mdl->startVa, 0, viewBytes, MREMAP_MAYMOVE);
  if (view == MAP_FAILED) return STATUS_ACCESS_VIOLATION;
  mdl->systemView = view;
  mdl->systemViewBytes = viewBytes;
  mdl->heldBase = static_cast<std::uint8_t*>(view) + mdl->byteOffset;
  mdl->locked = true;
  mdl->process = currentProcess();
  return STATUS_SUCCESS;
}

std::uint8_t* lockedPagesAddress(const Mdl* mdl) { return mdl->locked ? mdl->heldBase : nullptr; }

void unlockPages(Mdl* mdl) {
  mdl->locked = false;
  unmapSystemView(mdl);
}

// The held pages are the system view.
void* mapLockedPages(Mdl* mdl) {
  if (!mdl->locked || !mdl->heldBase || failMapping.exchange(false)) return nullptr;
  mdl->systemVa = mdl->heldBase;
  return mdl->systemVa;
}

void failNextSystemMapping() { failMapping = true; }

}  // namespace kos
