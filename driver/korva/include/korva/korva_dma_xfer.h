// The DMA transfer object: one ring reservation (one or two chunks of the
// application's locked buffer) turned into the scatter/gather lists a DMA
// channel writes into its descriptors. It builds the partial descriptor
// lists, backs off when the framework finds a region too fragmented, and
// hands the transfer over in the stages the framework cuts. Called at
// passive level under the channel's lock, since it waits for the
// framework's program-DMA callback.
#pragma once
#include <cstddef>
#include <cstdint>

#include "korva/korva_common.h"
#include "korva/korva_ringbuf.h"
#include "kos/dma.h"
#include "kos/sync.h"

namespace korva {

enum t_dma_xfer_state : std::uint32_t { XFER_IDLE = 0, XFER_BUSY = 1, XFER_LINGER = 2 };

struct t_dma_xfer {
  std::uint32_t state = XFER_IDLE;
  const char* name = nullptr;
  std::uint32_t direction = 0;              // 0 the board writes the buffer, 1 it reads it
  t_mem* memory = nullptr;                  // of the running transfer
  t_ring_chunks remaining;                  // not yet handed to a transaction
  t_ring_chunks current;                    // of the transaction in progress
  kos::ScatterGatherList list{0, nullptr};  // from the last program-DMA callback
  kos::DmaEnabler* enabler = nullptr;
  kos::DmaTransaction* transaction = nullptr;
  kos::Event programmed;  // set by the program-DMA callback
  kos::Mdl* first = nullptr;
  kos::Mdl* second = nullptr;
  KORVA_DEVICE_OBJECT* device = nullptr;
  const t_log* log = nullptr;
};

// The legacy channel's figures: its descriptor table.
inline constexpr std::size_t LEG_XFER_MAX_LENGTH = 0x7FFE00;
inline constexpr std::size_t LEG_XFER_MAX_ELEMENTS = 128;
// The Avalon channel's.
inline constexpr std::size_t AVALON_XFER_MAX_LENGTH = 0x7FFE000;
inline constexpr std::size_t AVALON_XFER_MAX_ELEMENTS = 32768;

const char* t_dma_xfer_state_name(std::uint32_t state);
// Any failure is fatal.
void t_dma_xfer_init(t_dma_xfer* xfer, const char* name, std::size_t max_length, std::size_t max_sg_elements,
                     KORVA_DEVICE_OBJECT* device, const t_log* log);
// Frees the framework objects; the object must be idle.
void t_dma_xfer_destroy(t_dma_xfer* xfer);
const kos::ScatterGatherList* t_dma_xfer_start(t_dma_xfer* xfer, t_mem* memory, const t_ring_chunks* reservation);
// The next list, or null when the reservation is fully moved.
const kos::ScatterGatherList* t_dma_xfer_complete(t_dma_xfer* xfer);
void t_dma_xfer_stop(t_dma_xfer* xfer);
void t_dma_xfer_assert_idle(t_dma_xfer* xfer);
std::uint32_t t_dma_xfer_direction(const t_dma_xfer* xfer);

}  // namespace korva
