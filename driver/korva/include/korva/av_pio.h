// A PIO core of the Avalon board (`av_pio`): 16 inputs whose edges the core
// captures (+0x0C, write a bit back to clear it) and reports on one line of
// the interrupt demultiplexer. The first PIO carries the FIFOs' threshold
// and overflow bits, the second the CAN FD transmit buffers' interrupts.
// Each bit has at most one consumer, called in the work item.
#pragma once
#include <atomic>
#include <cstdint>

#include "korva/av_mm_irq.h"
#include "korva/korva_bar.h"
#include "korva/korva_common.h"
#include "korva/korva_irq.h"
#include "korva/korva_power.h"

namespace korva {

inline constexpr std::uint32_t AV_PIO_MASK_REG = 0x08;
inline constexpr std::uint32_t AV_PIO_EDGE_REG = 0x0C;
inline constexpr std::uint32_t AV_PIO_BITS = 16;
inline constexpr std::uint32_t AV_PIO_ALL_INPUTS = 0xFFFF;

// What a PIO bit's consumer implements.
struct av_pio_user;
struct av_pio_user_ops {
  void (*del)(av_pio_user*) = nullptr;
  void (*destroy)(av_pio_user*) = nullptr;
  // In the interrupt work item, no lock held.
  void (*notify)(av_pio_user*, std::uint32_t bit) = nullptr;
};
struct av_pio_user {
  const av_pio_user_ops* ops = nullptr;
};

struct av_pio {
  av_irq_handler handler;  // first: given to the demultiplexer
  t_power power;
  t_irq* irq = nullptr;
  t_bar* bar = nullptr;
  std::uint32_t offset = 0;
  char name[32] = {};
  av_pio_user* users[AV_PIO_BITS] = {};  // guarded by the interrupt lock
  // Edges the service routine saw and the work item has not delivered;
  // shared between the two without a lock.
  std::atomic<std::uint32_t> pending{0};
  const t_log* log = nullptr;
};

// Registered as a power object (its resume unmasks the inputs); null when
// the pool is exhausted.
av_pio* av_pio_new(t_irq* irq, t_power_list* powers, const t_log* log, t_bar* bar, std::uint32_t offset);
// No bit may have a consumer.
void av_pio_delete(av_pio* pio);
// An edge captured before the consumer came is stale: it is cleared, and
// the warning says so.
void av_pio_attach(av_pio* pio, std::uint32_t bit, av_pio_user* user);
void av_pio_detach(av_pio* pio, std::uint32_t bit);

}  // namespace korva
