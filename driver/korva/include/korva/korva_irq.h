// The device's interrupt object: the service routine, deferred call and
// serialised work item, handed to the one consumer the back end sets.
#pragma once
#include <atomic>
#include <cstdint>

#include "korva/korva_common.h"
#include "korva/korva_power.h"

namespace korva {

struct t_irq_consumer;
struct t_irq_consumer_ops {
  void (*del)(t_irq_consumer*);
  void (*destroy)(t_irq_consumer*);
  // 0 not this device's interrupt, 1 claimed, 2 claimed and the deferred
  // call is wanted.
  std::uint32_t (*isr)(t_irq_consumer*);
  // 1 when the work item is wanted.
  std::uint32_t (*dpc)(t_irq_consumer*);
  void (*work_item)(t_irq_consumer*);
};
struct t_irq_consumer {
  const t_irq_consumer_ops* ops = nullptr;
};

struct t_irq {
  t_power power;
  const char* device_name = nullptr;
  KORVA_DEVICE_OBJECT* device = nullptr;
  const t_log* log = nullptr;
  t_irq_consumer* consumer = nullptr;
  std::atomic<std::uint32_t> dirq{0};
  std::atomic<std::uint32_t> dpc{0};
  std::atomic<std::uint32_t> workitem{0};
  kos::Interrupt* interrupt = nullptr;
  // The device's interrupt lock: the back-end objects take it around their
  // interrupt state; the service routine runs under it.
  kos::SpinLock lock;
  kos::WorkItem* work_item = nullptr;
};

// Registered as the first power object; null when the interrupt, its work
// item or the pool cannot be had.
t_irq* t_irq_new(KORVA_DEVICE_OBJECT* device, t_power_list* powers, const t_log* log, const char* device_name);
void t_irq_delete(t_irq* irq);
void t_irq_set_consumer(t_irq* irq, t_irq_consumer* consumer);

}  // namespace korva
