// The legacy acquisition's transfer strategy: from session start to stop
// exactly one transfer of one block is in flight, and each completion
// chains the next.
#pragma once
#include <cstdint>

#include "korva/korva_roller.h"

namespace korva {

enum t_leg_stream_state : std::uint32_t { LEG_STREAM_IDLE = 0, LEG_STREAM_RUNNING = 1 };

struct leg_stream_strategy {
  t_dma_strategy base;  // first: the strategy interface's object
  t_dma_completion completion;
  char name[32] = {};
  kos::WaitLock lock;  // serialises every path; guards what follows
  std::uint32_t state = LEG_STREAM_IDLE;
  t_dma_channel* channel = nullptr;
  std::uint64_t samples_per_block = 0;
  std::uint64_t sample_size = 0;
  const t_log* log = nullptr;
};

// Log name "strat:leg-stream(<context>)"; null when the pool is exhausted.
t_dma_strategy* leg_stream_strategy_new(const char* context_name, t_dma_channel* channel, const t_log* log);

}  // namespace korva
