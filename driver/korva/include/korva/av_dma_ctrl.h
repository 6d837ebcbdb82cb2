// The interfaces of the Avalon DMA path: the DMA-controller interface that
// both engines (mSGDMA and SGDMA) and the proxy implement and the Avalon
// DMA channel calls, and the completion consumer an engine tells of a
// finished chain. The engines answer the demultiplexer's interrupt-handler
// interface (`av_irq_handler`), the channel and the strategy the PIO's
// bit consumer (`av_pio_user`). Every interface is a table of operations
// whose slot 0 deletes the object.
#pragma once
#include <cstddef>
#include <cstdint>

#include "korva/av_mm_irq.h"
#include "korva/av_pio.h"
#include "korva/korva_irq.h"
#include "kos/dma.h"

namespace korva {

// 0 board to host (acquisition, frame reception), 1 host to board (analog
// output, transmission).
enum av_direction : std::uint32_t { AV_BOARD_TO_HOST = 0, AV_HOST_TO_BOARD = 1 };

// The completion consumer: the Avalon DMA channel's completion interface.
struct av_dma_done;
struct av_dma_done_ops {
  void (*del)(av_dma_done*);
  void (*none)(av_dma_done*);
  // In the interrupt work item, at passive level, no lock of the engine held.
  void (*dma_completed)(av_dma_done*);
};
struct av_dma_done {
  const av_dma_done_ops* ops = nullptr;
  void* owner = nullptr;
};

// An engine's deferred part: the consumer read under the interrupt lock,
// told after it is released.
void av_dma_done_deliver(t_irq* irq, av_dma_done* const* consumer);

// The DMA-controller interface. Slots 2..6 are present in every
// implementation.
struct av_dmactrlr;
struct av_dmactrlr_ops {
  void (*del)(av_dmactrlr*);
  void (*destroy)(av_dmactrlr*);
  // Remembers the consumer and enables the engine's interrupt.
  void (*start_session)(av_dmactrlr*, av_dma_done* consumer);
  void (*stop_session)(av_dmactrlr*);
  // Moves the list between host memory and the board ring [ring_start,
  // ring_end) from board_address on; answers the board address after the
  // last byte (ring_start when the transfer ends at ring_end).
  std::uint32_t (*start_dma)(av_dmactrlr*, const kos::ScatterGatherList* list, std::uint32_t board_address,
                             std::uint32_t ring_start, std::uint32_t ring_end, std::uint32_t direction);
  // Flag 0: halt and reset the engine; always: the next chain goes into
  // the other descriptor list. At passive level.
  void (*stop_dma)(av_dmactrlr*, std::uint32_t flag);
  std::uint32_t (*busy)(av_dmactrlr*);
};
struct av_dmactrlr {
  const av_dmactrlr_ops* ops = nullptr;
};

// The object a member interface belongs to: the interfaces of the
// demultiplexer and the PIO carry no owner pointer, so each object finds
// itself from its member.
template <typename Owner, typename Member>
Owner* av_owner_of(Member* member, std::size_t offset) {
  return reinterpret_cast<Owner*>(reinterpret_cast<char*>(member) - offset);
}

}  // namespace korva
