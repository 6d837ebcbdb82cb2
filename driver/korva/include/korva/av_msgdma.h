// The modular SG-DMA engine of an Avalon data channel (`av_msgdma`, log
// name "mSGDMA@BAR%d+0x%x"): a dispatcher with a descriptor prefetcher in
// BAR 0 that walks a chain of two alternating descriptor lists. It
// implements the DMA-controller interface and the interrupt-handler
// interface; its power object resets the engine at resume.
//
// Register sequences run under the device's interrupt lock, so they never
// interleave with the interrupt routine; the polls that wait for a reset
// to end run at passive level with the lock released (a reset can take
// 100 ms, far too long to keep the interrupt out).
#pragma once
#include <cstdint>

#include "korva/av_desc_list.h"
#include "korva/av_dma_ctrl.h"
#include "korva/korva_bar.h"
#include "korva/korva_irq.h"
#include "korva/korva_power.h"

namespace korva {

// Offsets from the engine's base.
inline constexpr std::uint32_t MSGDMA_DISPATCHER_STATUS = 0x00;
inline constexpr std::uint32_t MSGDMA_DISPATCHER_CONTROL = 0x04;
inline constexpr std::uint32_t MSGDMA_PREFETCHER_CONTROL = 0x20;
inline constexpr std::uint32_t MSGDMA_PREFETCHER_NEXT = 0x24;
inline constexpr std::uint32_t MSGDMA_PREFETCHER_STATUS = 0x30;
// Dispatcher status and control.
inline constexpr std::uint32_t MSGDMA_STATUS_STOPPED = 1u << 5;
inline constexpr std::uint32_t MSGDMA_STATUS_RESETTING = 1u << 6;
inline constexpr std::uint32_t MSGDMA_CONTROL_STOP = 1u << 0;
inline constexpr std::uint32_t MSGDMA_CONTROL_RESET = 1u << 1;
// Prefetcher control and status.
inline constexpr std::uint32_t MSGDMA_PREFETCH_RUN = 1u << 0;
inline constexpr std::uint32_t MSGDMA_PREFETCH_RESET = 1u << 2;
inline constexpr std::uint32_t MSGDMA_PREFETCH_IRQ_ENABLE = 1u << 3;
inline constexpr std::uint32_t MSGDMA_PREFETCH_IRQ_PENDING = 1u << 0;
// Poll budgets.
inline constexpr std::uint32_t MSGDMA_RESET_POLLS = 10000;  // 10 us apart
inline constexpr std::uint32_t MSGDMA_RUN_POLLS = 99;       // no delay
inline constexpr std::uint32_t MSGDMA_STOP_POLLS = 100;     // 10 us apart
inline constexpr std::uint32_t MSGDMA_POLL_US = 10;

struct av_msgdma {
  av_dmactrlr ctrl;  // first: the DMA-controller interface's object
  av_irq_handler irq_handler;
  t_power power;
  char name[32] = {};
  t_bar* bar = nullptr;
  std::uint32_t base = 0;
  std::uint32_t prefetcher = 0;  // base + 0x20
  t_irq* irq = nullptr;          // its lock is the interrupt lock
  av_desc_list lists[2];
  // Changed only by start_dma and stop_dma, which the channel serialises.
  std::uint32_t current = 0;
  av_dma_done* consumer = nullptr;  // guarded by the interrupt lock
  const t_log* log = nullptr;
};

// Null when the pool is exhausted. The lists take their common buffers
// from the transfer object's enabler.
av_msgdma* av_msgdma_new(t_bar* bar, std::uint32_t base, t_irq* irq, t_dma_xfer* xfer, const t_log* log);
void av_msgdma_delete(av_msgdma* engine);

}  // namespace korva
