// A CAN FD transmit buffer: its ring over the application's locked memory
// and the hand-over of one frame at a time to the FPGA.
#include <cstddef>

#include "korva/av_can_fd_out.h"
#include "korva/av_regs.h"
#include "korva/korva_fatal.h"
#include "korva/korva_results.h"
#include "kos/trace.h"

namespace korva {
namespace {

constexpr const char* kBufferName = "av_can_fd_out_buffer";

std::uint32_t buffer_read(av_can_fd_out_buffer* b, std::uint32_t reg) {
  std::uint32_t v = 0;
  if (!t_bar_read32(b->bar, av_canout_base(b->index) + reg, &v)) kos::fatal(FATAL_AV_CANOUT_OUTSIDE_BAR);
  return v;
}

void buffer_write(av_can_fd_out_buffer* b, std::uint32_t reg, std::uint32_t value) {
  if (!t_bar_write32(b->bar, av_canout_base(b->index) + reg, value)) kos::fatal(FATAL_AV_CANOUT_OUTSIDE_BAR);
}

// The FPGA's answer allows no send: the buffer is stopped in the FPGA and
// sends nothing more until the application stops it. The frames stay in
// the ring.
std::uint32_t buffer_fail(av_can_fd_out_buffer* b) {
  log_error(b->log, "%s: buffer %u stopped: it cannot send", kBufferName, b->index);
  buffer_write(b, AV_CANOUT_COMMAND_REG, AV_CANOUT_STOP);
  b->ready = 0;
  b->failed = true;
  return ApiCanIntError;
}

// The buffer's lock is held and the buffer is active.
std::uint32_t buffer_send_next(av_can_fd_out_buffer* b) {
  buffer_write(b, AV_CANOUT_ARM_REG, AV_CANOUT_ARM);
  if (!b->ready) {
    log_debug(b->log, "     TX-Buffer is not ready");
    return ApiSuccess;
  }
  if (!t_ringbuf_available(&b->ring)) {
    log_debug(b->log, "     Nothing to send");
    return ApiSuccess;
  }
  std::uint32_t raw = 0;
  if (!av_read(b->bar, av_canout_base(b->index) + AV_CANOUT_TX_STATUS_REG, &raw, b->log, kBufferName))
    return buffer_fail(b);
  const int index = av_canout_tx_status_index(raw & 0xF);
  if (index < 0) {
    log_error(b->log, "TX_Status register returne unknown value: 0x%x (raw: 0x%x)", raw & 0xF, raw);
    return buffer_fail(b);
  }
  if (index < 3) {
    log_error(b->log, "%s: TX_Status 0x%x while ready for a frame", kBufferName, raw & 0xF);
    return buffer_fail(b);
  }
  b->ring.lock.acquire();
  const std::uint64_t at = b->ring.read_pos;
  b->ring.lock.release();
  std::uint32_t words[AV_CANOUT_FRAME_WORDS] = {};
  // The ring's length is a whole number of frames, so a frame never wraps.
  if (!t_mem_read(&b->mem, at, words, sizeof words)) kos::fatal(FATAL_AV_CANOUT_RING);
  for (std::uint32_t i = 0; i < AV_CANOUT_FRAME_WORDS; ++i) buffer_write(b, AV_CANOUT_FRAME_REG + 4 * i, words[i]);
  if (!t_ringbuf_consume(&b->ring, AV_CANOUT_FRAME_SIZE)) log_error(b->log, "cannot consume can-out-frame");
  buffer_write(b, AV_CANOUT_COMMAND_REG, AV_CANOUT_SEND);
  b->ready = 0;
  return ApiSuccess;
}

// The transmit interrupt, in the interrupt work item.
void buffer_notify(av_pio_user* user, std::uint32_t bit) {
  auto* b = reinterpret_cast<av_can_fd_out_buffer*>(user);
  if (bit != b->index) kos::fatal(FATAL_AV_CANOUT_BIT);
  buffer_write(b, AV_CANOUT_IRQ_STATUS_REG, buffer_read(b, AV_CANOUT_IRQ_STATUS_REG));
  b->lock.acquire();
  if (b->state == AV_STATE_CANOUT_OUT_BUFFER_ACTIVE && !b->failed) {
    b->ready = 1;
    buffer_send_next(b);
  }
  b->lock.release();
}

const av_pio_user_ops kBufferPioUserOps = {nullptr, nullptr, buffer_notify};

// The buffer's lock is held and the buffer is active.
void buffer_stop_locked(av_can_fd_out_buffer* b) {
  av_pio_detach(b->pio, b->index);
  b->ready = 0;
  buffer_write(b, AV_CANOUT_COMMAND_REG, AV_CANOUT_STOP);
  b->ready = 1;
  t_ringbuf_attach(&b->ring, &b->mem);
  t_mem_unlock(&b->mem);
  b->failed = false;
  b->state = AV_CANOUT_CONFIGURED;
}

}  // namespace

int av_canout_tx_status_index(std::uint32_t code) {
  static constexpr int kIndex[16] = {-1, 0, 1, 2, 3, -1, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1};
  return code < 16 ? kIndex[code] : -1;
}

void av_canout_buffer_init(av_can_fd_out_buffer* b, std::uint32_t index, t_bar* bar1, av_pio* pio, const t_log* log) {
  b->pio_user.ops = &kBufferPioUserOps;
  b->index = index;
  b->bar = bar1;
  b->pio = pio;
  b->log = log;
  b->mem.log = log;
  t_ringbuf_init_with_memory(&b->ring, &b->mem, log);
}

std::uint32_t av_canout_buffer_configure(av_can_fd_out_buffer* b, const t_canfd_memory& memory) {
  std::uint32_t rc = ApiSuccess;
  b->lock.acquire();
  if (b->state == AV_STATE_CANOUT_OUT_BUFFER_ACTIVE) {
    log_error(b->log, "%s: state: AV_STATE_CANOUT_OUT_BUFFER_ACTIVE", kBufferName);
    rc = ApiCanOutBufferNotInitialized;
  } else {
    log_debug(b->log, "%s: configure memory  user_addr: %p, frame_size: %u, num_frames %u", kBufferName,
              reinterpret_cast<void*>(memory.user_addr), static_cast<unsigned>(memory.frame_size),
              static_cast<unsigned>(memory.num_frames));
    b->memory = memory;
    b->state = AV_CANOUT_CONFIGURED;
  }
  b->lock.release();
  return rc;
}

// An active buffer keeps its ring: frames committed and not yet sent are
// not dropped by a second start.
std::uint32_t av_canout_buffer_start(av_can_fd_out_buffer* b) {
  std::uint32_t rc = ApiSuccess;
  b->lock.acquire();
  log_debug(b->log, "%s: start_tx", kBufferName);
  if (b->state == AV_CANOUT_NOT_CONFIGURED) {
    log_error(b->log, "%s: not configured", kBufferName);
    rc = ApiCanOutBufferNotInitialized;
  } else if (b->state == AV_STATE_CANOUT_OUT_BUFFER_ACTIVE) {
    log_error(b->log, "%s: already running", kBufferName);
    rc = ApiCanOutAlreadyRunning;
  } else if (!kos::NT_SUCCESS(
                 t_mem_lock(&b->mem, b->memory.user_addr, b->memory.num_frames * b->memory.frame_size, true))) {
    log_error(b->log, "%s: cannot lock the ring's memory", kBufferName);
    rc = ApiMemoryError;
  } else {
    t_ringbuf_attach(&b->ring, &b->mem);
    b->ready = 1;
    b->failed = false;
    av_pio_attach(b->pio, b->index, &b->pio_user);
    b->state = AV_STATE_CANOUT_OUT_BUFFER_ACTIVE;
  }
  b->lock.release();
  return rc;
}

std::uint32_t av_canout_buffer_stop(av_can_fd_out_buffer* b) {
  std::uint32_t rc = ApiSuccess;
  b->lock.acquire();
  log_debug(b->log, "%s: stop_tx", kBufferName);
  if (b->state != AV_STATE_CANOUT_OUT_BUFFER_ACTIVE) {
    log_error(b->log, "%s: not running", kBufferName);
    rc = ApiCanOutBufferNotInitialized;
  } else {
    buffer_stop_locked(b);
  }
  b->lock.release();
  return rc;
}

std::uint32_t av_canout_buffer_commit(av_can_fd_out_buffer* b, std::uint64_t bytes, const char* tx_name,
                                      const char* tx_state) {
  std::uint32_t rc = ApiSuccess;
  b->lock.acquire();
  if (b->state != AV_STATE_CANOUT_OUT_BUFFER_ACTIVE) {
    log_error(b->log, "%s(%s): commit_frames: buffer %u is not started", tx_name, tx_state, b->index);
    rc = ApiCanOutBufferNotInitialized;
  } else if (b->failed) {
    log_error(b->log, "%s(%s): commit_frames: buffer %u is stopped after a TX_Status error", tx_name, tx_state,
              b->index);
    rc = ApiCanIntError;
  } else if (!t_ringbuf_commit_write(&b->ring, bytes)) {
    log_error(b->log, "%s(%s): can fd out commit: OVERFLOW: cannot reserve", tx_name, tx_state);
    rc = ApiOverwrite;
  } else {
    rc = buffer_send_next(b);
  }
  b->lock.release();
  return rc;
}

std::uint32_t av_canout_buffer_space(av_can_fd_out_buffer* b, std::uint32_t* frames) {
  std::uint32_t rc = ApiSuccess;
  b->lock.acquire();
  if (b->state != AV_STATE_CANOUT_OUT_BUFFER_ACTIVE) {
    rc = ApiCanOutBufferNotInitialized;
  } else {
    const std::uint64_t free = t_ringbuf_free(&b->ring);
    if (free % AV_CANOUT_FRAME_SIZE) kos::fatal(FATAL_AV_CANOUT_RING);
    *frames = static_cast<std::uint32_t>(free / AV_CANOUT_FRAME_SIZE);
  }
  b->lock.release();
  return rc;
}

void av_canout_buffer_forget(av_can_fd_out_buffer* b) {
  b->lock.acquire();
  if (b->state == AV_STATE_CANOUT_OUT_BUFFER_ACTIVE) buffer_stop_locked(b);
  b->memory = t_canfd_memory{};
  b->state = AV_CANOUT_NOT_CONFIGURED;
  b->lock.release();
}

}  // namespace korva
