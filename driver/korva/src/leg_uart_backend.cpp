// The legacy board's UART back end.
#include "korva/leg_uart_backend.h"

#include "korva/korva_results.h"

namespace korva {

namespace {
// Switches the legacy board's UART on and off through one enable bit in a BAR 1 register, behind
// the asynchronous back-end interface, where stopping and resetting both clear that bit.
struct leg_uart_backend {
  t_async_backend base;  // first: the interface's object
  t_bar* bar1 = nullptr;
};

t_bar* bar_of(t_async_backend* b) { return reinterpret_cast<leg_uart_backend*>(b)->bar1; }

// The register is read first so that its other bits keep their values; if the read fails, nothing
// is written.
std::uint32_t uart_enable(t_async_backend* b, bool on) {
  std::uint32_t v = 0;
  if (!t_bar_read32(bar_of(b), LEG_UART_REG, &v)) return ApiInvalidRegister;
  v = on ? v | LEG_UART_ENABLE : v & ~LEG_UART_ENABLE;
  return t_bar_write32(bar_of(b), LEG_UART_REG, v) ? ApiSuccess : ApiInvalidRegister;
}

std::uint32_t uart_off(t_async_backend* b) { return uart_enable(b, false); }

const t_async_backend_ops kLegUartOps = {
    .del = [](t_async_backend* b) { pool_delete(reinterpret_cast<leg_uart_backend*>(b)); },
    .destroy = [](t_async_backend*) {},
    .stop_acquisition = uart_off,
    .reset = uart_off,
    .uart_start = [](t_async_backend* b) { return uart_enable(b, true); },
};
}  // namespace

t_async_backend* leg_uart_backend_new(t_bar* bar1, const t_log* log) {
  auto* b = pool_new<leg_uart_backend>();
  if (!b) return nullptr;
  b->base.ops = &kLegUartOps;
  b->base.log = log;
  // The BAR is borrowed: del frees only this object.
  b->bar1 = bar1;
  return &b->base;
}

}  // namespace korva
