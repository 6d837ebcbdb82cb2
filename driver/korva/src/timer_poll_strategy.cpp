// The timer-poll strategy.
#include "korva/timer_poll_strategy.h"

#include "korva/korva_fatal.h"
#include "kos/trace.h"

namespace korva {

namespace {

// Runs a DMA session by polling: while the board has no whole sample, a timer looks for bytes;
// once there is one, a transfer starts, and its completion starts the next transfer or arms the
// timer again. The state (idle, polling, transferring) changes under the strategy's lock and tells
// each handler whether its event still matters. The session token does the same for completions
// and overflows. The roller is called after the lock is released. A session must be stopped, and
// so idle, before the strategy is released.
timer_poll_strategy* poll_of(t_dma_strategy* s) { return reinterpret_cast<timer_poll_strategy*>(s); }
timer_poll_strategy* poll_of(t_dma_completion* c) { return static_cast<timer_poll_strategy*>(c->owner); }
timer_poll_strategy* poll_of(t_poll_timer_user* u) { return static_cast<timer_poll_strategy*>(u->owner); }

// The default branch stands for the transferring state. Several handlers call this before they
// take the lock, so the state in those trace lines may already be out of date.
const char* poll_state(const timer_poll_strategy* s) {
  switch (s->state) {
    case POLL_STRATEGY_IDLE:
      return "idle";
    case POLL_STRATEGY_POLLING:
      return "polling";
    default:
      return "transferring";
  }
}

// The period is read at each arming, so a changed poll_ms counts from the next arming on. The
// callers hold the lock, which keeps timer and state in step.
void poll_arm(timer_poll_strategy* s) {
  t_poll_timer_arm(&s->timer, static_cast<std::uint32_t>(s->poll_ms.load()), s->base.session_token);
  s->state = POLL_STRATEGY_POLLING;
}

// A transfer of the whole samples the board holds; the lock is held. Only
// an overflow answer is possible: whole samples are there and the ring is
// a whole number of samples.
bool poll_transfer(timer_poll_strategy* s, std::uint64_t bytes) {
  // Callers have already ruled out zero bytes and less than one sample, so an empty answer means
  // broken bookkeeping and is fatal.
  const t_setup_answer answer = t_dma_strategy_setup_transfer(&s->base, bytes, s->channel);
  if (answer == SETUP_EMPTY) {
    s->lock.release();
    kos::fatal(FATAL_STRATEGY_EMPTY_TRANSFER);
  }
  // The state changes only when a transfer has started; otherwise the caller chooses between idle,
  // the timer and a fatal stop. A completion that arrives early waits for the lock and then sees
  // the transferring state.
  if (answer == SETUP_STARTED) s->state = POLL_STRATEGY_TRANSFERRING;
  return answer == SETUP_STARTED;
}

// Releases the lock, then tells the roller of the overflow.
void poll_go_idle_overflow(timer_poll_strategy* s, std::uint64_t token) {
  // The session stays bound here; poll_stop_session unbinds it later, also from idle. The roller
  // pointer is copied while the lock still protects the base.
  s->state = POLL_STRATEGY_IDLE;
  t_roller* roller = s->base.roller;
  s->lock.release();
  t_roller_overflow(roller, token);
}

void poll_start_session(t_dma_strategy* strategy, std::uint64_t token, t_mem* memory, t_ringbuf* ring,
                        std::uint64_t samples_per_block, std::uint64_t sample_size) {
  timer_poll_strategy* s = poll_of(strategy);
  log_debug(s->log, "%s(%s): start_session", s->name, poll_state(s));
  s->lock.acquire();
  if (s->state != POLL_STRATEGY_IDLE) {
    s->lock.release();
    kos::fatal(FATAL_STRATEGY_NOT_IDLE);
  }
  t_dma_strategy_bind(&s->base, token, memory, ring, samples_per_block, sample_size, s->channel, &s->completion);
  const std::uint64_t b = s->channel->ops->bytes_available(s->channel);
  // With 32-byte samples, 0 or 20 bytes arm the timer and 64 start a transfer. The separate test
  // for zero matters if sample_size is 0, because b < 0 can't be true for an unsigned value.
  if (b < sample_size || b == 0) {
    if (b > 0)
      log_error(s->log, "%s(%s): start_session: incomplete sample encountered (%d bytes)", s->name, poll_state(s),
                as_log_int(b));
    else
      log_debug(s->log, "%s(%s): start_session: no bytes available, start timer", s->name, poll_state(s));
    poll_arm(s);
  } else {
    log_debug(s->log, "%s(%s): start_session: %u bytes available, setup transfer", s->name, poll_state(s),
              static_cast<unsigned>(b));
    // A fresh ring always has room.
    if (!poll_transfer(s, b)) {
      s->lock.release();
      kos::fatal(FATAL_STRATEGY_FIRST_TRANSFER);
    }
  }
  s->lock.release();
}

// The state selects what has to be ended: the timer or the transfer. Either ends before the
// unbind, while the base still holds the session. After an overflow the state is idle already and
// only the unbind is left.
void poll_stop_session(t_dma_strategy* strategy) {
  timer_poll_strategy* s = poll_of(strategy);
  log_debug(s->log, "%s(%s): stop_session", s->name, poll_state(s));
  s->lock.acquire();
  if (s->state == POLL_STRATEGY_POLLING) t_poll_timer_cancel(&s->timer, s->base.session_token);
  if (s->state == POLL_STRATEGY_TRANSFERRING) t_dma_strategy_finish_transfer(&s->base, s->channel);
  t_dma_strategy_unbind(&s->base, s->channel);
  s->state = POLL_STRATEGY_IDLE;
  s->lock.release();
}

// Dispatch level, under the pair's spin lock: only a look at the board.
std::uint32_t poll_timer_expired(t_poll_timer_user* user) {
  timer_poll_strategy* s = poll_of(user);
  const std::uint64_t b = s->channel->ops->bytes_available(s->channel);
  if (b == 0) return POLL_KEEP;
  log_debug(s->log, "%s(%s): timer: %d bytes available, scheduling workitem", s->name, "polling", as_log_int(b));
  return POLL_QUEUE_AND_STOP;
}

void poll_work_item(t_poll_timer_user* user) {
  timer_poll_strategy* s = poll_of(user);
  log_debug(s->log, "%s(%s): workitem", s->name, poll_state(s));
  s->lock.acquire();
  // Between queueing and running, a stop, an overflow or poll_timer_strategy's early look may have
  // left the polling state; the item then has nothing to do.
  if (s->state != POLL_STRATEGY_POLLING) {
    log_error(s->log, "%s(%s): workitem: ignoring", s->name, poll_state(s));
    s->lock.release();
    return;
  }
  const std::uint64_t b = s->channel->ops->bytes_available(s->channel);
  log_debug(s->log, "%s(%s): workitem: %d bytes available", s->name, poll_state(s), as_log_int(b));
  if (b < s->base.sample_size || b == 0) {
    if (b > 0)
      log_error(s->log, "%s(%s): start_session: incomplete sample encountered (%d bytes)", s->name, poll_state(s),
                as_log_int(b));
    // The expiry that queued this item also stopped the timer, so without a new arming nobody
    // would look at the board again.
    poll_arm(s);
    s->lock.release();
    return;
  }
  if (poll_transfer(s, b)) {
    s->lock.release();
    return;
  }
  log_error(s->log, "%s(%s): workitem: cannot setup transfer, going idle", s->name, poll_state(s));
  poll_go_idle_overflow(s, s->base.session_token);
}

void poll_dma_completed(t_dma_completion* completion, std::uint64_t token) {
  timer_poll_strategy* s = poll_of(completion);
  log_debug(s->log, "%s(%s): dma-completed", s->name, poll_state(s));
  s->lock.acquire();
  // Drops a completion of an earlier session, and one that lost the race for the lock against a
  // stop or an overflow.
  if (token != s->base.session_token || s->state != POLL_STRATEGY_TRANSFERRING) {
    s->lock.release();
    return;
  }
  t_dma_strategy_finish_transfer(&s->base, s->channel);
  const std::uint64_t b = s->channel->ops->bytes_available(s->channel);
  t_roller* roller = s->base.roller;
  if (b < s->base.sample_size || b == 0) {
    if (b > 0)
      log_error(s->log, "%s(%s): dma-completed: incomplete sample encountered (%d bytes)", s->name, poll_state(s),
                as_log_int(b));
    else
      log_debug(s->log, "%s(%s): dma-completed: no bytes available, start timer", s->name, poll_state(s));
    // The next step is in place before the roller hears of the data, and the roller is called
    // without the lock.
    poll_arm(s);
    s->lock.release();
    t_roller_data_available(roller, token);
    return;
  }
  log_debug(s->log, "%s(%s): dma-completed: %d bytes available, setup transfer", s->name, poll_state(s), as_log_int(b));
  if (poll_transfer(s, b)) {
    s->lock.release();
    t_roller_data_available(roller, token);
    return;
  }
  log_error(s->log, "%s(%s): dma-completed: cannot setup transfer, going idle", s->name, poll_state(s));
  poll_go_idle_overflow(s, token);
}

void poll_buffer_overflow(t_dma_completion* completion, std::uint64_t token) {
  timer_poll_strategy* s = poll_of(completion);
  log_debug(s->log, "%s(%s): buffer_overflow", s->name, poll_state(s));
  s->lock.acquire();
  // The first overflow makes the pair idle, so a repeated one for the same session ends here and
  // the roller is told once.
  if (token != s->base.session_token || s->state == POLL_STRATEGY_IDLE) {
    s->lock.release();
    return;
  }
  log_error(s->log, "%s(%s): HARDWARE BUFFER OVERFLOW!", s->name, poll_state(s));
  if (s->state == POLL_STRATEGY_POLLING) t_poll_timer_cancel(&s->timer, token);
  if (s->state == POLL_STRATEGY_TRANSFERRING) t_dma_strategy_finish_transfer(&s->base, s->channel);
  poll_go_idle_overflow(s, token);
}

// Reads the state without the lock, so the session has to be over by the time of this call.
void poll_release_check(t_dma_strategy* strategy) {
  timer_poll_strategy* s = poll_of(strategy);
  if (s->state != POLL_STRATEGY_IDLE) kos::fatal(FATAL_STRATEGY_NOT_IDLE);
  t_poll_timer_release(&s->timer);
}

const t_dma_strategy_ops kPollOps = {
    [](t_dma_strategy* s) { pool_delete(poll_of(s)); },
    poll_release_check,
    poll_start_session,
    poll_stop_session,
    t_dma_strategy_no_commit_write,
    [](t_dma_strategy* s) { return poll_of(s)->channel; },
    t_dma_strategy_no_spare,
};

const t_dma_completion_ops kPollCompletionOps = {nullptr, nullptr, poll_dma_completed, poll_buffer_overflow};
const t_poll_timer_user_ops kPollTimerOps = {nullptr, nullptr, poll_timer_expired, poll_work_item};

}  // namespace

t_dma_strategy* timer_poll_strategy_new(const char* context_name, t_dma_channel* channel, std::uint64_t poll_ms,
                                        KORVA_DEVICE_OBJECT* device, const t_log* log) {
  auto* s = pool_new<timer_poll_strategy>();
  if (!s) return nullptr;
  format(s->name, sizeof s->name, "strat:poll(%s)", context_name);
  t_dma_strategy_init(&s->base, &kPollOps, s->name, log);
  s->completion.ops = &kPollCompletionOps;
  s->completion.owner = s;
  s->timer_user.ops = &kPollTimerOps;
  s->timer_user.owner = s;
  s->channel = channel;
  s->poll_ms = poll_ms;
  s->device = device;
  s->log = log;
  if (!t_poll_timer_init(&s->timer, device, context_name, &s->timer_user, log)) {
    // The timer was not set up, so the object is deleted directly, without the release check that
    // would release the timer.
    pool_delete(s);
    return nullptr;
  }
  // poll_of casts this pointer straight back to the whole object, so base must stay at its very
  // start.
  return &s->base;
}

// Takes no lock; the running timer keeps the period it was armed with.
void timer_poll_strategy_set_poll_ms(t_dma_strategy* strategy, std::uint64_t poll_ms) {
  poll_of(strategy)->poll_ms = poll_ms;
}

void timer_poll_strategy_look_now(t_dma_strategy* strategy) {
  timer_poll_strategy* s = poll_of(strategy);
  s->lock.acquire();
  // Outside the polling state the count is taken as 0, so the one test below covers both a wrong
  // state and too few bytes.
  const std::uint64_t b = s->state == POLL_STRATEGY_POLLING ? s->channel->ops->bytes_available(s->channel) : 0;
  if (b == 0 || b < s->base.sample_size) {
    s->lock.release();
    return;
  }
  // The timer's work item, if it is queued already, finds the pair idle.
  t_poll_timer_cancel(&s->timer, s->base.session_token);
  // A ring without room: the timer's work item finds it so again and tells
  // the roller, outside the reader's locks.
  if (!poll_transfer(s, b)) poll_arm(s);
  s->lock.release();
}

}  // namespace korva
