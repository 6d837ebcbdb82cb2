// The legacy back end's interrupt dispatch.
#include "korva/leg_irq_dispatch.h"

#include "korva/korva_fatal.h"
#include "kos/trace.h"

namespace korva {
namespace {

// Carries DMA interrupts to the session bound to each of two engines, in three stages. The
// hardware handler acknowledges the causes and queues events, the deferred call passes on those
// whose token still matches the session, and the work item folds them into one call per engine to
// the bound target. Event nodes come from a fixed pool per engine and circulate among the free,
// interrupt and work queues under the interrupt lock. A session lasts from leg_irq_enable to
// leg_irq_disable, and its token tells its events from those of an earlier one.
leg_irq_dispatch* dispatch_of(t_irq_consumer* c) { return reinterpret_cast<leg_irq_consumer*>(c)->owner; }
// The plain cast works only while power is the first member of leg_irq_dispatch.
leg_irq_dispatch* dispatch_of(t_power* p) { return reinterpret_cast<leg_irq_dispatch*>(p); }

// BAR 0 is mapped while the interrupt is connected and while the channels
// run their sessions.
std::uint32_t reg_read(leg_irq_dispatch* d, std::uint32_t offset) {
  std::uint32_t v = 0;
  if (!t_bar_read32(d->bar0, offset, &v)) kos::fatal(FATAL_LEG_IRQ_OUTSIDE_BAR);
  return v;
}

void reg_write(leg_irq_dispatch* d, std::uint32_t offset, std::uint32_t value) {
  if (!t_bar_write32(d->bar0, offset, value)) kos::fatal(FATAL_LEG_IRQ_OUTSIDE_BAR);
}

const char* user_state(const leg_irq_user* u) { return u->user ? "running" : "idle"; }

// Appends at the tail, so events leave in the order they came. A null tail means an empty queue,
// and then head must be set as well.
void push(leg_irq_queue* q, leg_irq_event* e) {
  e->next = nullptr;
  if (q->tail)
    q->tail->next = e;
  else
    q->head = e;
  q->tail = e;
}

leg_irq_event* pop(leg_irq_queue* q) {
  leg_irq_event* e = q->head;
  if (!e) return nullptr;
  q->head = e->next;
  // Without this the tail would still point at the node just taken, and the next push would link
  // behind it and leave head null.
  if (!q->head) q->tail = nullptr;
  e->next = nullptr;
  return e;
}

// With the interrupt lock held (the hardware handler runs under it). An
// empty pool is an interrupt storm the deferred call did not keep up with:
// the event is dropped, counted, and the session hears of an overflow.
void queue_event(leg_irq_user* u, std::uint32_t kind) {
  leg_irq_event* e = pop(&u->free_list);
  if (!e) {
    ++u->dropped;
    // The first drop records the token of its session; later drops before the deferred call clears
    // the flag only raise the count.
    if (!u->lost) {
      u->lost = true;
      u->lost_token = u->token;
    }
    return;
  }
  e->kind = kind;
  // After leg_irq_disable the token is 0, so an event queued then is discarded as stale by the
  // deferred call.
  e->token = u->token;
  push(&u->irq_queue, e);
}

// Returns 0 when nothing is pending, 1 when the interrupt was acknowledged without queuing for an
// engine, and 2 when at least one engine had an event or a recorded drop.
std::uint32_t hardware_handler(t_irq_consumer* c) {
  leg_irq_dispatch* d = dispatch_of(c);
  const std::uint32_t enable = reg_read(d, LEG_IRQ_ENABLE_REG);
  // The global bit is off while the causes are read and acknowledged. Both ways out write the
  // saved value back, so the engines' own bits stay as the sessions set them.
  reg_write(d, LEG_IRQ_ENABLE_REG, enable & ~LEG_IRQ_GLOBAL);
  const std::uint32_t pending = reg_read(d, LEG_IRQ_PENDING_REG);
  if (!pending) {
    reg_write(d, LEG_IRQ_ENABLE_REG, enable);
    return 0;
  }
  // Only bits seen in the read are written, so a cause raised after it stays pending. Bits outside
  // LEG_IRQ_KNOWN show up in the log but are not acknowledged.
  reg_write(d, LEG_IRQ_PENDING_REG, pending & LEG_IRQ_KNOWN);
  log_debug(d->log,
            "IRQ dispatch: (hard) interrupt: intpr: 0x%x, dma0_tc: %d, chain0_irq: %d, dma1_tc: %d, chain1_irq: %d, "
            "sdr_bf0: %d, sdr_bf1: %d",
            pending, pending & 1, (pending >> 1) & 1, (pending >> 2) & 1, (pending >> 3) & 1, (pending >> 4) & 1,
            (pending >> 5) & 1);
  bool queued = false;
  for (std::uint32_t engine = 0; engine < 2; ++engine) {
    // An overflow hides the completion of the same interrupt: the
    // transfer it completed holds data the board could not keep.
    if (pending & leg_irq_overflow_bit(engine)) {
      queue_event(&d->users[engine], LEG_EVENT_OVERFLOW);
      queued = true;
    } else if (pending & leg_irq_tc_bit(engine)) {
      queue_event(&d->users[engine], LEG_EVENT_COMPLETE);
      queued = true;
    }
  }
  reg_write(d, LEG_IRQ_ENABLE_REG, enable);
  return queued ? 2 : 1;
}

// Returns 1 when an event or a recorded loss was handed to the work stage, 0 when there was
// nothing or all of it was stale.
std::uint32_t deferred_call(t_irq_consumer* c) {
  leg_irq_dispatch* d = dispatch_of(c);
  bool moved = false;
  d->irq->lock.acquire();
  for (leg_irq_user& u : d->users) {
    while (leg_irq_event* e = pop(&u.irq_queue)) {
      // An event with token 5 is stale once the session is 6 or has ended (0). Its node goes back
      // to the free list, or the pool would shrink with each session change.
      if (e->token && e->token == u.token) {
        push(&u.work_queue, e);
        moved = true;
      } else {
        log_debug(u.log, "%s(%s): (dpc) discarding stale request", u.name, user_state(&u));
        push(&u.free_list, e);
      }
    }
    if (u.lost) {
      log_error(u.log, "%s(%s): (dpc) no free event node: %llu events dropped", u.name, user_state(&u),
                static_cast<unsigned long long>(u.dropped));
      u.lost = false;
      // A loss has no node to travel in, so it moves to the work stage as a flag and a token,
      // checked like an event's.
      if (u.lost_token && u.lost_token == u.token) {
        u.work_lost = true;
        u.work_lost_token = u.lost_token;
        moved = true;
      }
    }
  }
  d->irq->lock.release();
  return moved ? 1 : 0;
}

// One engine's outcome, gathered under the lock so that the target can be called after its
// release.
struct t_delivery {
  leg_irq_target* user = nullptr;
  std::uint64_t token = 0;
  bool complete = false;
  bool overflow = false;
};

// Events of one session collapse: two completions and one overflow in the queue become a single
// call with complete and overflow both true. The target therefore cannot count transfers by its
// calls.
void work_item(t_irq_consumer* c) {
  leg_irq_dispatch* d = dispatch_of(c);
  t_delivery deliver[2];
  d->irq->lock.acquire();
  for (std::uint32_t engine = 0; engine < 2; ++engine) {
    leg_irq_user& u = d->users[engine];
    t_delivery& out = deliver[engine];
    while (leg_irq_event* e = pop(&u.work_queue)) {
      if (e->token && e->token == u.token) {
        (e->kind == LEG_EVENT_OVERFLOW ? out.overflow : out.complete) = true;
      } else {
        log_debug(u.log, "%s(%s): (workitem) discarding stale request", u.name, user_state(&u));
      }
      push(&u.free_list, e);
    }
    if (u.work_lost) {
      u.work_lost = false;
      if (u.work_lost_token == u.token)
        out.overflow = true;
      else
        log_debug(u.log, "%s(%s): (workitem) discarding stale request", u.name, user_state(&u));
    }
    // Target and token are copied in the same locked section as the checks above, so they belong
    // together. The session may end before the call below, and the token still names the one the
    // events came from.
    out.user = u.user;
    out.token = u.token;
  }
  d->irq->lock.release();
  // The channels may wait in their completion path: called unlocked.
  for (t_delivery& out : deliver)
    if (out.user && (out.complete || out.overflow))
      out.user->ops->dma_completed_workitem(out.user, out.token, out.complete, out.overflow);
}

void consumer_destroy(t_irq_consumer*) {}

const t_irq_consumer_ops kConsumerOps = {nullptr, consumer_destroy, hardware_handler, deferred_call, work_item};

// With no engine bound, engine bits in the enable register were not set by
// the driver: a raw register request wrote them. That is no broken state of
// the driver, so they are cleared and logged rather than taken as fatal.
void clear_unowned_engine_bits(leg_irq_dispatch* d, const char* when) {
  const std::uint32_t enable = reg_read(d, LEG_IRQ_ENABLE_REG);
  const std::uint32_t engines = enable & (leg_irq_engine_bits(0) | leg_irq_engine_bits(1));
  if (!engines) return;
  log_warning(d->log, "IRQ dispatch: %s: engine interrupts 0x%x enabled outside the driver; cleared", when, engines);
  reg_write(d, LEG_IRQ_ENABLE_REG, enable & ~engines);
}

// Power changes happen with no session bound. A bound engine is fatal here, because the clearing
// below would switch off the interrupts its session relies on.
kos::NTSTATUS dispatch_prepare(t_power* p) {
  leg_irq_dispatch* d = dispatch_of(p);
  if (d->users[0].user || d->users[1].user) kos::fatal(FATAL_LEG_IRQ_POWER);
  clear_unowned_engine_bits(d, "prepare");
  return kos::STATUS_SUCCESS;
}

void dispatch_release(t_power* p) {
  leg_irq_dispatch* d = dispatch_of(p);
  if (d->users[0].user || d->users[1].user) kos::fatal(FATAL_LEG_IRQ_POWER);
  clear_unowned_engine_bits(d, "release");
}

const t_power_ops kDispatchPowerOps = {[](t_power* p) { leg_irq_dispatch_delete(dispatch_of(p)); },
                                       nullptr,
                                       dispatch_prepare,
                                       dispatch_release,
                                       nullptr,
                                       nullptr};

}  // namespace

// The event nodes are allocated up front from nonpaged memory, so the hardware handler never has
// to allocate. Becoming the consumer and joining the power list come after the last step that can
// fail. Returns null on failure.
leg_irq_dispatch* leg_irq_dispatch_new(t_irq* irq, t_power_list* powers, const t_log* log, t_bar* bar0) {
  leg_irq_dispatch* d = pool_new<leg_irq_dispatch>();
  if (!d) return nullptr;
  for (std::uint32_t engine = 0; engine < 2; ++engine) {
    leg_irq_user& u = d->users[engine];
    u.nodes = static_cast<leg_irq_event*>(
        kos::poolAllocate(kos::PoolType::NonPaged, sizeof(leg_irq_event) * LEG_IRQ_EVENTS, KORVA_POOL_TAG));
    if (!u.nodes) {
      leg_irq_dispatch_delete(d);
      return nullptr;
    }
    for (std::uint32_t i = 0; i < LEG_IRQ_EVENTS; ++i) push(&u.free_list, new (&u.nodes[i]) leg_irq_event);
    format(u.name, sizeof u.name, "legacy-IRQ#%u", engine);
    u.index = engine;
    u.log = log;
  }
  d->power.ops = &kDispatchPowerOps;
  d->power.name = "leg_irq_dispatch";
  d->consumer.base.ops = &kConsumerOps;
  d->consumer.owner = d;
  d->irq = irq;
  d->bar0 = bar0;
  d->log = log;
  t_irq_set_consumer(irq, &d->consumer.base);
  power_register(powers, &d->power);
  return d;
}

// Takes null and the partly built object of a failed constructor. It does not leave the power
// list: the caller unregisters the power object first, as the builder's teardown does.
void leg_irq_dispatch_delete(leg_irq_dispatch* d) {
  if (!d) return;
  if (d->irq && d->irq->consumer == &d->consumer.base) {
    // Detached under the lock that the hardware handler runs under, before the memory goes away.
    d->irq->lock.acquire();
    d->irq->consumer = nullptr;
    d->irq->lock.release();
  }
  for (leg_irq_user& u : d->users) {
    if (u.user) kos::fatal(FATAL_LEG_IRQ_BOUND_AT_DELETE);
    if (u.nodes) kos::poolFree(u.nodes, KORVA_POOL_TAG);
  }
  pool_delete(d);
}

// Binds a session to an engine. The engine must be free and the token nonzero, since 0 stands for
// no session in the token checks.
void leg_irq_enable(leg_irq_dispatch* d, std::uint32_t engine, leg_irq_target* user, std::uint64_t token) {
  leg_irq_user& u = d->users[engine];
  const std::uint32_t bits = leg_irq_engine_bits(engine);
  d->irq->lock.acquire();
  if (u.user || !user || !token) {
    d->irq->lock.release();
    kos::fatal(FATAL_LEG_IRQ_BOUND_TWICE);
  }
  u.user = user;
  u.token = token;
  // Whatever this engine raised before the session is acknowledged; only
  // its own bits are written, since a 1 clears a pending bit and the other
  // engine's completion may be waiting for the handler.
  reg_write(d, LEG_IRQ_PENDING_REG, bits);
  const std::uint32_t enable = reg_read(d, LEG_IRQ_ENABLE_REG);
  // The engine's bits must be off by now: dispatch_prepare clears them and leg_irq_disable removes
  // them at the end of a session.
  if (enable & bits) {
    d->irq->lock.release();
    kos::fatal(FATAL_LEG_IRQ_ENABLE_BITS);
  }
  reg_write(d, LEG_IRQ_ENABLE_REG, enable | bits | LEG_IRQ_GLOBAL);
  d->irq->lock.release();
}

// Clearing the token turns events still queued into stale ones, which the later stages return to
// the pool. It does not wait for a work item that has already copied the target, so a call with
// the old token can still arrive.
void leg_irq_disable(leg_irq_dispatch* d, std::uint32_t engine) {
  leg_irq_user& u = d->users[engine];
  const std::uint32_t bits = leg_irq_engine_bits(engine);
  d->irq->lock.acquire();
  if (!u.user) {
    d->irq->lock.release();
    kos::fatal(FATAL_LEG_IRQ_NOT_BOUND);
  }
  u.user = nullptr;
  u.token = 0;
  std::uint32_t enable = reg_read(d, LEG_IRQ_ENABLE_REG);
  if ((enable & bits) != bits) {
    d->irq->lock.release();
    kos::fatal(FATAL_LEG_IRQ_ENABLE_BITS);
  }
  enable &= ~bits;
  // The global bit is shared: stopping engine 0 while engine 1 runs leaves it on, and the last
  // engine to stop turns it off.
  if (!(enable & leg_irq_engine_bits(engine ? 0 : 1))) enable &= ~LEG_IRQ_GLOBAL;
  reg_write(d, LEG_IRQ_ENABLE_REG, enable);
  d->irq->lock.release();
}

// Reports an overflow found by software. The event skips the interrupt queue and goes straight to
// the work queue; a zero or outdated token is ignored.
void leg_irq_report_overflow(leg_irq_dispatch* d, std::uint32_t engine, std::uint64_t token) {
  leg_irq_user& u = d->users[engine];
  d->irq->lock.acquire();
  if (!token || token != u.token) {
    d->irq->lock.release();
    return;
  }
  if (leg_irq_event* e = pop(&u.free_list)) {
    e->kind = LEG_EVENT_OVERFLOW;
    e->token = token;
    push(&u.work_queue, e);
  } else {
    // With the pool empty the flag carries the overflow instead, so the session still hears of it.
    u.work_lost = true;
    u.work_lost_token = token;
  }
  d->irq->lock.release();
  kos::workItemEnqueue(d->irq->work_item);
}

}  // namespace korva
