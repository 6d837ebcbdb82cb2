// The Avalon channel's completions against stops: an interrupt thread
// serves the engine's completion interrupts (its service routine, then its
// deferred part into the channel) while the control thread starts a
// session, moves a block and stops the session again, over and over. A
// completion is heard only for the session it belongs to, at most once,
// and after the last stop nothing runs: the engine is stopped, the channel
// idle, the transfer object free.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "avalon_fakes.h"
#include "korva/av_msgdma.h"

namespace {

using korva_test::AvalonRig;

struct SessionUser {
  SessionUser() {
    user.ops = &kOps;
    user.owner = this;
  }
  korva::t_dma_completion user;
  std::mutex mutex;
  std::vector<std::uint64_t> heard;  // guarded by mutex
  static inline const korva::t_dma_completion_ops kOps = {nullptr, nullptr,
                                                          [](korva::t_dma_completion* c, std::uint64_t token) {
                                                            auto* self = static_cast<SessionUser*>(c->owner);
                                                            std::lock_guard<std::mutex> lock(self->mutex);
                                                            self->heard.push_back(token);
                                                          },
                                                          [](korva::t_dma_completion*, std::uint64_t) {}};
};

TEST(AvChannelThreads, CompletionsAgainstStopsReachOnlyTheirSession) {
  AvalonRig rig;
  rig.prepare();
  rig.make_channel(0);
  SessionUser user;
  rig.channel->channel.user = &user.user;
  korva_test::LockedBuffer host(0x1000);
  korva::t_dma_channel* ch = rig.ch();
  constexpr std::uint64_t kSessions = 300;

  std::atomic<bool> done{false};
  std::thread interrupts([&] {
    while (!done.load()) rig.interrupt();
  });
  for (std::uint64_t token = 1; token <= kSessions; ++token) {
    ch->ops->start_session(ch, 4, 32, token);
    korva::t_ring_chunks r;
    r.count = 1;
    r.chunk[0] = {0, 128};
    ch->ops->start_dma(ch, &host.mem, &r);
    if (token % 3) std::this_thread::yield();  // some completions come first
    ch->ops->stop_session(ch);
  }
  done = true;
  interrupts.join();

  std::lock_guard<std::mutex> lock(user.mutex);
  std::vector<std::uint64_t> seen(kSessions + 1, 0);
  std::uint64_t last = 0;
  for (std::uint64_t token : user.heard) {
    ASSERT_GE(token, 1u);
    ASSERT_LE(token, kSessions);
    EXPECT_GT(token, last);  // in session order, never a stale one after a later one
    last = token;
    ++seen[token];
  }
  for (std::uint64_t token = 1; token <= kSessions; ++token) EXPECT_LE(seen[token], 1u) << token;
  EXPECT_TRUE(korva::av_dma_channel_idle(rig.channel));
  EXPECT_EQ(rig.xfer.state, korva::XFER_IDLE);
  EXPECT_EQ(rig.engine_reg(korva::MSGDMA_PREFETCHER_CONTROL) & korva::MSGDMA_PREFETCH_RUN, 0u);
  EXPECT_EQ(reinterpret_cast<korva::av_msgdma*>(rig.proxy.engine)->consumer, nullptr);
}

}  // namespace
