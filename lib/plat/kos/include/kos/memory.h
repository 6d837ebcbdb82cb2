// Memory of the kernel services: tagged pools, device register space
// mapped from physical addresses, and user buffers locked for the driver.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kos/status.h"

namespace kos {

enum class PoolType { NonPaged, Paged };

// Zeroed memory charged to the tag; null when the pool is exhausted (or a
// test made it fail). Freeing with another tag is a fatal error.
void* poolAllocate(PoolType type, std::size_t bytes, std::uint32_t tag);
void poolFree(void* memory, std::uint32_t tag);
// Allocations of the tag not yet freed.
std::size_t poolOutstanding(std::uint32_t tag);
// Tests: the next `count` allocations succeed, the one after fails (and
// every later one until cleared with -1).
void setPoolFailAfter(long count);

// What answers the register accesses of one physical range: a simulated
// PCI function's BAR, or a test's fake. Offsets are from the range start.
class IoSpace {
 public:
  virtual ~IoSpace() = default;
  virtual std::uint32_t read32(std::uint64_t offset) = 0;
  virtual void write32(std::uint64_t offset, std::uint32_t value) = 0;
  // Byte accesses default to the aligned word around them.
  virtual std::uint8_t read8(std::uint64_t offset);
  virtual void write8(std::uint64_t offset, std::uint8_t value);
};

// Plain memory behind a range: every register holds what was written.
class MemoryIoSpace : public IoSpace {
 public:
  explicit MemoryIoSpace(std::size_t bytes);
  ~MemoryIoSpace() override;
  MemoryIoSpace(const MemoryIoSpace&) = delete;
  MemoryIoSpace& operator=(const MemoryIoSpace&) = delete;
  std::uint32_t read32(std::uint64_t offset) override;
  void write32(std::uint64_t offset, std::uint32_t value) override;
  std::uint8_t read8(std::uint64_t offset) override;
  void write8(std::uint64_t offset, std::uint8_t value) override;
  std::size_t size() const { return bytes_; }

 private:
  std::uint8_t* memory_;
  std::size_t bytes_;
};

// The bus side: the physical range [physical, physical + length) answers
// through `space` (which must outlive the registration).
void registerIoSpace(std::uint64_t physical, std::uint64_t length, IoSpace* space);
void unregisterIoSpace(std::uint64_t physical);

enum class CacheType { NonCached, Cached };
// A virtual address for the physical range, or null when no IoSpace covers
// it. The address is reached only through the register calls below.
void* mapIoSpace(std::uint64_t physical, std::size_t length, CacheType cache);
void unmapIoSpace(void* base, std::size_t length);

// One register access at a mapped address; an address outside every
// mapping is a fatal error.
std::uint32_t readRegisterUlong(volatile std::uint32_t* reg);
void writeRegisterUlong(volatile std::uint32_t* reg, std::uint32_t value);
std::uint8_t readRegisterUchar(volatile std::uint8_t* reg);
void writeRegisterUchar(volatile std::uint8_t* reg, std::uint8_t value);
void memoryBarrier();

// A memory descriptor list over a user buffer.
struct Mdl {
  void* startVa = nullptr;  // page start of the buffer
  std::uint32_t byteOffset = 0;
  std::uint64_t byteCount = 0;
  bool locked = false;
  void* systemVa = nullptr;  // set while mapped to system space
  // The pages held while locked: a page-aligned view of their own (owned by
  // the list that locked them; null for a partial list), and the address
  // of the buffer's first byte in it (a partial list's lies in its
  // source's view).
  void* systemView = nullptr;
  std::size_t systemViewBytes = 0;
  std::uint8_t* heldBase = nullptr;
  ProcessId process = 0;
  Mdl* next = nullptr;   // the next list of a chain, for one transfer
  bool partial = false;  // describes part of another list's locked pages
};

// From pool; null when it cannot be allocated. Lengths of 2^32 bytes and
// more are the caller's to refuse.
Mdl* allocateMdl(std::uint64_t userAddress, std::uint64_t length);
void freeMdl(Mdl* mdl);
// Locks the pages for the calling process. Only memory that
// plat::VirtualAlloc gave and that is still allocated can be locked;
// anything else answers the exception code STATUS_ACCESS_VIOLATION. Above
// passive level: fatal. As in a kernel, the pages themselves are held
// until the unlock: DMA and the driver's accesses reach them through
// lockedPagesAddress, also after the application released or unmapped its
// own view.
NTSTATUS probeAndLockPages(Mdl* mdl);
// The buffer's first byte in the held pages; null while not locked.
std::uint8_t* lockedPagesAddress(const Mdl* mdl);
void unlockPages(Mdl* mdl);
// The locked pages in system space: a view of its own, valid until the
// pages are unlocked whatever the process does with its view (null when
// the mapping fails, or the pages are not locked).
void* mapLockedPages(Mdl* mdl);

// Tests: the next mapLockedPages fails.
void failNextSystemMapping();

}  // namespace kos
