// The Avalon board's UART back end: its UART runs on its own once the FPGA
// is up, so stop, reset and start have nothing to do on the board.
#include "korva/korva_async_dma.h"
#include "korva/korva_results.h"

namespace korva {

namespace {
struct av_uart_backend {
  t_async_backend base;  // first: the interface's object
  t_bar* bar = nullptr;  // BAR 2
  std::uint32_t offset = 0x140;
};

std::uint32_t nothing_to_do(t_async_backend*) { return ApiSuccess; }

const t_async_backend_ops kAvUartOps = {
    .del = [](t_async_backend* b) { pool_delete(reinterpret_cast<av_uart_backend*>(b)); },
    .destroy = [](t_async_backend*) {},
    .stop_acquisition = nothing_to_do,
    .reset = nothing_to_do,
    .uart_start = nothing_to_do,
};
}  // namespace

t_async_backend* av_uart_backend_new(t_bar* bar, const t_log* log) {
  auto* b = pool_new<av_uart_backend>();
  if (!b) return nullptr;
  b->base.ops = &kAvUartOps;
  b->base.log = log;
  b->bar = bar;
  return &b->base;
}

}  // namespace korva
