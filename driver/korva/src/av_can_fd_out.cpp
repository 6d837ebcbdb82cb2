// The CAN FD transmitter: the request operations with their checks, the
// owner and the transmitter's state over its four buffers.
#include "korva/av_can_fd_out.h"

#include "korva/korva_fatal.h"
#include "korva/korva_results.h"
#include "kos/trace.h"

namespace korva {
namespace {

av_can_fd_out* canout_of(t_canfd_tx* t) {
  return reinterpret_cast<av_can_fd_out*>(reinterpret_cast<char*>(t) - offsetof(av_can_fd_out, iface));
}
const char* canout_state_of(const av_can_fd_out* tx) { return av_canout_state_name(tx->state); }

void* canout_owner_pointer(const av_can_fd_out* tx) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(tx->owner.owner.load()));
}

// A buffer id above 3 is refused with the operation's line.
bool canout_bad_id(const av_can_fd_out* tx, std::uint32_t buffer, const char* operation) {
  if (buffer < AV_CANOUT_BUFFERS) return false;
  log_error(tx->log, "%s(%s): %s: bufferid must be 0..3", tx->name, canout_state_of(tx), operation);
  return true;
}

// The owner test, with the lock held: a transmitter someone owns answers
// only its owner.
bool canout_refuse_other(const av_can_fd_out* tx, const char* operation) {
  if (!tx->owner.owned || tx->owner.owner == kos::currentProcess()) return false;
  log_error(tx->log, "%s(%s): %s: not owner (owner is %p)", tx->name, canout_state_of(tx), operation,
            canout_owner_pointer(tx));
  return true;
}

std::uint32_t canout_configure_memory(t_canfd_tx* t, std::uint32_t buffer, std::uint64_t user_addr,
                                      std::uint32_t frame_size, std::uint32_t num_frames) {
  av_can_fd_out* tx = canout_of(t);
  const char* refusal = nullptr;
  if (!user_addr)
    refusal = "%s(%s): configure memory: user_addr cannot be 0";
  else if (!frame_size)
    refusal = "%s(%s): configure memory: frame_size cannot be 0";
  else if (num_frames < 2)
    refusal = "%s(%s): configure memory: num_frames must be greater than 1";
  else if (buffer >= AV_CANOUT_BUFFERS)
    refusal = "%s(%s): configure memory: bufferid must be 0..3";
  else if (frame_size != AV_CANOUT_FRAME_SIZE)
    refusal = "%s(%s): configure memory: frame_size must be 80";
  if (refusal) {
    log_error(tx->log, refusal, tx->name, canout_state_of(tx));
    return ApiMemoryError;
  }
  std::uint32_t rc = ApiSuccess;
  tx->lock.acquire();
  log_debug(tx->log, "%s(%s): configure memory", tx->name, canout_state_of(tx));
  if (canout_refuse_other(tx, "configure memory")) {
    rc = ApiNotOwner;
  } else if (tx->state == AV_CANOUT_DMA_ACTIVE) {
    log_error(tx->log, "%s(%s): configure memory: CanOut is active, refusing", tx->name, canout_state_of(tx));
    rc = ApiFailed;
  } else {
    const bool claimed = tx->state == AV_CANOUT_NOTINIT;
    if (claimed) owner_claim_or_check(&tx->owner);
    rc = av_canout_buffer_configure(&tx->buffers[buffer], t_canfd_memory{user_addr, frame_size, num_frames});
    if (rc == ApiSuccess)
      tx->state = AV_CANOUT_OWNED;
    else if (claimed)
      owner_release(&tx->owner);
  }
  tx->lock.release();
  return rc;
}

std::uint32_t canout_get_memory_configuration(t_canfd_tx* t, std::uint32_t buffer, t_canfd_memory* memory) {
  av_can_fd_out* tx = canout_of(t);
  if (canout_bad_id(tx, buffer, "configure memory")) return ApiMemoryError;
  tx->lock.acquire();
  *memory = tx->buffers[buffer].memory;
  tx->lock.release();
  return ApiSuccess;
}

std::uint32_t canout_get_write_ptr(t_canfd_tx* t, std::uint32_t buffer, std::uint64_t* address) {
  av_can_fd_out* tx = canout_of(t);
  if (canout_bad_id(tx, buffer, "configure memory")) return ApiMemoryError;
  tx->lock.acquire();
  av_can_fd_out_buffer* b = &tx->buffers[buffer];
  b->ring.lock.acquire();
  *address = b->memory.user_addr + b->ring.write_pos;
  b->ring.lock.release();
  tx->lock.release();
  return ApiSuccess;
}

// The owner's start or stop of one buffer; once the buffer took it the
// transmitter is in `after`.
std::uint32_t canout_switch_tx(t_canfd_tx* t, std::uint32_t buffer, const char* operation,
                               std::uint32_t (*step)(av_can_fd_out_buffer*), av_canout_state after) {
  av_can_fd_out* tx = canout_of(t);
  log_debug(tx->log, "%s(%s): vtable %s", tx->name, canout_state_of(tx), operation);
  if (canout_bad_id(tx, buffer, operation)) return ApiMemoryError;
  tx->lock.acquire();
  std::uint32_t rc = ApiNotOwner;
  if (!canout_refuse_other(tx, operation)) {
    rc = step(&tx->buffers[buffer]);
    if (rc == ApiSuccess) tx->state = after;
  }
  tx->lock.release();
  return rc;
}

std::uint32_t canout_start_tx(t_canfd_tx* t, std::uint32_t buffer) {
  return canout_switch_tx(t, buffer, "start tx", av_canout_buffer_start, AV_CANOUT_DMA_ACTIVE);
}

// The transmitter is owned again after any stop, also while another
// buffer still sends: its state says only that the memory configuration
// may change, which each active buffer still refuses for itself.
std::uint32_t canout_stop_tx(t_canfd_tx* t, std::uint32_t buffer) {
  return canout_switch_tx(t, buffer, "stop tx", av_canout_buffer_stop, AV_CANOUT_OWNED);
}

std::uint32_t canout_frames_space_avail(t_canfd_tx* t, std::uint32_t buffer, std::uint32_t* frames) {
  av_can_fd_out* tx = canout_of(t);
  if (canout_bad_id(tx, buffer, "query space avail")) return ApiMemoryError;
  tx->lock.acquire();
  std::uint32_t rc = ApiNotOwner;
  if (!canout_refuse_other(tx, "query space avail")) {
    rc = av_canout_buffer_space(&tx->buffers[buffer], frames);
    if (rc == ApiSuccess)
      log_debug(tx->log, "%s(%s): frames_space_avail exit : %u", tx->name, canout_state_of(tx), *frames);
    else
      log_error(tx->log, "%s(%s): query space avail: buffer %u is not started", tx->name, canout_state_of(tx), buffer);
  }
  tx->lock.release();
  return rc;
}

std::uint32_t canout_commit_frames(t_canfd_tx* t, std::uint32_t buffer, std::uint32_t count) {
  av_can_fd_out* tx = canout_of(t);
  log_debug(tx->log, "%s(%s): commit_frames : %u", tx->name, canout_state_of(tx), count);
  if (canout_bad_id(tx, buffer, "commit_frames")) return ApiMemoryError;
  tx->lock.acquire();
  std::uint32_t rc = ApiNotOwner;
  if (!tx->buffers[buffer].memory.frame_size) {
    log_error(tx->log, "%s(%s): commit_frames: no framesize set", tx->name, canout_state_of(tx));
    rc = ApiMemoryError;
  } else if (!canout_refuse_other(tx, "commit_frames")) {
    rc = av_canout_buffer_commit(&tx->buffers[buffer], std::uint64_t{count} * tx->buffers[buffer].memory.frame_size,
                                 tx->name, canout_state_of(tx));
  }
  tx->lock.release();
  return rc;
}

const t_canfd_tx_ops kCanoutOps = {
    nullptr,
    nullptr,
    canout_configure_memory,
    canout_get_memory_configuration,
    canout_get_write_ptr,
    canout_start_tx,
    canout_stop_tx,
    canout_frames_space_avail,
    canout_commit_frames,
};

void canout_owner_gone(t_owner* record) {
  auto* tx = reinterpret_cast<av_can_fd_out*>(record);
  tx->lock.acquire();
  log_debug(tx->log, "%s(%s): owner gone", tx->name, canout_state_of(tx));
  if (tx->state != AV_CANOUT_NOTINIT) {
    for (av_can_fd_out_buffer& b : tx->buffers) av_canout_buffer_forget(&b);
    owner_release(&tx->owner);
    tx->state = AV_CANOUT_NOTINIT;
  }
  tx->lock.release();
}

const t_owner_ops kCanoutOwnerOps = {nullptr, nullptr, canout_owner_gone};

}  // namespace

const char* av_canout_state_name(std::uint32_t state) {
  switch (state) {
    case AV_CANOUT_NOTINIT:
      return "notinit";
    case AV_CANOUT_OWNED:
      return "owned";
    case AV_CANOUT_DMA_ACTIVE:
      return "dma-active";
    default:
      return "humbug";
  }
}

av_can_fd_out* av_can_fd_out_new(const char* name, t_bar* bar1, av_pio* pio,
                                 std::atomic<std::uint32_t>* session_counter, t_owner_registry* owners,
                                 KORVA_DEVICE_OBJECT* device, const t_log* log) {
  av_can_fd_out* tx = pool_new<av_can_fd_out>();
  if (!tx) return nullptr;
  tx->owner.ops = &kCanoutOwnerOps;
  tx->iface.ops = &kCanoutOps;
  tx->iface.owner = &tx->owner;
  format(tx->name, sizeof tx->name, "%s", name);
  tx->device = device;
  tx->session_counter = session_counter;
  tx->pio = pio;
  tx->bar = bar1;
  tx->owners = owners;
  tx->log = log;
  for (std::uint32_t n = 0; n < AV_CANOUT_BUFFERS; ++n) av_canout_buffer_init(&tx->buffers[n], n, bar1, pio, log);
  owner_registry_add(owners, &tx->owner);
  return tx;
}

void av_can_fd_out_delete(av_can_fd_out* tx) {
  if (!tx) return;
  log_debug(tx->log, "%s(%s): av_can_fd_out__destroy", tx->name, canout_state_of(tx));
  owner_registry_remove(tx->owners, &tx->owner);
  owner_assert_free(&tx->owner);
  for (av_can_fd_out_buffer& b : tx->buffers) {
    if (b.state == AV_STATE_CANOUT_OUT_BUFFER_ACTIVE) kos::fatal(FATAL_AV_CANOUT_STATE);
    b.memory.user_addr = 0;
  }
  pool_delete(tx);
}

}  // namespace korva
