// The Avalon back end `av_hw_builder`, for boards with PCI vendor 0x1172
// and device 0x0DE4 or 0x0DE6: every hardware object of the board built in
// a fixed order and wired by one table (FIFO, DMA engine, demultiplexer
// line, PIO bits and context of each data channel), the builder's resume
// that places the board-memory rings and turns output FIFOs' channels
// around, and the back-end interface over them.
#pragma once

#include "korva/korva_device.h"

namespace korva {

// The maker the driver's assembly installs for FPGA_AVALON. Null, with a
// line naming the object and nothing left behind, when an object cannot
// be made.
t_backend* av_hw_builder_new(const t_backend_args* args);

}  // namespace korva
