// Pools, register space and page locking.
#include "kos/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kos/sync.h"
#include "kos/test_fatal.h"
#include "plat/memory.h"

namespace {

// Exercises the memory services a driver relies on: tagged pool blocks, registers behind mapped
// ranges, and locked application pages with their system view. Failures come in two kinds.
// Ordinary ones return null or a status, and some are forced by a switch set just before the call;
// misuse is fatal and, under a FatalTrap, arrives as a FatalError whose code lastFatal keeps. The
// switches, pool counts and registered ranges live outside the tests, so a test must undo what it
// sets up.
constexpr std::uint32_t kTag = 0x54534554;  // "TEST"

TEST(KosPool, CountsPerTagAndFailsWhenToldTo) {
  void* a = kos::poolAllocate(kos::PoolType::NonPaged, 64, kTag);
  ASSERT_NE(a, nullptr);
  // The last byte of the block reads 0: pool memory comes zeroed.
  EXPECT_EQ(static_cast<unsigned char*>(a)[63], 0);
  EXPECT_EQ(kos::poolOutstanding(kTag), 1u);
  // One more allocation succeeds and the one after it fails. The setting stays until -1 turns it
  // off, so it has to be reset before other code allocates.
  kos::setPoolFailAfter(1);
  void* b = kos::poolAllocate(kos::PoolType::NonPaged, 8, kTag);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(kos::poolAllocate(kos::PoolType::NonPaged, 8, kTag), nullptr);
  kos::setPoolFailAfter(-1);
  kos::poolFree(a, kTag);
  kos::poolFree(b, kTag);
  EXPECT_EQ(kos::poolOutstanding(kTag), 0u);
}

TEST(KosPool, FreeingUnderAnotherTagIsFatal) {
  kos::FatalTrap trap;
  void* a = kos::poolAllocate(kos::PoolType::NonPaged, 8, kTag);
  EXPECT_THROW(kos::poolFree(a, kTag + 1), kos::FatalError);
  EXPECT_EQ(kos::lastFatal().code, kos::FATAL_POOL_TAG_MISMATCH);
  // The refused free left the block allocated, so it is freed again under its own tag.
  kos::poolFree(a, kTag);
}

// Records every access, to show that a mapped register reaches its range.
class Recorder : public kos::IoSpace {
 public:
  // The value carries the offset in its low bits, so a read shows which register was reached:
  // offset 0xC returns 0xA500000C.
  std::uint32_t read32(std::uint64_t offset) override {
    reads.push_back(offset);
    return 0xA5000000u | static_cast<std::uint32_t>(offset);
  }
  void write32(std::uint64_t offset, std::uint32_t value) override { writes.push_back({offset, value}); }
  std::vector<std::uint64_t> reads;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> writes;
};

TEST(KosIoSpace, MappedRegistersReachTheirRange) {
  Recorder bar;
  kos::registerIoSpace(0xF0000000, 0x1000, &bar);
  auto* base = static_cast<volatile std::uint32_t*>(kos::mapIoSpace(0xF0000000, 0x1000, kos::CacheType::NonCached));
  ASSERT_NE(base, nullptr);
  // A second mapping of a mapped range, or one longer than the range, is
  // refused; so is an address no range covers.
  EXPECT_EQ(kos::mapIoSpace(0xF0000000, 0x1000, kos::CacheType::NonCached), nullptr);
  EXPECT_EQ(kos::mapIoSpace(0xE0000000, 0x1000, kos::CacheType::NonCached), nullptr);
  // The pointer counts 32-bit words while the range counts bytes: base + 3 is offset 12, and base
  // + 0x3FF is 0xFFC, the last register of a 0x1000-byte range.
  EXPECT_EQ(kos::readRegisterUlong(base + 3), 0xA500000Cu);
  kos::writeRegisterUlong(base + 0x3FF, 7);
  ASSERT_EQ(bar.writes.size(), 1u);
  EXPECT_EQ(bar.writes[0], (std::pair<std::uint64_t, std::uint32_t>{0xFFC, 7}));
  // The mapping goes before the range under it is unregistered, and both before bar leaves scope,
  // since the range was registered with a pointer to it.
  kos::unmapIoSpace(const_cast<std::uint32_t*>(base), 0x1000);
  kos::unregisterIoSpace(0xF0000000);
}

TEST(KosIoSpace, EachOfManyMappedRangesAnswersItsOwnRegisters) {
  constexpr int kRanges = 8;
  Recorder bars[kRanges];
  volatile std::uint32_t* bases[kRanges] = {};
  // Ranges start 1 MiB apart and are 0x1000, 0x2000 or 0x3000 bytes long, so they never overlap,
  // and a lookup that assumed one common length would miss the last registers.
  const auto physical = [](int i) { return 0xF0000000u + 0x100000u * static_cast<unsigned>(i); };
  const auto length = [](int i) { return 0x1000u * static_cast<unsigned>(1 + i % 3); };
  for (int i = 0; i < kRanges; ++i) {
    kos::registerIoSpace(physical(i), length(i), &bars[i]);
    bases[i] = static_cast<volatile std::uint32_t*>(kos::mapIoSpace(physical(i), length(i), kos::CacheType::NonCached));
    ASSERT_NE(bases[i], nullptr);
  }
  // One range goes; the others still answer, each at its first and last
  // register, and the one gone no longer does.
  kos::unmapIoSpace(const_cast<std::uint32_t*>(bases[3]), length(3));
  kos::unregisterIoSpace(physical(3));
  for (int i = 0; i < kRanges; ++i) {
    if (i == 3) continue;
    // For i = 1 the length is 0x2000, so the last word is 0x7FF and the write arrives at byte
    // offset 0x1FFC.
    const std::uint32_t last = length(i) / 4 - 1;
    EXPECT_EQ(kos::readRegisterUlong(bases[i]), 0xA5000000u) << i;
    kos::writeRegisterUlong(bases[i] + last, static_cast<std::uint32_t>(i));
    // Every recorder answers offset 0 with the same value, so only its own log shows that the
    // access went to the right range and that no other range's access landed here.
    EXPECT_EQ(bars[i].reads, std::vector<std::uint64_t>{0}) << i;
    EXPECT_EQ(bars[i].writes, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{4u * last, i}})) << i;
  }
  {
    kos::FatalTrap trap;
    // The old pointer is kept on purpose: an access through it must be fatal and, as checked
    // below, must not reach the recorder.
    EXPECT_THROW(kos::readRegisterUlong(bases[3]), kos::FatalError);
    EXPECT_EQ(kos::lastFatal().code, kos::FATAL_UNMAPPED_REGISTER);
  }
  EXPECT_TRUE(bars[3].reads.empty());
  for (int i = 0; i < kRanges; ++i) {
    if (i == 3) continue;
    kos::unmapIoSpace(const_cast<std::uint32_t*>(bases[i]), length(i));
    kos::unregisterIoSpace(physical(i));
  }
}

TEST(KosIoSpace, AnAccessOutsideEveryMappingIsFatal) {
  kos::FatalTrap trap;
  std::uint32_t word = 0;
  // The address is that of a live variable, yet the read is fatal: register access goes by the
  // table of mappings, not by whether the memory is readable.
  EXPECT_THROW(kos::readRegisterUlong(&word), kos::FatalError);
  EXPECT_EQ(kos::lastFatal().code, kos::FATAL_UNMAPPED_REGISTER);
}

TEST(KosIoSpace, MemoryBytesAndWordsShareStorage) {
  kos::MemoryIoSpace memory(16);
  // Bytes are stored lowest first: offset 4 holds 0x11, offset 5 holds 0x22 and offset 7 holds
  // 0x44. Replacing offset 7 with 0x99 therefore changes the top byte of the word.
  memory.write32(4, 0x44332211);
  EXPECT_EQ(memory.read8(5), 0x22);
  memory.write8(7, 0x99);
  EXPECT_EQ(memory.read32(4), 0x99332211u);
  // Past the end reads 0 and writes nothing.
  memory.write32(16, 1);
  EXPECT_EQ(memory.read32(16), 0u);
}

// A range inside the 8192-byte region of the test, and whether locking it should succeed.
struct LockCase {
  const char* name;
  std::size_t offset;
  std::size_t length;
  bool locks;
};

class KosProbeAndLock : public testing::TestWithParam<LockCase> {};

TEST_P(KosProbeAndLock, AcceptsOnlyLiveVirtualAllocMemory) {
  const LockCase& c = GetParam();
  const std::size_t size = 8192;
  auto* region = static_cast<std::uint8_t*>(
      plat::VirtualAlloc(nullptr, size, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE));
  ASSERT_NE(region, nullptr);
  kos::Mdl* mdl = kos::allocateMdl(reinterpret_cast<std::uint64_t>(region + c.offset), c.length);
  // The list is created even for ranges that cannot be locked; the range is judged only by
  // probeAndLockPages.
  ASSERT_NE(mdl, nullptr);
  const kos::NTSTATUS status = kos::probeAndLockPages(mdl);
  EXPECT_EQ(status, c.locks ? kos::STATUS_SUCCESS : kos::STATUS_ACCESS_VIOLATION);
  EXPECT_EQ(mdl->locked, c.locks);
  if (c.locks) {
    // The list splits the address into a start and a byte offset, and their sum must give back the
    // address asked for.
    EXPECT_EQ(static_cast<std::uint8_t*>(mdl->startVa) + mdl->byteOffset, region + c.offset);
    // The system view is a view of the same pages.
    auto* system = static_cast<std::uint8_t*>(kos::mapLockedPages(mdl));
    ASSERT_NE(system, nullptr);
    // Mapping again returns the existing view instead of making a second one.
    EXPECT_EQ(kos::mapLockedPages(mdl), system);
    // One write goes each way, at the first and the last byte, so both ends of the view are shown
    // to share memory with the region. For the Inside case the last byte is 100 + 5000 - 1 = 5099.
    region[c.offset] = 0x3C;
    EXPECT_EQ(system[0], 0x3C);
    system[c.length - 1] = 0xC3;
    EXPECT_EQ(region[c.offset + c.length - 1], 0xC3);
    // Only a list that was locked is unlocked; a refused one is just freed.
    kos::unlockPages(mdl);
  }
  kos::freeMdl(mdl);
  plat::VirtualFree(region, 0, plat::MEM_RELEASE);
}

// PastTheEnd reaches 8000 + 193 = 8193, one byte over the region. An empty range is refused with
// the same status as a bad one.
INSTANTIATE_TEST_SUITE_P(Ranges, KosProbeAndLock,
                         testing::Values(LockCase{"Whole", 0, 8192, true}, LockCase{"Inside", 100, 5000, true},
                                         LockCase{"PastTheEnd", 8000, 193, false}, LockCase{"Empty", 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KosProbeAndLockOther, RefusesMemoryVirtualAllocDidNotGiveOrThatIsFreed) {
  std::uint8_t stack[64];
  kos::Mdl* mdl = kos::allocateMdl(reinterpret_cast<std::uint64_t>(stack), sizeof stack);
  EXPECT_EQ(kos::probeAndLockPages(mdl), kos::STATUS_ACCESS_VIOLATION);
  kos::freeMdl(mdl);
  void* region = plat::VirtualAlloc(nullptr, 4096, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  // The region is released before the lock, and its address is used afterwards only as a number to
  // probe.
  plat::VirtualFree(region, 0, plat::MEM_RELEASE);
  mdl = kos::allocateMdl(reinterpret_cast<std::uint64_t>(region), 16);
  EXPECT_EQ(kos::probeAndLockPages(mdl), kos::STATUS_ACCESS_VIOLATION);
  kos::freeMdl(mdl);
}

TEST(KosProbeAndLockOther, AbovePassiveLevelIsFatal) {
  kos::FatalTrap trap;
  void* region = plat::VirtualAlloc(nullptr, 4096, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  kos::Mdl* mdl = kos::allocateMdl(reinterpret_cast<std::uint64_t>(region), 16);
  {
    // The scope ends before the clean-up, so the list and the region are freed at the original
    // level. The refused call locked nothing, so there is no unlock.
    kos::IrqlScope level(kos::Irql::Dispatch);
    EXPECT_THROW(kos::probeAndLockPages(mdl), kos::FatalError);
  }
  EXPECT_EQ(kos::lastFatal().code, kos::FATAL_PROBE_ABOVE_PASSIVE);
  kos::freeMdl(mdl);
  plat::VirtualFree(region, 0, plat::MEM_RELEASE);
}

TEST(KosProbeAndLockOther, ASystemMappingCanFail) {
  void* region = plat::VirtualAlloc(nullptr, 4096, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  kos::Mdl* mdl = kos::allocateMdl(reinterpret_cast<std::uint64_t>(region), 16);
  ASSERT_EQ(kos::probeAndLockPages(mdl), kos::STATUS_SUCCESS);
  // Fails one mapping only. The pages stay locked through the failure, so the driver can try again
  // without a new lock.
  kos::failNextSystemMapping();
  EXPECT_EQ(kos::mapLockedPages(mdl), nullptr);
  EXPECT_NE(kos::mapLockedPages(mdl), nullptr);
  kos::unlockPages(mdl);
  kos::freeMdl(mdl);
  plat::VirtualFree(region, 0, plat::MEM_RELEASE);
}

// A kernel keeps locked pages and their system mapping until the unlock;
// a driver reading a ring the application already released must not
// fault.
TEST(KosProbeAndLockOther, TheSystemMappingOutlivesTheApplicationsRelease) {
  auto* region = static_cast<std::uint8_t*>(
      plat::VirtualAlloc(nullptr, 8192, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE));
  // The pattern repeats only every 256 bytes, so a view shifted by a few bytes would show up in
  // the comparison.
  for (int i = 0; i < 8192; ++i) region[i] = static_cast<std::uint8_t>(i * 13);
  // Bytes 4000 to 7999 cross the page boundary at 4096, so the view has to join two pages and
  // start in the middle of the first.
  kos::Mdl* mdl = kos::allocateMdl(reinterpret_cast<std::uint64_t>(region + 4000), 4000);
  ASSERT_EQ(kos::probeAndLockPages(mdl), kos::STATUS_SUCCESS);
  auto* system = static_cast<std::uint8_t*>(kos::mapLockedPages(mdl));
  ASSERT_NE(system, nullptr);
  // The release succeeds although the pages are locked. From here on region must not be touched;
  // only the system view is used.
  ASSERT_TRUE(plat::VirtualFree(region, 0, plat::MEM_RELEASE));
  // Index 0 of the view is byte 4000 of the region: 4000 * 13 = 52000, which is 0x20 when cut to a
  // byte.
  for (int i = 0; i < 4000; ++i) ASSERT_EQ(system[i], static_cast<std::uint8_t>((4000 + i) * 13)) << i;
  system[3999] = 1;  // still writable
  kos::unlockPages(mdl);
  // Unlocking also ends the system view and clears its address in the list. The region was already
  // released, so only the list is left to free.
  EXPECT_EQ(mdl->systemVa, nullptr);
  kos::freeMdl(mdl);
}

}  // namespace
