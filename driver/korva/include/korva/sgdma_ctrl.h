// The scatter-gather DMA engine some Avalon boards carry instead of the
// mSGDMA (`sgdma_ctrl`, log name "SGDMA@BAR%d+0x%x"): one control register
// that runs a chain of SGDMA descriptors, two alternating descriptor
// lists. It implements the DMA-controller interface (board to host only)
// and the interrupt-handler interface; its power object resets the engine
// at resume. Every register sequence runs under the device's interrupt
// lock.
#pragma once
#include <cstdint>

#include "korva/av_desc_list.h"
#include "korva/av_dma_ctrl.h"
#include "korva/korva_bar.h"
#include "korva/korva_irq.h"
#include "korva/korva_power.h"

namespace korva {

inline constexpr std::uint32_t SGDMA_STATUS = 0x00;
inline constexpr std::uint32_t SGDMA_CONTROL = 0x10;
inline constexpr std::uint32_t SGDMA_NEXT = 0x20;
inline constexpr std::uint32_t SGDMA_CONTROL_IRQ_ON_ERROR = 0x00000001;
inline constexpr std::uint32_t SGDMA_CONTROL_IRQ_ON_CHAIN = 0x00000008;
inline constexpr std::uint32_t SGDMA_CONTROL_IRQ_ENABLE = 0x00000010;
inline constexpr std::uint32_t SGDMA_CONTROL_RUN = 0x00000020;
inline constexpr std::uint32_t SGDMA_CONTROL_RESET = 0x00010000;
inline constexpr std::uint32_t SGDMA_CONTROL_CLEAR_IRQ = 0x80000000;
inline constexpr std::uint32_t SGDMA_STATUS_CHAIN_DONE = 0x00000008;
inline constexpr std::uint32_t SGDMA_SESSION_BITS =
    SGDMA_CONTROL_IRQ_ON_ERROR | SGDMA_CONTROL_IRQ_ON_CHAIN | SGDMA_CONTROL_IRQ_ENABLE;

struct sgdma_ctrl {
  av_dmactrlr ctrl;  // first: the DMA-controller interface's object
  av_irq_handler irq_handler;
  t_power power;
  char name[32] = {};
  av_desc_list lists[2];
  t_bar* bar = nullptr;
  std::uint32_t base = 0;
  t_irq* irq = nullptr;            // its lock guards every register sequence
  av_dma_done* session = nullptr;  // guarded by the interrupt lock
  // Changed only by start_dma and stop_dma, which the channel serialises.
  std::uint32_t current_list = 0;
  const t_log* log = nullptr;
};

// Null when the pool is exhausted.
sgdma_ctrl* sgdma_ctrl_new(t_bar* bar, std::uint32_t base, t_irq* irq, t_dma_xfer* xfer, const t_log* log);
void sgdma_ctrl_delete(sgdma_ctrl* engine);

}  // namespace korva
