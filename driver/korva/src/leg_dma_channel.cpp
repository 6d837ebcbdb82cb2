// The legacy DMA channel.
#include "korva/leg_dma_channel.h"

#include "korva/korva_fatal.h"
#include "kos/trace.h"

namespace korva {
namespace {

constexpr const char* kName = "dma channel";

leg_dma_channel* channel_of(t_dma_channel* c) { return reinterpret_cast<leg_dma_channel*>(c); }
leg_dma_channel* channel_of(leg_irq_target* t) { return static_cast<leg_dma_channel*>(t->owner); }

void enter(leg_dma_channel* ch, const char* operation) {
  ch->lock.acquire();
  log_debug(ch->log, "%s (%s): %s", kName, leg_channel_state_name(ch->state), operation);
}

[[noreturn]] void broken(leg_dma_channel* ch, std::uint32_t code) {
  ch->lock.release();
  kos::fatal(code);
}

// Ends the session after an overflow, the board's or one the driver found;
// with the lock held, which is released before the user hears of it.
void end_with_overflow(leg_dma_channel* ch, std::uint64_t token) {
  log_error(ch->log, "%s: HARDWARE BUFFER OVERFLOW!", kName);
  leg_irq_disable(ch->dispatch, ch->index);
  t_dma_xfer_stop(&ch->xfer);
  ch->session_token = 0;
  ch->state = LEG_CHANNEL_IDLE;
  t_dma_completion* user = ch->channel.user;
  ch->lock.release();
  if (user) user->ops->buffer_overflow(user, token);
}

// Hands a list to the engine; false when the table cannot hold it (more
// pieces than descriptors: elements above 65532 bytes each need several).
bool program(leg_dma_channel* ch, const kos::ScatterGatherList* list) {
  std::uint32_t written = 0;
  if (!list || !leg_desc_table_write(&ch->table, list, &written)) {
    log_error(ch->log, "%s: the transfer does not fit the descriptor table", kName);
    return false;
  }
  leg_csr_start(ch->csr, ch->index);
  return true;
}

std::uint64_t bytes_available(t_dma_channel* c) {
  leg_dma_channel* ch = channel_of(c);
  std::uint32_t level = 0;
  if (!t_bar_read32(ch->bar0, leg_fill_level_reg(ch->index), &level)) kos::fatal(FATAL_LEG_FILL_OUTSIDE_BAR);
  return level > LEG_FILL_LIMIT - 1 ? LEG_FILL_LIMIT : level;
}

void start_session(t_dma_channel* c, std::uint64_t, std::uint64_t, std::uint64_t token) {
  leg_dma_channel* ch = channel_of(c);
  enter(ch, "start_session");
  if (ch->state != LEG_CHANNEL_IDLE) broken(ch, FATAL_LEG_CHANNEL_STATE);
  if (!token || ch->session_token) broken(ch, FATAL_LEG_CHANNEL_NO_TOKEN);
  leg_csr_reset(ch->csr, ch->index);
  // One start and stop brings the engine out of its reset state; an engine
  // that does not answer has failed the device, and the session is still
  // set up so that its stop finds what it expects. The table of the session
  // before is no longer valid: started on it, the engine would move the
  // bytes waiting in its FIFO into that session's ring.
  leg_desc_table_clear(&ch->table);
  if (leg_csr_start(ch->csr, ch->index)) leg_csr_stop(ch->csr, ch->index);
  leg_irq_enable(ch->dispatch, ch->index, &ch->irq_user, token);
  ch->session_token = token;
  ch->state = LEG_CHANNEL_SESSION;
  ch->lock.release();
}

void stop_session(t_dma_channel* c) {
  leg_dma_channel* ch = channel_of(c);
  enter(ch, "stop_session");
  switch (ch->state) {
    case LEG_CHANNEL_IDLE:
      log_error(ch->log, "%s: stop_session: bad state 'idle'", kName);
      ch->lock.release();
      return;
    case LEG_CHANNEL_DMA:
      // The engine stops before the memory it writes is given back.
      leg_csr_stop(ch->csr, ch->index);
      t_dma_xfer_stop(&ch->xfer);
      break;
    default:
      break;
  }
  leg_irq_disable(ch->dispatch, ch->index);
  ch->session_token = 0;
  ch->state = LEG_CHANNEL_IDLE;
  ch->lock.release();
}

void start_dma(t_dma_channel* c, t_mem* memory, const t_ring_chunks* reservation) {
  leg_dma_channel* ch = channel_of(c);
  enter(ch, "start_dma");
  if (ch->state != LEG_CHANNEL_SESSION) broken(ch, FATAL_LEG_CHANNEL_STATE);
  const kos::ScatterGatherList* list = t_dma_xfer_start(&ch->xfer, memory, reservation);
  ch->state = LEG_CHANNEL_DMA;
  // The caller holds the strategy's lock, which its overflow path takes:
  // a list the engine cannot be given reaches it through the work item.
  if (!program(ch, list)) leg_irq_report_overflow(ch->dispatch, ch->index, ch->session_token);
  ch->lock.release();
}

void stop_dma(t_dma_channel* c) {
  leg_dma_channel* ch = channel_of(c);
  enter(ch, "stop_dma");
  if (ch->state == LEG_CHANNEL_IDLE) {
    log_error(ch->log, "%s: stop_dma: bad state 'idle'", kName);
  } else if (ch->state == LEG_CHANNEL_DMA) {
    leg_csr_stop(ch->csr, ch->index);
    t_dma_xfer_stop(&ch->xfer);
    ch->state = LEG_CHANNEL_SESSION;
  }
  ch->lock.release();
}

std::uint32_t busy(t_dma_channel* c) {
  leg_dma_channel* ch = channel_of(c);
  ch->lock.acquire();
  const std::uint32_t answer = ch->state == LEG_CHANNEL_DMA ? 1 : 0;
  ch->lock.release();
  return answer;
}

void completed_workitem(leg_irq_target* target, std::uint64_t token, bool complete, bool overflow) {
  leg_dma_channel* ch = channel_of(target);
  enter(ch, "dma_completed_workitem");
  // Events of an earlier session, or of one already ended.
  if (!token || token != ch->session_token || ch->state != LEG_CHANNEL_DMA) {
    ch->lock.release();
    return;
  }
  if (!complete && !overflow) {
    log_error(ch->log, "%s: neither transfer complete nor overflow", kName);
    broken(ch, FATAL_LEG_CHANNEL_NO_FLAG);
  }
  leg_csr_stop(ch->csr, ch->index);
  const kos::ScatterGatherList* next = complete ? t_dma_xfer_complete(&ch->xfer) : nullptr;
  if (overflow) return end_with_overflow(ch, token);
  if (next) {
    if (!program(ch, next)) return end_with_overflow(ch, token);
    ch->lock.release();
    return;
  }
  t_dma_xfer_stop(&ch->xfer);
  ch->state = LEG_CHANNEL_SESSION;
  t_dma_completion* user = ch->channel.user;
  ch->lock.release();
  if (user) user->ops->dma_completed(user, token);
}

void inject_overflow(t_dma_channel* c) {
  leg_dma_channel* ch = channel_of(c);
  ch->lock.acquire();
  const std::uint64_t token = ch->session_token;
  ch->lock.release();
  completed_workitem(&ch->irq_user, token, false, true);
}

std::uint64_t no_board_memory(t_dma_channel*) { return 0; }

const t_dma_channel_ops kChannelOps = {
    [](t_dma_channel* c) { leg_dma_channel_delete(channel_of(c)); },
    nullptr,
    bytes_available,
    start_session,
    stop_session,
    start_dma,
    stop_dma,
    busy,
    inject_overflow,
    no_board_memory,
    no_board_memory,
};

const leg_irq_target_ops kIrqUserOps = {completed_workitem};

}  // namespace

const char* leg_channel_state_name(std::uint32_t state) {
  switch (state) {
    case LEG_CHANNEL_IDLE:
      return "idle";
    case LEG_CHANNEL_SESSION:
      return "session-idle";
    case LEG_CHANNEL_DMA:
      return "session-dma-in-progress";
    default:
      return "?";
  }
}

leg_dma_channel* leg_dma_channel_new(std::uint32_t engine, KORVA_DEVICE_OBJECT* device, const t_log* log, t_bar* bar0,
                                     leg_csr_mgr* csr, leg_irq_dispatch* dispatch) {
  leg_dma_channel* ch = pool_new<leg_dma_channel>();
  if (!ch) return nullptr;
  ch->channel.ops = &kChannelOps;
  ch->irq_user.ops = &kIrqUserOps;
  ch->irq_user.owner = ch;
  ch->log = log;
  ch->index = engine;
  ch->dispatch = dispatch;
  ch->bar0 = bar0;
  ch->csr = csr;
  leg_desc_table_init(&ch->table, bar0, engine, log);
  t_dma_xfer_init(&ch->xfer, "leg", LEG_XFER_MAX_LENGTH, LEG_XFER_MAX_ELEMENTS, device, log);
  return ch;
}

void leg_dma_channel_delete(leg_dma_channel* ch) {
  if (!ch) return;
  if (ch->state != LEG_CHANNEL_IDLE || ch->session_token || ch->channel.user) kos::fatal(FATAL_LEG_CHANNEL_NOT_IDLE);
  t_dma_xfer_destroy(&ch->xfer);
  pool_delete(ch);
}

}  // namespace korva
