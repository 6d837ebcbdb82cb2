// The Avalon board's interrupt demultiplexer `av_mm_irq`: every FPGA
// interrupt arrives on one PCI line, and the demultiplexer's pending
// register (BAR 0 +0x40, one bit per source line) says which of up to 16
// sources raised it. The service routine only reads the register and calls
// the sources' own service routines; their deferred halves run in the
// device's work item at passive level, in line order.
#pragma once
#include <cstdint>

#include "korva/korva_bar.h"
#include "korva/korva_common.h"
#include "korva/korva_irq.h"
#include "korva/korva_power.h"

namespace korva {

inline constexpr std::uint32_t AV_MM_IRQ_PENDING_REG = 0x40;
inline constexpr std::uint32_t AV_MM_IRQ_ENABLE_REG = 0x50;
inline constexpr std::uint32_t AV_MM_IRQ_LINES = 16;

// The interrupt-handler interface of a source (a DMA engine, a PIO).
struct av_irq_handler;
struct av_irq_handler_ops {
  void (*del)(av_irq_handler*) = nullptr;
  void (*destroy)(av_irq_handler*) = nullptr;
  // At device level with the interrupt lock held: read and acknowledge the
  // source's own bits. The answer is the source's, not used here.
  std::uint32_t (*isr)(av_irq_handler*) = nullptr;
  // In the work item, no lock held.
  void (*deferred)(av_irq_handler*) = nullptr;
};
struct av_irq_handler {
  const av_irq_handler_ops* ops = nullptr;
};

enum av_mm_irq_state : std::uint32_t { AV_MM_IRQ_DISABLED = 0, AV_MM_IRQ_ENABLED = 1 };

struct av_mm_irq;
struct av_mm_irq_consumer {
  t_irq_consumer base;
  av_mm_irq* owner = nullptr;
};

struct av_mm_irq {
  t_power power;  // first: the power list's record
  av_mm_irq_consumer consumer;
  t_irq* irq = nullptr;
  t_bar* bar = nullptr;
  std::uint32_t offset = 0;
  char name[32] = {};
  // Guarded by the device's interrupt lock (irq->lock): the service
  // routine fills `remembered`, the work item empties it; handlers change
  // only while disabled.
  av_irq_handler* handlers[AV_MM_IRQ_LINES] = {};
  av_irq_handler* remembered[AV_MM_IRQ_LINES] = {};
  std::uint32_t state = AV_MM_IRQ_DISABLED;
  const t_log* log = nullptr;
};

// Registered as a power object and as the consumer of the device's
// interrupt; null when the pool is exhausted.
av_mm_irq* av_mm_irq_new(t_irq* irq, t_power_list* powers, const t_log* log, t_bar* bar, std::uint32_t offset);
// Must be disabled (suspended or never resumed).
void av_mm_irq_delete(av_mm_irq* demux);
// Only before the first resume (or after a suspend), one handler a line.
void av_mm_irq_register(av_mm_irq* demux, std::uint32_t line, av_irq_handler* handler);

}  // namespace korva
