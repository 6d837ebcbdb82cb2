// The Avalon board's interrupt path on the fixture board: the
// demultiplexer's enable mask, dispatch by line with the deferred halves in
// the work item, lines without a handler; the PIO's edges delivered in bit
// order, the stale edge an attach clears, and the misuses that are fatal.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "avalon_fixture.h"
#include "korva/av_mm_irq.h"
#include "korva/av_pio.h"
#include "korva/korva_fatal.h"

namespace {

using korva_test::AvalonBars;
using korva_test::BoardFixture;

// A source that records when its halves ran ("isr 2", "deferred 2").
struct Source {
  Source(std::vector<std::string>* log, std::uint32_t line) : log(log), line(line) { handler.ops = &kOps; }
  korva::av_irq_handler handler;  // first
  std::vector<std::string>* log;
  std::uint32_t line;
  static Source* of(korva::av_irq_handler* h) { return reinterpret_cast<Source*>(h); }
  static inline const korva::av_irq_handler_ops kOps = {
      nullptr, nullptr,
      [](korva::av_irq_handler* h) -> std::uint32_t {
        of(h)->log->push_back("isr " + std::to_string(of(h)->line));
        return 1;
      },
      [](korva::av_irq_handler* h) { of(h)->log->push_back("deferred " + std::to_string(of(h)->line)); }};
};

// A PIO consumer that records the bits it was told of, in a list it may
// share with others ("A:1").
struct Consumer {
  Consumer(std::vector<std::string>* log, const char* name) : log(log), name(name) { user.ops = &kOps; }
  korva::av_pio_user user;  // first
  std::vector<std::string>* log;
  const char* name;
  static inline const korva::av_pio_user_ops kOps = {
      nullptr, nullptr, [](korva::av_pio_user* u, std::uint32_t bit) {
        auto* c = reinterpret_cast<Consumer*>(u);
        c->log->push_back(std::string(c->name) + ":" + std::to_string(bit));
      }};
};

class AvalonIrq : public testing::Test {
 protected:
  void SetUp() override {
    board_.start();
    bars_ = std::make_unique<AvalonBars>(board_);
    demux_ = korva::av_mm_irq_new(board_.context()->irq, &bars_->powers, &bars_->log, bars_->bar(0), 0);
    pio_ = korva::av_pio_new(board_.context()->irq, &bars_->powers, &bars_->log, bars_->bar(2), 0x100);
    korva::av_mm_irq_register(demux_, 5, &pio_->handler);
  }
  void TearDown() override {
    if (resumed_) korva::power_suspend_all(&bars_->powers);
    for (std::uint32_t bit = 0; bit < korva::AV_PIO_BITS; ++bit)
      if (pio_->users[bit]) korva::av_pio_detach(pio_, bit);
    korva::power_unregister(&bars_->powers, &pio_->power);
    korva::av_pio_delete(pio_);
    korva::power_unregister(&bars_->powers, &demux_->power);
    korva::av_mm_irq_delete(demux_);
    bars_.reset();
  }
  void resume() {
    ASSERT_EQ(korva::power_resume_all(&bars_->powers), kos::STATUS_SUCCESS);
    resumed_ = true;
  }
  std::uint32_t fatal_of(const std::function<void()>& f) {
    try {
      f();
    } catch (const kos::FatalError& e) {
      return e.code;
    }
    return 0;
  }

  BoardFixture board_;
  std::unique_ptr<AvalonBars> bars_;
  korva::av_mm_irq* demux_ = nullptr;
  korva::av_pio* pio_ = nullptr;
  bool resumed_ = false;
};

TEST_F(AvalonIrq, ResumeEnablesExactlyTheLinesWithAHandlerAndTheInputsOfThePio) {
  std::vector<std::string> calls;
  Source dma(&calls, 2);
  korva::av_mm_irq_register(demux_, 2, &dma.handler);
  resume();
  EXPECT_EQ(bars_->bar0.read32(korva::AV_MM_IRQ_ENABLE_REG), (1u << 2) | (1u << 5));
  EXPECT_EQ(bars_->bar2.peek(0x100 + korva::AV_PIO_MASK_REG), 0xFFFFu);
}

TEST_F(AvalonIrq, EachAssertedLineReachesItsHandlerAndTheDeferredHalvesRunAfterwardsInLineOrder) {
  std::vector<std::string> calls;
  Source a(&calls, 2), b(&calls, 6), c(&calls, 3);
  korva::av_mm_irq_register(demux_, 6, &b.handler);
  korva::av_mm_irq_register(demux_, 2, &a.handler);
  korva::av_mm_irq_register(demux_, 3, &c.handler);
  resume();
  bars_->pend((1u << 6) | (1u << 2) | (1u << 9));
  bars_->interrupt();
  EXPECT_EQ(calls, (std::vector<std::string>{"isr 2", "isr 6", "deferred 2", "deferred 6"}));
  EXPECT_TRUE(board_.trace.has("MM@BAR0+0x0: dirq: interrupt 9 asserted, no handler"));
  // The remembered handlers were handed over once: a second interrupt with
  // only line 3 runs line 3 alone.
  calls.clear();
  bars_->pend(1u << 3);
  bars_->interrupt();
  EXPECT_EQ(calls, (std::vector<std::string>{"isr 3", "deferred 3"}));
}

TEST_F(AvalonIrq, OnlyUnhandledLinesAreNotThisDevicesInterrupt) {
  resume();
  const std::uint32_t dpcs = board_.context()->irq->dpc.load();
  bars_->pend((1u << 0) | (1u << 15));
  bars_->interrupt();
  EXPECT_EQ(board_.context()->irq->dpc.load(), dpcs);
  EXPECT_TRUE(board_.trace.has("MM@BAR0+0x0: dirq: interrupt 0 asserted, no handler"));
  EXPECT_TRUE(board_.trace.has("MM@BAR0+0x0: dirq: interrupt 15 asserted, no handler"));
}

TEST_F(AvalonIrq, TwoEdgesBeforeTheWorkItemAreBothDeliveredInBitOrder) {
  std::vector<std::string> calls;
  Consumer threshold(&calls, "threshold"), overflow(&calls, "overflow"), other(&calls, "other");
  korva::av_pio_attach(pio_, 1, &threshold.user);
  korva::av_pio_attach(pio_, 0, &overflow.user);
  korva::av_pio_attach(pio_, 6, &other.user);
  resume();
  bars_->edge(0x100, (1u << 1) | (1u << 4));
  bars_->edge(0x100, 1u << 0);
  bars_->pend(1u << 5);
  bars_->interrupt();
  EXPECT_EQ(calls, (std::vector<std::string>{"overflow:0", "threshold:1"}));
  EXPECT_TRUE(board_.trace.has("PIO@BAR2+0x100: notify: bit 4 seen but no consumer"));
  // The service routine acknowledged exactly what it read.
  EXPECT_EQ(bars_->bar2.peek(0x10C), 0u);
  EXPECT_EQ(bars_->bar2.writes.back(), (std::pair<std::uint64_t, std::uint32_t>{0x10C, 0x13}));
}

TEST_F(AvalonIrq, AttachingToABitWithACapturedEdgeClearsThatEdgeAloneAndWarns) {
  std::vector<std::string> calls;
  Consumer consumer(&calls, "c"), quiet(&calls, "q");
  bars_->edge(0x100, (1u << 3) | (1u << 1));
  korva::av_pio_attach(pio_, 3, &consumer.user);
  EXPECT_EQ(bars_->bar2.peek(0x10C), 1u << 1);
  EXPECT_TRUE(board_.trace.has("PIO@BAR2+0x100: attach(bit 3): IRQ already pending; corrected"));
  korva::av_pio_attach(pio_, 4, &quiet.user);
  EXPECT_FALSE(board_.trace.has("PIO@BAR2+0x100: attach(bit 4): IRQ already pending; corrected"));
  // The stale edge is not delivered.
  resume();
  bars_->pend(1u << 5);
  bars_->interrupt();
  EXPECT_TRUE(calls.empty());
}

TEST_F(AvalonIrq, MisusesOfTheDemultiplexerAndThePioAreFatal) {
  std::vector<std::string> calls;
  Source source(&calls, 1);
  Consumer consumer(&calls, "c"), second(&calls, "s");
  korva::av_pio_attach(pio_, 2, &consumer.user);
  struct Case {
    const char* what;
    std::function<void()> call;
    std::uint32_t fatal;
  };
  const Case before[] = {
      {"line 16", [&] { korva::av_mm_irq_register(demux_, 16, &source.handler); }, korva::FATAL_AV_IRQ_LINE},
      {"a line taken", [&] { korva::av_mm_irq_register(demux_, 5, &source.handler); }, korva::FATAL_AV_IRQ_LINE},
      {"bit 16", [&] { korva::av_pio_attach(pio_, 16, &second.user); }, korva::FATAL_AV_PIO_BIT},
      {"a bit taken", [&] { korva::av_pio_attach(pio_, 2, &second.user); }, korva::FATAL_AV_PIO_BIT},
      {"detach an empty bit", [&] { korva::av_pio_detach(pio_, 7); }, korva::FATAL_AV_PIO_BIT},
  };
  for (const Case& c : before) EXPECT_EQ(fatal_of(c.call), c.fatal) << c.what;
  resume();
  const Case after[] = {
      {"register while enabled", [&] { korva::av_mm_irq_register(demux_, 1, &source.handler); },
       korva::FATAL_AV_IRQ_STATE},
      {"resume twice", [&] { demux_->power.ops->resume(&demux_->power); }, korva::FATAL_AV_IRQ_STATE},
  };
  for (const Case& c : after) EXPECT_EQ(fatal_of(c.call), c.fatal) << c.what;
  // Nothing above changed what was registered.
  bars_->edge(0x100, 1u << 2);
  bars_->pend(1u << 5);
  bars_->interrupt();
  EXPECT_EQ(calls, std::vector<std::string>{"c:2"});
}

}  // namespace
