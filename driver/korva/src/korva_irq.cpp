// The interrupt object.
#include "korva/korva_irq.h"

#include "korva/korva_fatal.h"
#include "kos/trace.h"

namespace korva {
namespace {

kos::NTSTATUS irq_prepare(t_power*) { return kos::STATUS_SUCCESS; }
void irq_release(t_power*) {}
void irq_del(t_power* p) { t_irq_delete(reinterpret_cast<t_irq*>(p)); }

const t_power_ops kIrqOps = {irq_del, nullptr, irq_prepare, irq_release, nullptr, nullptr};

bool irq_service(kos::Interrupt* interrupt, std::uint32_t) {
  auto* irq = static_cast<t_irq*>(kos::interruptContext(interrupt));
  irq->dirq.fetch_add(1);
  if (!irq->consumer) return false;
  switch (irq->consumer->ops->isr(irq->consumer)) {
    case 0:
      return false;
    case 1:
      return true;
    case 2:
      kos::interruptQueueDpc(interrupt);
      return true;
    default:
      kos::fatal(FATAL_IRQ_BAD_ISR_ANSWER);
  }
}

void irq_deferred(kos::Interrupt* interrupt, kos::Device*) {
  auto* irq = static_cast<t_irq*>(kos::interruptContext(interrupt));
  irq->dpc.fetch_add(1);
  if (irq->consumer && irq->consumer->ops->dpc(irq->consumer) == 1) kos::workItemEnqueue(irq->work_item);
}

void irq_work(kos::WorkItem* item) {
  auto* irq = static_cast<t_irq*>(kos::workItemContext(item));
  irq->workitem.fetch_add(1);
  if (irq->consumer) irq->consumer->ops->work_item(irq->consumer);
}

}  // namespace

t_irq* t_irq_new(KORVA_DEVICE_OBJECT* device, t_power_list* powers, const t_log* log, const char* device_name) {
  t_irq* irq = pool_new<t_irq>();
  if (!irq) return nullptr;
  irq->power.ops = &kIrqOps;
  irq->power.name = "t_irq";
  irq->device = device;
  irq->log = log;
  irq->device_name = device_name;
  kos::InterruptConfig config;
  config.isr = irq_service;
  config.dpc = irq_deferred;
  config.spinLock = &irq->lock;
  config.context = irq;
  kos::WorkItemConfig work;
  work.callback = irq_work;
  work.context = irq;
  if (!kos::NT_SUCCESS(kos::createInterrupt(device->device, config, &irq->interrupt)) ||
      !kos::NT_SUCCESS(kos::createWorkItem(device->device, work, &irq->work_item))) {
    pool_delete(irq);
    return nullptr;
  }
  power_register(powers, &irq->power);
  return irq;
}

void t_irq_delete(t_irq* irq) { pool_delete(irq); }

void t_irq_set_consumer(t_irq* irq, t_irq_consumer* consumer) {
  if (irq->consumer) kos::fatal(FATAL_IRQ_SECOND_CONSUMER);
  irq->consumer = consumer;
}

}  // namespace korva
