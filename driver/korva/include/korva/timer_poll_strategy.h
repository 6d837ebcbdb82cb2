// The transfer strategy of the asynchronous frame contexts, whose data
// comes irregularly: it moves whatever whole samples the board holds in
// one transfer, and polls the board's fill level with a timer while no
// whole sample is there.
#pragma once
#include <atomic>
#include <cstdint>

#include "korva/korva_poll_timer.h"
#include "korva/korva_roller.h"

namespace korva {

enum t_timer_poll_state : std::uint32_t {
  POLL_STRATEGY_IDLE = 0,
  POLL_STRATEGY_POLLING = 1,
  POLL_STRATEGY_TRANSFERRING = 2
};

inline constexpr std::uint64_t POLL_DEFAULT_MS = 100;

struct timer_poll_strategy {
  t_dma_strategy base;  // first: the strategy interface's object
  t_poll_timer_user timer_user;
  t_dma_completion completion;
  char name[32] = {};
  kos::WaitLock lock;  // serialises every path; guards state and the pair's arming
  std::uint32_t state = POLL_STRATEGY_IDLE;
  t_dma_channel* channel = nullptr;
  // Taken at the next arming; written by the poll-time request.
  std::atomic<std::uint64_t> poll_ms{POLL_DEFAULT_MS};
  t_poll_timer timer;
  KORVA_DEVICE_OBJECT* device = nullptr;
  const t_log* log = nullptr;
};

// Log name "strat:poll(<context>)"; null when the pool is exhausted or the
// poll timer's work item cannot be made.
t_dma_strategy* timer_poll_strategy_new(const char* context_name, t_dma_channel* channel, std::uint64_t poll_ms,
                                        KORVA_DEVICE_OBJECT* device, const t_log* log);
void timer_poll_strategy_set_poll_ms(t_dma_strategy* strategy, std::uint64_t poll_ms);
// A look at the board between two timer polls, for a reader that asks for
// what came: while the strategy polls and the board holds whole samples,
// their transfer starts now instead of at the next timer, so the board's
// FIFO holds only what comes between two reads. Nothing happens in any
// other state (a transfer runs, or no session does); a ring without room
// is left to the next timer, which reports the overflow.
void timer_poll_strategy_look_now(t_dma_strategy* strategy);

}  // namespace korva
