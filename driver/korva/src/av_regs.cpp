// Register access of the Avalon DMA path's blocks, and the engines' shared
// completion delivery.
#include "korva/av_regs.h"

#include "korva/av_dma_ctrl.h"
#include "korva/av_dma_fatal.h"
#include "kos/trace.h"

namespace korva {

bool av_read(t_bar* bar, std::uint32_t offset, std::uint32_t* value, const t_log* log, const char* who) {
  if (!t_bar_read32(bar, offset, value)) kos::fatal(FATAL_AV_REGISTER_OUTSIDE_BAR);
  if (*value != AV_BOARD_GONE) return true;
  av_board_gone(bar, log, who);
  return false;
}

void av_write(t_bar* bar, std::uint32_t offset, std::uint32_t value) {
  if (!t_bar_write32(bar, offset, value)) kos::fatal(FATAL_AV_REGISTER_OUTSIDE_BAR);
}

void av_board_gone(t_bar* bar, const t_log* log, const char* who) {
  if (korva_device_failed(bar->device)) return;
  char what[96];
  format(what, sizeof what, "%s reads 0x%x: the board is gone", who, AV_BOARD_GONE);
  korva_fail_device(bar->device, log, what);
}

void av_dma_done_deliver(t_irq* irq, av_dma_done* const* consumer) {
  irq->lock.acquire();
  av_dma_done* c = *consumer;
  irq->lock.release();
  if (c) c->ops->dma_completed(c);
}

}  // namespace korva
