// The legacy back end `leg_hw_builder`, for boards with PCI vendor 0x1172
// and device 0x0006: the objects of BAR access, board reset, I2C and the
// DMA engines' control register, and the back-end interface over them.
// Its interrupt dispatch, DMA channels and contexts are not part of this
// build: both context tables are empty, so every context request answers
// that the context is missing.
#pragma once
#include <cstdint>

#include "korva/korva_device.h"
#include "korva/leg_csr_mgr.h"

namespace korva {

// BAR 0 registers the reset object uses.
inline constexpr std::uint32_t LEG_IRQ_ENABLE_REG = 0x100;
inline constexpr std::uint32_t LEG_ENGINE_RESET_REG = 0x208;  // bit 0, clears itself

// The maker the driver's assembly installs for FPGA_LEGACY. Null, with a
// line naming the object and nothing left behind, when an object cannot
// be made.
t_backend* leg_hw_builder_new(const t_backend_args* args);

}  // namespace korva
