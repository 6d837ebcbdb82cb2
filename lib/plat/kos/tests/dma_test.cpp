// DMA transactions: the scatter/gather lists a locked buffer becomes on a
// bus whose pages lie apart, the stages of the maximum length, the element
// limit, the address width and partial descriptor lists.
#include "kos/dma.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kos/device.h"
#include "kos/test_dma_bus.h"
#include "plat/memory.h"

namespace {

// Checks how a driver's locked buffer turns into bus address ranges for a device. The fixture
// builds one device on a simulated bus and locks a 16-page buffer; each test then calls make for
// its limits, and the transfer tests go on to initialize, execute, complete and release. Execution
// hands each stage's list to a callback that copies it into a Staged record, and the checks read
// that record afterwards. The tests steer the outcome by changing the bus under the device: its
// base, its stride, or the whole bus object. The last two tests use the same enabler for common
// buffers instead of transactions.
constexpr std::uint64_t kPage = kos::PageDmaBus::kPage;

// Passed to createDriver in SetUp. The device pointer is dropped here because the fixture gets it
// from addDevice through device_.
kos::NTSTATUS addNothing(kos::Driver*, kos::DeviceInit* init) {
  kos::Device* device = nullptr;
  return kos::createDevice(init, 0, nullptr, &device);
}

// What the callback saw, one entry per stage in both vectors, so lists[i] and levels[i] belong
// together.
struct Staged {
  std::vector<std::vector<kos::ScatterGatherElement>> lists;
  std::vector<kos::Irql> levels;
};

// Copies the elements rather than keeping the list pointer, so a test can check them after the
// callback has returned. Returning true reports the stage as started; no hardware runs, so the
// tests signal completion themselves.
bool program(kos::DmaTransaction*, kos::Device*, void* context, kos::DmaDirection, const kos::ScatterGatherList* l) {
  auto* s = static_cast<Staged*>(context);
  s->lists.emplace_back(l->elements, l->elements + l->count);
  s->levels.push_back(kos::currentIrql());
  return true;
}

class KosDma : public testing::Test {
 protected:
  void SetUp() override {
    object_ = kos::createDriverObject("dma");
    kos::Driver* driver = nullptr;
    ASSERT_EQ(kos::createDriver(object_, {addNothing, nullptr}, 0, &driver), kos::STATUS_SUCCESS);
    ASSERT_EQ(kos::addDevice(object_, kos::DeviceProperties{}, &device_), kos::STATUS_SUCCESS);
    // The device is given a pointer to the member bus_, so a test can change base or stride later
    // and the next initialize sees it.
    kos::setDeviceDmaBus(device_, &bus_);
    buffer_ = plat::VirtualAlloc(nullptr, 16 * kPage, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
    mdl_ = kos::allocateMdl(reinterpret_cast<std::uint64_t>(buffer_), 16 * kPage);
    ASSERT_EQ(kos::probeAndLockPages(mdl_), kos::STATUS_SUCCESS);
    // The device reaches the pages the lock holds.
    bus_.origin = reinterpret_cast<std::uint64_t>(kos::lockedPagesAddress(mdl_));
  }
  // Transaction and enabler are deleted only when set, so a test that deletes the enabler itself
  // must also null enabler_. The pages are unlocked before their list is freed.
  void TearDown() override {
    if (transaction_) kos::dmaTransactionDelete(transaction_);
    if (enabler_) kos::dmaEnablerDelete(enabler_);
    kos::unlockPages(mdl_);
    kos::freeMdl(mdl_);
    plat::VirtualFree(buffer_, 0, plat::MEM_RELEASE);
    kos::removeDevice(device_);
    kos::deleteDriverObject(object_);
  }
  // Called first in each test, since transaction_ and enabler_ are null until then. A failed
  // ASSERT here leaves only this helper, not the calling test.
  void make(std::size_t maximum_length, std::size_t elements) {
    ASSERT_EQ(kos::dmaEnablerCreate(device_, {kos::DmaProfile::ScatterGather32, maximum_length}, &enabler_),
              kos::STATUS_SUCCESS);
    kos::dmaEnablerSetMaximumScatterGatherElements(enabler_, elements);
    ASSERT_EQ(kos::dmaTransactionCreate(enabler_, &transaction_), kos::STATUS_SUCCESS);
  }
  // The offset counts bytes from the start of the buffer. This only prepares the transfer; program
  // is not called until dmaTransactionExecute.
  kos::NTSTATUS initialize(std::uint64_t offset, std::size_t length) {
    return kos::dmaTransactionInitialize(transaction_, program, kos::DmaDirection::ReadFromDevice, mdl_,
                                         static_cast<std::uint8_t*>(buffer_) + offset, length);
  }

  kos::DriverObject* object_ = nullptr;
  kos::Device* device_ = nullptr;
  kos::PageDmaBus bus_;
  void* buffer_ = nullptr;
  kos::Mdl* mdl_ = nullptr;
  kos::DmaEnabler* enabler_ = nullptr;
  kos::DmaTransaction* transaction_ = nullptr;
};

TEST_F(KosDma, ScatteredPagesBecomeOneElementEachAndStagesFollowTheMaximumLength) {
  // The stage limit is 3 pages, 12288 bytes, while the transfer is 4 * 4096 - 2048 = 14336 bytes.
  // The first stage takes 2048 + 4096 + 4096 + 2048 and leaves 2048 for the second.
  make(3 * kPage, 8);
  // From the middle of page 1 over 3.5 pages: four elements, cut after
  // 3 pages into a second stage.
  ASSERT_EQ(initialize(kPage + 2048, 4 * kPage - 2048), kos::STATUS_SUCCESS);
  Staged staged;
  ASSERT_EQ(kos::dmaTransactionExecute(transaction_, &staged), kos::STATUS_SUCCESS);
  // Only one stage is programmed so far; the second waits for the first to be reported complete.
  ASSERT_EQ(staged.lists.size(), 1u);
  // By default neighbouring buffer pages lie two pages apart on the bus, so page n is at base + n
  // * 2 * kPage. That gap is what keeps the elements from merging.
  const std::uint64_t page1 = 0x10000000 + 2 * kPage;
  EXPECT_EQ(staged.lists[0].size(), 4u);
  EXPECT_EQ(staged.lists[0][0].address, page1 + 2048);
  EXPECT_EQ(staged.lists[0][0].length, 2048u);
  EXPECT_EQ(staged.lists[0][3].length, 2048u);  // the stage ends 3 pages in
  EXPECT_EQ(staged.levels[0], kos::Irql::Dispatch);
  kos::NTSTATUS status = 0;
  // False means the transfer goes on: this call has already programmed the second stage by the
  // time it returns, as the next check shows.
  EXPECT_FALSE(kos::dmaTransactionDmaCompleted(transaction_, &status));
  EXPECT_EQ(status, kos::STATUS_MORE_PROCESSING_REQUIRED);
  ASSERT_EQ(staged.lists.size(), 2u);
  ASSERT_EQ(staged.lists[1].size(), 1u);
  EXPECT_EQ(staged.lists[1][0].length, 2048u);
  EXPECT_TRUE(kos::dmaTransactionDmaCompleted(transaction_, &status));
  EXPECT_EQ(status, kos::STATUS_SUCCESS);
  EXPECT_EQ(kos::dmaTransactionBytesTransferred(transaction_), 4 * kPage - 2048);
  EXPECT_EQ(kos::dmaTransactionRelease(transaction_), kos::STATUS_SUCCESS);
  // Released, it takes the next transfer.
  EXPECT_EQ(initialize(0, kPage), kos::STATUS_SUCCESS);
}

TEST_F(KosDma, ContiguousPagesMergeAndTheElementLimitRefusesFragmentedRegions) {
  make(16 * kPage, 4);
  // With the default gaps 8 pages need 8 elements, over the limit of 4, while 4 pages just fit.
  // The refusal leaves the transaction free, so the next initialize needs no release in between.
  EXPECT_EQ(initialize(0, 8 * kPage), kos::STATUS_DMA_TOO_FRAGMENTED);
  EXPECT_EQ(initialize(0, 4 * kPage), kos::STATUS_SUCCESS);
  kos::dmaTransactionRelease(transaction_);
  // A stride of one page puts the pages side by side on the bus, so all 16 merge into one element
  // and the limit of 4 no longer matters.
  bus_.stride = kPage;
  ASSERT_EQ(initialize(0, 16 * kPage), kos::STATUS_SUCCESS);
  Staged staged;
  kos::dmaTransactionExecute(transaction_, &staged);
  ASSERT_EQ(staged.lists.size(), 1u);
  ASSERT_EQ(staged.lists[0].size(), 1u);
  EXPECT_EQ(staged.lists[0][0].length, 16 * kPage);
}

TEST_F(KosDma, RefusesWhatCannotBeMovedAndATransactionInUse) {
  make(16 * kPage, 16);
  EXPECT_EQ(initialize(0, 0), kos::STATUS_INVALID_PARAMETER);
  EXPECT_EQ(initialize(16 * kPage, 4), kos::STATUS_INVALID_PARAMETER);          // past the list
  EXPECT_EQ(initialize(15 * kPage, 2 * kPage), kos::STATUS_INVALID_PARAMETER);  // runs off its end
  bus_.base = std::uint64_t{1} << 32;                                           // above what 32-bit addressing reaches
  EXPECT_EQ(initialize(0, kPage), kos::STATUS_INVALID_DEVICE_STATE);
  // Back to the base the other tests use, so the next initialize succeeds and the one after it can
  // only fail because the transaction is taken.
  bus_.base = 0x10000000;
  ASSERT_EQ(initialize(0, kPage), kos::STATUS_SUCCESS);
  EXPECT_EQ(initialize(0, kPage), kos::STATUS_INVALID_DEVICE_STATE);
  kos::setDeviceDmaBus(device_, nullptr);
  // Released first, because a transaction in use gives the same status and would hide the refusal
  // for the missing bus.
  kos::dmaTransactionRelease(transaction_);
  EXPECT_EQ(initialize(0, kPage), kos::STATUS_INVALID_DEVICE_STATE);
}

TEST_F(KosDma, PartialListsChainIntoOneTransfer) {
  make(16 * kPage, 16);
  const auto start = reinterpret_cast<std::uint64_t>(buffer_);
  // A partial list must lie wholly inside its parent: 15 + 2 pages end at page 17 of 16, and the
  // next range starts 4 bytes before the buffer.
  EXPECT_EQ(kos::buildPartialMdl(mdl_, start + 15 * kPage, 2 * kPage), nullptr);
  EXPECT_EQ(kos::buildPartialMdl(mdl_, start - 4, 8), nullptr);
  kos::Mdl* tail = kos::buildPartialMdl(mdl_, start + 14 * kPage, 2 * kPage);
  kos::Mdl* head = kos::buildPartialMdl(mdl_, start, 1024);
  ASSERT_NE(tail, nullptr);
  ASSERT_NE(head, nullptr);
  EXPECT_TRUE(head->partial);
  // The link sets the transfer order: 1024 bytes of page 0, then pages 14 and 15. These two are
  // not adjacent on the bus, so the chain gives three elements, 1024 + 2 * 4096 bytes in all.
  head->next = tail;
  ASSERT_EQ(kos::dmaTransactionInitialize(transaction_, program, kos::DmaDirection::ReadFromDevice, head, buffer_,
                                          1024 + 2 * kPage),
            kos::STATUS_SUCCESS);
  Staged staged;
  kos::dmaTransactionExecute(transaction_, &staged);
  ASSERT_EQ(staged.lists[0].size(), 3u);
  EXPECT_EQ(staged.lists[0][0].address, 0x10000000u);
  EXPECT_EQ(staged.lists[0][0].length, 1024u);
  EXPECT_EQ(staged.lists[0][1].address, 0x10000000 + 14 * 2 * kPage);
  kos::dmaTransactionRelease(transaction_);
  kos::freeMdl(head);
  kos::freeMdl(tail);
  // A list that was never locked cannot be the parent of a partial one.
  kos::Mdl unlocked;
  EXPECT_EQ(kos::buildPartialMdl(&unlocked, 0, 4), nullptr);
}

// Every other page of the buffer on the bus: a range of two pages is not
// one bus range.
class EveryOtherPageBus : public kos::DmaBus {
 public:
  bool map(const void* address, std::uint64_t length, unsigned, std::vector<kos::DmaRun>* runs) override {
    // Keeps the low 20 bits of the address, so the bus addresses stay far below 4 GiB wherever the
    // memory lies.
    const auto at = reinterpret_cast<std::uint64_t>(address) % (1u << 20);
    // The last page is taken from the last byte, so a range ending on a page boundary adds no
    // extra run. Two pages at offset 0x3000 give runs at 0x10006000 and 0x10008000, with a
    // page-wide hole between them.
    for (std::uint64_t page = at / kPage; page <= (at + length - 1) / kPage; ++page)
      runs->push_back({0x10000000 + 2 * page * kPage, kPage});
    return true;
  }
};

TEST_F(KosDma, CommonBuffersAreZeroedPagesTheDeviceReachesAtOneRange) {
  make(kPage, 0);
  kos::TableDmaBus table;
  kos::setDeviceDmaBus(device_, &table);
  kos::CommonBuffer* page = nullptr;
  kos::CommonBuffer* small = nullptr;
  ASSERT_EQ(kos::commonBufferCreate(enabler_, kPage, &page), kos::STATUS_SUCCESS);
  ASSERT_EQ(kos::commonBufferCreate(enabler_, 32, &small), kos::STATUS_SUCCESS);
  for (kos::CommonBuffer* b : {page, small}) {
    // Even the 32-byte buffer starts on a page boundary. The zero check has to come before the
    // write through the bus below.
    auto* cpu = static_cast<std::uint8_t*>(kos::commonBufferVirtualAddress(b));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(cpu) % kPage, 0u);
    EXPECT_EQ(std::count(cpu, cpu + kos::commonBufferLength(b), 0), static_cast<long>(kos::commonBufferLength(b)));
    // What the device writes at the bus address is what the driver reads.
    *table.host(kos::commonBufferBusAddress(b) + 20) = 0x5A;
    EXPECT_EQ(cpu[20], 0x5A);
    EXPECT_LT(kos::commonBufferBusAddress(b) + kos::commonBufferLength(b), std::uint64_t{1} << 32);
  }
  EXPECT_EQ(kos::commonBufferLength(small), 32u);
  EXPECT_NE(kos::commonBufferBusAddress(page), kos::commonBufferBusAddress(small));
  // A deleted buffer, and one that goes with its enabler, no longer reach
  // the device: its memory is given back.
  const std::uint64_t pageBus = kos::commonBufferBusAddress(page), smallBus = kos::commonBufferBusAddress(small);
  kos::commonBufferDelete(page);
  EXPECT_EQ(table.host(pageBus), nullptr);
  EXPECT_NE(table.host(smallBus), nullptr);
  kos::dmaEnablerDelete(enabler_);
  // Keeps TearDown from deleting the enabler a second time. The enabler has to go inside the test,
  // because table is a local that is gone by then.
  enabler_ = nullptr;
  EXPECT_EQ(table.host(smallBus), nullptr);
}

TEST_F(KosDma, CommonBuffersTheDeviceCannotReachAreRefused) {
  make(kPage, 0);
  EveryOtherPageBus scattered;
  // Two pages starting at 0xFFFFF000 would end at 0x100001000, past what a 32-bit device can
  // address.
  kos::TableDmaBus high(0xFFFFF000);
  struct Case {
    const char* name;
    kos::DmaBus* bus;
    std::size_t length;
    kos::NTSTATUS status;
  } cases[] = {
      {"empty", &bus_, 0, kos::STATUS_INVALID_PARAMETER},
      {"no bus", nullptr, kPage, kos::STATUS_INVALID_DEVICE_STATE},
      {"not one bus range", &scattered, 2 * kPage, kos::STATUS_INSUFFICIENT_RESOURCES},
      {"above 32 bits", &high, 2 * kPage, kos::STATUS_INSUFFICIENT_RESOURCES},
      {"not reached by the bus", &bus_, kPage, kos::STATUS_INSUFFICIENT_RESOURCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kos::setDeviceDmaBus(device_, c.bus);
    // Starts as a non-null dummy, so the null check below proves that a refused creation clears
    // the output.
    kos::CommonBuffer* b = reinterpret_cast<kos::CommonBuffer*>(1);
    EXPECT_EQ(kos::commonBufferCreate(enabler_, c.length, &b), c.status);
    EXPECT_EQ(b, nullptr);
  }
  kos::setDeviceDmaBus(device_, &scattered);
  kos::CommonBuffer* b = nullptr;
  // Affects one creation only: the same call fails, then succeeds. One page is a single run on
  // this bus, so it is accepted where two pages were refused.
  kos::failNextCommonBuffer();
  EXPECT_EQ(kos::commonBufferCreate(enabler_, kPage, &b), kos::STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(kos::commonBufferCreate(enabler_, kPage, &b), kos::STATUS_SUCCESS);
  // Its buffer goes while the bus that reaches it is still there.
  kos::dmaEnablerDelete(enabler_);
  enabler_ = nullptr;
}

}  // namespace
