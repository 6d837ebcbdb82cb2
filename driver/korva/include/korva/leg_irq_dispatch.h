// The legacy back end's interrupt path (`leg_irq_dispatch`, "IRQ
// dispatch"): the hardware handler reads the FPGA's pending bits and
// queues completion and overflow events per DMA engine, the deferred call
// moves the events of the current session to the work queue, and the work
// item hands them to the engine's DMA channel at passive level. Each event
// carries the session token current when it was queued, so events of an
// earlier session never reach a channel.
#pragma once
#include <cstdint>

#include "korva/korva_bar.h"
#include "korva/korva_common.h"
#include "korva/korva_irq.h"
#include "korva/korva_power.h"

namespace korva {

inline constexpr std::uint32_t LEG_IRQ_ENABLE_REG = 0x100;
inline constexpr std::uint32_t LEG_IRQ_PENDING_REG = 0x104;
inline constexpr std::uint32_t LEG_ENGINE_RESET_REG = 0x208;  // bit 0, clears itself
inline constexpr std::uint32_t LEG_IRQ_GLOBAL = 0x80000000u;
// Every pending bit the handler acknowledges; 8, 9, 18 and 19 are not
// dispatched.
inline constexpr std::uint32_t LEG_IRQ_KNOWN = 0x000C033Fu;
inline constexpr std::uint32_t leg_irq_tc_bit(std::uint32_t engine) { return engine ? 0x04u : 0x01u; }
inline constexpr std::uint32_t leg_irq_chain_bit(std::uint32_t engine) { return engine ? 0x08u : 0x02u; }
inline constexpr std::uint32_t leg_irq_overflow_bit(std::uint32_t engine) { return engine ? 0x20u : 0x10u; }
inline constexpr std::uint32_t leg_irq_engine_bits(std::uint32_t engine) {
  return leg_irq_tc_bit(engine) | leg_irq_chain_bit(engine) | leg_irq_overflow_bit(engine);
}
// Event nodes per engine: enough for the events between two deferred calls.
inline constexpr std::uint32_t LEG_IRQ_EVENTS = 100;

// The interrupt-user interface a DMA channel implements.
struct leg_irq_target;
struct leg_irq_target_ops {
  void (*dma_completed_workitem)(leg_irq_target*, std::uint64_t token, bool complete, bool overflow);
};
struct leg_irq_target {
  const leg_irq_target_ops* ops = nullptr;
  void* owner = nullptr;  // the channel that implements it
};

enum leg_irq_event_kind : std::uint32_t { LEG_EVENT_COMPLETE = 0, LEG_EVENT_OVERFLOW = 1 };
struct leg_irq_event {
  std::uint32_t kind = LEG_EVENT_COMPLETE;
  std::uint64_t token = 0;
  leg_irq_event* next = nullptr;
};
struct leg_irq_queue {
  leg_irq_event* head = nullptr;
  leg_irq_event* tail = nullptr;
};

// One engine's side ("legacy-IRQ#<n>"); everything below the name is
// guarded by the device's interrupt lock.
struct leg_irq_user {
  char name[16] = {};
  leg_irq_target* user = nullptr;  // bound together with token
  std::uint64_t token = 0;
  leg_irq_queue irq_queue;   // filled by the hardware handler
  leg_irq_queue work_queue;  // filled by the deferred call
  leg_irq_queue free_list;
  leg_irq_event* nodes = nullptr;  // LEG_IRQ_EVENTS of them
  // Events the handler found no node for. They are not lost silently: the
  // session they belonged to sees a hardware overflow.
  std::uint64_t dropped = 0;
  bool lost = false;  // since the last deferred call, with lost_token
  std::uint64_t lost_token = 0;
  bool work_lost = false;  // handed to the work item, with work_lost_token
  std::uint64_t work_lost_token = 0;
  std::uint32_t index = 0;
  const t_log* log = nullptr;
};

struct leg_irq_dispatch;
struct leg_irq_consumer {
  t_irq_consumer base;
  leg_irq_dispatch* owner = nullptr;
};

struct leg_irq_dispatch {
  t_power power;  // first: the power list's record
  leg_irq_consumer consumer;
  t_irq* irq = nullptr;
  leg_irq_user users[2];
  t_bar* bar0 = nullptr;
  const t_log* log = nullptr;
};

// Registered as a power object and as the consumer of the device's
// interrupt; null when the pool is exhausted.
leg_irq_dispatch* leg_irq_dispatch_new(t_irq* irq, t_power_list* powers, const t_log* log, t_bar* bar0);
// Both engines must be unbound.
void leg_irq_dispatch_delete(leg_irq_dispatch* dispatch);
// Binds the engine's interrupts to the channel's session and enables them.
void leg_irq_enable(leg_irq_dispatch* dispatch, std::uint32_t engine, leg_irq_target* user, std::uint64_t token);
void leg_irq_disable(leg_irq_dispatch* dispatch, std::uint32_t engine);
// An overflow of the bound session that the driver found rather than the
// board (a transfer the engine cannot be given); the work item delivers it
// like the board's, after the caller released its locks.
void leg_irq_report_overflow(leg_irq_dispatch* dispatch, std::uint32_t engine, std::uint64_t token);

}  // namespace korva
