// The Avalon DMA engines behind their proxy on the fake FPGA: the engine
// the FIFO's bit 16 chooses, sessions with their interrupt enable, chains
// moving board memory into host memory from alternate lists, the stop's
// resets polled outside the interrupt lock, and a board that stops
// answering failing the device instead of the machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "avalon_fakes.h"
#include "korva/av_dma_fatal.h"
#include "korva/av_msgdma.h"
#include "korva/korva_results.h"
#include "korva/sgdma_ctrl.h"
#include "kos/clock.h"

namespace {

using korva_test::AvalonRig;
using korva_test::board_pattern;

// Drives the engines through the proxy's controller operations and checks registers, moved bytes,
// log lines and failure state. The usual path is prepare, which creates the engine, then
// start_session with a consumer, start_dma, an interrupt that reaches the consumer, stop_dma and
// stop_session. The fixture shares one rig, host buffer and consumer among these steps. Some tests
// alter the fake's registers, reset lengths or presence between steps to bring about stale
// interrupts, timeouts and a lost board.
struct EngineConsumer {
  EngineConsumer() {
    done.ops = &kOps;
    // The callback finds its counter through this address, so a copied consumer would still count
    // in the original.
    done.owner = this;
  }
  korva::av_dma_done done;
  int completions = 0;
  static inline const korva::av_dma_done_ops kOps = {
      nullptr, nullptr, [](korva::av_dma_done* d) { ++static_cast<EngineConsumer*>(d->owner)->completions; }};
};

// The parameter is true for the SGDMA engine. Only TEST_P bodies may call GetParam; the TEST_F
// tests on this fixture run without a parameter.
class AvEngine : public testing::TestWithParam<bool> {
 protected:
  korva::av_dmactrlr* ctrl() { return &rig_.proxy.ctrl; }
  // A host buffer as one scatter/gather element on the fake's bus.
  kos::ScatterGatherElement host_element(std::uint32_t offset, std::uint32_t length) {
    std::vector<kos::DmaRun> runs;
    rig_.fpga.bus.map(static_cast<std::uint8_t*>(host_.address) + offset, length, 32, &runs);
    // The range must be contiguous on the bus, as a single element can describe just one run.
    EXPECT_EQ(runs.size(), 1u);
    return {runs[0].busAddress, length};
  }
  // Every transfer uses the board ring from 0x1000 up to 0x2000; the result is the position where
  // the next one starts.
  std::uint32_t start(std::uint32_t a, const std::vector<kos::ScatterGatherElement>& e) {
    const kos::ScatterGatherList sg{static_cast<std::uint32_t>(e.size()), e.data()};
    return ctrl()->ops->start_dma(ctrl(), &sg, a, 0x1000, 0x2000, korva::AV_BOARD_TO_HOST);
  }
  // The pattern depends on the board address, so bytes fetched from a wrong place show up as well
  // as missing ones. A length of 0 holds trivially.
  bool host_holds_board(std::uint32_t host_offset, std::uint32_t board, std::uint32_t n) {
    const auto* h = static_cast<const std::uint8_t*>(host_.address) + host_offset;
    for (std::uint32_t i = 0; i < n; ++i)
      if (h[i] != board_pattern(board + i)) return false;
    return true;
  }
  bool failed() { return korva::korva_device_failed(rig_.board.context()->device); }

  AvalonRig rig_;
  korva_test::LockedBuffer host_{0x4000};
  EngineConsumer consumer_;
};

TEST_F(AvEngine, TheFifosBit16ChoosesTheEngineAtPrepare) {
  // The two engines differ in registers and bits but go through the same steps, so the table
  // carries the differences.
  struct Case {
    bool sgdma;
    const char* engine;
    std::uint32_t next_reg, control_reg, session_bits, run_bit;
  } cases[] = {
      {false, "mSGDMA@BAR0+0x4040", korva::MSGDMA_PREFETCHER_NEXT, korva::MSGDMA_PREFETCHER_CONTROL,
       korva::MSGDMA_PREFETCH_IRQ_ENABLE, korva::MSGDMA_PREFETCH_RUN},
      {true, "SGDMA@BAR0+0x4040", korva::SGDMA_NEXT, korva::SGDMA_CONTROL, korva::SGDMA_SESSION_BITS,
       korva::SGDMA_CONTROL_RUN},
  };
  EXPECT_THROW(ctrl()->ops->busy(ctrl()), kos::FatalError);  // no engine before prepare
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    // Has to be set before prepare, which makes the choice; the release at the end of the round
    // lets the next round choose again.
    rig_.fpga.sgdma[0] = c.sgdma;
    rig_.fpga.walk_on_run = false;
    rig_.prepare();
    ASSERT_NE(rig_.proxy.engine_power, nullptr);
    EXPECT_STREQ(rig_.proxy.engine_power->name, c.engine);
    ctrl()->ops->start_session(ctrl(), &consumer_.done);
    EXPECT_EQ(rig_.engine_reg(c.control_reg) & c.session_bits, c.session_bits);
    start(0x1000, {host_element(0, 256)});
    // The engine is pointed past the 64-byte page header, straight at the first descriptor.
    EXPECT_EQ(rig_.engine_reg(c.next_reg) % 4096, 64u);  // the first descriptor of a page
    EXPECT_TRUE(rig_.engine_reg(c.control_reg) & c.run_bit);
    ctrl()->ops->stop_dma(ctrl(), 0);
    EXPECT_FALSE(rig_.engine_reg(c.control_reg) & c.run_bit);
    ctrl()->ops->stop_session(ctrl());
    // Stopping the DMA took away the run bit; the session bits go only here, with the session.
    EXPECT_EQ(rig_.engine_reg(c.control_reg) & c.session_bits, 0u);
    rig_.release();
    EXPECT_FALSE(korva::av_dmactrlr_proxy_has_engine(&rig_.proxy));
  }
}

TEST_P(AvEngine, TransfersAlternateBetweenTheTwoListsAndMoveTheBytes) {
  rig_.fpga.sgdma[0] = GetParam();
  rig_.prepare();
  ctrl()->ops->start_session(ctrl(), &consumer_.done);
  std::vector<std::uint32_t> starts;
  std::uint32_t a = 0x1F00;  // the first transfer wraps at the ring end
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::uint32_t next = start(a, {host_element(0x1000 * i, 0x200)});
    // The positions run 0x1F00, 0x1100, 0x1300, 0x1500: 0x1F00 + 0x200 is past 0x2000, so the ring
    // size 0x1000 is taken off.
    EXPECT_EQ(next, a + 0x200 > 0x2000 ? a + 0x200 - 0x1000 : a + 0x200);
    // Each start must cause exactly one walk; the assertion also protects the back() calls below
    // from an empty vector.
    ASSERT_EQ(rig_.fpga.walks.size(), static_cast<std::size_t>(i + 1));
    starts.push_back(rig_.fpga.walks.back().descriptors[0]);
    EXPECT_EQ(rig_.fpga.walks.back().bytes, 0x200u);
    // Bytes before the ring end: 0x100 in the first round, all 0x200 in the later ones. The second
    // comparison then covers the rest from 0x1000, or nothing.
    const std::uint32_t first = a + 0x200 > 0x2000 ? 0x2000 - a : 0x200;
    EXPECT_TRUE(host_holds_board(0x1000 * i, a, first));
    EXPECT_TRUE(host_holds_board(0x1000 * i + first, first == 0x200 ? a + first : 0x1000, 0x200 - first));
    EXPECT_TRUE(rig_.interrupt());
    EXPECT_EQ(consumer_.completions, i + 1);
    EXPECT_FALSE(rig_.interrupt());  // taken
    // The stop also switches to the other list, so the next start builds its chain there.
    ctrl()->ops->stop_dma(ctrl(), 0);
    a = next;
  }
  // The first two chains lie on different pages, and the third is back at the first one's address:
  // two lists in turn, each keeping its page.
  EXPECT_NE(starts[0] / 4096, starts[1] / 4096);
  EXPECT_EQ(starts[0], starts[2]);
  EXPECT_EQ(ctrl()->ops->busy(ctrl()), 0u);
  ctrl()->ops->stop_session(ctrl());
  EXPECT_EQ(rig_.board.clock.lockHoldBreaches(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Engines, AvEngine, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Sgdma" : "Msgdma"; });

TEST_F(AvEngine, SessionsTakeAStaleInterruptAndMayNotNest) {
  rig_.prepare();
  auto* engine = reinterpret_cast<korva::av_msgdma*>(rig_.proxy.engine);
  // Makes an interrupt pending before the session exists. The start must clear it without counting
  // it as a completion, which the zero count at the end confirms.
  rig_.fpga.set(0, 0x4040 + korva::MSGDMA_PREFETCHER_STATUS, 1);
  ctrl()->ops->start_session(ctrl(), &consumer_.done);
  EXPECT_TRUE(rig_.board.trace.has("mSGDMA@BAR0+0x4040: start_session: IRQ already pending; corrected"));
  EXPECT_EQ(rig_.engine_reg(korva::MSGDMA_PREFETCHER_STATUS), 0u);
  EXPECT_EQ(engine->consumer, &consumer_.done);
  // The refused second start leaves the first session intact, so the stop below still succeeds.
  EXPECT_THROW(ctrl()->ops->start_session(ctrl(), &consumer_.done), kos::FatalError);
  EXPECT_EQ(kos::lastFatal().code, korva::FATAL_AV_ENGINE_SESSION);
  rig_.fpga.set(0, 0x4040 + korva::MSGDMA_PREFETCHER_STATUS, 1);
  ctrl()->ops->stop_session(ctrl());
  EXPECT_TRUE(rig_.board.trace.has("mSGDMA@BAR0+0x4040: stop_session: IRQ already pending; corrected"));
  EXPECT_EQ(engine->consumer, nullptr);
  // No consumer: a late interrupt reaches nobody.
  rig_.fpga.set(0, 0x4040 + korva::MSGDMA_PREFETCHER_STATUS, 1);
  // The interrupt is still taken although no consumer is set; it merely goes no further.
  EXPECT_TRUE(rig_.interrupt());
  EXPECT_EQ(consumer_.completions, 0);
  // A stop without a session is as fatal as a nested start.
  EXPECT_THROW(ctrl()->ops->stop_session(ctrl()), kos::FatalError);
}

// A reset that takes 3 ms (300 polls 10 us apart) is waited for with the
// interrupt lock released: the lock-hold budget is kept. The same polls
// under the lock, as a stop that holds it throughout would make them,
// break the budget.
TEST_F(AvEngine, TheStopPollsTheResetsWithoutTheInterruptLock) {
  rig_.prepare();
  ctrl()->ops->start_session(ctrl(), &consumer_.done);
  start(0x1000, {host_element(0, 64)});
  rig_.fpga.prefetcher_reset_reads = 300;
  rig_.fpga.dispatcher_reset_reads = 300;
  kos::ManualClock& clock = rig_.board.clock;
  const std::uint64_t before = clock.stalledUs();
  ctrl()->ops->stop_dma(ctrl(), 0);
  // Two resets of 300 polls at 10 us make at least 6000 us, which proves that both were really
  // waited for.
  EXPECT_GE(clock.stalledUs() - before, 2 * 300 * korva::MSGDMA_POLL_US);
  EXPECT_EQ(clock.lockHoldBreaches(), 0u);
  EXPECT_FALSE(failed());
  EXPECT_EQ(rig_.engine_reg(korva::MSGDMA_PREFETCHER_CONTROL) & (korva::MSGDMA_PREFETCH_RESET | 1), 0u);
  EXPECT_EQ(rig_.engine_reg(korva::MSGDMA_DISPATCHER_STATUS) & korva::MSGDMA_STATUS_RESETTING, 0u);

  // The same reset polled under the interrupt lock.
  korva::av_msgdma* engine = reinterpret_cast<korva::av_msgdma*>(rig_.proxy.engine);
  rig_.irq->lock.acquire();
  std::uint32_t control = 0;
  korva::t_bar_read32(&rig_.bar0, engine->prefetcher, &control);
  // Writes back the value just read with the reset bit added, so the other control bits stay as
  // they were.
  korva::t_bar_write32(&rig_.bar0, engine->prefetcher, control | korva::MSGDMA_PREFETCH_RESET);
  // The bound keeps a reset that never ends from hanging the test; 300 polls are expected.
  for (int i = 0; i < 10000; ++i) {
    korva::t_bar_read32(&rig_.bar0, engine->prefetcher, &control);
    if (!(control & korva::MSGDMA_PREFETCH_RESET)) break;
    kos::stallUs(korva::MSGDMA_POLL_US);
  }
  rig_.irq->lock.release();
  // The whole hold counts as one breach, however many polls it spans: 300 times 10 us is 3000 us
  // against a budget of 1000.
  EXPECT_EQ(clock.lockHoldBreaches(), 1u);
  EXPECT_TRUE(rig_.board.trace.has("kos: a spin lock was held through 3000 us of busy waits (budget 1000 us)"));
  clock.clearLockHoldBreaches();
  ctrl()->ops->stop_session(ctrl());
}

TEST_F(AvEngine, AResetThatNeverEndsFailsTheDevice) {
  struct Case {
    std::uint32_t prefetcher_reads, dispatcher_reads;
    // The expected text names the reset that timed out. The other reset has a count of 0 in each
    // case, so it cannot be the cause.
    const char* line;
  } cases[] = {
      {20000, 0, "device failed: mSGDMA@BAR0+0x4040: prefetcher reset timeout; its requests answer 513 from now on"},
      {0, 20000,
       "device failed: mSGDMA@BAR0+0x4040: _reset_dispatcher: mSGDMA dispatcher reset timeout; its requests answer "
       "513 from now on"},
  };
  rig_.prepare();
  // Opened while the device still works; the requests below show that a failure reaches files
  // already open.
  kos::File* file = rig_.board.open(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Clears the previous round's failure, so that each case has to set it by itself.
    rig_.board.context()->device->hardware_failed = false;
    rig_.fpga.prefetcher_reset_reads = c.prefetcher_reads;
    rig_.fpga.dispatcher_reset_reads = c.dispatcher_reads;
    auto* engine = reinterpret_cast<korva::av_msgdma*>(rig_.proxy.engine);
    const std::uint32_t list = engine->current;
    ctrl()->ops->stop_dma(ctrl(), 0);
    EXPECT_TRUE(rig_.board.trace.has(std::string(c.line).substr(0, 127)));
    EXPECT_TRUE(failed());
    // List numbers are 0 and 1, so the exclusive or gives the other one: even a failed stop
    // switches lists.
    EXPECT_EQ(engine->current, list ^ 1);  // the bookkeeping goes on
    EXPECT_EQ(rig_.board.clock.lockHoldBreaches(), 0u);
    const korva_test::BoardFixture::Answer a =
        rig_.board.request(file, korva::KORVA_SAY_HELLO, korva_test::BoardFixture::record(1));
    EXPECT_EQ(a.record.result(), korva::ApiFailed);
  }
  // Both timeouts were reported as device failures, and no fatal error was raised.
  EXPECT_EQ(kos::lastFatal().code, 0u);
}

TEST_F(AvEngine, ABoardThatReadsAllOnesFailsTheDeviceNotTheMachine) {
  rig_.prepare();
  ctrl()->ops->start_session(ctrl(), &consumer_.done);
  start(0x1000, {host_element(0, 64)});
  // The board goes away with a session open and a chain started, so the steps below have real
  // state to wind up.
  rig_.fpga.gone = true;
  // All ones must not be taken for a busy engine; a caller waiting for idle would otherwise never
  // finish.
  EXPECT_EQ(ctrl()->ops->busy(ctrl()), 0u);
  EXPECT_TRUE(failed());
  EXPECT_TRUE(rig_.board.trace.has(
      "device failed: mSGDMA@BAR0+0x4040 reads 0xffffffff: the board is gone; its requests answer 513 from now on"));
  // Every later step gives up at once and the session still ends.
  const std::uint64_t before = rig_.board.clock.stalledUs();
  ctrl()->ops->stop_dma(ctrl(), 0);
  // A status of all ones has every bit set, yet it must not count as a pending interrupt.
  EXPECT_FALSE(rig_.interrupt());
  ctrl()->ops->stop_session(ctrl());
  // No time was spent in busy waits: the stops did not poll registers that can no longer change.
  EXPECT_EQ(rig_.board.clock.stalledUs(), before);
  EXPECT_EQ(kos::lastFatal().code, 0u);
  // The consumer is let go even though the hardware no longer answers, so no pointer to it stays
  // behind in the engine.
  EXPECT_EQ(reinterpret_cast<korva::av_msgdma*>(rig_.proxy.engine)->consumer, nullptr);
}

TEST_F(AvEngine, AGoneBoardAtPrepareGivesNoEngine) {
  rig_.fpga.gone = true;
  // Called directly to see the status: prepare reports an error to its caller, and the device is
  // marked failed as well.
  EXPECT_EQ(rig_.proxy.power.ops->prepare(&rig_.proxy.power), kos::STATUS_DEVICE_CONFIGURATION_ERROR);
  EXPECT_FALSE(korva::av_dmactrlr_proxy_has_engine(&rig_.proxy));
  EXPECT_TRUE(failed());
}

}  // namespace
