// The interfaces of the Avalon DMA path: the DMA-controller interface that
// both engines (mSGDMA and SGDMA) and the proxy implement and the Avalon
// DMA channel calls; the completion consumer an engine tells of a finished
// chain; the interrupt-handler interface the interrupt demultiplexer
// calls; and the PIO's side of its edge bits (the consumer of a bit and
// what a consumer's owner asks of the PIO). Every interface is a table of
// operations whose slot 0 deletes the object.
#pragma once
#include <cstdint>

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

// What the interrupt demultiplexer calls for its line.
struct av_irq_handler;
struct av_irq_handler_ops {
  void (*del)(av_irq_handler*);
  void (*none)(av_irq_handler*);
  // At interrupt level under the interrupt lock: takes and clears the
  // source's pending bit; 1 when it was set.
  std::uint32_t (*isr)(av_irq_handler*);
  // In the work item at passive level.
  void (*deferred)(av_irq_handler*);
};
struct av_irq_handler {
  const av_irq_handler_ops* ops = nullptr;
  void* owner = nullptr;
};

// The consumer of a PIO edge bit.
struct av_pio_user;
struct av_pio_user_ops {
  void (*del)(av_pio_user*);
  void (*none)(av_pio_user*);
  // In the work item at passive level, after the PIO's lock is released.
  void (*notify)(av_pio_user*, std::uint32_t bit);
};
struct av_pio_user {
  const av_pio_user_ops* ops = nullptr;
  void* owner = nullptr;
};

// What a consumer's owner asks of a PIO: its interface on a bit (0..15)
// and off again. The PIO clears an edge already captured on the bit.
struct av_pio_bits;
struct av_pio_bits_ops {
  void (*attach)(av_pio_bits*, std::uint32_t bit, av_pio_user* user);
  void (*detach)(av_pio_bits*, std::uint32_t bit);
};
struct av_pio_bits {
  const av_pio_bits_ops* ops = nullptr;
};

}  // namespace korva
