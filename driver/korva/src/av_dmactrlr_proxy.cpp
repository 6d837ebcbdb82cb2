// The Avalon DMA-controller proxy.
#include "korva/av_dmactrlr_proxy.h"

#include "korva/av_dma_fatal.h"
#include "korva/av_msgdma.h"
#include "korva/sgdma_ctrl.h"
#include "kos/trace.h"

namespace korva {
namespace {
namespace proxy {

av_dmactrlr_proxy* proxy_of(av_dmactrlr* c) { return reinterpret_cast<av_dmactrlr_proxy*>(c); }
av_dmactrlr_proxy* proxy_of(av_irq_handler* h) {
  return av_owner_of<av_dmactrlr_proxy>(h, offsetof(av_dmactrlr_proxy, irq_handler));
}
av_dmactrlr_proxy* proxy_of(t_power* p) {
  return reinterpret_cast<av_dmactrlr_proxy*>(reinterpret_cast<char*>(p) - offsetof(av_dmactrlr_proxy, power));
}

const av_dmactrlr_ops* engine_ops(av_dmactrlr_proxy* p) {
  if (!p->engine) kos::fatal(FATAL_AV_PROXY_NOT_PREPARED);
  return p->engine->ops;
}

bool complete(const av_dmactrlr_ops* ops) {
  return ops->start_session && ops->stop_session && ops->start_dma && ops->stop_dma && ops->busy;
}

kos::NTSTATUS prepare(t_power* power) {
  av_dmactrlr_proxy* p = proxy_of(power);
  if (p->engine) kos::fatal(FATAL_AV_PROXY_ENGINE_HELD);
  std::uint32_t status = 0;
  // A board that is gone now cannot be started.
  if (!av_fifo_read(p->fifo, FIFO_STATUS, &status)) return kos::STATUS_DEVICE_CONFIGURATION_ERROR;
  if (status & FIFO_STATUS_MSGDMA) {
    av_msgdma* e = av_msgdma_new(p->bar, p->msgdma_offset, p->irq, p->xfer, p->log);
    if (!e) return kos::STATUS_INSUFFICIENT_RESOURCES;
    p->engine = &e->ctrl;
    p->engine_irq = &e->irq_handler;
    p->engine_power = &e->power;
  } else {
    sgdma_ctrl* e = sgdma_ctrl_new(p->bar, p->sgdma_offset, p->irq, p->xfer, p->log);
    if (!e) return kos::STATUS_INSUFFICIENT_RESOURCES;
    p->engine = &e->ctrl;
    p->engine_irq = &e->irq_handler;
    p->engine_power = &e->power;
  }
  log_debug(p->log, "%s: prepare: %s", p->name, p->engine_power->name);
  if (!complete(p->engine->ops)) kos::fatal(FATAL_AV_PROXY_MISSING_OPERATION);
  if (p->engine_power->ops->prepare) return p->engine_power->ops->prepare(p->engine_power);
  return kos::STATUS_SUCCESS;
}

void release(t_power* power) {
  av_dmactrlr_proxy* p = proxy_of(power);
  if (!p->engine) return;
  if (p->engine_power->ops->release) p->engine_power->ops->release(p->engine_power);
  if (p->engine->ops->destroy) p->engine->ops->destroy(p->engine);
  p->engine->ops->del(p->engine);
  p->engine = nullptr;
  p->engine_irq = nullptr;
  p->engine_power = nullptr;
}

kos::NTSTATUS suspend(t_power* power) {
  av_dmactrlr_proxy* p = proxy_of(power);
  if (p->engine && p->engine_power->ops->suspend) return p->engine_power->ops->suspend(p->engine_power);
  return kos::STATUS_SUCCESS;
}

kos::NTSTATUS resume(t_power* power) {
  av_dmactrlr_proxy* p = proxy_of(power);
  if (p->engine && p->engine_power->ops->resume) return p->engine_power->ops->resume(p->engine_power);
  return kos::STATUS_SUCCESS;
}

void start_session(av_dmactrlr* c, av_dma_done* consumer) {
  av_dmactrlr_proxy* p = proxy_of(c);
  engine_ops(p)->start_session(p->engine, consumer);
}
void stop_session(av_dmactrlr* c) {
  av_dmactrlr_proxy* p = proxy_of(c);
  engine_ops(p)->stop_session(p->engine);
}
std::uint32_t start_dma(av_dmactrlr* c, const kos::ScatterGatherList* list, std::uint32_t a, std::uint32_t ring_start,
                        std::uint32_t ring_end, std::uint32_t direction) {
  av_dmactrlr_proxy* p = proxy_of(c);
  return engine_ops(p)->start_dma(p->engine, list, a, ring_start, ring_end, direction);
}
void stop_dma(av_dmactrlr* c, std::uint32_t flag) {
  av_dmactrlr_proxy* p = proxy_of(c);
  engine_ops(p)->stop_dma(p->engine, flag);
}
std::uint32_t busy(av_dmactrlr* c) {
  av_dmactrlr_proxy* p = proxy_of(c);
  return engine_ops(p)->busy(p->engine);
}

av_irq_handler* engine_handler(av_dmactrlr_proxy* p) {
  if (!p->engine_irq) kos::fatal(FATAL_AV_PROXY_NOT_PREPARED);
  return p->engine_irq;
}
std::uint32_t isr(av_irq_handler* h) {
  av_irq_handler* e = engine_handler(proxy_of(h));
  return e->ops->isr(e);
}
void deferred(av_irq_handler* h) {
  av_irq_handler* e = engine_handler(proxy_of(h));
  e->ops->deferred(e);
}

const av_dmactrlr_ops kCtrlOps = {nullptr, nullptr, start_session, stop_session, start_dma, stop_dma, busy};
const av_irq_handler_ops kIrqOps = {nullptr, nullptr, isr, deferred};
const t_power_ops kPowerOps = {nullptr, nullptr, prepare, release, suspend, resume};

}  // namespace proxy
}  // namespace

void av_dmactrlr_proxy_init(av_dmactrlr_proxy* p, std::uint32_t index, av_fifo* fifo, t_dma_xfer* xfer, t_irq* irq,
                            t_bar* bar0, std::uint32_t sgdma_offset, std::uint32_t msgdma_offset, t_power_list* powers,
                            const t_log* log) {
  p->ctrl.ops = &proxy::kCtrlOps;
  p->irq_handler.ops = &proxy::kIrqOps;
  format(p->name, sizeof p->name, "av_dmactrlr_proxy[%u]", index);
  p->index = index;
  p->fifo = fifo;
  p->xfer = xfer;
  p->irq = irq;
  p->bar = bar0;
  p->sgdma_offset = sgdma_offset;
  p->msgdma_offset = msgdma_offset;
  p->log = log;
  p->power.ops = &proxy::kPowerOps;
  p->power.name = p->name;
  power_register(powers, &p->power);
}

void av_dmactrlr_proxy_destroy(av_dmactrlr_proxy* p, t_power_list* powers) {
  if (p->engine) kos::fatal(FATAL_AV_PROXY_ENGINE_HELD);
  power_unregister(powers, &p->power);
}

bool av_dmactrlr_proxy_has_engine(const av_dmactrlr_proxy* p) { return p->engine != nullptr; }

}  // namespace korva
