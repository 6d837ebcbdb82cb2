// The legacy back end: construction in the order the power passes rely on,
// teardown in reverse, the back-end interface and the post-reset hook.
#include "korva/leg_hw_builder.h"

#include "korva/korva_async_dma.h"
#include "korva/korva_can.h"
#include "korva/korva_fatal.h"
#include "korva/korva_sync_dma.h"
#include "korva/leg_dma_channel.h"
#include "korva/leg_stream_strategy.h"
#include "korva/leg_uart_backend.h"
#include "kos/clock.h"
#include "kos/trace.h"

namespace korva {
namespace {

// The post-reset hook: both engines reset and stopped, interrupts off.
struct leg_reset {
  t_post_reset hook;
  t_bar* bar0 = nullptr;
  // The builder's CSR manager, built after this object (it is called only
  // after a board reset, when the back end is complete).
  leg_csr_mgr* const* csr = nullptr;
  const t_log* log = nullptr;
};

// The back end and the objects it owns (null until built).
struct leg_hw_builder {
  t_backend backend;
  t_power_list* powers = nullptr;
  const t_log* log = nullptr;
  t_bar* bars[2] = {nullptr, nullptr};
  leg_reset* reset = nullptr;
  t_i2c_front* i2c = nullptr;
  t_board* board = nullptr;
  t_flash* flash = nullptr;
  t_ram_partition* ram = nullptr;
  leg_csr_mgr* csr = nullptr;
  leg_irq_dispatch* dispatch = nullptr;
  leg_dma_channel* channels[2] = {nullptr, nullptr};
  t_sync_ctx* sync[2] = {nullptr, nullptr};
  t_async_backend* uart = nullptr;
  t_can_backend* can = nullptr;
  t_async_ctx* async[2] = {nullptr, nullptr};
};

leg_hw_builder* of(t_backend* b) { return reinterpret_cast<leg_hw_builder*>(b); }

// ---- post-reset hook

// BAR 0 is mapped: the hook runs from the board's reset, which its
// preparation and the reset request reach only after the BARs'.
std::uint32_t bar0_read(leg_reset* r, std::uint32_t offset) {
  std::uint32_t v = 0;
  if (!t_bar_read32(r->bar0, offset, &v)) kos::fatal(FATAL_LEG_RESET_OUTSIDE_BAR);
  return v;
}

void bar0_write(leg_reset* r, std::uint32_t offset, std::uint32_t value) {
  if (!t_bar_write32(r->bar0, offset, value)) kos::fatal(FATAL_LEG_RESET_OUTSIDE_BAR);
}

// An engine that stays on is the board's fault, not the driver's: the
// device fails and the rest of the sequence still runs, so interrupts end
// up off.
void wait_engine_off(leg_reset* r, std::uint32_t engine) {
  for (int i = 0; i < 199; ++i) {
    if (!(bar0_read(r, LEG_CSR_REG) & leg_csr_on_bit(engine))) return;
    kos::stallUs(10);
  }
  log_error(r->log, "board reset: DMA#%u stays on", engine);
  korva_fail_device(r->bar0->device, r->log, "a DMA engine stays on after the board reset");
}

void after_board_reset(t_post_reset* hook) {
  auto* r = reinterpret_cast<leg_reset*>(hook);
  leg_csr_reset(*r->csr, 0);
  leg_csr_reset(*r->csr, 1);
  bar0_write(r, LEG_ENGINE_RESET_REG, 1);
  // An engine reset that does not end is left to the stop below, which
  // sees whether the engines answer.
  for (int i = 0; i < 100 && (bar0_read(r, LEG_ENGINE_RESET_REG) & 1); ++i) kos::stallUs(10);
  bar0_write(r, LEG_CSR_REG, leg_csr_stop_bit(0));
  wait_engine_off(r, 0);
  bar0_write(r, LEG_CSR_REG, leg_csr_stop_bit(1));
  wait_engine_off(r, 1);
  bar0_write(r, LEG_CSR_REG, 0);
  bar0_write(r, LEG_IRQ_ENABLE_REG, 0);
}

// ---- teardown

// Frees what exists, newest first, and takes the power objects out of the
// device's list: used both when a construction step fails and when the
// device goes away.
void free_async_backend(t_async_backend* backend) {
  if (!backend) return;
  backend->ops->destroy(backend);
  backend->ops->del(backend);
}

void teardown(leg_hw_builder* b) {
  // The frame context borrows the UART and CAN back ends: it goes first.
  t_async_dma_delete(b->async[0]);
  if (b->can) free_async_backend(t_can_backend_base(b->can));
  free_async_backend(b->uart);
  t_sync_dma_delete(b->sync[0]);
  for (int i = 1; i >= 0; --i) leg_dma_channel_delete(b->channels[i]);
  if (b->dispatch) power_unregister(b->powers, &b->dispatch->power);
  leg_irq_dispatch_delete(b->dispatch);
  if (b->csr) power_unregister(b->powers, &b->csr->power);
  leg_csr_mgr_delete(b->csr);
  t_ram_partition_unsupported_delete(b->ram);
  t_flash_unsupported_delete(b->flash);
  if (b->board) power_unregister(b->powers, &b->board->power);
  t_board_delete(b->board);
  if (b->i2c) power_unregister(b->powers, &b->i2c->master->power);
  t_i2c_delete(b->i2c);
  pool_delete(b->reset);
  for (int i = 1; i >= 0; --i) {
    if (!b->bars[i]) continue;
    power_unregister(b->powers, &b->bars[i]->power);
    t_bar_delete(b->bars[i]);
  }
  pool_delete(b);
}

void destroy(t_backend* backend) {
  // Release hardware unmapped the BARs; one still mapped would be freed
  // while the register space is in use.
  for (t_bar* bar : of(backend)->bars)
    if (bar->mapped) kos::fatal(FATAL_LEG_BAR_MAPPED_AT_DESTROY);
}

// The registers another process may write while one owns a context of the
// board: none. BAR 0 holds the DMA engines and the interrupts, BAR 1 the
// reset requests, the acquisition words, the UART and the SPI master of the
// CAN controllers beside the board's other blocks.
const t_open_register* open_registers(std::uint32_t* n) {
  *n = 0;
  return nullptr;
}

const t_backend_ops kOps = {
    [](t_backend* b) { teardown(of(b)); },
    destroy,
    [](t_backend* b, std::uint32_t* n) -> t_bar* const* {
      *n = 2;
      return of(b)->bars;
    },
    [](t_backend* b) { return of(b)->i2c; },
    [](t_backend* b) { return of(b)->board; },
    [](t_backend* b) { return of(b)->flash; },
    [](t_backend* b) -> t_sync_ctx* const* { return of(b)->sync; },
    [](t_backend* b) -> t_async_ctx* const* { return of(b)->async; },
    [](t_backend*) -> t_canfd_tx* { return nullptr; },
    [](t_backend* b) { return &of(b)->reset->hook; },
    [](t_backend* b) { return of(b)->ram; },
    [](t_backend*, std::uint32_t* n) { return open_registers(n); },
};

bool built(leg_hw_builder* b, const void* object, const char* name) {
  if (object) return true;
  log_error(b->log, "legacy back end: cannot create %s", name);
  teardown(b);
  return false;
}

}  // namespace

t_backend* leg_hw_builder_new(const t_backend_args* args) {
  leg_hw_builder* b = pool_new<leg_hw_builder>();
  if (!b) {
    log_error(args->log, "legacy back end: cannot create %s", "leg_hw_builder");
    return nullptr;
  }
  b->backend.ops = &kOps;
  b->powers = args->powers;
  b->log = args->log;
  // 1. the BARs
  for (std::uint32_t i = 0; i < 2; ++i) {
    b->bars[i] = t_bar_new(args->device, args->powers, args->log, i);
    if (!built(b, b->bars[i], i ? "BAR#1" : "BAR#0")) return nullptr;
  }
  // 2. reset, I2C, board, flash, RAM partition
  b->reset = pool_new<leg_reset>();
  if (!built(b, b->reset, "leg_reset")) return nullptr;
  b->reset->hook.after_reset = after_board_reset;
  b->reset->bar0 = b->bars[0];
  b->reset->csr = &b->csr;
  b->reset->log = args->log;
  b->i2c = t_i2c_new(args->powers, args->log, b->bars[1]);
  if (!built(b, b->i2c, "t_i2c_wb")) return nullptr;
  b->board = t_board_new(args->powers, args->log, b->bars[1], b->i2c, &b->reset->hook, args->owners);
  if (!built(b, b->board, "t_board")) return nullptr;
  b->flash = t_flash_unsupported_new(args->log);
  if (!built(b, b->flash, "flash")) return nullptr;
  b->ram = t_ram_partition_unsupported_new(args->log);
  if (!built(b, b->ram, "RAM partition")) return nullptr;
  // 3. the CSR manager
  b->csr = leg_csr_mgr_new(args->powers, args->log, b->bars[0]);
  if (!built(b, b->csr, "leg_csr_mgr")) return nullptr;
  // 4. the interrupt dispatch, the consumer of the device's interrupt
  b->dispatch = leg_irq_dispatch_new(args->irq, args->powers, args->log, b->bars[0]);
  if (!built(b, b->dispatch, "leg_irq_dispatch")) return nullptr;
  // 5. the DMA channels
  for (std::uint32_t i = 0; i < 2; ++i) {
    b->channels[i] = leg_dma_channel_new(i, args->device, args->log, b->bars[0], b->csr, b->dispatch);
    if (!built(b, b->channels[i], i ? "DMA channel 1" : "DMA channel 0")) return nullptr;
  }
  // 6. the acquisition context "sync" on channel 0 (it takes the strategy)
  t_dma_strategy* strategy = leg_stream_strategy_new("sync", &b->channels[0]->channel, args->log);
  if (!built(b, strategy, "leg_stream_strategy")) return nullptr;
  b->sync[0] = t_sync_dma_new("sync", strategy, &b->channels[0]->channel, args->session_counter, args->owners,
                              args->device, args->log);
  if (!built(b, b->sync[0], "sync")) return nullptr;
  // 7. the UART and CAN back ends, and the frame context "async#0" on
  // channel 1 with them (it makes its own timer-poll strategy)
  b->uart = leg_uart_backend_new(b->bars[1], args->log);
  if (!built(b, b->uart, "leg_uart_backend")) return nullptr;
  b->can = t_can_backend_new(b->bars[1], args->log);
  if (!built(b, b->can, "t_can_backend")) return nullptr;
  b->async[0] = t_async_dma_new("async#0", &b->channels[1]->channel, b->can, b->uart, args->session_counter,
                                args->owners, args->device, args->log);
  if (!built(b, b->async[0], "async#0")) return nullptr;
  return &b->backend;
}

}  // namespace korva
