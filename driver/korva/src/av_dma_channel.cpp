// The Avalon DMA channel.
#include "korva/av_dma_channel.h"

#include "korva/av_dma_fatal.h"
#include "korva/av_regs.h"
#include "kos/trace.h"

namespace korva {
namespace {
namespace chan {

av_dma_channel* channel_of(t_dma_channel* c) { return reinterpret_cast<av_dma_channel*>(c); }
av_dma_channel* channel_of(av_dma_done* d) { return static_cast<av_dma_channel*>(d->owner); }
av_dma_channel* channel_of(av_pio_user* u) {
  return av_owner_of<av_dma_channel>(u, offsetof(av_dma_channel, overflow_user));
}
const char* state_of(const av_dma_channel* ch) { return av_channel_state_name(ch->state); }
bool output(const av_dma_channel* ch) { return av_dma_channel_direction(ch) == AV_HOST_TO_BOARD; }
bool failed(const av_dma_channel* ch) { return korva_device_failed(ch->fifo->bar->device); }

[[noreturn]] void broken(av_dma_channel* ch, std::uint32_t code) {
  ch->lock.release();
  kos::fatal(code);
}

// The ring from the FIFO's registers; false (nothing set) when the board
// does not give a usable one, which fails the device.
bool set_up_ring(av_dma_channel* ch, std::uint64_t sample_size) {
  std::uint32_t s = 0, e = 0;
  if (!av_fifo_read(ch->fifo, FIFO_START_ADDR_PTR, &s) || !av_fifo_read(ch->fifo, FIFO_ENDPOINTER_MEMORY, &e))
    return false;
  // ENDPOINTER_MEMORY is the ring's last byte; the ring is a whole number
  // of packets.
  const std::uint64_t span = s < e ? std::uint64_t{e} - s + 1 : 0;
  const std::uint64_t end = s + span - (sample_size ? span % sample_size : 0);
  if (span == 0 || end <= s || end > 0xFFFFFFFFu) {
    char what[96];
    format(what, sizeof what, "%s gives no ring for packets of %llu bytes: [0x%x, 0x%x]", ch->fifo->name,
           static_cast<unsigned long long>(sample_size), s, e);
    korva_fail_device(ch->fifo->bar->device, ch->log, what);
    return false;
  }
  ch->ptr_lock.acquire();
  const bool clean =
      !ch->buffer_start && !ch->buffer_end && !ch->packet_size && !ch->driver_ptr && !ch->write_until_ptr;
  if (clean) {
    ch->buffer_start = s;
    ch->buffer_end = static_cast<std::uint32_t>(end);
    ch->packet_size = static_cast<std::uint32_t>(sample_size);
    ch->driver_ptr = ch->write_until_ptr = s;
  }
  ch->ptr_lock.release();
  if (!clean) broken(ch, FATAL_AV_CHANNEL_RING);
  log_debug(ch->log, "%s(%s): start_session: buffer [0x%x, 0x%x), packet size %u/0x%x", ch->name, state_of(ch), s,
            static_cast<std::uint32_t>(end), ch->packet_size, ch->packet_size);
  av_fifo_write_driver_ptr(ch->fifo, s);
  return true;
}

// Hands the list to the controller from the driver pointer on; the lock is
// held.
void program(av_dma_channel* ch, const kos::ScatterGatherList* list) {
  ch->ptr_lock.acquire();
  const std::uint32_t from = ch->driver_ptr, start = ch->buffer_start, end = ch->buffer_end;
  ch->ptr_lock.release();
  const std::uint32_t next = ch->ctrl->ops->start_dma(ch->ctrl, list, from, start, end, av_dma_channel_direction(ch));
  ch->ptr_lock.acquire();
  const bool unmoved = ch->driver_ptr == from;
  if (unmoved) ch->driver_ptr = next;
  ch->ptr_lock.release();
  if (!unmoved) broken(ch, FATAL_AV_CHANNEL_POINTER_MOVED);
}

std::uint64_t bytes_available(t_dma_channel* c) {
  av_dma_channel* ch = channel_of(c);
  std::uint32_t fpga = 0;
  // The FPGA pointer is read before the spin lock: a gone board fails the
  // device, which logs.
  if (!output(ch) && (failed(ch) || !av_fifo_read(ch->fifo, FIFO_FPGA_PTR, &fpga))) return 0;
  ch->ptr_lock.acquire();
  const std::uint32_t start = ch->buffer_start, end = ch->buffer_end, packet = ch->packet_size;
  const std::uint32_t driver = ch->driver_ptr, until = ch->write_until_ptr;
  ch->ptr_lock.release();
  const std::uint32_t size = end - start;
  std::uint64_t available = 0;
  if (output(ch)) {
    available = until >= driver ? until - driver : size - driver + until;
  } else {
    if (start == end) return 0;  // no session
    if (fpga < start || fpga >= end) {
      // Beyond the ring the difference means nothing; moving it would read
      // past the ring's end.
      log_error(ch->log, "%s(%s): next-fpga-ptr 0x%x outside the ring [0x%x, 0x%x)", ch->name, state_of(ch), fpga,
                start, end);
      return 0;
    }
    if (packet && (fpga - start) % packet) {
      log_debug(ch->log,
                "%s(%s): unreasonable next-fpga-ptr: %d/0x%x (rel_offset: %d/0x%x not a multiple of packet size "
                "%d/0x%x)",
                ch->name, state_of(ch), fpga, fpga, fpga - start, fpga - start, packet, packet);
    }
    available = fpga >= driver ? fpga - driver : size - driver + fpga;
  }
  return packet ? available - available % packet : available;
}

void start_session(t_dma_channel* c, std::uint64_t samples_per_block, std::uint64_t sample_size, std::uint64_t token) {
  av_dma_channel* ch = channel_of(c);
  ch->lock.acquire();
  log_debug(ch->log, "%s(%s): start_session", ch->name, state_of(ch));
  if (ch->state != AV_CHANNEL_IDLE || ch->token || !token) broken(ch, FATAL_AV_CHANNEL_STATE);
  if (samples_per_block > 0xFFFFFFFFu || sample_size > 0xFFFFFFFFu) broken(ch, FATAL_AV_CHANNEL_RING);
  // On a failed board the session is still set up, so that its stop finds
  // what it expects; nothing moves.
  if (!failed(ch) && set_up_ring(ch, sample_size)) {
    const std::uint64_t threshold = av_fifo_threshold(samples_per_block, sample_size);
    if (threshold != samples_per_block * sample_size)
      log_warning(ch->log, "%s(%s): start_session: a block of %llu bytes exceeds the threshold register: 0x%llx",
                  ch->name, state_of(ch), static_cast<unsigned long long>(samples_per_block * sample_size),
                  static_cast<unsigned long long>(threshold));
    av_fifo_start(ch->fifo, static_cast<std::uint32_t>(sample_size), static_cast<std::uint32_t>(threshold));
  }
  ch->ctrl->ops->start_session(ch->ctrl, &ch->done);
  if (ch->overflow_bit >= 0) av_pio_attach(ch->pio, static_cast<std::uint32_t>(ch->overflow_bit), &ch->overflow_user);
  ch->token = token;
  ch->state = AV_CHANNEL_SESSION;
  ch->lock.release();
}

void stop_session(t_dma_channel* c) {
  av_dma_channel* ch = channel_of(c);
  ch->lock.acquire();
  log_debug(ch->log, "%s(%s): stop_session", ch->name, state_of(ch));
  if (ch->state == AV_CHANNEL_IDLE) broken(ch, FATAL_AV_CHANNEL_STATE);
  av_fifo_stop(ch->fifo);
  if (ch->state == AV_CHANNEL_DMA) {
    // The engine stops before the memory it moves is given back.
    ch->ctrl->ops->stop_dma(ch->ctrl, 0);
    t_dma_xfer_stop(ch->xfer);
  }
  ch->ctrl->ops->stop_session(ch->ctrl);
  if (ch->overflow_bit >= 0) av_pio_detach(ch->pio, static_cast<std::uint32_t>(ch->overflow_bit));
  ch->ptr_lock.acquire();
  ch->buffer_start = ch->buffer_end = ch->packet_size = ch->driver_ptr = ch->write_until_ptr = 0;
  av_fifo_write_driver_ptr(ch->fifo, 0);
  ch->ptr_lock.release();
  ch->token = 0;
  ch->state = AV_CHANNEL_IDLE;
  ch->lock.release();
}

void start_dma(t_dma_channel* c, t_mem* memory, const t_ring_chunks* reservation) {
  av_dma_channel* ch = channel_of(c);
  ch->lock.acquire();
  log_debug(ch->log, "%s(%s): start_dma", ch->name, state_of(ch));
  if (ch->state != AV_CHANNEL_SESSION) broken(ch, FATAL_AV_CHANNEL_STATE);
  const kos::ScatterGatherList* list = t_dma_xfer_start(ch->xfer, memory, reservation);
  if (!list) broken(ch, FATAL_AV_CHANNEL_NO_LIST);
  ch->state = AV_CHANNEL_DMA;
  program(ch, list);
  ch->lock.release();
}

void stop_dma(t_dma_channel* c) {
  av_dma_channel* ch = channel_of(c);
  ch->lock.acquire();
  if (ch->state == AV_CHANNEL_IDLE) broken(ch, FATAL_AV_CHANNEL_STATE);
  if (ch->state == AV_CHANNEL_SESSION) {
    log_debug(ch->log, "%s(%s): stop_dma", ch->name, state_of(ch));
  } else {
    ch->ctrl->ops->stop_dma(ch->ctrl, 0);
    t_dma_xfer_stop(ch->xfer);
    ch->state = AV_CHANNEL_SESSION;
  }
  ch->lock.release();
}

std::uint32_t busy(t_dma_channel* c) {
  av_dma_channel* ch = channel_of(c);
  ch->lock.acquire();
  const std::uint32_t answer = ch->state == AV_CHANNEL_DMA ? 1 : 0;
  ch->lock.release();
  return answer;
}

void dma_completed(av_dma_done* d) {
  av_dma_channel* ch = channel_of(d);
  ch->lock.acquire();
  if (ch->state != AV_CHANNEL_DMA) {
    log_debug(ch->log, "%s(%s): dma_completed: bad state", ch->name, state_of(ch));
    ch->lock.release();
    return;
  }
  ch->ptr_lock.acquire();
  av_fifo_write_driver_ptr(ch->fifo, ch->driver_ptr);
  ch->ptr_lock.release();
  ch->ctrl->ops->stop_dma(ch->ctrl, 0);
  if (const kos::ScatterGatherList* next = t_dma_xfer_complete(ch->xfer)) {
    // The reservation wrapped in host memory: its second part follows.
    program(ch, next);
    ch->lock.release();
    return;
  }
  t_dma_xfer_stop(ch->xfer);
  av_fifo_end_output(ch->fifo);
  t_dma_completion* user = ch->channel.user;
  const std::uint64_t token = ch->token;
  ch->state = AV_CHANNEL_SESSION;
  ch->lock.release();
  if (!user) return;
  log_debug(ch->log, "%s(%s): dma_completed: notify user", ch->name, av_channel_state_name(AV_CHANNEL_SESSION));
  user->ops->dma_completed(user, token);
}

// `own`: the bit is the channel's overflow bit (or the report is injected).
void notify(av_dma_channel* ch, std::uint32_t bit, bool own) {
  const bool out = ch->fifo->mode == FIFO_OUTPUT;
  ch->lock.acquire();
  if (own) log_debug(ch->log, "%s(%s): notify: %s", ch->name, state_of(ch), out ? "underflow" : "overflow");
  t_dma_completion* user = nullptr;
  std::uint64_t token = 0;
  switch (ch->state) {
    case AV_CHANNEL_IDLE:
      log_debug(ch->log, "%s(%s): notify: bad state", ch->name, state_of(ch));
      break;
    case AV_CHANNEL_SESSION:
      user = ch->channel.user;
      token = ch->token;
      break;
    default:
      if (!own) {
        log_debug(ch->log, "%s(%s): notify: not handling bit %u", ch->name, state_of(ch), bit);
        break;
      }
      log_debug(ch->log, "%s(%s): notify: overflow or underflow; stopping DMA", ch->name, state_of(ch));
      ch->ctrl->ops->stop_dma(ch->ctrl, 0);
      t_dma_xfer_stop(ch->xfer);
      user = ch->channel.user;
      token = ch->token;
      ch->state = AV_CHANNEL_SESSION;
      break;
  }
  const char* state = state_of(ch);
  const bool had_session = ch->state != AV_CHANNEL_IDLE;
  ch->lock.release();
  if (!had_session) return;
  if (!user) {
    log_debug(ch->log, "%s(%s): notify: no user", ch->name, state);
    return;
  }
  log_debug(ch->log, "%s(%s): notify: notify user %p, bit %u", ch->name, state, static_cast<void*>(user), bit);
  if (!own) {
    log_debug(ch->log, "%s(%s): notify: unknown bit %u", ch->name, state, bit);
    return;
  }
  log_error(ch->log, "%s(%s): HARDWARE BUFFER %s!", ch->name, state, out ? "UNDERFLOW" : "OVERFLOW");
  user->ops->buffer_overflow(user, token);
}

void pio_notify(av_pio_user* u, std::uint32_t bit) {
  av_dma_channel* ch = channel_of(u);
  notify(ch, bit, ch->overflow_bit >= 0 && bit == static_cast<std::uint32_t>(ch->overflow_bit));
}

// A channel without an overflow bit still reports it as its own.
void inject_overflow(t_dma_channel* c) {
  av_dma_channel* ch = channel_of(c);
  notify(ch, ch->overflow_bit >= 0 ? static_cast<std::uint32_t>(ch->overflow_bit) : 0, true);
}

std::uint64_t board_mem_size(t_dma_channel* c) {
  av_dma_channel* ch = channel_of(c);
  std::uint32_t s = 0, e = 0;
  if (!av_fifo_read(ch->fifo, FIFO_START_ADDR_PTR, &s) || !av_fifo_read(ch->fifo, FIFO_ENDPOINTER_MEMORY, &e)) return 0;
  return e - s;
}

std::uint64_t board_mem_free(t_dma_channel* c) {
  av_dma_channel* ch = channel_of(c);
  std::uint32_t r = 0, w = 0, s = 0, e = 0;
  if (!av_fifo_read(ch->fifo, FIFO_DRIVER_PTR, &r) || !av_fifo_read(ch->fifo, FIFO_FPGA_PTR, &w) ||
      !av_fifo_read(ch->fifo, FIFO_START_ADDR_PTR, &s) || !av_fifo_read(ch->fifo, FIFO_ENDPOINTER_MEMORY, &e))
    return 0;
  const std::uint32_t size = e - s;
  switch (ch->fifo->mode) {
    case FIFO_INPUT:
      return r > w ? r - w : r < w ? size - (w - r) : 0;
    case FIFO_OUTPUT:
      return w > r ? w - r : w < r ? size - (r - w) : size;
    default:
      return 0;
  }
}

const t_dma_channel_ops kChannelOps = {
    [](t_dma_channel* c) { av_dma_channel_delete(channel_of(c)); },
    nullptr,
    bytes_available,
    start_session,
    stop_session,
    start_dma,
    stop_dma,
    busy,
    inject_overflow,
    board_mem_free,
    board_mem_size,
};
const av_dma_done_ops kDoneOps = {nullptr, nullptr, dma_completed};
const av_pio_user_ops kPioOps = {nullptr, nullptr, pio_notify};

}  // namespace chan
}  // namespace

const char* av_channel_state_name(std::uint32_t state) {
  switch (state) {
    case AV_CHANNEL_IDLE:
      return "idle";
    case AV_CHANNEL_SESSION:
      return "session-idle";
    case AV_CHANNEL_DMA:
      return "session-dma-in-progress";
    default:
      return "?";
  }
}

av_dma_channel* av_dma_channel_new(const char* channel_name, av_fifo* fifo, av_pio* pio, std::int32_t overflow_bit,
                                   av_dmactrlr* ctrl, t_dma_xfer* xfer, const t_log* log) {
  av_dma_channel* ch = pool_new<av_dma_channel>();
  if (!ch) return nullptr;
  ch->channel.ops = &chan::kChannelOps;
  ch->log = log;
  ch->done.ops = &chan::kDoneOps;
  ch->done.owner = ch;
  ch->overflow_user.ops = &chan::kPioOps;
  format(ch->name, sizeof ch->name, "dma-channel(%s)", channel_name);
  ch->fifo = fifo;
  ch->pio = pio;
  ch->overflow_bit = overflow_bit;
  ch->ctrl = ctrl;
  ch->xfer = xfer;
  return ch;
}

void av_dma_channel_delete(av_dma_channel* ch) {
  if (!ch) return;
  if (!av_dma_channel_idle(ch) || ch->channel.user) kos::fatal(FATAL_AV_CHANNEL_NOT_IDLE);
  pool_delete(ch);
}

bool av_dma_channel_idle(av_dma_channel* ch) {
  ch->lock.acquire();
  const bool idle = ch->state == AV_CHANNEL_IDLE && !ch->token;
  ch->lock.release();
  return idle;
}

std::uint32_t av_dma_channel_direction(const av_dma_channel* ch) { return t_dma_xfer_direction(ch->xfer); }

void av_dma_channel_commit_write(av_dma_channel* ch, std::uint64_t bytes) {
  if (!chan::output(ch)) kos::fatal(FATAL_AV_CHANNEL_INPUT_COMMIT);
  log_debug(ch->log, "%s(%s): av_dma_channel__commit_write %d bytes", ch->name, chan::state_of(ch), as_log_int(bytes));
  ch->ptr_lock.acquire();
  std::uint64_t until = ch->write_until_ptr + bytes;
  if (until > ch->buffer_end) until = ch->buffer_start + (until - ch->buffer_end);
  ch->write_until_ptr = static_cast<std::uint32_t>(until);
  ch->ptr_lock.release();
}

void av_dma_channel_dump(av_dma_channel* ch) {
  if (!chan::output(ch)) return;
  ch->ptr_lock.acquire();
  const std::uint32_t start = ch->buffer_start, end = ch->buffer_end, driver = ch->driver_ptr,
                      until = ch->write_until_ptr;
  ch->ptr_lock.release();
  log_debug(ch->log, "_buffer_start      = %08x (%d)", start, start);
  log_debug(ch->log, "_buffer_end        = %08x (%d)", end, end);
  log_debug(ch->log, "_driver_ptr        = %08x (%d)", driver, driver);
  log_debug(ch->log, "_write_until_ptr   = %08x (%d)", until, until);
  log_debug(ch->log, "_w - d             = %08x (%d)", until - driver, until - driver);
}

}  // namespace korva
