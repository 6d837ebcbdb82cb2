// The SGDMA engine.
#include "korva/sgdma_ctrl.h"

#include "korva/av_dma_fatal.h"
#include "korva/av_regs.h"
#include "kos/trace.h"

namespace korva {
namespace {
namespace sgdma {

// Drives a scatter-gather DMA engine that moves board data into host memory. start_dma builds a
// descriptor chain from the host's list and sets the engine running on it; the chain-completed
// interrupt then leads to the delivery to the session's consumer. A session is opened first, holds
// start_dma and stop_dma pairs, and is closed last. Two descriptor lists take turns, and stop_dma
// makes the switch. Changes to the control register are made under the interrupt lock, because the
// interrupt handler modifies it too.
sgdma_ctrl* engine_of(av_dmactrlr* c) { return reinterpret_cast<sgdma_ctrl*>(c); }
sgdma_ctrl* engine_of(av_irq_handler* h) { return av_owner_of<sgdma_ctrl>(h, offsetof(sgdma_ctrl, irq_handler)); }
sgdma_ctrl* engine_of(t_power* p) {
  return reinterpret_cast<sgdma_ctrl*>(reinterpret_cast<char*>(p) - offsetof(sgdma_ctrl, power));
}

bool read_reg(sgdma_ctrl* e, std::uint32_t offset, std::uint32_t* v) {
  return av_read(e->bar, e->base + offset, v, e->log, e->name);
}
void write_reg(sgdma_ctrl* e, std::uint32_t offset, std::uint32_t v) { av_write(e->bar, e->base + offset, v); }
// Clears first and sets second, so a bit named in both ends up set: 0x6 with clear 0x2 and set 0x8
// gives 0xc. Returns false without writing when the register cannot be read.
bool modify(sgdma_ctrl* e, std::uint32_t offset, std::uint32_t set, std::uint32_t clear) {
  std::uint32_t v = 0;
  if (!read_reg(e, offset, &v)) return false;
  write_reg(e, offset, (v & ~clear) | set);
  return true;
}

// The interrupt lock is held.
bool acknowledge(sgdma_ctrl* e) {
  return modify(e, SGDMA_CONTROL, SGDMA_CONTROL_CLEAR_IRQ, 0) && modify(e, SGDMA_STATUS, SGDMA_STATUS_CHAIN_DONE, 0);
}

void switch_session(sgdma_ctrl* e, av_dma_done* consumer, const char* operation) {
  log_debug(e->log, "%s: %s", e->name, operation);
  e->irq->lock.acquire();
  // Acknowledged before the session changes, so a completion left from earlier is not taken for
  // one of the new session.
  const bool answered = acknowledge(e);
  // Opening needs no session and closing needs one; both pointers set, or both null, means the
  // calls are out of step.
  if ((consumer != nullptr) == (e->session != nullptr)) {
    e->irq->lock.release();
    kos::fatal(FATAL_AV_ENGINE_SESSION);
  }
  e->session = consumer;
  // The session pointer has changed even if the registers did not answer, so a later stop_session
  // still finds its match.
  if (answered) modify(e, SGDMA_CONTROL, consumer ? SGDMA_SESSION_BITS : 0, consumer ? 0 : SGDMA_SESSION_BITS);
  e->irq->lock.release();
}

void start_session(av_dmactrlr* c, av_dma_done* consumer) {
  if (!consumer) kos::fatal(FATAL_AV_ENGINE_SESSION);
  switch_session(engine_of(c), consumer, "start_session");
}

void stop_session(av_dmactrlr* c) { switch_session(engine_of(c), nullptr, "stop_session"); }

void log_registers(sgdma_ctrl* e, const char* operation) {
  std::uint32_t control = 0, status = 0;
  if (read_reg(e, SGDMA_CONTROL, &control) && read_reg(e, SGDMA_STATUS, &status))
    log_debug(e->log, "%s: %s: control 0x%x, status 0x%x", e->name, operation, control, status);
}

std::uint32_t start_dma(av_dmactrlr* c, const kos::ScatterGatherList* list, std::uint32_t a, std::uint32_t ring_start,
                        std::uint32_t ring_end, std::uint32_t direction) {
  sgdma_ctrl* e = engine_of(c);
  // The engine only writes host memory: an output FIFO on it is a board
  // built wrongly, not a request to refuse.
  if (direction != AV_BOARD_TO_HOST) {
    char what[80];
    format(what, sizeof what, "%s cannot move data to the board", e->name);
    korva_fail_device(e->bar->device, e->log, what);
    return a;
  }
  av_desc_list* chain = &e->lists[e->current_list];
  // The return value tells the caller where the next chain continues; the refusal above returns
  // its argument unchanged, meaning no progress.
  const std::uint32_t next = av_desc_list_build_sgdma(chain, list, a, ring_start, ring_end);
  const std::uint64_t start = av_desc_list_start(chain);
  // The start register takes 32 bits, so the chain must begin below 4 GiB: 0x100000000 is fatal,
  // 0xffffff00 passes.
  if (start >> 32) kos::fatal(FATAL_AV_ENGINE_CHAIN_ADDRESS);
  e->irq->lock.acquire();
  log_registers(e, "start_dma");
  // The address goes in before the run bit, or the engine would start on the previous chain.
  write_reg(e, SGDMA_NEXT, static_cast<std::uint32_t>(start));
  modify(e, SGDMA_CONTROL, SGDMA_CONTROL_RUN, 0);
  e->irq->lock.release();
  return next;
}

void stop_dma(av_dmactrlr* c, std::uint32_t) {
  sgdma_ctrl* e = engine_of(c);
  e->irq->lock.acquire();
  log_registers(e, "stop_dma");
  if (modify(e, SGDMA_CONTROL, 0, SGDMA_CONTROL_RUN)) write_reg(e, SGDMA_STATUS, 0);
  e->irq->lock.release();
  // Goes 0, 1, 0 and so on: the next start_dma builds in the other list and leaves the chain just
  // stopped as it was.
  e->current_list ^= 1;
}

// Completion is known only through the chain-completed interrupt.
std::uint32_t busy(av_dmactrlr*) { return 0; }

// Acknowledges whatever the engine raised; 1 when a chain completed.
std::uint32_t isr(av_irq_handler* h) {
  sgdma_ctrl* e = engine_of(h);
  std::uint32_t status = 0;
  // Read before acknowledge, which writes this register itself; the saved value decides the
  // answer.
  if (!read_reg(e, SGDMA_STATUS, &status)) return 0;
  return acknowledge(e) && (status & SGDMA_STATUS_CHAIN_DONE) ? 1 : 0;
}

void deferred(av_irq_handler* h) {
  sgdma_ctrl* e = engine_of(h);
  av_dma_done_deliver(e->irq, &e->session);
}

// Uses plain writes instead of modify, so the registers get fixed values whatever they held
// before.
kos::NTSTATUS resume(t_power* p) {
  sgdma_ctrl* e = engine_of(p);
  e->irq->lock.acquire();
  write_reg(e, SGDMA_CONTROL, SGDMA_CONTROL_RESET);
  write_reg(e, SGDMA_CONTROL, SGDMA_CONTROL_RESET);
  write_reg(e, SGDMA_CONTROL, SGDMA_CONTROL_CLEAR_IRQ);
  write_reg(e, SGDMA_STATUS, 0);
  e->irq->lock.release();
  return kos::STATUS_SUCCESS;
}

const av_dmactrlr_ops kCtrlOps = {
    [](av_dmactrlr* c) { sgdma_ctrl_delete(engine_of(c)); },
    [](av_dmactrlr*) {},
    start_session,
    stop_session,
    start_dma,
    stop_dma,
    busy,
};
const av_irq_handler_ops kIrqOps = {nullptr, nullptr, isr, deferred};
const t_power_ops kPowerOps = {nullptr, nullptr, nullptr, nullptr, nullptr, resume};

}  // namespace sgdma
}  // namespace

// The interrupt handler and the power object are only filled in here; this function does not
// register them. The power name points into the engine itself and lives as long as it does.
sgdma_ctrl* sgdma_ctrl_new(t_bar* bar, std::uint32_t base, t_irq* irq, t_dma_xfer* xfer, const t_log* log) {
  sgdma_ctrl* e = pool_new<sgdma_ctrl>();
  if (!e) return nullptr;
  e->ctrl.ops = &sgdma::kCtrlOps;
  e->irq_handler.ops = &sgdma::kIrqOps;
  e->bar = bar;
  e->base = base;
  e->irq = irq;
  e->log = log;
  format(e->name, sizeof e->name, "SGDMA@BAR%u+0x%x", bar->index, base);
  e->power.ops = &sgdma::kPowerOps;
  e->power.name = e->name;
  av_desc_list_pair_init(e->lists, xfer, e->name, log);
  return e;
}

void sgdma_ctrl_delete(sgdma_ctrl* e) {
  if (!e) return;
  av_desc_list_pair_destroy(e->lists);
  pool_delete(e);
}

}  // namespace korva
