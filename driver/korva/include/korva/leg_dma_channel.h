// The legacy DMA channel (`leg_dma_channel`, log name "dma channel"): the
// DMA-channel interface over one engine of the legacy FPGA, its
// descriptor table and a transfer object, with the engine's interrupts
// bound to the channel's session while it lasts.
#pragma once
#include <cstdint>

#include "korva/korva_dma_xfer.h"
#include "korva/korva_roller.h"
#include "korva/leg_csr_mgr.h"
#include "korva/leg_desc_table.h"
#include "korva/leg_irq_dispatch.h"

namespace korva {

inline constexpr std::uint32_t leg_fill_level_reg(std::uint32_t engine) { return engine ? 0x028u : 0x024u; }
// What bytes_available reports at most: the transfer object's length.
inline constexpr std::uint64_t LEG_FILL_LIMIT = 0x7FFE00;

enum leg_channel_state : std::uint32_t { LEG_CHANNEL_IDLE = 0, LEG_CHANNEL_SESSION = 1, LEG_CHANNEL_DMA = 2 };

struct leg_dma_channel {
  t_dma_channel channel;  // first: the interface's object (and its user)
  const t_log* log = nullptr;
  leg_irq_target irq_user;
  // Serialises requests and completions; taken before the CSR manager's
  // lock and the interrupt lock. Guards state and session_token.
  kos::WaitLock lock;
  std::uint32_t state = LEG_CHANNEL_IDLE;
  std::uint64_t session_token = 0;
  std::uint32_t index = 0;
  leg_irq_dispatch* dispatch = nullptr;
  t_bar* bar0 = nullptr;
  leg_csr_mgr* csr = nullptr;
  leg_desc_table table;
  t_dma_xfer xfer;
};

const char* leg_channel_state_name(std::uint32_t state);
// Null when the pool is exhausted (a failure of the transfer object's
// framework objects is fatal, as for every transfer object).
leg_dma_channel* leg_dma_channel_new(std::uint32_t engine, KORVA_DEVICE_OBJECT* device, const t_log* log, t_bar* bar0,
                                     leg_csr_mgr* csr, leg_irq_dispatch* dispatch);
// The channel must be idle.
void leg_dma_channel_delete(leg_dma_channel* channel);

}  // namespace korva
