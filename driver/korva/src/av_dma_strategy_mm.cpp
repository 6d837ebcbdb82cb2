// The Avalon stream strategy.
#include "korva/av_dma_strategy_mm.h"

#include "korva/av_dma_fatal.h"
#include "kos/trace.h"

namespace korva {
namespace {
namespace stream {

av_dma_strategy_mm* stream_of(t_dma_strategy* s) { return reinterpret_cast<av_dma_strategy_mm*>(s); }
av_dma_strategy_mm* stream_of(t_dma_completion* c) { return static_cast<av_dma_strategy_mm*>(c->owner); }
av_dma_strategy_mm* stream_of(av_pio_user* u) {
  return av_owner_of<av_dma_strategy_mm>(u, offsetof(av_dma_strategy_mm, threshold_user));
}
const char* state_of(const av_dma_strategy_mm* s) { return av_stream_state_name(s->state); }
t_dma_channel* channel_if(av_dma_strategy_mm* s) { return &s->channel->channel; }

[[noreturn]] void broken(av_dma_strategy_mm* s, std::uint32_t code) {
  s->lock.release();
  kos::fatal(code);
}

std::uint64_t threshold_of(const av_dma_strategy_mm* s) {
  return av_fifo_threshold(s->base.samples_per_block, s->base.sample_size);
}

// What waits now, and the whole blocks of it; a threshold of 0 has no
// whole block.
struct Waiting {
  std::uint64_t avail, threshold, blocks;
  bool enough() const { return blocks != 0; }
};
Waiting waiting(av_dma_strategy_mm* s) {
  Waiting w{channel_if(s)->ops->bytes_available(channel_if(s)), threshold_of(s), 0};
  if (w.threshold) w.blocks = w.avail - w.avail % w.threshold;
  return w;
}

void detach(av_dma_strategy_mm* s) { av_pio_detach(s->pio, s->threshold_bit); }

// Ends the running session after the host ring ran full; the lock is held.
void end_with_overflow(av_dma_strategy_mm* s, const char* where) {
  log_error(s->log, "%s(%s): %s: overflow", s->name, state_of(s), where);
  detach(s);
  t_dma_strategy_unbind(&s->base, channel_if(s));
  s->state = AV_STREAM_IDLE;
}

void start_session(t_dma_strategy* strategy, std::uint64_t token, t_mem* memory, t_ringbuf* ring,
                   std::uint64_t samples_per_block, std::uint64_t sample_size) {
  av_dma_strategy_mm* s = stream_of(strategy);
  s->lock.acquire();
  log_debug(s->log, "%s(%s): start_session", s->name, state_of(s));
  if (s->state != AV_STREAM_IDLE) broken(s, FATAL_AV_STRATEGY_STATE);
  t_dma_strategy_bind(&s->base, token, memory, ring, samples_per_block, sample_size, channel_if(s), &s->completion);
  av_pio_attach(s->pio, s->threshold_bit, &s->threshold_user);
  av_dma_channel_dump(s->channel);
  const Waiting w = waiting(s);
  if (!w.enough()) {
    log_debug(s->log, "%s(%s): start_session: %d bytes available (threshold %d)", s->name, state_of(s),
              as_log_int(w.avail), as_log_int(w.threshold));
    s->state = AV_STREAM_WAIT_THRESHOLD;
  } else {
    log_debug(s->log, "%s(%s): start_session: %d bytes available (threshold %d); setting up transfer", s->name,
              state_of(s), as_log_int(w.avail), as_log_int(w.threshold));
    // A fresh ring has room for the first transfer.
    if (t_dma_strategy_setup_transfer(&s->base, w.blocks, channel_if(s)) != SETUP_STARTED)
      broken(s, FATAL_AV_STRATEGY_SETUP);
    s->state = AV_STREAM_WAIT_DMA;
  }
  s->lock.release();
}

void stop_session(t_dma_strategy* strategy) {
  av_dma_strategy_mm* s = stream_of(strategy);
  s->lock.acquire();
  log_debug(s->log, "%s(%s): stop_session", s->name, state_of(s));
  if (s->state != AV_STREAM_IDLE) detach(s);
  if (s->state == AV_STREAM_WAIT_DMA) t_dma_strategy_finish_transfer(&s->base, channel_if(s));
  t_dma_strategy_unbind(&s->base, channel_if(s));
  s->state = AV_STREAM_IDLE;
  s->lock.release();
}

void threshold_notify(av_pio_user* u, std::uint32_t bit) {
  av_dma_strategy_mm* s = stream_of(u);
  log_debug(s->log, "%s(%s): av_pio_user.notify bit %u", s->name, state_of(s), bit);
  if (bit != s->threshold_bit) {
    log_error(s->log, "%s(%s): av_pio_user.notify: not handling bit %u", s->name, state_of(s), bit);
    return;
  }
  s->lock.acquire();
  bool overflow = false;
  const std::uint64_t token = s->base.session_token;
  t_roller* roller = s->base.roller;
  if (s->state == AV_STREAM_IDLE) {
    log_error(s->log, "%s(%s): av_pio_user.notify: threshold-irq", s->name, state_of(s));
  } else if (s->state == AV_STREAM_WAIT_DMA) {
    log_debug(s->log, "%s(%s): av_pio_user.notify: ignoring threshold-irq", s->name, state_of(s));
  } else if (const Waiting w = waiting(s); w.enough()) {
    log_debug(s->log,
              "%s(%s): av_pio_user.notify: threshold-irq: %d bytes available (threshold %d); setting up transfer",
              s->name, state_of(s), as_log_int(w.avail), as_log_int(w.threshold));
    switch (t_dma_strategy_setup_transfer(&s->base, w.blocks, channel_if(s))) {
      case SETUP_STARTED:
        s->state = AV_STREAM_WAIT_DMA;
        break;
      case SETUP_OVERFLOW:
        end_with_overflow(s, "av_pio_user.notify: threshold-irq");
        overflow = true;
        break;
      default:
        broken(s, FATAL_AV_STRATEGY_SETUP);
    }
  }
  s->lock.release();
  if (overflow) t_roller_overflow(roller, token);
}

void dma_completed(t_dma_completion* c, std::uint64_t token) {
  av_dma_strategy_mm* s = stream_of(c);
  log_debug(s->log, "%s(%s): dma_completed", s->name, state_of(s));
  s->lock.acquire();
  if (!token) broken(s, FATAL_AV_STRATEGY_NO_TOKEN);
  if (token != s->base.session_token) {
    s->lock.release();
    return;
  }
  t_roller* roller = s->base.roller;
  bool overflow = false, moved = false;
  if (s->state == AV_STREAM_IDLE) {
    log_error(s->log, "%s(%s): dma_completed: noop", s->name, state_of(s));
  } else if (s->state == AV_STREAM_WAIT_THRESHOLD) {
    log_error(s->log, "%s(%s): dma_completed: unexpected state; ignoring", s->name, state_of(s));
  } else {
    moved = true;
    av_dma_channel_dump(s->channel);
    t_dma_strategy_finish_transfer(&s->base, channel_if(s));
    const Waiting w = waiting(s);
    if (!w.enough()) {
      log_debug(s->log, "%s(%s): dma_completed: %d bytes available (threshold %d); waiting for more", s->name,
                state_of(s), as_log_int(w.avail), as_log_int(w.threshold));
      s->state = AV_STREAM_WAIT_THRESHOLD;
    } else {
      log_debug(s->log, "%s(%s): dma_completed: %d bytes available (threshold %d); setting up transfer", s->name,
                state_of(s), as_log_int(w.avail), as_log_int(w.threshold));
      const t_setup_answer answer = t_dma_strategy_setup_transfer(&s->base, w.blocks, channel_if(s));
      if (answer == SETUP_OVERFLOW) {
        end_with_overflow(s, "dma_completed");
        overflow = true;
      } else if (answer != SETUP_STARTED) {
        broken(s, FATAL_AV_STRATEGY_SETUP);
      }
    }
  }
  s->lock.release();
  if (overflow)
    t_roller_overflow(roller, token);
  else if (moved)
    t_roller_data_available(roller, token);
}

void buffer_overflow(t_dma_completion* c, std::uint64_t token) {
  av_dma_strategy_mm* s = stream_of(c);
  const bool out = s->base.direction == DMA_HOST_TO_DEVICE;
  log_debug(s->log, "%s(%s): %s", s->name, state_of(s), out ? "buffer_underflow" : "buffer_overflow");
  s->lock.acquire();
  if (!token) broken(s, FATAL_AV_STRATEGY_NO_TOKEN);
  if (token != s->base.session_token) {
    s->lock.release();
    return;
  }
  t_roller* roller = s->base.roller;
  const bool running = s->state != AV_STREAM_IDLE;
  if (!running) {
    log_warning(s->log, "%s(%s): hardware-buffer-overflow: ignoring", s->name, state_of(s));
  } else {
    log_error(s->log, "%s(%s): HARDWARE BUFFER OVERFLOW OR UNDERFLOW!", s->name, state_of(s));
    if (s->state == AV_STREAM_WAIT_DMA) t_dma_strategy_finish_transfer(&s->base, channel_if(s));
    detach(s);
    // The session (channel and base) stays until stop_session.
    s->state = AV_STREAM_IDLE;
  }
  s->lock.release();
  if (running) t_roller_overflow(roller, token);
}

void commit_write(t_dma_strategy* strategy, std::uint64_t bytes) {
  av_dma_strategy_mm* s = stream_of(strategy);
  s->lock.acquire();
  if (s->state == AV_STREAM_IDLE) {
    log_error(s->log, "%s(%s): av_dma_strategy_mm.commit_write: idle state", s->name, state_of(s));
  } else {
    av_dma_channel_commit_write(s->channel, bytes);
    const Waiting w = waiting(s);
    if (s->state == AV_STREAM_WAIT_THRESHOLD && w.enough()) {
      log_debug(s->log,
                "%s(%s): av_dma_strategy_mm.commit_write: %d bytes available (threshold %d); setting up transfer",
                s->name, state_of(s), as_log_int(w.avail), as_log_int(w.threshold));
      const t_setup_answer answer = t_dma_strategy_setup_transfer(&s->base, w.blocks, channel_if(s));
      if (answer == SETUP_STARTED)
        s->state = AV_STREAM_WAIT_DMA;
      else if (answer != SETUP_OVERFLOW)
        broken(s, FATAL_AV_STRATEGY_SETUP);
    }
  }
  s->lock.release();
}

void release_check(t_dma_strategy* strategy) {
  av_dma_strategy_mm* s = stream_of(strategy);
  s->lock.acquire();
  if (s->state != AV_STREAM_IDLE) broken(s, FATAL_AV_STRATEGY_STATE);
  s->lock.release();
}

// As if the engine had finished: the channel's completion path runs.
void force_completion(t_dma_strategy* strategy) {
  av_dma_channel* ch = stream_of(strategy)->channel;
  ch->done.ops->dma_completed(&ch->done);
}

const t_dma_strategy_ops kOps = {
    [](t_dma_strategy* s) { pool_delete(stream_of(s)); },
    release_check,
    start_session,
    stop_session,
    commit_write,
    [](t_dma_strategy* s) { return channel_if(stream_of(s)); },
    force_completion,
};
const t_dma_completion_ops kCompletionOps = {nullptr, nullptr, dma_completed, buffer_overflow};
const av_pio_user_ops kPioOps = {nullptr, nullptr, threshold_notify};

}  // namespace stream
}  // namespace

const char* av_stream_state_name(std::uint32_t state) {
  switch (state) {
    case AV_STREAM_IDLE:
      return "idle";
    case AV_STREAM_WAIT_THRESHOLD:
      return "running-wait-threshold";
    case AV_STREAM_WAIT_DMA:
      return "running-wait-dma";
    default:
      return "?";
  }
}

t_dma_strategy* av_dma_strategy_mm_new(const char* channel_name, av_dma_channel* channel, av_pio* pio,
                                       std::uint32_t threshold_bit, const t_log* log) {
  auto* s = pool_new<av_dma_strategy_mm>();
  if (!s) return nullptr;
  format(s->name, sizeof s->name, "strat:av-stream(%s)", channel_name);
  t_dma_strategy_init(&s->base, &stream::kOps, s->name, log);
  s->completion.ops = &stream::kCompletionOps;
  s->completion.owner = s;
  s->threshold_user.ops = &stream::kPioOps;
  s->channel = channel;
  s->pio = pio;
  s->threshold_bit = threshold_bit;
  s->log = log;
  return &s->base;
}

}  // namespace korva
