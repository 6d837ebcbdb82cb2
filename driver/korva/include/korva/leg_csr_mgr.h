// The control/status register of the legacy FPGA's two DMA engines
// (`leg_csr_mgr`, power object "leg_csr_mgr"): the engines' reset pulse
// and the stop sequence the board's preparation and resume run. The
// channels that start and stop the engines for a session come with them.
#pragma once
#include <cstdint>

#include "korva/korva_bar.h"
#include "korva/korva_common.h"
#include "korva/korva_power.h"

namespace korva {

inline constexpr std::uint32_t LEG_CSR_REG = 0x000;
inline constexpr std::uint32_t LEG_CSR_INIT = 0x300;  // written once at preparation, never read
// Per engine (0 or 1).
inline constexpr std::uint32_t leg_csr_stop_bit(std::uint32_t engine) { return engine ? 0x20u : 0x02u; }
inline constexpr std::uint32_t leg_csr_on_bit(std::uint32_t engine) { return engine ? 0x80u : 0x08u; }
inline constexpr std::uint32_t leg_csr_reset_bit(std::uint32_t engine) { return 0x10000u << engine; }
// What resume answers when the engines do not take their stop bits.
inline constexpr kos::NTSTATUS LEG_CSR_STUCK = static_cast<kos::NTSTATUS>(0x80000288u);

struct leg_csr_mgr {
  t_power power;
  kos::WaitLock lock;
  bool started[2] = {false, false};  // guarded by lock
  t_bar* bar0 = nullptr;
  const t_log* log = nullptr;
};

// Registered as a power object; null when the pool is exhausted.
leg_csr_mgr* leg_csr_mgr_new(t_power_list* powers, const t_log* log, t_bar* bar0);
void leg_csr_mgr_delete(leg_csr_mgr* csr);
// Pulses the engine's reset bit (16 ms).
void leg_csr_reset(leg_csr_mgr* csr, std::uint32_t engine);

}  // namespace korva
