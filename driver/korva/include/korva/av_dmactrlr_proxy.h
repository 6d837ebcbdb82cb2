// The DMA controller of one Avalon data channel (`av_dmactrlr_proxy`, log
// name "av_dmactrlr_proxy[%d]"): which engine the channel has is known only
// when the hardware is prepared, so the proxy reads the channel's FIFO
// status then (bit 16 set: an mSGDMA, clear: an SGDMA), creates that
// engine and forwards every DMA-controller and interrupt-handler call to
// it until the hardware is released. Its power object is in the device's
// list after the BARs.
#pragma once
#include <cstdint>

#include "korva/av_dma_ctrl.h"
#include "korva/av_fifo.h"
#include "korva/korva_bar.h"
#include "korva/korva_dma_xfer.h"
#include "korva/korva_irq.h"
#include "korva/korva_power.h"

namespace korva {

struct av_dmactrlr_proxy {
  av_dmactrlr ctrl;  // first: the DMA-controller interface's object
  av_irq_handler irq_handler;
  t_power power;
  char name[32] = {};
  std::uint32_t index = 0;
  av_fifo* fifo = nullptr;
  t_dma_xfer* xfer = nullptr;
  t_irq* irq = nullptr;
  t_bar* bar = nullptr;  // BAR 0
  std::uint32_t sgdma_offset = 0, msgdma_offset = 0;
  const t_log* log = nullptr;
  // The engine between prepare and release, null otherwise.
  av_dmactrlr* engine = nullptr;
  av_irq_handler* engine_irq = nullptr;
  t_power* engine_power = nullptr;
};

// Registers the proxy's power object in `powers`.
void av_dmactrlr_proxy_init(av_dmactrlr_proxy* proxy, std::uint32_t index, av_fifo* fifo, t_dma_xfer* xfer, t_irq* irq,
                            t_bar* bar0, std::uint32_t sgdma_offset, std::uint32_t msgdma_offset, t_power_list* powers,
                            const t_log* log);
// Takes the power object out of the list; no engine may be held.
void av_dmactrlr_proxy_destroy(av_dmactrlr_proxy* proxy, t_power_list* powers);
bool av_dmactrlr_proxy_has_engine(const av_dmactrlr_proxy* proxy);

}  // namespace korva
