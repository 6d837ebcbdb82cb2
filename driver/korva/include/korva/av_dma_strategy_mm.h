// The Avalon stream strategy (`av_dma_strategy_mm`, log name
// "strat:av-stream(%s)"): instead of polling it lets the FPGA raise a
// threshold edge on a PIO bit once a block of packets waits in board
// memory, then moves every whole block in one transfer and goes on after
// each completion while a block waits. It takes the host's commits of an
// output ring too.
//
// Every entry point takes the strategy lock (passive level), which comes
// before the channel's lock; the roller hears of data and overflows after
// it is released.
#pragma once
#include <cstdint>

#include "korva/av_dma_channel.h"
#include "korva/korva_roller.h"

namespace korva {

enum av_stream_state : std::uint32_t {
  AV_STREAM_IDLE = 0,
  AV_STREAM_WAIT_THRESHOLD = 1,
  AV_STREAM_WAIT_DMA = 2,
};

struct av_dma_strategy_mm {
  t_dma_strategy base;  // first: the strategy interface's object
  t_dma_completion completion;
  av_pio_user threshold_user;
  char name[32] = {};
  kos::WaitLock lock;  // guards state and the base's session fields
  std::uint32_t state = AV_STREAM_IDLE;
  av_dma_channel* channel = nullptr;
  av_pio* pio = nullptr;  // the first PIO
  std::uint32_t threshold_bit = 0;
  const t_log* log = nullptr;
};

const char* av_stream_state_name(std::uint32_t state);
// Null when the pool is exhausted.
t_dma_strategy* av_dma_strategy_mm_new(const char* channel_name, av_dma_channel* channel, av_pio* pio,
                                       std::uint32_t threshold_bit, const t_log* log);

}  // namespace korva
