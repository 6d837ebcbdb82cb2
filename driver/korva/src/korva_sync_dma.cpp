// The synchronous acquisition DMA context.
#include "korva/korva_sync_dma.h"

#include "korva/korva_fatal.h"
#include "korva/korva_results.h"
#include "kos/trace.h"

namespace korva {

namespace {

const char* sync_state_of(const t_sync_dma* ctx) { return t_sync_dma_state_name(ctx->state); }

// The ring length; above 32 bits it cannot describe the library's ring.
std::uint64_t sync_ring_length(const t_sync_dma_params& p) {
  return static_cast<std::uint64_t>(p.scan_size) * p.block_size * p.block_count;
}

// A caller that is not the owner may not change the context. The lock is
// held.
bool sync_refuse_other(t_sync_dma* ctx, const char* operation) {
  const kos::ProcessId caller = kos::currentProcess();
  if (!ctx->owner.owned || ctx->owner.owner == caller) return false;
  log_error(ctx->log, "%s(%s): %s: owner %llu, current %llu", ctx->name, sync_state_of(ctx), operation,
            static_cast<unsigned long long>(ctx->owner.owner.load()), static_cast<unsigned long long>(caller));
  return true;
}

void sync_release_memory(t_sync_dma* ctx) {
  if (ctx->memory.allocated) t_mem_unlock(&ctx->memory.mem);
  ctx->memory.allocated = 0;
  ctx->memory.live = t_sync_dma_params{};
}

std::uint32_t sync_lock_buffer(t_sync_dma* ctx) {
  if (ctx->memory.allocated) return ApiSuccess;
  const t_sync_dma_params& p = ctx->memory.editable;
  const std::uint64_t length = sync_ring_length(p);
  if (!p.user_addr || !length) {
    log_error(ctx->log, "%s: no memory configured; user_addr=%p, scan_size=%d, block_size=%d, block_count=%d",
              ctx->name, reinterpret_cast<void*>(p.user_addr), p.scan_size, p.block_size, p.block_count);
    return ApiMemoryError;
  }
  if (p.scan_size % RING_ALIGN) {
    // The ring moves whole words: no transfer of such scans could ever be
    // reserved, and the strategy's first one must be.
    log_error(ctx->log, "%s: scan_size %d is not a multiple of %d", ctx->name, p.scan_size, as_log_int(RING_ALIGN));
    return ApiMemoryError;
  }
  log_debug(ctx->log, "%s: setting up DMA; address: %lx, scan_size: %d, block_size: %d, block_count: %d", ctx->name,
            static_cast<unsigned long>(p.user_addr), p.scan_size, p.block_size, p.block_count);
  const kos::NTSTATUS status = t_mem_lock(&ctx->memory.mem, p.user_addr, length, false);
  if (!kos::NT_SUCCESS(status)) {
    log_error(ctx->log, "%s: cannot lock the ring's memory (status %x)", ctx->name, static_cast<unsigned>(status));
    return ApiMemoryError;
  }
  ctx->memory.live = p;
  ctx->memory.allocated = 1;
  return ApiSuccess;
}

std::uint32_t sync_start_roller(t_sync_dma* ctx) {
  const t_sync_dma_params& live = ctx->memory.live;
  return t_roller_start_session(&ctx->roller, static_cast<std::uint64_t>(ctx->session_id), &ctx->memory.mem,
                                live.block_size, live.scan_size)
             ? ApiSuccess
             : ApiFailed;
}

// Samples of the roller's bytes: 512, 544 with 0 on overflow, 513
// without live parameters. The lock is held.
std::uint32_t sync_samples_of(t_sync_dma* ctx, std::uint64_t bytes, std::uint32_t overflow, const char* operation,
                              const char* label, std::uint64_t* samples) {
  *samples = 0;
  if (!ctx->memory.allocated || !ctx->memory.live.scan_size) {
    log_error(ctx->log, "%s(%s): %s: cannot get live params (not running)?", ctx->name, sync_state_of(ctx), label);
    return ApiFailed;
  }
  if (overflow) {
    log_error(ctx->log, "%s(%s): %s: overflow", ctx->name, sync_state_of(ctx), operation);
    return ApiOverwrite;
  }
  *samples = bytes / ctx->memory.live.scan_size;
  return ApiSuccess;
}

// Samples ready (state 3) or room for them (states 2 and 3).
std::uint32_t sync_count_query(t_sync_dma* ctx, bool free, std::uint64_t* samples) {
  const char* operation = free ? "get_free_mem" : "get_available_samples";
  *samples = 0;
  ctx->lock.acquire();
  std::uint32_t rc;
  if (ctx->state != SYNC_RUNNING && !(free && ctx->state == SYNC_ALLOCATED)) {
    log_error(ctx->log, "%s(%s): %s: bad state", ctx->name, sync_state_of(ctx), operation);
    rc = ApiFixmeError;
  } else {
    std::uint32_t overflow = 0;
    const std::uint64_t bytes =
        free ? t_roller_free(&ctx->roller, &overflow) : t_roller_available(&ctx->roller, &overflow);
    rc = sync_samples_of(ctx, bytes, overflow, operation, "get #samples", samples);
  }
  ctx->lock.release();
  return rc;
}

bool sync_data_or_stop(void* argument) {
  auto* ctx = static_cast<t_sync_dma*>(argument);
  if (ctx->state != SYNC_RUNNING) return true;
  std::uint32_t overflow = 0;
  const std::uint64_t bytes = t_roller_available(&ctx->roller, &overflow);
  return bytes > 0 || overflow;
}

std::uint32_t sync_move_samples(t_sync_dma* ctx, std::uint64_t samples, bool commit) {
  const char* operation = commit ? "commit_samples" : "consume_samples";
  ctx->lock.acquire();
  std::uint32_t rc;
  if (sync_refuse_other(ctx, operation)) {
    rc = ApiNotOwner;
  } else if (ctx->state != SYNC_RUNNING) {
    log_error(ctx->log, "%s(%s): %s: bad state", ctx->name, sync_state_of(ctx), operation);
    rc = ApiFixmeError;
  } else {
    const std::uint64_t scan = ctx->memory.live.scan_size;
    // More than the ring can hold in any case: the roller refuses it.
    const std::uint64_t bytes = samples > UINT32_MAX ? UINT64_MAX - 3 : samples * scan;
    rc = commit ? t_roller_commit(&ctx->roller, bytes) : t_roller_consume(&ctx->roller, bytes);
  }
  ctx->lock.release();
  return rc;
}

std::uint32_t sync_board_mem(t_sync_dma* ctx, std::uint64_t* bytes, bool size) {
  ctx->lock.acquire();
  std::uint32_t rc = ApiSuccess;
  if (ctx->state == SYNC_ALLOCATED || ctx->state == SYNC_RUNNING) {
    *bytes = size ? ctx->channel->ops->board_mem_size(ctx->channel) : ctx->channel->ops->board_mem_free(ctx->channel);
  } else {
    log_error(ctx->log, size ? "%s(%s): board_mem_size: bad state" : "%s(%s): board_mem_free: bad state", ctx->name,
              sync_state_of(ctx));
    rc = ApiFixmeError;
  }
  ctx->lock.release();
  return rc;
}

void sync_owner_gone(t_owner* record) {
  auto* ctx = reinterpret_cast<t_sync_dma*>(record);
  ctx->lock.acquire();
  log_debug(ctx->log, "%s(%s): %s: owner %llu, current %llu", ctx->name, sync_state_of(ctx), "owner gone",
            static_cast<unsigned long long>(ctx->owner.owner.load()),
            static_cast<unsigned long long>(kos::currentProcess()));
  if (ctx->state == SYNC_RUNNING) t_roller_stop_session(&ctx->roller);
  if (ctx->state != SYNC_INIT) {
    sync_release_memory(ctx);
    ctx->memory.editable = t_sync_dma_params{};
    owner_release(&ctx->owner);
    ctx->state = SYNC_INIT;
  }
  ctx->lock.release();
  // A reader still waiting returns at once.
  wait_signal(&ctx->wait);
}

const t_owner_ops kSyncOwnerOps = {nullptr, nullptr, sync_owner_gone};

const t_roller_user_ops kSyncRollerUserOps = {
    nullptr,
    nullptr,
    [](t_roller_user* u) { wait_signal(&static_cast<t_sync_dma*>(u->owner)->wait); },
    [](t_roller_user* u) { wait_signal(&static_cast<t_sync_dma*>(u->owner)->wait); },
};

}  // namespace

const char* t_sync_dma_state_name(std::uint32_t state) {
  switch (state) {
    case SYNC_INIT:
      return "init";
    case SYNC_CONFIGURING:
      return "configuring";
    case SYNC_ALLOCATED:
      return "allocated";
    case SYNC_RUNNING:
      return "running";
    default:
      return "?";
  }
}

t_sync_dma* t_sync_dma_new(const char* name, t_dma_strategy* strategy, t_dma_channel* channel,
                           std::atomic<std::uint32_t>* session_counter, t_owner_registry* owners,
                           KORVA_DEVICE_OBJECT* device, const t_log* log) {
  auto* ctx = pool_new<t_sync_dma>();
  if (!ctx) {
    strategy->ops->del(strategy);
    return nullptr;
  }
  format(ctx->name, sizeof ctx->name, "%s", name);
  ctx->owner.ops = &kSyncOwnerOps;
  ctx->session_counter = session_counter;
  ctx->memory.name = ctx->name;
  ctx->memory.mem.log = log;
  ctx->wait.predicate = sync_data_or_stop;
  ctx->wait.argument = ctx;
  ctx->wait.log = log;
  ctx->strategy = strategy;
  ctx->channel = channel;
  ctx->owners = owners;
  ctx->log = log;
  ctx->roller_user.ops = &kSyncRollerUserOps;
  ctx->roller_user.owner = ctx;
  t_roller_init(&ctx->roller, &ctx->roller_user, strategy, device, log);
  owner_registry_add(owners, &ctx->owner);
  return ctx;
}

void t_sync_dma_delete(t_sync_dma* ctx) {
  if (!ctx) return;
  ctx->lock.acquire();
  // Every handle is closed, so every owner is gone: a running context
  // cannot be left.
  if (ctx->state == SYNC_RUNNING) {
    ctx->lock.release();
    kos::fatal(FATAL_SYNC_DELETE_STATE);
  }
  if (ctx->state == SYNC_ALLOCATED) sync_release_memory(ctx);
  ctx->lock.release();
  t_roller_destroy(&ctx->roller);
  ctx->strategy->ops->release_check(ctx->strategy);
  ctx->strategy->ops->del(ctx->strategy);
  owner_registry_remove(ctx->owners, &ctx->owner);
  owner_assert_free(&ctx->owner);
  pool_delete(ctx);
}

std::uint32_t sync_set_editable_params(t_sync_dma* ctx, std::uint64_t user_addr, std::uint32_t scan_size,
                                       std::uint32_t block_size, std::uint32_t block_count) {
  ctx->lock.acquire();
  log_debug(ctx->log, "%s(%s): sync_set_editable_params", ctx->name, sync_state_of(ctx));
  std::uint32_t rc = ApiSuccess;
  const t_sync_dma_params p{user_addr, scan_size, block_size, block_count};
  const std::uint64_t length = sync_ring_length(p);
  if (sync_refuse_other(ctx, "sync_set_editable_params")) {
    rc = ApiNotOwner;
  } else if (length >= (std::uint64_t{1} << 32)) {
    // A ring the library sees longer than the driver would let the DMA
    // write past the driver's idea of its end.
    log_error(ctx->log, "%s: set user memory: %u x %u x %u bytes do not fit in 32 bits", ctx->name, scan_size,
              block_size, block_count);
    rc = ApiMemoryError;
  } else if (user_addr && user_addr + length < user_addr) {
    log_error(ctx->log, "%s: set user memory: overflow", ctx->name);
    rc = ApiMemoryError;
  } else if (user_addr % 4096) {
    log_error(ctx->log, "%s: set user memory: %p is not page aligned", ctx->name, reinterpret_cast<void*>(user_addr));
    rc = ApiMemoryError;
  } else {
    ctx->memory.editable = p;
    if (ctx->state == SYNC_INIT) {
      owner_claim_or_check(&ctx->owner);
      ctx->state = SYNC_CONFIGURING;
    }
  }
  ctx->lock.release();
  return rc;
}

std::uint32_t sync_dma_alloc(t_sync_dma* ctx) {
  ctx->lock.acquire();
  std::uint32_t rc;
  if (sync_refuse_other(ctx, "dma_alloc")) {
    rc = ApiNotOwner;
  } else if (ctx->state != SYNC_CONFIGURING) {
    log_error(ctx->log, "%s(%s): dma_alloc: bad state", ctx->name, sync_state_of(ctx));
    rc = ApiMemoryError;
  } else if ((rc = sync_lock_buffer(ctx)) == ApiSuccess) {
    ctx->state = SYNC_ALLOCATED;
  } else {
    log_error(ctx->log, "%s(%s): dma_alloc failed", ctx->name, sync_state_of(ctx));
  }
  ctx->lock.release();
  return rc;
}

std::uint32_t sync_start_session(t_sync_dma* ctx) {
  ctx->lock.acquire();
  log_debug(ctx->log, "%s(%s): start_session", ctx->name, sync_state_of(ctx));
  std::uint32_t rc = ApiSuccess;
  if (sync_refuse_other(ctx, "start_session")) {
    rc = ApiNotOwner;
  } else if (ctx->state == SYNC_INIT || ctx->state == SYNC_RUNNING) {
    log_error(ctx->log, "%s(%s): start_session: bad state", ctx->name, sync_state_of(ctx));
    rc = ApiMemoryError;
  } else if (ctx->state == SYNC_CONFIGURING && (rc = sync_lock_buffer(ctx)) != ApiSuccess) {
    log_error(ctx->log, "%s(%s): start_session: cannot allocate memory", ctx->name, sync_state_of(ctx));
  } else {
    ctx->session_id = static_cast<std::int64_t>(ctx->session_counter->fetch_add(1) + 1);
    rc = sync_start_roller(ctx);
    if (rc == ApiSuccess) ctx->state = SYNC_RUNNING;
  }
  ctx->lock.release();
  return rc;
}

void sync_probe_board(t_sync_dma* ctx) {
  ctx->lock.acquire();
  const bool running = ctx->state == SYNC_RUNNING;
  ctx->lock.release();
  // The channel's fill level is a register of the board: one that reads
  // all ones fails the device (the board is gone), and the request then
  // answers so instead of counting what no board delivers any more.
  if (running && ctx->channel) ctx->channel->ops->bytes_available(ctx->channel);
}

std::uint32_t sync_get_available_samples(t_sync_dma* ctx, std::uint64_t* samples) {
  return sync_count_query(ctx, false, samples);
}

std::uint32_t sync_wait_available_samples(t_sync_dma* ctx, std::uint64_t* samples) {
  *samples = 0;
  ctx->lock.acquire();
  if (ctx->state != SYNC_RUNNING) {
    log_error(ctx->log, "%s(%s): wait_available_samples: bad state", ctx->name, sync_state_of(ctx));
    ctx->lock.release();
    return ApiFixmeError;
  }
  std::uint32_t overflow = 0;
  t_roller_available(&ctx->roller, &overflow);
  if (overflow) {
    log_error(ctx->log, "%s(%s): wait_available_samples: overflow detected (before wait)", ctx->name,
              sync_state_of(ctx));
    ctx->lock.release();
    return ApiOverwrite;
  }
  const char* waiting_in = sync_state_of(ctx);
  t_wait_outcome outcome;
  const kos::NTSTATUS status = wait_with_wait_lock(&ctx->wait, &ctx->lock, &outcome);
  if (outcome.interrupted || !kos::NT_SUCCESS(status)) {
    log_error(ctx->log, "%s(%s): wait interrupted", ctx->name, waiting_in);
    return ApiInterruptedSystemCall;
  }
  std::uint32_t rc;
  if (ctx->state != SYNC_RUNNING) {
    log_error(ctx->log, "%s(%s): wait_available_samples: after wait", ctx->name, sync_state_of(ctx));
    rc = ApiFixmeError;
  } else {
    const std::uint64_t bytes = t_roller_available(&ctx->roller, &overflow);
    if (overflow) {
      log_error(ctx->log, "%s(%s): wait_available_samples: overflow detected (after wait)", ctx->name,
                sync_state_of(ctx));
      rc = ApiOverwrite;
    } else {
      rc = sync_samples_of(ctx, bytes, 0, "wait_available_samples", "wait avail", samples);
    }
  }
  ctx->lock.release();
  return rc;
}

std::uint32_t sync_consume_samples(t_sync_dma* ctx, std::uint64_t samples) {
  return sync_move_samples(ctx, samples, false);
}

std::uint32_t sync_commit_samples(t_sync_dma* ctx, std::uint64_t samples) {
  return sync_move_samples(ctx, samples, true);
}

std::uint32_t sync_get_free_mem(t_sync_dma* ctx, std::uint64_t* samples) {
  return sync_count_query(ctx, true, samples);
}

std::uint32_t sync_current_start_pos(t_sync_dma* ctx, std::uint64_t* address) {
  *address = 0;
  ctx->lock.acquire();
  std::uint32_t rc = ApiSuccess;
  if (!ctx->memory.allocated) {
    log_error(ctx->log, "%s: refusing to retrieve live DMA parameters when there is no DMA in sight", ctx->name);
    rc = ApiFailed;
  } else {
    *address = ctx->memory.live.user_addr + t_roller_start_offset(&ctx->roller);
  }
  ctx->lock.release();
  return rc;
}

void sync_get_editable_params(t_sync_dma* ctx, t_sync_dma_params* params) {
  ctx->lock.acquire();
  *params = ctx->memory.editable;
  ctx->lock.release();
}

std::uint32_t sync_get_live_params(t_sync_dma* ctx, t_sync_dma_params* params) {
  ctx->lock.acquire();
  std::uint32_t rc = ApiSuccess;
  if (!ctx->memory.allocated) {
    log_error(ctx->log, "%s: refusing to retrieve live DMA parameters when there is no DMA in sight", ctx->name);
    rc = ApiFailed;
  } else {
    *params = ctx->memory.live;
  }
  ctx->lock.release();
  return rc;
}

std::uint32_t sync_clear_overflow(t_sync_dma* ctx) {
  ctx->lock.acquire();
  std::uint32_t rc = ApiSuccess;
  if (sync_refuse_other(ctx, "clear_overflow")) {
    rc = ApiNotOwner;
  } else if (ctx->state != SYNC_RUNNING) {
    log_error(ctx->log,
              ctx->state == SYNC_INIT ? "%s(%s): clear_overflow: bad state" : "%s(%s): clear overflow: bad state",
              ctx->name, sync_state_of(ctx));
    rc = ApiFailed;
  } else {
    // The same session again, on an empty ring.
    t_roller_stop_session(&ctx->roller);
    rc = sync_start_roller(ctx);
  }
  ctx->lock.release();
  return rc;
}

namespace {

// The partial close of both requests; `nothingToFinish` answers a context
// in state 0 with success instead of refusing it.
std::uint32_t close_partially(t_sync_dma* ctx, bool nothingToFinish) {
  ctx->lock.acquire();
  log_debug(ctx->log, "%s(%s): partial_close", ctx->name, sync_state_of(ctx));
  std::uint32_t rc = ApiSuccess;
  bool closed = false;
  if (sync_refuse_other(ctx, "partial_close")) {
    rc = ApiNotOwner;
  } else if (ctx->state == SYNC_INIT) {
    if (!nothingToFinish) {
      log_error(ctx->log, "%s(%s): partial_close: bad state", ctx->name, sync_state_of(ctx));
      rc = ApiFailed;
    }
  } else {
    if (ctx->state == SYNC_RUNNING) t_roller_stop_session(&ctx->roller);
    sync_release_memory(ctx);
    ctx->memory.editable.user_addr = 0;
    ctx->state = SYNC_CONFIGURING;
    closed = true;
  }
  ctx->lock.release();
  // A reader waiting on the stopped session returns at once.
  if (closed) wait_signal(&ctx->wait);
  return rc;
}

}  // namespace

std::uint32_t sync_partial_close(t_sync_dma* ctx) { return close_partially(ctx, false); }

// An acquisition that ran without a ring (a CAN or timing board acquires
// for its frames' time base) leaves its context in state 0: nothing to
// finish, and its stop must not fail for it.
std::uint32_t sync_finish_stop(t_sync_dma* ctx) { return close_partially(ctx, true); }

std::uint32_t sync_board_mem_free(t_sync_dma* ctx, std::uint64_t* bytes) { return sync_board_mem(ctx, bytes, false); }

std::uint32_t sync_board_mem_size(t_sync_dma* ctx, std::uint64_t* bytes) { return sync_board_mem(ctx, bytes, true); }

std::uint32_t sync_inject_overflow(t_sync_dma* ctx) {
  ctx->lock.acquire();
  std::uint32_t rc = ApiSuccess;
  if (sync_refuse_other(ctx, "inject_overflow")) {
    rc = ApiNotOwner;
  } else {
    t_dma_channel* channel = ctx->strategy->ops->dma_channel(ctx->strategy);
    channel->ops->inject_overflow(channel);
  }
  ctx->lock.release();
  return rc;
}

}  // namespace korva
