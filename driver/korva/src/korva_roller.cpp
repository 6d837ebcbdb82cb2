// The roller ring: one session at a time over the application's buffer,
// the context's sample counts turned into ring moves; and the transfer
// strategy base that reserves ring space for a DMA and commits it.
#include "korva/korva_roller.h"

#include "korva/korva_fatal.h"
#include "korva/korva_results.h"
#include "kos/trace.h"

namespace korva {

namespace {

constexpr const char* kRoller = "roller";

const char* roller_state_of(const t_roller* roller) { return t_roller_state_name(roller->state); }

// The roller lock is held.
void roller_detach(t_roller* roller) {
  // The strategy stops first, while the ring still has its memory; resetting the ring before that
  // would pull the buffer from under a running transfer. The memory is only let go of here, not
  // freed.
  roller->strategy->ops->stop_session(roller->strategy);
  roller->session_token = 0;
  roller->memory = nullptr;
  t_ringbuf_reset(&roller->ring);
}

}  // namespace

const char* t_roller_state_name(std::uint32_t state) {
  switch (state) {
    case ROLLER_INIT:
      return "init";
    case ROLLER_RUNNING:
      return "running";
    case ROLLER_BUFFER_OVERFLOW:
      return "buffer-overflow";
    default:
      return "?";
  }
}

void t_roller_init(t_roller* roller, t_roller_user* user, t_dma_strategy* strategy, KORVA_DEVICE_OBJECT* device,
                   const t_log* log) {
  roller->user = user;
  roller->strategy = strategy;
  roller->state = ROLLER_INIT;
  roller->direction = DMA_DEVICE_TO_HOST;
  roller->session_token = 0;
  roller->memory = nullptr;
  roller->device = device;
  roller->log = log;
  t_ringbuf_init(&roller->ring, log);
  t_ringbuf_reset(&roller->ring);
  // The strategy needs this link before a session starts: t_dma_strategy_bind is fatal without it.
  strategy->roller = roller;
  strategy->direction = roller->direction;
}

void t_roller_destroy(t_roller* roller) {
  // An overflowed roller is not idle either: t_roller_stop_session has to bring it back to
  // ROLLER_INIT before it can be destroyed.
  if (roller->state != ROLLER_INIT) kos::fatal(FATAL_ROLLER_NOT_IDLE);
  if (roller->strategy) roller->strategy->roller = nullptr;
}

// The direction is kept twice and both copies must agree: the roller's decides whether the
// application may commit or consume, the strategy's which side of the ring a transfer reserves.
void t_roller_set_direction(t_roller* roller, std::uint32_t direction) {
  roller->lock.acquire();
  roller->direction = direction;
  roller->strategy->direction = direction;
  roller->lock.release();
}

bool t_roller_start_session(t_roller* roller, std::uint64_t token, t_mem* memory, std::uint64_t samples_per_block,
                            std::uint64_t sample_size) {
  // The state is read under the lock: an overflow report of the strategy's
  // deferred path may change it at the same moment.
  roller->lock.acquire();
  log_debug(roller->log, "%s (%s): start_session", kRoller, roller_state_of(roller));
  if (roller->state != ROLLER_INIT) {
    log_error(roller->log, "%s: start_session: bad state: %s", kRoller, roller_state_of(roller));
    roller->lock.release();
    return false;
  }
  // An idle roller has no token and a ring without memory, so leftovers mean that a session was
  // not taken down properly. A zero token is refused because zero stands for "no session" here and
  // in the strategy.
  if (roller->session_token || !token || t_ringbuf_length(&roller->ring)) {
    roller->lock.release();
    kos::fatal(FATAL_ROLLER_SESSION);
  }
  roller->session_token = token;
  roller->memory = memory;
  // The ring gets its memory before the strategy is started, so the strategy is handed a ring that
  // already has its length and cleared offsets.
  t_ringbuf_attach(&roller->ring, memory);
  // Runs with the roller lock held, as do the strategy's stop_session and commit_write; these
  // operations must not call back into a roller function that takes the lock.
  roller->strategy->ops->start_session(roller->strategy, token, memory, &roller->ring, samples_per_block, sample_size);
  roller->state = ROLLER_RUNNING;
  roller->lock.release();
  return true;
}

// Stopping an idle roller is logged and otherwise ignored.
void t_roller_stop_session(t_roller* roller) {
  roller->lock.acquire();
  log_debug(roller->log, "%s (%s): stop_session", kRoller, roller_state_of(roller));
  if (roller->state == ROLLER_INIT) {
    log_error(roller->log, "%s: stop_session: bad state: %s", kRoller, roller_state_of(roller));
  } else {
    // After an overflow the strategy is already stopped and the ring reset;
    // stopping an idle strategy only unbinds it.
    if (roller->state == ROLLER_RUNNING) roller_detach(roller);
    // Reached from the running and the overflow state alike; this is the step that lets an
    // overflowed roller start a new session.
    roller->state = ROLLER_INIT;
  }
  roller->lock.release();
}

namespace {

// Commit and consume: the application's side moves the ring in the
// roller's direction only, and only while a session runs.
std::uint32_t roller_user_move(t_roller* roller, std::uint64_t bytes, bool commit) {
  // The application consumes what the device delivers and commits what the device is to fetch; the
  // opposite move belongs to the DMA side and is refused before the state is looked at.
  if (roller->direction != (commit ? DMA_HOST_TO_DEVICE : DMA_DEVICE_TO_HOST)) return ApiInvalidDMADirection;
  const char* op = commit ? "commit" : "consume";
  // Lock order: the roller lock is the outer one, and the ring functions below take the ring's own
  // lock inside it. Code that holds the ring lock must not ask for the roller lock.
  roller->lock.acquire();
  std::uint32_t rc = ApiSuccess;
  if (roller->state == ROLLER_INIT) {
    log_error(roller->log, "%s: %s: bad state: %s", kRoller, op, roller_state_of(roller));
    rc = ApiFixmeError;
  } else if (roller->state == ROLLER_BUFFER_OVERFLOW) {
    log_error(roller->log, "%s: %s: overflow state: %s", kRoller, op, roller_state_of(roller));
    rc = ApiOverwrite;
  } else if (!(commit ? t_ringbuf_commit_write(&roller->ring, bytes) : t_ringbuf_consume(&roller->ring, bytes))) {
    log_error(roller->log, "%s: cannot %s %d bytes", kRoller, op, as_log_int(bytes));
    // Covers each refusal of the ring: zero bytes, an unaligned amount, or more than there is room
    // or data for.
    rc = ApiMemoryError;
  } else if (commit) {
    // Told only after the ring has moved, so the strategy already finds the new bytes available. A
    // consume does not notify the strategy.
    roller->strategy->ops->commit_write(roller->strategy, bytes);
  }
  roller->lock.release();
  return rc;
}

}  // namespace

std::uint32_t t_roller_commit(t_roller* roller, std::uint64_t bytes) { return roller_user_move(roller, bytes, true); }

std::uint32_t t_roller_consume(t_roller* roller, std::uint64_t bytes) { return roller_user_move(roller, bytes, false); }

// Count and flag are read under one hold of the lock and so describe the same moment. After an
// overflow the ring has been reset, so the count is 0 with the flag set; the flag is what tells
// this from a ring that is merely empty.
std::uint64_t t_roller_available(t_roller* roller, std::uint32_t* overflow) {
  roller->lock.acquire();
  const std::uint64_t n = t_ringbuf_available(&roller->ring);
  *overflow = roller->state == ROLLER_BUFFER_OVERFLOW;
  roller->lock.release();
  return n;
}

std::uint64_t t_roller_free(t_roller* roller, std::uint32_t* overflow) {
  roller->lock.acquire();
  // Without a session the ring has no length, so an idle or overflowed roller reports 0 free
  // bytes, not a whole empty buffer.
  const std::uint64_t n = t_ringbuf_free(&roller->ring);
  *overflow = roller->state == ROLLER_BUFFER_OVERFLOW;
  roller->lock.release();
  return n;
}

// The byte offset in the buffer where the application goes on: the next byte to read when the
// device delivers, the next to fill when it fetches. The ring lock is enough for this; without a
// session the answer is 0.
std::uint64_t t_roller_start_offset(t_roller* roller) {
  t_ringbuf* ring = &roller->ring;
  ring->lock.acquire();
  const std::uint64_t offset = roller->direction == DMA_DEVICE_TO_HOST ? ring->read_pos : ring->write_pos;
  ring->lock.release();
  return offset;
}

// Passes the event on without the roller lock. The byte count is dropped, so the user learns that
// data came but not how much.
void t_roller_data_available(t_roller* roller, std::uint64_t) { roller->user->ops->data_available(roller->user); }

void t_roller_overflow(t_roller* roller, std::uint64_t token) {
  roller->lock.acquire();
  log_error(roller->log, roller->direction == DMA_DEVICE_TO_HOST ? "%s (%s): overflow" : "%s (%s): underflow", kRoller,
            roller_state_of(roller));
  // A report of an earlier session (stopped in the meantime) changes
  // nothing.
  const bool running = roller->state == ROLLER_RUNNING && roller->session_token == token;
  // Detaching clears the token and the state leaves ROLLER_RUNNING, so a second report for the
  // same session finds nothing to do and the user hears of an overflow once per session.
  if (running) {
    roller_detach(roller);
    roller->state = ROLLER_BUFFER_OVERFLOW;
  }
  roller->lock.release();
  // Called after the lock is released, so the user may call roller functions from its handler
  // without waiting for a lock its own thread holds.
  if (running) roller->user->ops->overflow(roller->user);
}

// ---- strategy base

void t_dma_strategy_init(t_dma_strategy* strategy, const t_dma_strategy_ops* ops, const char* name, const t_log* log) {
  strategy->ops = ops;
  strategy->name = name;
  strategy->roller = nullptr;
  strategy->memory = nullptr;
  strategy->ring = nullptr;
  strategy->direction = DMA_DEVICE_TO_HOST;
  strategy->samples_per_block = 0;
  strategy->sample_size = 0;
  strategy->reservation = t_ring_chunks{};
  strategy->session_token = 0;
  strategy->log = log;
}

// A strategy must belong to a roller and a channel can serve one user at a time; breaking either
// rule is fatal. The checks come before the first assignment.
void t_dma_strategy_bind(t_dma_strategy* strategy, std::uint64_t token, t_mem* memory, t_ringbuf* ring,
                         std::uint64_t samples_per_block, std::uint64_t sample_size, t_dma_channel* channel,
                         t_dma_completion* completion) {
  if (!strategy->roller) kos::fatal(FATAL_STRATEGY_UNOWNED);
  if (channel->user) kos::fatal(FATAL_CHANNEL_HAS_USER);
  strategy->memory = memory;
  strategy->ring = ring;
  strategy->session_token = token;
  strategy->sample_size = sample_size;
  strategy->samples_per_block = samples_per_block;
  strategy->reservation = t_ring_chunks{};
  // Set before the channel starts its session, so the channel has its receiver from the outset.
  channel->user = completion;
  channel->ops->start_session(channel, samples_per_block, sample_size, token);
}

// May be called again on an unbound strategy: the channel is stopped only while it has a user. The
// reservation is not touched here; the next bind clears it.
void t_dma_strategy_unbind(t_dma_strategy* strategy, t_dma_channel* channel) {
  if (channel->user) {
    // The user stays set until the channel has stopped, so it is still there for a completion that
    // arrives during the stop.
    channel->ops->stop_session(channel);
    channel->user = nullptr;
  }
  strategy->memory = nullptr;
  strategy->ring = nullptr;
  strategy->session_token = 0;
}

// Trims the wanted size to what fits in one piece and to whole samples, reserves it and starts the
// DMA. The answer tells a started transfer from a lack of room and from a request that shrank to
// nothing.
t_setup_answer t_dma_strategy_setup_transfer(t_dma_strategy* strategy, std::uint64_t n, t_dma_channel* channel) {
  const t_log* log = strategy->log;
  log_debug(log, "%s: setup_transfer: want %u bytes", strategy->name, static_cast<unsigned>(n));
  if (!strategy->ring || !strategy->memory || !strategy->session_token) kos::fatal(FATAL_STRATEGY_UNBOUND);
  const bool in = strategy->direction == DMA_DEVICE_TO_HOST;
  // Only the run up to the end of the buffer counts, so that one transfer needs one chunk. With
  // length 4096, write 3072, read 1024 and 2048 wanted, this transfer gets 1024 bytes and the next
  // one begins at offset 0.
  const std::uint64_t room =
      in ? t_ringbuf_contiguous_free(strategy->ring) : t_ringbuf_contiguous_available(strategy->ring);
  // For a transfer to the device this means that no data is waiting, an underflow; the answer is
  // SETUP_OVERFLOW in both directions.
  if (room == 0) {
    log_error(log, "%s: setup_transfer: OVERFLOW: no space available in ringbuffer", strategy->name);
    return SETUP_OVERFLOW;
  }
  if (room < n) {
    log_debug(log, "%s: setup_transfer: restricted by available space: %d", strategy->name, as_log_int(room));
    n = room;
  }
  if (strategy->sample_size) {
    log_debug(log, "%s: setup_transfer: respecting scan size %d", strategy->name, as_log_int(strategy->sample_size));
    // Rounds down so that no sample is split between transfers: 1024 bytes with a sample size of
    // 48 become 1008. The result must still be a multiple of RING_ALIGN, or the reserve below
    // refuses it. A sample size of 0 skips this and with it a division by zero.
    n -= n % strategy->sample_size;
  }
  // Happens when less than one whole sample fits or when nothing was asked for.
  if (n == 0) {
    log_error(log, "%s: setup_transfer: not setting up empty transfer", strategy->name);
    return SETUP_EMPTY;
  }
  log_debug(log, "%s: setup_transfer: reserving %d bytes for DMA", strategy->name, as_log_int(n));
  // The ring lock was free since the room was measured, but a move of the other side in between
  // only adds to the room, so n still fits in one piece.
  const bool reserved = in ? t_ringbuf_reserve_in(strategy->ring, n, &strategy->reservation)
                           : t_ringbuf_reserve_out(strategy->ring, n, &strategy->reservation);
  if (!reserved) {
    log_error(log, "%s: setup_transfer: OVERFLOW: cannot reserve", strategy->name);
    return SETUP_OVERFLOW;
  }
  // The room was contiguous, so the reservation is one chunk.
  if (strategy->reservation.count != 1) kos::fatal(FATAL_STRATEGY_SPLIT_RESERVATION);
  channel->ops->start_dma(channel, strategy->memory, &strategy->reservation);
  return SETUP_STARTED;
}

// True between a successful setup and the matching finish, which empties the reservation again.
bool t_dma_strategy_transfer_open(const t_dma_strategy* strategy) {
  return strategy->reservation.count && ring_chunks_bytes(&strategy->reservation);
}

// roller_user_move calls commit_write without a null test, so a strategy that has nothing to do
// there still needs a function in its table.
void t_dma_strategy_no_commit_write(t_dma_strategy*, std::uint64_t) {}
void t_dma_strategy_no_spare(t_dma_strategy*) {}

void t_dma_strategy_finish_transfer(t_dma_strategy* strategy, t_dma_channel* channel) {
  if (!t_dma_strategy_transfer_open(strategy) || !strategy->ring) kos::fatal(FATAL_STRATEGY_NO_RESERVATION);
  // The channel stops before the ring moves: once the bytes are committed or consumed the other
  // side may use them, and the DMA must no longer touch them.
  channel->ops->stop_dma(channel);
  if (strategy->direction == DMA_DEVICE_TO_HOST)
    t_ringbuf_commit_in(strategy->ring, &strategy->reservation);
  else
    t_ringbuf_consume_out(strategy->ring, &strategy->reservation);
  // Emptied so that a second finish for the same transfer hits the fatal check above instead of
  // moving the ring twice.
  strategy->reservation = t_ring_chunks{};
}

}  // namespace korva
