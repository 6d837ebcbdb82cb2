// The PIO cores.
#include "korva/av_pio.h"

#include <cstddef>

#include "korva/av_regs.h"
#include "korva/korva_fatal.h"
#include "kos/trace.h"

namespace korva {
namespace {

av_pio* pio_of(av_irq_handler* h) { return reinterpret_cast<av_pio*>(h); }
av_pio* pio_of(t_power* p) { return reinterpret_cast<av_pio*>(reinterpret_cast<char*>(p) - offsetof(av_pio, power)); }

// False when the board is gone (all ones; the device is failed then).
bool pio_read(av_pio* pio, std::uint32_t reg, std::uint32_t* value) {
  return av_read(pio->bar, pio->offset + reg, value, pio->log, pio->name);
}

void pio_write(av_pio* pio, std::uint32_t reg, std::uint32_t value) {
  if (!t_bar_write32(pio->bar, pio->offset + reg, value)) kos::fatal(FATAL_AV_PIO_OUTSIDE_BAR);
}

std::uint32_t pio_isr(av_irq_handler* h) {
  av_pio* pio = pio_of(h);
  std::uint32_t edges = 0;
  if (!pio_read(pio, AV_PIO_EDGE_REG, &edges)) return 0;
  pio->pending.fetch_or(edges);
  if (edges) pio_write(pio, AV_PIO_EDGE_REG, edges);
  return edges != 0;
}

void pio_deferred(av_irq_handler* h) {
  av_pio* pio = pio_of(h);
  av_pio_user* due[AV_PIO_BITS] = {};
  pio->irq->lock.acquire();
  const std::uint32_t bits = pio->pending.exchange(0);
  for (std::uint32_t bit = 0; bit < AV_PIO_BITS; ++bit) {
    if (!(bits & (1u << bit))) continue;
    due[bit] = pio->users[bit];
    if (!due[bit]) log_error(pio->log, "%s: notify: bit %d seen but no consumer", pio->name, static_cast<int>(bit));
  }
  pio->irq->lock.release();
  for (std::uint32_t bit = 0; bit < AV_PIO_BITS; ++bit)
    if (due[bit]) due[bit]->ops->notify(due[bit], bit);
}

const av_irq_handler_ops kPioHandlerOps = {nullptr, nullptr, pio_isr, pio_deferred};

kos::NTSTATUS pio_resume(t_power* p) {
  av_pio* pio = pio_of(p);
  pio->irq->lock.acquire();
  pio_write(pio, AV_PIO_MASK_REG, AV_PIO_ALL_INPUTS);
  pio->irq->lock.release();
  return kos::STATUS_SUCCESS;
}

const t_power_ops kPioPowerOps = {
    [](t_power* p) { av_pio_delete(pio_of(p)); }, nullptr, nullptr, nullptr, nullptr, pio_resume};

// Replaces the bit's consumer (an attach needs the slot empty, a detach
// set) and clears an edge captured meanwhile; true when one was.
bool pio_exchange_user(av_pio* pio, std::uint32_t bit, av_pio_user* user) {
  if (bit >= AV_PIO_BITS) kos::fatal(FATAL_AV_PIO_BIT);
  const std::uint32_t mask = 1u << bit;
  pio->irq->lock.acquire();
  if ((user != nullptr) == (pio->users[bit] != nullptr)) {
    pio->irq->lock.release();
    kos::fatal(FATAL_AV_PIO_BIT);
  }
  pio->users[bit] = user;
  std::uint32_t edges = 0;
  const bool captured = pio_read(pio, AV_PIO_EDGE_REG, &edges) && (edges & mask);
  if (captured) pio_write(pio, AV_PIO_EDGE_REG, mask);
  pio->irq->lock.release();
  return captured;
}

}  // namespace

av_pio* av_pio_new(t_irq* irq, t_power_list* powers, const t_log* log, t_bar* bar, std::uint32_t offset) {
  av_pio* pio = pool_new<av_pio>();
  if (!pio) return nullptr;
  pio->handler.ops = &kPioHandlerOps;
  pio->power.ops = &kPioPowerOps;
  pio->power.name = "av_pio";
  pio->irq = irq;
  pio->bar = bar;
  pio->offset = offset;
  pio->log = log;
  format(pio->name, sizeof pio->name, "PIO@BAR%d+0x%x", static_cast<int>(bar->index), offset);
  power_register(powers, &pio->power);
  return pio;
}

void av_pio_delete(av_pio* pio) {
  if (!pio) return;
  for (av_pio_user* user : pio->users)
    if (user) kos::fatal(FATAL_AV_PIO_BIT);
  pool_delete(pio);
}

void av_pio_attach(av_pio* pio, std::uint32_t bit, av_pio_user* user) {
  if (!user) kos::fatal(FATAL_AV_PIO_BIT);
  if (pio_exchange_user(pio, bit, user))
    log_warning(pio->log, "%s: attach(bit %d): IRQ already pending; corrected", pio->name, static_cast<int>(bit));
}

void av_pio_detach(av_pio* pio, std::uint32_t bit) {
  if (pio_exchange_user(pio, bit, nullptr))
    log_warning(pio->log, "%s: detach(bit %d): IRQ pending; corrected", pio->name, static_cast<int>(bit));
}

}  // namespace korva
