// The transfer object on a bus whose pages lie apart: back-off on
// fragmented regions, the framework's stages, reservations that wrap, the
// abort and the wrong-state errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "board_fixture.h"
#include "korva/korva_dma_xfer.h"
#include "korva/korva_fatal.h"
#include "kos/memory.h"
#include "kos/test_dma_bus.h"
#include "sample_fakes.h"

namespace {

using korva::t_ring_chunks;
constexpr std::uint64_t kPage = kos::PageDmaBus::kPage;

std::uint64_t bytes_of(const kos::ScatterGatherList* list) {
  std::uint64_t n = 0;
  for (std::uint32_t i = 0; i < list->count; ++i) n += list->elements[i].length;
  return n;
}

t_ring_chunks chunks(std::initializer_list<korva::t_ring_chunk> list) {
  t_ring_chunks c;
  for (const korva::t_ring_chunk& k : list) c.chunk[c.count++] = k;
  return c;
}

class DmaXfer : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(board_.add());
    object_.device = board_.device();
    kos::setDeviceDmaBus(board_.device(), &bus_);
    bus_.origin = reinterpret_cast<std::uint64_t>(kos::lockedPagesAddress(buffer_.mem.mdl));  // the held pages
  }
  void TearDown() override {
    if (made_) korva::t_dma_xfer_destroy(&xfer_);
  }
  void make(std::size_t max_length = korva::LEG_XFER_MAX_LENGTH,
            std::size_t max_elements = korva::LEG_XFER_MAX_ELEMENTS) {
    korva::t_dma_xfer_init(&xfer_, "leg", max_length, max_elements, &object_, &log_);
    made_ = true;
  }
  std::uint64_t backoffs() const {
    std::uint64_t n = 0;
    for (const std::string& l : board_.trace.lines)
      n += l.rfind("DMA/leg(busy-xfer): WdfDmaTransactionInitialize(): backing off", 0) == 0;
    return n;
  }

  korva_test::BoardFixture board_;
  korva::KORVA_DEVICE_OBJECT object_;
  korva::t_log log_;
  kos::PageDmaBus bus_;
  korva_test::LockedBuffer buffer_{1 << 21};
  korva::t_dma_xfer xfer_;
  bool made_ = false;
};

TEST_F(DmaXfer, AReservationTooFragmentedOnceMovesInTwoHalves) {
  make();
  EXPECT_EQ(kos::deviceAlignmentRequirement(board_.device()), 31u);
  const t_ring_chunks one_mib = chunks({{0, 1 << 20}});
  const kos::ScatterGatherList* list = korva::t_dma_xfer_start(&xfer_, &buffer_.mem, &one_mib);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(backoffs(), 1u);
  EXPECT_EQ(list->count, 128u);
  EXPECT_EQ(bytes_of(list), 524288u);
  EXPECT_EQ(list->elements[0].address, bus_.base);
  list = korva::t_dma_xfer_complete(&xfer_);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(bytes_of(list), 524288u);
  EXPECT_EQ(list->elements[0].address, bus_.base + 128 * bus_.stride);  // the second half of the ring
  EXPECT_EQ(backoffs(), 1u);
  EXPECT_EQ(korva::t_dma_xfer_complete(&xfer_), nullptr);
  EXPECT_EQ(xfer_.state, korva::XFER_LINGER);
  korva::t_dma_xfer_stop(&xfer_);
  EXPECT_EQ(xfer_.state, korva::XFER_IDLE);
  EXPECT_EQ(xfer_.memory, nullptr);
}

TEST_F(DmaXfer, ABackOffFrom100BytesTries32) {
  make(korva::LEG_XFER_MAX_LENGTH, 1);
  // 100 bytes across a page boundary need two elements; 32 fit in one page.
  const t_ring_chunks across = chunks({{kPage - 40, 100}});
  const kos::ScatterGatherList* list = korva::t_dma_xfer_start(&xfer_, &buffer_.mem, &across);
  EXPECT_EQ(backoffs(), 1u);
  ASSERT_EQ(list->count, 1u);
  EXPECT_EQ(list->elements[0].length, 32u);
  EXPECT_EQ(list->elements[0].address, bus_.base + kPage - 40);
  EXPECT_EQ(ring_chunks_bytes(&xfer_.remaining), 100u);
  // An abort right after the start: idle, the buffer unbound, the lists gone.
  korva::t_dma_xfer_stop(&xfer_);
  EXPECT_EQ(xfer_.state, korva::XFER_IDLE);
  EXPECT_EQ(xfer_.memory, nullptr);
  EXPECT_EQ(xfer_.first, nullptr);
  // And the next transfer starts afresh.
  const t_ring_chunks page = chunks({{0, 64}});
  list = korva::t_dma_xfer_start(&xfer_, &buffer_.mem, &page);
  EXPECT_EQ(list->elements[0].address, bus_.base);
  EXPECT_EQ(list->elements[0].length, 64u);
  korva::t_dma_xfer_stop(&xfer_);
}

TEST_F(DmaXfer, StagesOfTheFrameworkComeOneListEach) {
  bus_.stride = kPage;  // contiguous
  make(8192, 4);
  const t_ring_chunks three_pages = chunks({{0, 3 * kPage}});
  const kos::ScatterGatherList* list = korva::t_dma_xfer_start(&xfer_, &buffer_.mem, &three_pages);
  ASSERT_EQ(list->count, 1u);
  EXPECT_EQ(list->elements[0].length, 8192u);
  list = korva::t_dma_xfer_complete(&xfer_);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->elements[0].address, bus_.base + 8192);
  EXPECT_EQ(list->elements[0].length, 4096u);
  EXPECT_EQ(korva::t_dma_xfer_complete(&xfer_), nullptr);
  korva::t_dma_xfer_stop(&xfer_);
}

TEST_F(DmaXfer, AWrappingReservationIsOneTransferOverTwoLists) {
  make();
  const std::uint64_t end = buffer_.mem.locked_length;
  const t_ring_chunks wrap = chunks({{end - kPage, kPage}, {0, 1024}});
  const kos::ScatterGatherList* list = korva::t_dma_xfer_start(&xfer_, &buffer_.mem, &wrap);
  ASSERT_EQ(list->count, 2u);
  EXPECT_EQ(list->elements[0].address, bus_.base + (end / kPage - 1) * bus_.stride);
  EXPECT_EQ(list->elements[0].length, kPage);
  EXPECT_EQ(list->elements[1].address, bus_.base);
  EXPECT_EQ(list->elements[1].length, 1024u);
  EXPECT_NE(xfer_.second, nullptr);
  EXPECT_EQ(korva::t_dma_xfer_complete(&xfer_), nullptr);
  korva::t_dma_xfer_stop(&xfer_);
}

TEST_F(DmaXfer, OperationsInTheWrongStateAreFatal) {
  make();
  struct Case {
    const char* what;
    void (*call)(korva::t_dma_xfer*);
  } cases[] = {
      {"complete when idle", [](korva::t_dma_xfer* x) { korva::t_dma_xfer_complete(x); }},
      {"stop when idle", [](korva::t_dma_xfer* x) { korva::t_dma_xfer_stop(x); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call(&xfer_);
      ADD_FAILURE() << "no fatal error";
    } catch (const kos::FatalError& e) {
      EXPECT_EQ(e.code, korva::FATAL_XFER_BAD_STATE);
    }
    EXPECT_TRUE(board_.trace.has("DMA/leg(idle): bad state"));
  }
  const t_ring_chunks page = chunks({{0, 64}});
  korva::t_dma_xfer_start(&xfer_, &buffer_.mem, &page);
  for (auto call : {+[](korva::t_dma_xfer* x) {
                      const t_ring_chunks again = chunks({{0, 64}});
                      korva::t_dma_xfer_start(x, nullptr, &again);
                    },
                    +[](korva::t_dma_xfer* x) { korva::t_dma_xfer_assert_idle(x); }}) {
    EXPECT_THROW(call(&xfer_), kos::FatalError);
  }
  EXPECT_TRUE(board_.trace.has("DMA/leg(busy-xfer): bad state"));
  korva::t_dma_xfer_stop(&xfer_);
}

}  // namespace
