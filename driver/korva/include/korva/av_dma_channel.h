// The Avalon DMA channel (`av_dma_channel`, log name "dma-channel(%s)"):
// the DMA-channel interface of the sample path over one board-memory FIFO,
// the channel's DMA controller and transfer object, and the PIO bit that
// reports the FIFO's overflow (input) or underflow (output). Transfers
// cover whole packets and never cross the board ring's end.
//
// Locks, in order: the channel lock (passive level; the operations,
// completions and notifications), then the pointer spin lock (the five
// ring pointers, also read by the strategy's commits). Users are told
// after the channel lock is released.
#pragma once
#include <cstdint>

#include "korva/av_dma_ctrl.h"
#include "korva/av_fifo.h"
#include "korva/korva_dma_xfer.h"
#include "korva/korva_roller.h"

namespace korva {

enum av_channel_state : std::uint32_t { AV_CHANNEL_IDLE = 0, AV_CHANNEL_SESSION = 1, AV_CHANNEL_DMA = 2 };

struct av_dma_channel {
  t_dma_channel channel;  // first: the interface's object (and its user)
  const t_log* log = nullptr;
  av_dma_done done;           // given to the DMA controller
  av_pio_user overflow_user;  // given to the PIO
  char name[32] = {};
  kos::WaitLock lock;  // guards state and token
  std::uint32_t state = AV_CHANNEL_IDLE;
  std::uint64_t token = 0;  // 0 outside a session
  // Board addresses, all 0 outside a session; guarded by ptr_lock.
  kos::SpinLock ptr_lock;
  std::uint32_t buffer_start = 0, buffer_end = 0;  // the ring, end exclusive
  std::uint32_t packet_size = 0;
  std::uint32_t driver_ptr = 0;       // up to where data moved
  std::uint32_t write_until_ptr = 0;  // output: up to where the host committed
  av_fifo* fifo = nullptr;
  av_pio* pio = nullptr;           // the first PIO
  std::int32_t overflow_bit = -1;  // negative: none
  av_dmactrlr* ctrl = nullptr;
  t_dma_xfer* xfer = nullptr;  // its direction is the channel's
};

const char* av_channel_state_name(std::uint32_t state);
// Null when the pool is exhausted.
av_dma_channel* av_dma_channel_new(const char* channel_name, av_fifo* fifo, av_pio* pio, std::int32_t overflow_bit,
                                   av_dmactrlr* ctrl, t_dma_xfer* xfer, const t_log* log);
// The channel must be idle.
void av_dma_channel_delete(av_dma_channel* channel);
bool av_dma_channel_idle(av_dma_channel* channel);
std::uint32_t av_dma_channel_direction(const av_dma_channel* channel);
// Output channels: the host committed bytes into the ring the board reads.
void av_dma_channel_commit_write(av_dma_channel* channel, std::uint64_t bytes);
// The five pointers in the debug log (output channels only).
void av_dma_channel_dump(av_dma_channel* channel);

}  // namespace korva
