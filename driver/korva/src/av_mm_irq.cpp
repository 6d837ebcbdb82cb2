// The interrupt demultiplexer.
#include "korva/av_mm_irq.h"

#include "korva/av_regs.h"
#include "korva/korva_fatal.h"
#include "kos/trace.h"

namespace korva {
namespace {

// A broken invariant found under the interrupt lock: the lock is released
// first, so the fatal path (and a test that survives it) finds it free.
[[noreturn]] void demux_fatal_unlocking(av_mm_irq* d, std::uint32_t code) {
  d->irq->lock.release();
  kos::fatal(code);
}

av_mm_irq* demux_of(t_irq_consumer* c) { return reinterpret_cast<av_mm_irq_consumer*>(c)->owner; }
av_mm_irq* demux_of(t_power* p) { return reinterpret_cast<av_mm_irq*>(p); }

// BAR 0 is mapped from prepare to release, which enclose every resume and
// every connected interrupt.
// False when the board is gone: it reads all ones, the device is failed
// and the lines say nothing.
bool demux_read(av_mm_irq* d, std::uint32_t reg, std::uint32_t* value) {
  return av_read(d->bar, d->offset + reg, value, d->log, d->name);
}

void demux_write(av_mm_irq* d, std::uint32_t reg, std::uint32_t value) {
  if (!t_bar_write32(d->bar, d->offset + reg, value)) kos::fatal(FATAL_AV_IRQ_OUTSIDE_BAR);
}

kos::NTSTATUS demux_resume(t_power* p) {
  av_mm_irq* d = demux_of(p);
  std::uint32_t mask = 0;
  d->irq->lock.acquire();
  if (d->state != AV_MM_IRQ_DISABLED) demux_fatal_unlocking(d, FATAL_AV_IRQ_STATE);
  for (std::uint32_t line = 0; line < AV_MM_IRQ_LINES; ++line)
    if (d->handlers[line]) mask |= 1u << line;
  demux_write(d, AV_MM_IRQ_ENABLE_REG, mask);
  d->state = AV_MM_IRQ_ENABLED;
  d->irq->lock.release();
  return kos::STATUS_SUCCESS;
}

// The enable register keeps its mask: the board's lines are quiet once
// their sources are stopped, and the next resume writes it again.
kos::NTSTATUS demux_suspend(t_power* p) {
  av_mm_irq* d = demux_of(p);
  d->irq->lock.acquire();
  if (d->state != AV_MM_IRQ_ENABLED) demux_fatal_unlocking(d, FATAL_AV_IRQ_STATE);
  d->state = AV_MM_IRQ_DISABLED;
  d->irq->lock.release();
  return kos::STATUS_SUCCESS;
}

const t_power_ops kDemuxPowerOps = {
    [](t_power* p) { av_mm_irq_delete(demux_of(p)); }, nullptr, nullptr, nullptr, demux_suspend, demux_resume};

// Runs under the interrupt lock (the device's interrupt service holds it).
std::uint32_t demux_isr(t_irq_consumer* c) {
  av_mm_irq* d = demux_of(c);
  log_debug(d->log, "%s: dirq", d->name);
  if (d->state != AV_MM_IRQ_ENABLED) kos::fatal(FATAL_AV_IRQ_STATE);
  std::uint32_t pending = 0;
  if (!demux_read(d, AV_MM_IRQ_PENDING_REG, &pending)) return 0;
  bool called = false;
  for (std::uint32_t line = 0; line < AV_MM_IRQ_LINES; ++line) {
    if (!(pending & (1u << line))) continue;
    av_irq_handler* h = d->handlers[line];
    if (!h) {
      log_error(d->log, "%s: dirq: interrupt %d asserted, no handler", d->name, static_cast<int>(line));
      continue;
    }
    d->remembered[line] = h;
    h->ops->isr(h);
    called = true;
  }
  return called ? 2 : 0;
}

std::uint32_t demux_dpc(t_irq_consumer*) { return 1; }

void demux_work_item(t_irq_consumer* c) {
  av_mm_irq* d = demux_of(c);
  log_debug(d->log, "%s: workitem (#dirq=%d, #dpc=%d, #workitem=%d)", d->name, static_cast<int>(d->irq->dirq.load()),
            static_cast<int>(d->irq->dpc.load()), static_cast<int>(d->irq->workitem.load()));
  av_irq_handler* due[AV_MM_IRQ_LINES] = {};
  d->irq->lock.acquire();
  if (d->state != AV_MM_IRQ_ENABLED) demux_fatal_unlocking(d, FATAL_AV_IRQ_STATE);
  for (std::uint32_t line = 0; line < AV_MM_IRQ_LINES; ++line) {
    due[line] = d->remembered[line];
    d->remembered[line] = nullptr;
  }
  d->irq->lock.release();
  for (av_irq_handler* h : due)
    if (h) h->ops->deferred(h);
}

const t_irq_consumer_ops kDemuxConsumerOps = {nullptr, nullptr, demux_isr, demux_dpc, demux_work_item};

}  // namespace

av_mm_irq* av_mm_irq_new(t_irq* irq, t_power_list* powers, const t_log* log, t_bar* bar, std::uint32_t offset) {
  av_mm_irq* d = pool_new<av_mm_irq>();
  if (!d) return nullptr;
  d->power.ops = &kDemuxPowerOps;
  d->power.name = "av_mm_irq";
  d->consumer.base.ops = &kDemuxConsumerOps;
  d->consumer.owner = d;
  d->irq = irq;
  d->bar = bar;
  d->offset = offset;
  d->log = log;
  format(d->name, sizeof d->name, "MM@BAR%d+0x%x", static_cast<int>(bar->index), offset);
  t_irq_set_consumer(irq, &d->consumer.base);
  power_register(powers, &d->power);
  return d;
}

void av_mm_irq_delete(av_mm_irq* d) {
  if (!d) return;
  if (d->state != AV_MM_IRQ_DISABLED) kos::fatal(FATAL_AV_IRQ_STATE);
  if (d->irq->consumer == &d->consumer.base) {
    d->irq->lock.acquire();
    d->irq->consumer = nullptr;
    d->irq->lock.release();
  }
  pool_delete(d);
}

void av_mm_irq_register(av_mm_irq* d, std::uint32_t line, av_irq_handler* handler) {
  if (line >= AV_MM_IRQ_LINES || !handler) kos::fatal(FATAL_AV_IRQ_LINE);
  d->irq->lock.acquire();
  if (d->state != AV_MM_IRQ_DISABLED) demux_fatal_unlocking(d, FATAL_AV_IRQ_STATE);
  if (d->handlers[line]) demux_fatal_unlocking(d, FATAL_AV_IRQ_LINE);
  d->handlers[line] = handler;
  d->irq->lock.release();
}

}  // namespace korva
