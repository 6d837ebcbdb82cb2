// The legacy DMA engine's objects on the fixture's board: descriptor
// splitting, the CSR manager's commands and time-outs, the interrupt
// dispatch's answers, token drops and pool exhaustion, and the channel
// moving a reservation through the device's interrupt path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "board_fixture.h"
#include "completion_calls.h"
#include "korva/korva_results.h"
#include "korva/leg_dma_channel.h"
#include "kos/memory.h"
#include "kos/test_dma_bus.h"
#include "sample_fakes.h"

namespace {

using korva_test::BoardFixture;
using Words = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // (address, control)
constexpr std::uint32_t V = korva::LEG_DESC_VALID, L = korva::LEG_DESC_LAST;
constexpr std::uint64_t kLegPage = kos::PageDmaBus::kPage;

// A target that records what the work item hands it.
struct Delivery {
  std::uint64_t token;
  bool complete, overflow;
  bool operator==(const Delivery& o) const {
    return token == o.token && complete == o.complete && overflow == o.overflow;
  }
};
struct Target {
  Target() {
    target.ops = &kOps;
    target.owner = this;
  }
  korva::leg_irq_target target;
  std::vector<Delivery> calls;
  static inline const korva::leg_irq_target_ops kOps = {
      [](korva::leg_irq_target* t, std::uint64_t token, bool complete, bool overflow) {
        static_cast<Target*>(t->owner)->calls.push_back({token, complete, overflow});
      }};
};

using Completions = korva_test::CompletionCalls;

class LegacyDma : public testing::Test {
 protected:
  void SetUp() override {
    board_.start();
    korva::KORVA_DEVICE_CONTEXT* ctx = board_.context();
    std::uint32_t n = 0;
    bar0_ = ctx->backend->ops->bar_table(ctx->backend, &n)[0];
    csr_ = korva::leg_csr_mgr_new(&powers_, &log_, bar0_);
    dispatch_ = korva::leg_irq_dispatch_new(ctx->irq, &powers_, &log_, bar0_);
    korva::leg_desc_table_init(&table_, bar0_, 0, &log_);
  }
  void TearDown() override {
    if (channel_) channel_->channel.user = nullptr;
    korva::leg_dma_channel_delete(channel_);
    korva::leg_irq_dispatch_delete(dispatch_);
    korva::leg_csr_mgr_delete(csr_);
    kos::setDeviceDmaBus(board_.device(), nullptr);
  }

  std::uint32_t reg(std::uint32_t offset) { return board_.bar0.read32(offset); }
  Words descriptors(std::uint32_t table, std::uint32_t count) {
    Words w;
    for (std::uint32_t i = 0; i < count; ++i) w.emplace_back(reg(table + 8 * i), reg(table + 8 * i + 4));
    return w;
  }
  // The hardware handler as the interrupt runs it: under the device's
  // interrupt lock.
  std::uint32_t hard_interrupt() {
    board_.context()->irq->lock.acquire();
    const std::uint32_t answer = dispatch_->consumer.base.ops->isr(&dispatch_->consumer.base);
    board_.context()->irq->lock.release();
    return answer;
  }
  std::uint32_t dpc() { return dispatch_->consumer.base.ops->dpc(&dispatch_->consumer.base); }
  void work_item() { dispatch_->consumer.base.ops->work_item(&dispatch_->consumer.base); }
  // Through the device's interrupt thread.
  void interrupt(std::uint32_t pending) {
    board_.bar0.pend(pending);
    kos::raiseInterrupt(board_.device());
    kos::waitInterruptsHandled(board_.device());
  }
  void make_channel(std::uint64_t buffer_bytes) {
    buffer_ = std::make_unique<korva_test::LockedBuffer>(buffer_bytes);
    bus_.origin = reinterpret_cast<std::uint64_t>(kos::lockedPagesAddress(buffer_->mem.mdl));  // the held pages
    bus_.stride = kLegPage;  // contiguous, so elements pass one descriptor
    kos::setDeviceDmaBus(board_.device(), &bus_);
    channel_ = korva::leg_dma_channel_new(0, board_.context()->device, &log_, bar0_, csr_, dispatch_);
    channel_->channel.user = &completions_.user;
  }
  korva::t_dma_channel* ch() { return &channel_->channel; }
  std::uint64_t fatal_code() const { return kos::lastFatal().code; }

  BoardFixture board_;
  korva::t_log log_;
  korva::t_power_list powers_;
  korva::t_bar* bar0_ = nullptr;
  korva::leg_csr_mgr* csr_ = nullptr;
  korva::leg_irq_dispatch* dispatch_ = nullptr;
  korva::leg_desc_table table_;
  kos::PageDmaBus bus_;
  std::unique_ptr<korva_test::LockedBuffer> buffer_;
  korva::leg_dma_channel* channel_ = nullptr;
  Completions completions_;
};

TEST_F(LegacyDma, ElementsBecomeDescriptorsOfAtMost65532Bytes) {
  struct Case {
    const char* name;
    std::vector<kos::ScatterGatherElement> elements;
    Words expected;
  } cases[] = {
      {"70000 bytes", {{0x10000, 70000}}, {{0x10000, 65532 | V}, {0x10000 + 65532, 4468 | V | L}}},
      {"two elements", {{0x2000, 4096}, {0x8000, 100}}, {{0x2000, 4096 | V}, {0x8000, 100 | V | L}}},
      {"exactly one descriptor", {{0x4000, 65532}}, {{0x4000, 65532 | V | L}}},
      {"four bytes over",
       {{0x4000, 65536}, {0x40000, 8}},
       {{0x4000, 65532 | V}, {0x4000 + 65532, 4 | V}, {0x40000, 8 | V | L}}},
      {"at the top of 32 bits", {{0xFFFF0000u, 0x10000}}, {{0xFFFF0000u, 65532 | V}, {0xFFFFFFFCu, 4 | V | L}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kos::ScatterGatherList list{static_cast<std::uint32_t>(c.elements.size()), c.elements.data()};
    std::uint32_t written = 0;
    ASSERT_TRUE(korva::leg_desc_table_write(&table_, &list, &written));
    EXPECT_EQ(written, c.expected.size());
    EXPECT_EQ(descriptors(korva::LEG_DESC_TABLE_0, written), c.expected);
  }
  // Engine 1's table lies at 0x800.
  korva::leg_desc_table second;
  korva::leg_desc_table_init(&second, bar0_, 1, &log_);
  const kos::ScatterGatherElement one{0x3000, 12};
  const kos::ScatterGatherList list{1, &one};
  std::uint32_t written = 0;
  ASSERT_TRUE(korva::leg_desc_table_write(&second, &list, &written));
  EXPECT_EQ(descriptors(korva::LEG_DESC_TABLE_1, 1), (Words{{0x3000, 12 | V | L}}));
}

TEST_F(LegacyDma, ListsTheTableCannotHoldOrAddressAreRefused) {
  struct Case {
    std::vector<kos::ScatterGatherElement> elements;
    const char* line;
  } cases[] = {
      {std::vector<kos::ScatterGatherElement>(129, {0x1000, 4}), "DMA descriptor overflow: using 129 of 128 available"},
      {std::vector<kos::ScatterGatherElement>(128, {0x100000, 65536}), "DMA descriptor overflow: index 128, avail 128"},
      {{{0x1000, 4}, {0x100000000ull, 4}}, "address does not fit in DMA descriptor (before increment)"},
      {{{0x1002, 64}}, "DMA descriptor: address 1002 is not 4-byte aligned"},
      {{{0x1000, 0}}, "DMA descriptor: element 0 is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const kos::ScatterGatherList list{static_cast<std::uint32_t>(c.elements.size()), c.elements.data()};
    std::uint32_t written = 7;
    EXPECT_FALSE(korva::leg_desc_table_write(&table_, &list, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(board_.trace.has(c.line));
  }
  EXPECT_EQ(fatal_code(), 0u);
}

TEST_F(LegacyDma, FillLevelsAreCutToOneTransfer) {
  make_channel(kLegPage);
  korva::leg_dma_channel* second =
      korva::leg_dma_channel_new(1, board_.context()->device, &log_, bar0_, csr_, dispatch_);
  struct Case {
    std::uint32_t level;
    std::uint64_t reported;
  } cases[] = {
      {0, 0}, {1000, 1000}, {0x7FFDFF, 0x7FFDFF}, {0x7FFE00, 0x7FFE00}, {0x00800000, 0x7FFE00}, {0xFFFFFFFF, 0x7FFE00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    board_.bar0.write32(0x024, c.level);
    board_.bar0.write32(0x028, c.level / 2);
    EXPECT_EQ(ch()->ops->bytes_available(ch()), c.reported);
    EXPECT_EQ(second->channel.ops->bytes_available(&second->channel), c.level / 2 > 0x7FFDFF ? 0x7FFE00 : c.level / 2);
  }
  korva::leg_dma_channel_delete(second);
}

TEST_F(LegacyDma, EnginesStartAndStopOnce) {
  board_.bar0.writes.clear();
  EXPECT_TRUE(korva::leg_csr_stop(csr_, 0));  // not started: nothing written
  EXPECT_TRUE(board_.bar0.writes.empty());
  EXPECT_TRUE(korva::leg_csr_start(csr_, 1));
  EXPECT_EQ(reg(0) & 0x80u, 0x80u);
  const std::size_t after_start = board_.bar0.writes.size();
  EXPECT_TRUE(korva::leg_csr_start(csr_, 1));
  EXPECT_EQ(board_.bar0.writes.size(), after_start);
  EXPECT_TRUE(korva::leg_csr_stop(csr_, 1));
  EXPECT_EQ(reg(0) & 0xFFu, 0u);
  EXPECT_FALSE(korva::korva_device_failed(board_.context()->device));
}

// An engine that does not answer fails the device, not the machine: the
// call answers false, every request from then on 513 with its line.
struct Timeout {
  const char* name;
  std::uint32_t engine;
  bool stop;  // else start
  std::uint32_t untaken, stuck_on;
  const char* line;
};
class CsrTimeout : public LegacyDma, public testing::WithParamInterface<Timeout> {};

TEST_P(CsrTimeout, FailsTheDevice) {
  const Timeout& t = GetParam();
  kos::File* file = board_.open(1);
  if (t.stop) {
    ASSERT_TRUE(korva::leg_csr_start(csr_, t.engine));
  }
  board_.bar0.untaken = t.untaken;
  board_.bar0.stuck_on = t.stuck_on;
  EXPECT_FALSE(t.stop ? korva::leg_csr_stop(csr_, t.engine) : korva::leg_csr_start(csr_, t.engine));
  EXPECT_TRUE(board_.trace.has(t.line));
  EXPECT_EQ(fatal_code(), 0u);
  EXPECT_TRUE(korva::korva_device_failed(board_.context()->device));
  EXPECT_EQ(csr_->started[t.engine], false);
  const BoardFixture::Answer a = board_.request(file, korva::KORVA_SAY_HELLO, BoardFixture::record(1));
  EXPECT_EQ(a.status, kos::STATUS_SUCCESS);
  EXPECT_EQ(a.record.result(), korva::ApiFailed);
  EXPECT_TRUE(board_.trace.has("ioctl: KORVA_SAY_HELLO: the device failed"));
  board_.bar0.untaken = board_.bar0.stuck_on = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Bits, CsrTimeout,
    testing::Values(Timeout{"start0", 0, false, 0x01, 0, "CSR: start DMA#0: start-bit did not clear"},
                    Timeout{"start1", 1, false, 0x10, 0, "CSR: start DMA#1: start-bit did not clear"},
                    Timeout{"leftover", 0, false, 0, 0x02, "CSR: start DMA#0: a start or stop bit is still set"},
                    Timeout{"stop1", 1, true, 0x20, 0, "CSR: stop DMA#1: stop-bit did not clear"},
                    Timeout{"on0", 0, true, 0, 0x08, "CSR: stop DMA#0: on-bit did not clear"}),
    [](const testing::TestParamInfo<Timeout>& info) { return std::string(info.param.name); });

TEST_F(LegacyDma, TheHardwareHandlerAnswersAndQueuesByPendingBits) {
  Target first, second;
  korva::leg_irq_enable(dispatch_, 0, &first.target, 7);
  korva::leg_irq_enable(dispatch_, 1, &second.target, 9);
  struct Case {
    std::uint32_t pending;
    std::uint32_t answer;
    std::vector<Delivery> first, second;
  } cases[] = {
      {0x11, 2, {{7, false, true}}, {}},  // an overflow hides the completion
      {0x100, 1, {}, {}},                 // acknowledged, not dispatched
      {0x000C0300, 1, {}, {}},
      {0x01, 2, {{7, true, false}}, {}},
      {0x04, 2, {}, {{9, true, false}}},
      {0x02 | 0x08, 1, {}, {}},  // chain interrupts: acknowledged only
      {0x3F, 2, {{7, false, true}}, {{9, false, true}}},
      {0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pending);
    first.calls.clear();
    second.calls.clear();
    // A bit the handler does not know stays pending.
    const std::uint32_t unknown = c.pending ? 0x00400000 : 0;
    board_.bar0.pend(c.pending | unknown);
    EXPECT_EQ(hard_interrupt(), c.answer);
    EXPECT_EQ(reg(0x104), unknown);
    EXPECT_EQ(reg(0x100), 0x8000003Fu);  // restored as read
    EXPECT_EQ(dpc(), c.answer == 2 ? 1u : 0u);
    work_item();
    EXPECT_EQ(first.calls, c.first);
    EXPECT_EQ(second.calls, c.second);
    board_.bar0.write32(0x104, unknown);
  }
  korva::leg_irq_disable(dispatch_, 0);
  korva::leg_irq_disable(dispatch_, 1);
}

TEST_F(LegacyDma, EnableAndDisableKeepTheOtherEngineAndTheGlobalBit) {
  Target first, second;
  board_.bar0.pend(0x3F);
  korva::leg_irq_enable(dispatch_, 0, &first.target, 1);
  EXPECT_EQ(reg(0x100), 0x80000013u);
  EXPECT_EQ(reg(0x104), 0x2Cu);  // engine 0's leftovers acknowledged
  korva::leg_irq_enable(dispatch_, 1, &second.target, 2);
  EXPECT_EQ(reg(0x100), 0x8000003Fu);
  korva::leg_irq_disable(dispatch_, 0);
  EXPECT_EQ(reg(0x100), 0x8000002Cu);
  korva::leg_irq_disable(dispatch_, 1);
  EXPECT_EQ(reg(0x100), 0u);
}

TEST_F(LegacyDma, EventsOfAnEndedSessionNeverReachTheChannel) {
  Target target;
  // Queued, then the session stops before the deferred call.
  korva::leg_irq_enable(dispatch_, 0, &target.target, 7);
  board_.bar0.pend(0x01);
  EXPECT_EQ(hard_interrupt(), 2u);
  korva::leg_irq_disable(dispatch_, 0);
  EXPECT_EQ(dpc(), 0u);
  EXPECT_TRUE(board_.trace.has("legacy-IRQ#0(idle): (dpc) discarding stale request"));
  // Moved to the work queue, then a new session started.
  korva::leg_irq_enable(dispatch_, 0, &target.target, 7);
  board_.bar0.pend(0x10);
  EXPECT_EQ(hard_interrupt(), 2u);
  EXPECT_EQ(dpc(), 1u);
  korva::leg_irq_disable(dispatch_, 0);
  korva::leg_irq_enable(dispatch_, 0, &target.target, 8);
  work_item();
  EXPECT_TRUE(board_.trace.has("legacy-IRQ#0(running): (workitem) discarding stale request"));
  EXPECT_TRUE(target.calls.empty());
  korva::leg_irq_disable(dispatch_, 0);
}

// More events than nodes between two deferred calls: what finds no node
// is counted and reaches the session as a hardware overflow.
TEST_F(LegacyDma, AnEmptyEventPoolReportsAnOverflowInsteadOfEndingTheMachine) {
  Target target;
  korva::leg_irq_enable(dispatch_, 0, &target.target, 7);
  for (std::uint32_t i = 0; i < korva::LEG_IRQ_EVENTS + 3; ++i) {
    board_.bar0.pend(0x01);
    hard_interrupt();
  }
  EXPECT_EQ(fatal_code(), 0u);
  EXPECT_EQ(dispatch_->users[0].dropped, 3u);
  EXPECT_EQ(dpc(), 1u);
  EXPECT_TRUE(board_.trace.has("legacy-IRQ#0(running): (dpc) no free event node: 3 events dropped"));
  work_item();
  EXPECT_EQ(target.calls, (std::vector<Delivery>{{7, true, true}}));
  std::uint32_t free_nodes = 0;
  for (korva::leg_irq_event* e = dispatch_->users[0].free_list.head; e; e = e->next) ++free_nodes;
  EXPECT_EQ(free_nodes, korva::LEG_IRQ_EVENTS);
  // The next interrupt finds its node again.
  board_.bar0.pend(0x01);
  EXPECT_EQ(hard_interrupt(), 2u);
  EXPECT_EQ(dpc(), 1u);
  work_item();
  EXPECT_EQ(target.calls.back(), (Delivery{7, true, false}));
  korva::leg_irq_disable(dispatch_, 0);
}

TEST_F(LegacyDma, TheChannelMovesAReservationAndHearsItsCompletion) {
  make_channel(1 << 20);
  ch()->ops->start_session(ch(), 1000, 24, 5);
  EXPECT_EQ(channel_->state, korva::LEG_CHANNEL_SESSION);
  EXPECT_EQ(reg(0x100), 0x80000013u);
  EXPECT_EQ(ch()->ops->busy(ch()), 0u);
  korva::t_ring_chunks reservation;
  reservation.chunk[reservation.count++] = {4096, 200000};
  ch()->ops->start_dma(ch(), &buffer_->mem, &reservation);
  EXPECT_EQ(ch()->ops->busy(ch()), 1u);
  EXPECT_EQ(reg(0) & 0x08u, 0x08u);  // engine 0 runs
  const std::uint32_t at = static_cast<std::uint32_t>(bus_.base + 4096);
  EXPECT_EQ(descriptors(korva::LEG_DESC_TABLE_0, 4), (Words{{at, 65532 | V},
                                                            {at + 65532, 65532 | V},
                                                            {at + 2 * 65532, 65532 | V},
                                                            {at + 3 * 65532, (200000 - 3 * 65532) | V | L}}));
  interrupt(0x01);
  EXPECT_EQ(completions_.calls, (std::vector<std::pair<char, std::uint64_t>>{{'c', 5}}));
  EXPECT_EQ(channel_->state, korva::LEG_CHANNEL_SESSION);
  EXPECT_EQ(reg(0) & 0x08u, 0u);
  // stop_dma between transfers changes nothing.
  board_.bar0.writes.clear();
  ch()->ops->stop_dma(ch());
  EXPECT_TRUE(board_.bar0.writes.empty());
  ch()->ops->stop_session(ch());
  EXPECT_EQ(channel_->state, korva::LEG_CHANNEL_IDLE);
  EXPECT_EQ(reg(0x100), 0u);
  // A completion of the ended session is dropped.
  interrupt(0x01);
  EXPECT_EQ(completions_.calls.size(), 1u);
  // A session stopped while its transfer runs stops the engine before the
  // ring's memory is given back.
  ch()->ops->start_session(ch(), 1000, 24, 6);
  ch()->ops->start_dma(ch(), &buffer_->mem, &reservation);
  EXPECT_EQ(reg(0) & 0x08u, 0x08u);
  ch()->ops->stop_session(ch());
  EXPECT_EQ(reg(0) & 0x08u, 0u);
  EXPECT_EQ(channel_->state, korva::LEG_CHANNEL_IDLE);
  ch()->user = nullptr;
}

// The wake-up start of a session finds no descriptor of the session before:
// started on that table, an engine with bytes waiting in its FIFO would move
// them into the old ring, and the new session would never see them.
TEST_F(LegacyDma, ASessionsWakeUpStartFindsNoDescriptorOfTheSessionBefore) {
  make_channel(1 << 20);
  ch()->ops->start_session(ch(), 1000, 24, 5);
  korva::t_ring_chunks reservation;
  reservation.chunk[reservation.count++] = {4096, 560};
  ch()->ops->start_dma(ch(), &buffer_->mem, &reservation);
  interrupt(0x01);
  ch()->ops->stop_session(ch());
  ASSERT_EQ(reg(korva::LEG_DESC_TABLE_0 + 4), 560u | V | L) << "the old session's table stays";

  board_.bar0.writes.clear();
  ch()->ops->start_session(ch(), 1000, 24, 6);
  const auto& writes = board_.bar0.writes;
  const auto start = std::find_if(writes.begin(), writes.end(), [](const auto& w) {
    return w.first == korva::LEG_CSR_REG && (w.second & korva::leg_csr_start_bit(0));
  });
  ASSERT_NE(start, writes.end()) << "the wake-up start";
  const auto cleared = std::find_if(
      writes.begin(), start, [](const auto& w) { return w.first == korva::LEG_DESC_TABLE_0 + 4 && !(w.second & V); });
  EXPECT_NE(cleared, start) << "the first descriptor is invalid before the engine starts";
  ch()->ops->stop_session(ch());
  ch()->user = nullptr;
}

TEST_F(LegacyDma, AnOverflowEndsTheChannelsSession) {
  make_channel(1 << 20);
  // No session: an injected overflow changes nothing.
  ch()->ops->inject_overflow(ch());
  EXPECT_TRUE(completions_.calls.empty());
  ch()->ops->start_session(ch(), 1000, 24, 5);
  korva::t_ring_chunks reservation;
  reservation.chunk[reservation.count++] = {0, 24000};
  ch()->ops->start_dma(ch(), &buffer_->mem, &reservation);
  interrupt(0x11);
  EXPECT_EQ(completions_.calls, (std::vector<std::pair<char, std::uint64_t>>{{'o', 5}}));
  EXPECT_TRUE(board_.trace.has("dma channel: HARDWARE BUFFER OVERFLOW!"));
  EXPECT_EQ(channel_->state, korva::LEG_CHANNEL_IDLE);
  EXPECT_EQ(reg(0x100), 0u);
  EXPECT_EQ(reg(0) & 0x08u, 0u);
  ch()->ops->stop_dma(ch());
  EXPECT_TRUE(board_.trace.has("dma channel: stop_dma: bad state 'idle'"));
  ch()->ops->stop_session(ch());
  EXPECT_TRUE(board_.trace.has("dma channel: stop_session: bad state 'idle'"));
  // The injected overflow of a running transfer takes the same path.
  ch()->ops->start_session(ch(), 1000, 24, 6);
  ch()->ops->start_dma(ch(), &buffer_->mem, &reservation);
  ch()->ops->inject_overflow(ch());
  EXPECT_EQ(completions_.calls.back(), (std::pair<char, std::uint64_t>{'o', 6}));
  EXPECT_EQ(channel_->state, korva::LEG_CHANNEL_IDLE);
  ch()->user = nullptr;
}

// Groups of 16 pages lie together on the bus, each group apart from the
// next: elements of 65536 bytes, each two descriptors.
class GroupedBus : public kos::DmaBus {
 public:
  bool map(const void* address, std::uint64_t length, unsigned, std::vector<kos::DmaRun>* runs) override {
    const std::uint64_t at = reinterpret_cast<std::uint64_t>(address) - origin;
    for (std::uint64_t page = at / kLegPage; page * kLegPage < at + length; ++page)
      runs->push_back({0x20000000 + page / 16 * 32 * kLegPage + page % 16 * kLegPage, kLegPage});
    return at % kLegPage == 0 && length % kLegPage == 0;
  }
  std::uint64_t origin = 0;
};

// A stage of 65 such elements needs 130 descriptors: the engine is not
// started on it and the session hears of an overflow (after the caller's
// locks are released) instead of the machine ending.
TEST_F(LegacyDma, AStageTheTableCannotHoldEndsInAnOverflow) {
  make_channel(8 << 20);
  GroupedBus grouped;
  grouped.origin = reinterpret_cast<std::uint64_t>(kos::lockedPagesAddress(buffer_->mem.mdl));  // the held pages
  kos::setDeviceDmaBus(board_.device(), &grouped);
  ch()->ops->start_session(ch(), 1000, 24, 5);
  korva::t_ring_chunks reservation;
  reservation.chunk[reservation.count++] = {0, 65 * 65536};
  ch()->ops->start_dma(ch(), &buffer_->mem, &reservation);
  EXPECT_TRUE(board_.trace.has("DMA descriptor overflow: index 128, avail 128"));
  EXPECT_EQ(reg(0) & 0x08u, 0u);
  kos::waitInterruptsHandled(board_.device());
  EXPECT_EQ(completions_.calls, (std::vector<std::pair<char, std::uint64_t>>{{'o', 5}}));
  EXPECT_EQ(channel_->state, korva::LEG_CHANNEL_IDLE);
  EXPECT_EQ(fatal_code(), 0u);
  ch()->ops->stop_session(ch());
  kos::setDeviceDmaBus(board_.device(), nullptr);
}

}  // namespace
