// The legacy stream strategy.
#include "korva/leg_stream_strategy.h"

#include "korva/korva_fatal.h"
#include "kos/trace.h"

namespace korva {

namespace {

// Streams samples into a ring buffer block by block. Starting a session binds the ring and sets up
// the first transfer; each completion finishes the current transfer, sets up the next and tells
// the roller that data is available. When no further transfer fits, or the hardware overflows,
// streaming goes idle and the roller hears of an overflow instead. State changes are made under
// the lock, the roller is called after its release, and callbacks with another session's token are
// ignored.
leg_stream_strategy* stream_of(t_dma_strategy* s) { return reinterpret_cast<leg_stream_strategy*>(s); }
leg_stream_strategy* stream_of(t_dma_completion* c) { return static_cast<leg_stream_strategy*>(c->owner); }
const char* stream_state(const leg_stream_strategy* s) { return s->state == LEG_STREAM_RUNNING ? "running" : "idle"; }

// A transfer of one block; true when it was set up. Only an overflow
// answer is possible: the ring is a whole number of blocks of samples.
bool stream_next_block(leg_stream_strategy* s) {
  // Called with the lock held, which is dropped here only on the fatal path. A sample size of 4
  // with 1024 samples per block asks for 4096.
  const t_setup_answer answer =
      t_dma_strategy_setup_transfer(&s->base, s->sample_size * s->samples_per_block, s->channel);
  if (answer == SETUP_EMPTY) {
    s->lock.release();
    kos::fatal(FATAL_STRATEGY_EMPTY_TRANSFER);
  }
  return answer == SETUP_STARTED;
}

void stream_start_session(t_dma_strategy* strategy, std::uint64_t token, t_mem* memory, t_ringbuf* ring,
                          std::uint64_t samples_per_block, std::uint64_t sample_size) {
  leg_stream_strategy* s = stream_of(strategy);
  s->lock.acquire();
  log_debug(s->log, "%s(%s): start_session", s->name, stream_state(s));
  if (s->state == LEG_STREAM_RUNNING) {
    // The running session is left untouched; the caller learns of the refusal only through the
    // log.
    log_error(s->log, "%s(%s): start_session: already running", s->name, stream_state(s));
    s->lock.release();
    return;
  }
  s->samples_per_block = samples_per_block;
  s->sample_size = sample_size;
  // Must come before the first transfer: stream_next_block passes just a length and the channel,
  // so the ring and memory are those bound here.
  t_dma_strategy_bind(&s->base, token, memory, ring, samples_per_block, sample_size, s->channel, &s->completion);
  // A fresh ring always has room for the first block.
  if (!stream_next_block(s)) {
    s->lock.release();
    kos::fatal(FATAL_STRATEGY_FIRST_TRANSFER);
  }
  // Set before the lock is released, so a completion that arrives at once waits for the lock and
  // then finds the session running.
  s->state = LEG_STREAM_RUNNING;
  s->lock.release();
}

void stream_stop_session(t_dma_strategy* strategy) {
  leg_stream_strategy* s = stream_of(strategy);
  s->lock.acquire();
  log_debug(s->log, "%s(%s): stop_session", s->name, stream_state(s));
  // After an overflow the transfer is already finished and the state idle, so only the unbinding
  // is left to do.
  if (s->state == LEG_STREAM_RUNNING) {
    t_dma_strategy_finish_transfer(&s->base, s->channel);
    s->state = LEG_STREAM_IDLE;
  }
  t_dma_strategy_unbind(&s->base, s->channel);
  s->lock.release();
}

void stream_dma_completed(t_dma_completion* completion, std::uint64_t token) {
  leg_stream_strategy* s = stream_of(completion);
  s->lock.acquire();
  log_debug(s->log, "%s(%s): dma_completed", s->name, stream_state(s));
  // The token alone is not enough: the overflow paths go idle without unbinding, so it can still
  // match after streaming has ended.
  if (token != s->base.session_token || s->state != LEG_STREAM_RUNNING) {
    s->lock.release();
    return;
  }
  t_dma_strategy_finish_transfer(&s->base, s->channel);
  // The next transfer is set up before the roller is told, so the engine does not wait for the
  // consumer of the finished block.
  if (stream_next_block(s)) {
    s->lock.release();
    t_roller_data_available(s->base.roller, token);
    return;
  }
  log_error(s->log, "%s(%s): dma-completed: OVERFLOW (cannot setup next transfer)", s->name, stream_state(s));
  // Idle before the roller hears of it, so a later stop_session does not finish the same transfer
  // a second time.
  s->state = LEG_STREAM_IDLE;
  t_roller* roller = s->base.roller;
  s->lock.release();
  t_roller_overflow(roller, token);
}

void stream_buffer_overflow(t_dma_completion* completion, std::uint64_t token) {
  leg_stream_strategy* s = stream_of(completion);
  s->lock.acquire();
  log_debug(s->log, "%s(%s): buffer_overflow", s->name, stream_state(s));
  if (token != s->base.session_token) {
    s->lock.release();
    return;
  }
  log_error(s->log, "%s(%s): HARDWARE BUFFER OVERFLOW!", s->name, stream_state(s));
  // If streaming already went idle, the overflow is logged but not reported to the roller again.
  if (s->state != LEG_STREAM_RUNNING) {
    s->lock.release();
    return;
  }
  t_dma_strategy_finish_transfer(&s->base, s->channel);
  s->state = LEG_STREAM_IDLE;
  t_roller* roller = s->base.roller;
  s->lock.release();
  t_roller_overflow(roller, token);
}

// Release needs a stopped stream: stop_session or an overflow must have made it idle.
void stream_release_check(t_dma_strategy* strategy) {
  if (stream_of(strategy)->state != LEG_STREAM_IDLE) kos::fatal(FATAL_STRATEGY_NOT_IDLE);
}

const t_dma_strategy_ops kStreamOps = {
    [](t_dma_strategy* s) { pool_delete(stream_of(s)); },
    stream_release_check,
    stream_start_session,
    stream_stop_session,
    t_dma_strategy_no_commit_write,
    [](t_dma_strategy* s) { return stream_of(s)->channel; },
    t_dma_strategy_no_spare,
};

const t_dma_completion_ops kStreamCompletionOps = {nullptr, nullptr, stream_dma_completed, stream_buffer_overflow};

}  // namespace

// Returns the embedded base, or null when allocation fails. The del slot casts it back and frees
// the whole object, so base has to stay the first member.
t_dma_strategy* leg_stream_strategy_new(const char* context_name, t_dma_channel* channel, const t_log* log) {
  auto* s = pool_new<leg_stream_strategy>();
  if (!s) return nullptr;
  format(s->name, sizeof s->name, "strat:leg-stream(%s)", context_name);
  t_dma_strategy_init(&s->base, &kStreamOps, s->name, log);
  s->completion.ops = &kStreamCompletionOps;
  s->completion.owner = s;
  s->channel = channel;
  s->log = log;
  return &s->base;
}

}  // namespace korva
