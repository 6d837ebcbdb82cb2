// The legacy channel's interrupt path against sessions that stop: a board
// thread raises completions and overflows while the control thread starts
// and stops sessions. Each session is heard of at most once (its
// completion or its overflow), never after a later one, and the interrupt
// registers end as the last stop left them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "board_fixture.h"
#include "korva/leg_dma_channel.h"
#include "kos/memory.h"
#include "kos/test_dma_bus.h"

namespace {

using korva_test::BoardFixture;

// Records the tokens it hears of, from the work item's thread.
struct TokenUser {
  TokenUser() {
    user.ops = &kOps;
    user.owner = this;
  }
  korva::t_dma_completion user;
  std::mutex mutex;
  std::vector<std::uint64_t> heard;  // guarded by mutex
  static void record(korva::t_dma_completion* c, std::uint64_t token) {
    auto* self = static_cast<TokenUser*>(c->owner);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->heard.push_back(token);
  }
  bool has(std::uint64_t token) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::find(heard.begin(), heard.end(), token) != heard.end();
  }
  static inline const korva::t_dma_completion_ops kOps = {nullptr, nullptr, record, record};
};

TEST(KorvaLegacyIrqThreads, CompletionsRaceStoppingSessions) {
  BoardFixture board;
  board.start();
  korva::KORVA_DEVICE_CONTEXT* ctx = board.context();
  std::uint32_t n = 0;
  korva::t_bar* bar0 = ctx->backend->ops->bar_table(ctx->backend, &n)[0];
  korva::t_log log;
  korva::t_power_list powers;
  korva::leg_csr_mgr* csr = korva::leg_csr_mgr_new(&powers, &log, bar0);
  korva::leg_irq_dispatch* dispatch = korva::leg_irq_dispatch_new(ctx->irq, &powers, &log, bar0);
  korva_test::LockedBuffer buffer(1 << 16);
  kos::PageDmaBus bus;
  bus.origin = reinterpret_cast<std::uint64_t>(kos::lockedPagesAddress(buffer.mem.mdl));  // the held pages
  kos::setDeviceDmaBus(board.device(), &bus);
  korva::leg_dma_channel* channel = korva::leg_dma_channel_new(0, ctx->device, &log, bar0, csr, dispatch);
  korva::t_dma_channel* ch = &channel->channel;
  TokenUser user;
  ch->user = &user.user;

  std::atomic<bool> done{false};
  std::thread board_thread([&] {
    for (std::uint32_t i = 0; !done.load(); ++i) {
      board.bar0.pend(i % 5 == 0 ? 0x11 : 0x01);
      kos::raiseInterrupt(board.device());
    }
  });
  korva::t_ring_chunks reservation;
  reservation.chunk[reservation.count++] = {0, 4096};
  std::set<std::uint64_t> started;
  for (std::uint64_t token = 1; token <= 300; ++token) {
    ch->ops->start_session(ch, 100, 24, token);
    started.insert(token);
    ch->ops->start_dma(ch, &buffer.mem, &reservation);
    if (token % 10 == 0) {
      // Now and then the session lasts until the board's interrupt reached
      // it, so the path is taken for certain, not only by luck.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!user.has(token) && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      EXPECT_TRUE(user.has(token)) << token;
    } else if (token % 3) {
      std::this_thread::yield();
    }
    ch->ops->stop_session(ch);  // may find the session already ended by an overflow
  }
  done.store(true);
  board_thread.join();
  kos::waitInterruptsHandled(board.device());

  for (std::size_t i = 0; i < user.heard.size(); ++i) {
    EXPECT_TRUE(started.count(user.heard[i])) << user.heard[i];
    if (i) {
      EXPECT_LT(user.heard[i - 1], user.heard[i]);
    }
  }
  EXPECT_EQ(channel->state, korva::LEG_CHANNEL_IDLE);
  EXPECT_EQ(board.bar0.read32(0x100) & 0x13u, 0u);
  EXPECT_EQ(kos::lastFatal().code, 0u);

  ch->user = nullptr;
  korva::leg_dma_channel_delete(channel);
  korva::leg_irq_dispatch_delete(dispatch);
  korva::leg_csr_mgr_delete(csr);
  kos::setDeviceDmaBus(board.device(), nullptr);
}

}  // namespace
