// The mSGDMA engine.
#include "korva/av_msgdma.h"

#include "korva/av_dma_fatal.h"
#include "korva/av_regs.h"
#include "kos/clock.h"
#include "kos/trace.h"

namespace korva {
namespace {
namespace msgdma {

av_msgdma* engine_of(av_dmactrlr* c) { return reinterpret_cast<av_msgdma*>(c); }
av_msgdma* engine_of(av_irq_handler* h) { return av_owner_of<av_msgdma>(h, offsetof(av_msgdma, irq_handler)); }
av_msgdma* engine_of(t_power* p) {
  return reinterpret_cast<av_msgdma*>(reinterpret_cast<char*>(p) - offsetof(av_msgdma, power));
}

bool read_reg(av_msgdma* e, std::uint32_t offset, std::uint32_t* v) {
  return av_read(e->bar, e->base + offset, v, e->log, e->name);
}
void write_reg(av_msgdma* e, std::uint32_t offset, std::uint32_t v) { av_write(e->bar, e->base + offset, v); }

// Read-modify-write under the interrupt lock; false when the board is gone.
bool set_bits_locked(av_msgdma* e, std::uint32_t offset, std::uint32_t set, std::uint32_t clear) {
  e->irq->lock.acquire();
  std::uint32_t v = 0;
  const bool ok = read_reg(e, offset, &v);
  if (ok) write_reg(e, offset, (v & ~clear) | set);
  e->irq->lock.release();
  return ok;
}

// Polls at passive level until (register & mask) == want: `polls` reads,
// `delay_us` apart. False on a gone board (already failed) or a timeout,
// which fails the device with `what`.
bool poll(av_msgdma* e, std::uint32_t offset, std::uint32_t mask, std::uint32_t want, std::uint32_t polls,
          std::uint32_t delay_us, const char* what) {
  for (std::uint32_t i = 0; i < polls; ++i) {
    std::uint32_t v = 0;
    if (!read_reg(e, offset, &v)) return false;
    if ((v & mask) == want) return true;
    if (delay_us) kos::stallUs(delay_us);
  }
  char line[96];
  format(line, sizeof line, "%s: %s", e->name, what);
  korva_fail_device(e->bar->device, e->log, line);
  return false;
}

bool reset_prefetcher(av_msgdma* e) {
  return set_bits_locked(e, MSGDMA_PREFETCHER_CONTROL, MSGDMA_PREFETCH_RESET, 0) &&
         poll(e, MSGDMA_PREFETCHER_CONTROL, MSGDMA_PREFETCH_RESET, 0, MSGDMA_RESET_POLLS, MSGDMA_POLL_US,
              "prefetcher reset timeout");
}

bool reset_dispatcher(av_msgdma* e) {
  if (!set_bits_locked(e, MSGDMA_DISPATCHER_CONTROL, MSGDMA_CONTROL_RESET, 0)) return false;
  if (poll(e, MSGDMA_DISPATCHER_STATUS, MSGDMA_STATUS_RESETTING, 0, MSGDMA_RESET_POLLS, MSGDMA_POLL_US,
           "_reset_dispatcher: mSGDMA dispatcher reset timeout"))
    return true;
  return false;
}

// Takes a pending completion interrupt; the interrupt lock is held.
bool take_pending(av_msgdma* e, bool* pending) {
  std::uint32_t status = 0;
  if (!read_reg(e, MSGDMA_PREFETCHER_STATUS, &status)) return false;
  *pending = status & MSGDMA_PREFETCH_IRQ_PENDING;
  if (*pending) write_reg(e, MSGDMA_PREFETCHER_STATUS, MSGDMA_PREFETCH_IRQ_PENDING);
  return true;
}

// start_session and stop_session: the consumer in or out, the interrupt
// enable with it, a stale interrupt taken.
void switch_session(av_msgdma* e, av_dma_done* consumer, const char* operation) {
  e->irq->lock.acquire();
  if ((consumer != nullptr) == (e->consumer != nullptr)) {
    e->irq->lock.release();
    kos::fatal(FATAL_AV_ENGINE_SESSION);
  }
  e->consumer = consumer;
  bool pending = false;
  std::uint32_t control = 0;
  if (take_pending(e, &pending) && read_reg(e, MSGDMA_PREFETCHER_CONTROL, &control)) {
    write_reg(e, MSGDMA_PREFETCHER_CONTROL,
              consumer ? control | MSGDMA_PREFETCH_IRQ_ENABLE : control & ~MSGDMA_PREFETCH_IRQ_ENABLE);
  }
  e->irq->lock.release();
  if (pending) log_warning(e->log, "%s: %s: IRQ already pending; corrected", e->name, operation);
}

void start_session(av_dmactrlr* c, av_dma_done* consumer) {
  if (!consumer) kos::fatal(FATAL_AV_ENGINE_SESSION);
  switch_session(engine_of(c), consumer, "start_session");
}

void stop_session(av_dmactrlr* c) { switch_session(engine_of(c), nullptr, "stop_session"); }

std::uint32_t start_dma(av_dmactrlr* c, const kos::ScatterGatherList* list, std::uint32_t a, std::uint32_t ring_start,
                        std::uint32_t ring_end, std::uint32_t direction) {
  av_msgdma* e = engine_of(c);
  av_desc_list* chain = &e->lists[e->current];
  const std::uint32_t next = av_desc_list_build_msgdma(chain, list, a, ring_start, ring_end, direction);
  if (direction == AV_HOST_TO_BOARD) av_desc_list_dump(chain, "AO DMA");
  const std::uint64_t start = av_desc_list_start(chain);
  if (start >> 32) kos::fatal(FATAL_AV_ENGINE_CHAIN_ADDRESS);
  e->irq->lock.acquire();
  write_reg(e, MSGDMA_PREFETCHER_NEXT, static_cast<std::uint32_t>(start));
  std::uint32_t control = 0;
  const bool answered = read_reg(e, MSGDMA_PREFETCHER_CONTROL, &control);
  if (answered && (control & MSGDMA_PREFETCH_RUN)) {
    e->irq->lock.release();
    kos::fatal(FATAL_AV_ENGINE_RUNNING);
  }
  if (answered) write_reg(e, MSGDMA_PREFETCHER_CONTROL, control | MSGDMA_PREFETCH_RUN);
  e->irq->lock.release();
  return next;
}

void stop_dma(av_dmactrlr* c, std::uint32_t flag) {
  av_msgdma* e = engine_of(c);
  // Each step is skipped once the board stopped answering: the device has
  // failed then, and the list still switches so the bookkeeping holds.
  if (flag == 0 && reset_prefetcher(e) &&
      poll(e, MSGDMA_PREFETCHER_CONTROL, MSGDMA_PREFETCH_RUN, 0, MSGDMA_RUN_POLLS, 0, "prefetcher does not stop") &&
      set_bits_locked(e, MSGDMA_DISPATCHER_CONTROL, MSGDMA_CONTROL_STOP, 0) &&
      poll(e, MSGDMA_DISPATCHER_STATUS, MSGDMA_STATUS_STOPPED, MSGDMA_STATUS_STOPPED, MSGDMA_STOP_POLLS, MSGDMA_POLL_US,
           "dispatcher does not stop")) {
    reset_dispatcher(e);
  }
  e->current ^= 1;
}

std::uint32_t busy(av_dmactrlr* c) {
  av_msgdma* e = engine_of(c);
  e->irq->lock.acquire();
  std::uint32_t control = 0;
  const bool answered = read_reg(e, MSGDMA_PREFETCHER_CONTROL, &control);
  e->irq->lock.release();
  return answered && (control & MSGDMA_PREFETCH_RUN) ? 1 : 0;
}

std::uint32_t isr(av_irq_handler* h) {
  bool pending = false;
  return take_pending(engine_of(h), &pending) && pending ? 1 : 0;
}

void deferred(av_irq_handler* h) {
  av_msgdma* e = engine_of(h);
  av_dma_done_deliver(e->irq, &e->consumer);
}

kos::NTSTATUS resume(t_power* p) {
  av_msgdma* e = engine_of(p);
  if (reset_prefetcher(e)) reset_dispatcher(e);
  return kos::STATUS_SUCCESS;
}

const av_dmactrlr_ops kCtrlOps = {
    [](av_dmactrlr* c) { av_msgdma_delete(engine_of(c)); },
    [](av_dmactrlr*) {},
    start_session,
    stop_session,
    start_dma,
    stop_dma,
    busy,
};
const av_irq_handler_ops kIrqOps = {nullptr, nullptr, isr, deferred};
const t_power_ops kPowerOps = {nullptr, nullptr, nullptr, nullptr, nullptr, resume};

}  // namespace msgdma
}  // namespace

av_msgdma* av_msgdma_new(t_bar* bar, std::uint32_t base, t_irq* irq, t_dma_xfer* xfer, const t_log* log) {
  av_msgdma* e = pool_new<av_msgdma>();
  if (!e) return nullptr;
  e->ctrl.ops = &msgdma::kCtrlOps;
  e->irq_handler.ops = &msgdma::kIrqOps;
  e->bar = bar;
  e->base = base;
  e->prefetcher = base + MSGDMA_PREFETCHER_CONTROL;
  e->irq = irq;
  e->log = log;
  format(e->name, sizeof e->name, "mSGDMA@BAR%u+0x%x", bar->index, base);
  e->power.ops = &msgdma::kPowerOps;
  e->power.name = e->name;
  av_desc_list_pair_init(e->lists, xfer, e->name, log);
  return e;
}

void av_msgdma_delete(av_msgdma* e) {
  if (!e) return;
  av_desc_list_pair_destroy(e->lists);
  pool_delete(e);
}

}  // namespace korva
