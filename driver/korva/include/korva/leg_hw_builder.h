// The legacy back end `leg_hw_builder`, for boards with PCI vendor 0x1172
// and device 0x0006: the objects of BAR access, board reset, I2C, the DMA
// engines' control register, the interrupt dispatch, the two DMA channels
// and the acquisition context "sync" on channel 0. The frame context of
// channel 1 comes with the frame layer: until then the async table is
// empty and its requests answer that the context is missing.
#pragma once
#include <cstdint>

#include "korva/korva_device.h"
#include "korva/leg_csr_mgr.h"
#include "korva/leg_irq_dispatch.h"

namespace korva {

// The maker the driver's assembly installs for FPGA_LEGACY. Null, with a
// line naming the object and nothing left behind, when an object cannot
// be made.
t_backend* leg_hw_builder_new(const t_backend_args* args);

}  // namespace korva
