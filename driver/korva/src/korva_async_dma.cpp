// The asynchronous frame DMA context.
#include "korva/korva_async_dma.h"

#include "korva/korva_fatal.h"
#include "korva/korva_results.h"
#include "korva/timer_poll_strategy.h"
#include "kos/trace.h"

namespace korva {

namespace {

const char* async_state_of(const t_async_dma* ctx) { return t_async_state_name(ctx->state); }

void* owner_pointer(const t_async_dma* ctx) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(ctx->owner.owner.load()));
}

// The owner test: a context someone owns answers only its owner. The lock
// is held. `line` has the context's name, state and the owner.
bool async_refuse_other(t_async_dma* ctx, const char* line) {
  if (!ctx->owner.owned || ctx->owner.owner == kos::currentProcess()) return false;
  log_error(ctx->log, line, ctx->name, async_state_of(ctx), owner_pointer(ctx));
  return true;
}

// An operation that needs a session.
bool async_active(const t_async_dma* ctx) { return ctx->state == ASYNC_DMA_ACTIVE; }

std::uint32_t backend_stop(t_async_backend* backend) {
  if (!backend->ops->stop_acquisition) {
    log_error(backend->log, "stop_acquisition (pure)");
    return ApiAsyncFunctionInvalid;
  }
  return backend->ops->stop_acquisition(backend);
}

// Ends the session: the roller stops, the memory is unlocked. The lock is
// held, the state is dma-active.
void async_end_session(t_async_dma* ctx) {
  t_roller_stop_session(&ctx->roller);
  ctx->session_id = 0;
  t_mem_unlock(&ctx->mem);
}

// Back to notinit from owned; the lock is held.
void async_give_up(t_async_dma* ctx) {
  ctx->memory = t_async_memory{};
  owner_release(&ctx->owner);
  ctx->state = ASYNC_NOTINIT;
}

// The ring's two offsets, read together.
void ring_offsets(t_async_dma* ctx, std::uint64_t* read, std::uint64_t* write) {
  t_ringbuf* ring = &ctx->roller.ring;
  ring->lock.acquire();
  *read = ring->read_pos;
  *write = ring->write_pos;
  ring->lock.release();
}

// The frames available; the lock is held and the state is dma-active.
// Answers whether the roller is in overflow.
bool available_frames(t_async_dma* ctx, t_async_frames* frames) {
  std::uint32_t overflow = 0;
  const std::uint64_t bytes = t_roller_available(&ctx->roller, &overflow);
  std::uint64_t read, write;
  ring_offsets(ctx, &read, &write);
  const std::uint64_t size = ctx->memory.frame_size;
  if (read % size) {
    ctx->lock.release();
    kos::fatal(FATAL_ASYNC_READ_OFFSET);
  }
  frames->first_address = ctx->memory.user_addr + read;
  frames->first_index = static_cast<std::uint32_t>(read / size);
  frames->count = static_cast<std::uint32_t>(bytes / size);
  return overflow != 0;
}

// Trims a count that runs across the ring's end (or fills the ring) to the
// frames up to the end. The lock is held.
void trim_to_ring_end(t_async_dma* ctx, t_async_frames* frames) {
  const std::uint64_t size = ctx->memory.frame_size;
  if (size * frames->count == 0) return;
  std::uint64_t read, write;
  ring_offsets(ctx, &read, &write);
  if (read < write) return;
  frames->count = static_cast<std::uint32_t>((size * ctx->memory.num_frames - read) / size);
}

std::uint32_t async_poll_locked(t_async_dma* ctx, t_async_frames* frames) {
  if (async_refuse_other(ctx, "%s(%s): poll frames: not owner (owner is %p)")) return ApiNotOwner;
  if (!async_active(ctx)) {
    log_error(ctx->log, "%s(%s): poll frames: no acquisition running", ctx->name, async_state_of(ctx));
    return ApiUARTNotRunning;
  }
  // What the board holds moves now: a reader that polls often keeps the
  // board's FIFO from running over between two timer polls.
  timer_poll_strategy_look_now(ctx->strategy);
  if (available_frames(ctx, frames)) {
    log_error(ctx->log, "%s(%s): poll: overflow detected", ctx->name, async_state_of(ctx));
    return ApiOverwrite;
  }
  return ApiSuccess;
}

// With the lock held on entry. Answers whether the lock is still held: an
// alerted wait returns without it.
bool async_wait_locked(t_async_dma* ctx, t_async_frames* frames, std::uint32_t* rc) {
  if (!async_active(ctx)) {
    log_error(ctx->log, "%s(%s): wait avail: bad state", ctx->name, async_state_of(ctx));
    *rc = ApiFixmeError;
    return true;
  }
  if (async_refuse_other(ctx, "%s(%s): wait avail: not owner (owner is %p)")) {
    *rc = ApiNotOwner;
    return true;
  }
  if (available_frames(ctx, frames)) {
    log_error(ctx->log, "%s(%s): wait avail: overflow detected (before wait)", ctx->name, async_state_of(ctx));
    *rc = ApiOverwrite;
    return true;
  }
  *rc = ApiSuccess;
  if (frames->count > 0) return true;
  // The session this wait belongs to: a stop or the owner's end finishes
  // it, and the wait with it, even when a new session starts meanwhile.
  const std::uint64_t session = ctx->session_id;
  for (;;) {
    if (!async_active(ctx) || ctx->session_id != session) {
      log_error(ctx->log, "%s(%s): wait avail: session stopped while waiting", ctx->name, async_state_of(ctx));
      // The event is auto-reset: pass the stop on to the next waiter.
      wait_signal(&ctx->wait);
      *rc = ApiFixmeError;
      return true;
    }
    std::uint32_t overflow = 0;
    if (t_roller_available(&ctx->roller, &overflow) > 0 || overflow) break;
    ctx->lock.release();
    const kos::NTSTATUS status = ctx->wait.event.wait(true);
    if (status == kos::STATUS_ALERTED || !kos::NT_SUCCESS(status)) {
      log_debug(ctx->log, "%s(%s): wait interrupted", ctx->name, "dma-active");
      *rc = ApiInterruptedSystemCall;
      return false;
    }
    ctx->lock.acquire();
  }
  if (available_frames(ctx, frames)) {
    log_error(ctx->log, "%s(%s): wait avail: overflow detected (after wait)", ctx->name, async_state_of(ctx));
    *rc = ApiOverwrite;
  }
  return true;
}

void async_owner_gone(t_owner* record) {
  auto* ctx = reinterpret_cast<t_async_dma*>(record);
  ctx->lock.acquire();
  log_debug(ctx->log, "%s(%s): owner gone", ctx->name, async_state_of(ctx));
  if (ctx->state == ASYNC_DMA_ACTIVE) async_end_session(ctx);
  if (ctx->state != ASYNC_NOTINIT) {
    async_give_up(ctx);
    t_async_backend* backend = ctx->backend.load();
    const std::uint32_t rc = backend->ops->reset ? backend->ops->reset(backend) : ApiAsyncFunctionInvalid;
    if (!backend->ops->reset) log_error(backend->log, "reset (pure)");
    if (rc != ApiSuccess) log_error(ctx->log, "%s(%s): cannot reset backend", ctx->name, async_state_of(ctx));
  }
  ctx->lock.release();
  // A waiter of the owner returns at once.
  wait_signal(&ctx->wait);
}

const t_owner_ops kAsyncOwnerOps = {nullptr, nullptr, async_owner_gone};

// In the strategy's work item, which holds none of the sample path's
// locks here. The back end's stop goes over the SPI master the requests
// use under the context's lock, so it takes that lock too; a session
// stopped meanwhile has stopped its back end already.
void roller_overflow(t_roller_user* user) {
  auto* ctx = static_cast<t_async_dma*>(user->owner);
  ctx->lock.acquire();
  if (async_active(ctx)) {
    const std::uint32_t rc = backend_stop(ctx->backend.load());
    if (rc != ApiSuccess)
      log_error(ctx->log, "%s(%s): overflow: cannot stop backend: %s(%d)", ctx->name, async_state_of(ctx),
                result_name(rc), static_cast<int>(rc));
  }
  ctx->lock.release();
  wait_signal(&ctx->wait);
}

const t_roller_user_ops kAsyncRollerUserOps = {
    nullptr,
    nullptr,
    [](t_roller_user* u) { wait_signal(&static_cast<t_async_dma*>(u->owner)->wait); },
    roller_overflow,
};

// A back-end operation under the context's lock: the owner rule (unless
// `refusal` is null), then the slot, or 795 with the slot's line when it
// is empty.
template <typename Slot, typename Call>
std::uint32_t backend_call(t_async_dma* ctx, const char* refusal, Slot slot, const char* pure, Call call) {
  ctx->lock.acquire();
  std::uint32_t rc;
  t_async_backend* backend = ctx->backend.load();
  if (refusal && async_refuse_other(ctx, refusal)) {
    rc = ApiNotOwner;
  } else if (!(backend->ops->*slot)) {
    log_error(backend->log, "%s", pure);
    rc = ApiAsyncFunctionInvalid;
  } else {
    rc = call(backend);
  }
  ctx->lock.release();
  return rc;
}

}  // namespace

const char* t_async_state_name(std::uint32_t state) {
  switch (state) {
    case ASYNC_NOTINIT:
      return "notinit";
    case ASYNC_OWNED:
      return "owned";
    case ASYNC_DMA_ACTIVE:
      return "dma-active";
    default:
      return "?";
  }
}

t_async_dma* t_async_dma_new(const char* name, t_dma_channel* channel, t_can_backend* can, t_async_backend* uart,
                             std::atomic<std::uint32_t>* session_counter, t_owner_registry* owners,
                             KORVA_DEVICE_OBJECT* device, const t_log* log) {
  t_async_backend* null_backend = null_async_backend_new(log);
  if (!null_backend) return nullptr;
  t_dma_strategy* strategy = timer_poll_strategy_new(name, channel, POLL_DEFAULT_MS, device, log);
  auto* ctx = strategy ? pool_new<t_async_dma>() : nullptr;
  if (!ctx) {
    if (strategy) strategy->ops->del(strategy);
    null_backend->ops->del(null_backend);
    return nullptr;
  }
  format(ctx->name, sizeof ctx->name, "%s", name);
  ctx->owner.ops = &kAsyncOwnerOps;
  ctx->session_counter = session_counter;
  ctx->mem.log = log;
  ctx->null_backend = null_backend;
  ctx->backend = null_backend;
  ctx->can = can;
  ctx->uart = uart;
  ctx->wait.log = log;
  ctx->strategy = strategy;
  ctx->owners = owners;
  ctx->log = log;
  ctx->roller_user.ops = &kAsyncRollerUserOps;
  ctx->roller_user.owner = ctx;
  t_roller_init(&ctx->roller, &ctx->roller_user, strategy, device, log);
  owner_registry_add(owners, &ctx->owner);
  return ctx;
}

void t_async_dma_delete(t_async_dma* ctx) {
  if (!ctx) return;
  ctx->lock.acquire();
  // Every handle is closed, so every owner is gone.
  if (ctx->state != ASYNC_NOTINIT) {
    ctx->lock.release();
    kos::fatal(FATAL_ASYNC_DELETE_STATE);
  }
  ctx->lock.release();
  t_roller_destroy(&ctx->roller);
  ctx->strategy->ops->release_check(ctx->strategy);
  ctx->strategy->ops->del(ctx->strategy);
  if (ctx->null_backend->ops->destroy) ctx->null_backend->ops->destroy(ctx->null_backend);
  ctx->null_backend->ops->del(ctx->null_backend);
  owner_registry_remove(ctx->owners, &ctx->owner);
  owner_assert_free(&ctx->owner);
  pool_delete(ctx);
}

std::uint32_t async_configure_memory(t_async_dma* ctx, std::uint64_t user_addr, std::uint32_t frame_size,
                                     std::uint32_t num_frames) {
  const char* refusal = !user_addr       ? "%s(%s): configure memory: user_addr cannot be 0"
                        : !frame_size    ? "%s(%s): configure memory: frame_size cannot be 0"
                        : num_frames < 2 ? "%s(%s): configure memory: num_frames must be greater than 1"
                                         : nullptr;
  if (refusal) {
    log_error(ctx->log, refusal, ctx->name, async_state_of(ctx));
    return ApiMemoryError;
  }
  ctx->lock.acquire();
  log_debug(ctx->log, "%s(%s): configure memory", ctx->name, async_state_of(ctx));
  std::uint32_t rc = ApiSuccess;
  if (ctx->state == ASYNC_DMA_ACTIVE) {
    log_error(ctx->log, "%s(%s): configure memory: DMA is active, refusing", ctx->name, async_state_of(ctx));
    rc = ApiFailed;
  } else if (async_refuse_other(ctx, "%s(%s): configure memory: not owner (owner is %p)")) {
    rc = ApiNotOwner;
  } else {
    owner_claim_or_check(&ctx->owner);
    ctx->memory = t_async_memory{user_addr, frame_size, num_frames};
    ctx->state = ASYNC_OWNED;
  }
  ctx->lock.release();
  return rc;
}

void async_get_memory_configuration(t_async_dma* ctx, t_async_memory* memory) {
  ctx->lock.acquire();
  *memory = ctx->memory;
  ctx->lock.release();
}

std::uint32_t async_start_dma(t_async_dma* ctx) {
  ctx->lock.acquire();
  std::uint32_t rc = ApiSuccess;
  const t_async_memory& m = ctx->memory;
  const std::uint64_t length = static_cast<std::uint64_t>(m.frame_size) * m.num_frames;
  if (ctx->state == ASYNC_NOTINIT) {
    log_error(ctx->log, "%s(%s): start DMA: bad state", ctx->name, async_state_of(ctx));
    rc = ApiFailed;
  } else if (async_refuse_other(ctx, "%s(%s): start DMA: not owner (owner is %p)")) {
    rc = ApiNotOwner;
  } else if (ctx->state == ASYNC_DMA_ACTIVE) {
    log_error(ctx->log, "%s(%s): start DMA: already active", ctx->name, async_state_of(ctx));
    rc = ApiFailed;
  } else if (!m.user_addr || !m.frame_size || !m.num_frames) {
    log_error(ctx->log,
              !m.user_addr    ? "%s(%s): start DMA: user address not set"
              : !m.frame_size ? "%s(%s): start DMA: frame size not set"
                              : "%s(%s): start DMA: number of frames not set",
              ctx->name, async_state_of(ctx));
    rc = ApiMemoryError;
  } else if (m.frame_size % RING_ALIGN) {
    // The ring moves whole words: no transfer of such frames could ever be
    // reserved.
    log_error(ctx->log, "%s(%s): start DMA: frame size %u is not a multiple of %u", ctx->name, async_state_of(ctx),
              m.frame_size, static_cast<unsigned>(RING_ALIGN));
    rc = ApiMemoryError;
  } else if (!kos::NT_SUCCESS(t_mem_lock(&ctx->mem, m.user_addr, length, false))) {
    log_error(ctx->log, "%s(%s): start DMA: cannot lock %llu bytes at %p", ctx->name, async_state_of(ctx),
              static_cast<unsigned long long>(length), reinterpret_cast<void*>(m.user_addr));
    rc = ApiMemoryError;
  } else {
    ctx->session_id = ctx->session_counter->fetch_add(1) + 1;
    if (!t_roller_start_session(&ctx->roller, ctx->session_id, &ctx->mem, 0, m.frame_size)) {
      // The roller is idle outside dma-active: a refusal is a broken
      // invariant.
      ctx->lock.release();
      kos::fatal(FATAL_ASYNC_ROLLER_START);
    }
    ctx->state = ASYNC_DMA_ACTIVE;
  }
  ctx->lock.release();
  return rc;
}

std::uint32_t async_stop_dma(t_async_dma* ctx) {
  ctx->lock.acquire();
  std::uint32_t rc;
  if (ctx->state != ASYNC_DMA_ACTIVE) {
    log_error(ctx->log, "%s(%s): stop DMA", ctx->name, async_state_of(ctx));
    rc = ApiUARTNotRunning;
  } else if (async_refuse_other(ctx, "%s(%s): stop DMA: not owner (owner is %p)")) {
    rc = ApiNotOwner;
  } else {
    rc = backend_stop(ctx->backend.load());
    if (rc != ApiSuccess)
      log_error(ctx->log, "%s(%s): stop DMA: cannot stop backend: %s(%d)", ctx->name, async_state_of(ctx),
                result_name(rc), static_cast<int>(rc));
    async_end_session(ctx);
    async_give_up(ctx);
  }
  ctx->lock.release();
  // A waiter on the stopped session returns at once.
  if (rc != ApiUARTNotRunning && rc != ApiNotOwner) wait_signal(&ctx->wait);
  return rc;
}

std::uint32_t async_poll_frames(t_async_dma* ctx, t_async_frames* frames) {
  *frames = t_async_frames{};
  ctx->lock.acquire();
  const std::uint32_t rc = async_poll_locked(ctx, frames);
  ctx->lock.release();
  return rc;
}

std::uint32_t async_poll_frames_nowrap(t_async_dma* ctx, t_async_frames* frames) {
  *frames = t_async_frames{};
  ctx->lock.acquire();
  const std::uint32_t rc = async_poll_locked(ctx, frames);
  if (rc == ApiSuccess) trim_to_ring_end(ctx, frames);
  ctx->lock.release();
  return rc;
}

namespace {
std::uint32_t async_wait(t_async_dma* ctx, t_async_frames* frames, bool nowrap) {
  *frames = t_async_frames{};
  ctx->lock.acquire();
  std::uint32_t rc;
  if (!async_wait_locked(ctx, frames, &rc)) return rc;
  if (rc == ApiSuccess && nowrap) trim_to_ring_end(ctx, frames);
  ctx->lock.release();
  return rc;
}
}  // namespace

std::uint32_t async_wait_frames(t_async_dma* ctx, t_async_frames* frames) { return async_wait(ctx, frames, false); }

std::uint32_t async_wait_frames_nowrap(t_async_dma* ctx, t_async_frames* frames) {
  return async_wait(ctx, frames, true);
}

std::uint32_t async_consume_frames(t_async_dma* ctx, std::uint64_t count) {
  ctx->lock.acquire();
  std::uint32_t rc = ApiSuccess;
  if (async_refuse_other(ctx, "%s(%s): consume frames: not owner (owner is %p)")) {
    rc = ApiNotOwner;
  } else if (!count) {
    log_error(ctx->log, "%s(%s): consume frames: refusing to consume *nothing*", ctx->name, async_state_of(ctx));
    rc = ApiConsumeSamples;
  } else {
    // A count no ring can hold is refused by the roller as too many bytes.
    const std::uint64_t bytes = count > UINT32_MAX ? UINT64_MAX - 3 : count * ctx->memory.frame_size;
    if (!async_active(ctx) || t_roller_consume(&ctx->roller, bytes) != ApiSuccess) {
      log_error(ctx->log, "%s(%s): consume frames: cannot consume %d bytes", ctx->name, async_state_of(ctx),
                as_log_int(bytes));
      rc = ApiConsumeSamples;
    }
  }
  ctx->lock.release();
  return rc;
}

std::uint32_t async_set_backend_can(t_async_dma* ctx, std::uint64_t channels) {
  ctx->lock.acquire();
  std::uint32_t rc;
  if (async_refuse_other(ctx, "%s(%s): set CAN backend: not owner (owner is %p)")) {
    rc = ApiNotOwner;
  } else if (async_active(ctx)) {
    // The back end feeds the running session; it stays until the stop.
    log_error(ctx->log, "%s(%s): set CAN backend: DMA is active, refusing", ctx->name, async_state_of(ctx));
    rc = ApiFailed;
  } else if (!ctx->can) {
    log_error(ctx->log, "%s(%s): no CAN backend on this board", ctx->name, async_state_of(ctx));
    rc = ApiAsyncFunctionInvalid;
  } else if ((rc = t_can_backend_set_channel_count(ctx->can, channels)) == ApiSuccess) {
    ctx->backend = t_can_backend_base(ctx->can);
  } else {
    log_error(ctx->log, "%s(%s): cannot set #channels=%d on CAN backend", ctx->name, async_state_of(ctx),
              as_log_int(channels));
  }
  ctx->lock.release();
  return rc;
}

std::uint32_t async_set_backend_uart(t_async_dma* ctx) {
  ctx->lock.acquire();
  std::uint32_t rc = ApiSuccess;
  if (async_refuse_other(ctx, "%s(%s): set UART backend: not owner (owner is %p)")) {
    rc = ApiNotOwner;
  } else if (async_active(ctx)) {
    log_error(ctx->log, "%s(%s): set UART backend: DMA is active, refusing", ctx->name, async_state_of(ctx));
    rc = ApiFailed;
  } else if (!ctx->uart) {
    log_error(ctx->log, "%s(%s): no UART backend on this board", ctx->name, async_state_of(ctx));
    rc = ApiAsyncFunctionInvalid;
  } else {
    ctx->backend = ctx->uart;
  }
  ctx->lock.release();
  return rc;
}

std::uint32_t async_set_poll_time(t_async_dma* ctx, std::uint64_t ms) {
  ctx->lock.acquire();
  std::uint32_t rc = ApiSuccess;
  if (ms < ASYNC_POLL_MIN_MS || ms > ASYNC_POLL_MAX_MS) {
    log_error(ctx->log, "%s(%s): set poll time: %llu ms lies outside %llu..%llu ms", ctx->name, async_state_of(ctx),
              static_cast<unsigned long long>(ms), static_cast<unsigned long long>(ASYNC_POLL_MIN_MS),
              static_cast<unsigned long long>(ASYNC_POLL_MAX_MS));
    rc = ApiFailed;
  } else if (async_refuse_other(ctx, "%s(%s): set poll time: not owner (owner is %p)")) {
    rc = ApiNotOwner;
  } else {
    timer_poll_strategy_set_poll_ms(ctx->strategy, ms);
  }
  ctx->lock.release();
  return rc;
}

std::uint32_t async_can_configure_channel(t_async_dma* ctx, std::uint32_t channel, const t_can_config* config) {
  log_debug(ctx->log, "%s(%s): configure CAN channel #%d", ctx->name, async_state_of(ctx), static_cast<int>(channel));
  return backend_call(ctx, "%s(%s): configure CAN channel: not owner (owner is %p)",
                      &t_async_backend_ops::can_configure_channel, "can_configure_channel (pure)",
                      [&](t_async_backend* b) { return b->ops->can_configure_channel(b, channel, config); });
}

std::uint32_t async_can_get_channel_configuration(t_async_dma* ctx, std::uint32_t channel, t_can_config* config) {
  const std::uint32_t rc =
      backend_call(ctx, "%s(%s): get can-config: not owner (owner is %p)",
                   &t_async_backend_ops::can_get_channel_configuration, "can_get_channel_configuration (pure)",
                   [&](t_async_backend* b) { return b->ops->can_get_channel_configuration(b, channel, config); });
  if (rc != ApiSuccess)
    log_error(ctx->log, "%s(%s): get can-config channel #%d: cannot get config", ctx->name, async_state_of(ctx),
              static_cast<int>(channel));
  return rc;
}

std::uint32_t async_can_send_frame(t_async_dma* ctx, const t_can_frame* frame) {
  return backend_call(ctx, "%s(%s): send CAN frame: not owner (owner is %p)", &t_async_backend_ops::can_send_frame,
                      "can_send_frame (pure)", [&](t_async_backend* b) { return b->ops->can_send_frame(b, frame); });
}

std::uint32_t async_can_start_channel(t_async_dma* ctx, std::uint32_t channel) {
  return backend_call(ctx, "%s(%s): start CAN channel: not owner (owner is %p)",
                      &t_async_backend_ops::can_start_channel, "can_start_channel (pure)",
                      [&](t_async_backend* b) { return b->ops->can_start_channel(b, channel); });
}

std::uint32_t async_can_stop_channel(t_async_dma* ctx, std::uint32_t channel) {
  return backend_call(ctx, "%s(%s): stop CAN channel: not owner (owner is %p)", &t_async_backend_ops::can_stop_channel,
                      "can_stop_channel (pure)",
                      [&](t_async_backend* b) { return b->ops->can_stop_channel(b, channel); });
}

std::uint32_t async_can_read_register(t_async_dma* ctx, std::uint32_t channel, std::uint32_t address,
                                      std::uint8_t* value) {
  *value = 0;
  const std::uint32_t rc =
      backend_call(ctx, "%s(%s): can-read-mcp-register: not owner (owner is %p)",
                   &t_async_backend_ops::can_read_mcp2515_register, "can_read_mcp2515_register (pure)",
                   [&](t_async_backend* b) { return b->ops->can_read_mcp2515_register(b, channel, address, value); });
  if (rc != ApiSuccess)
    log_error(ctx->log, "%s(%s): can-read-mcp-register #%d: cannot read register", ctx->name, async_state_of(ctx),
              static_cast<int>(channel));
  return rc;
}

std::uint32_t async_can_write_register(t_async_dma* ctx, std::uint32_t channel, std::uint32_t address,
                                       std::uint32_t value) {
  return backend_call(
      ctx, "%s(%s): can-write-mcp-register: not owner (owner is %p)", &t_async_backend_ops::can_write_mcp2515_register,
      "can_write_mcp2515_register (pure)",
      [&](t_async_backend* b) { return b->ops->can_write_mcp2515_register(b, channel, address, value); });
}

std::uint32_t async_uart_start(t_async_dma* ctx) {
  return backend_call(ctx, nullptr, &t_async_backend_ops::uart_start, "uart_start (pure)",
                      [](t_async_backend* b) { return b->ops->uart_start(b); });
}

}  // namespace korva
