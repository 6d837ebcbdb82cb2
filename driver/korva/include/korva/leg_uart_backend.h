// The legacy board's UART back end of its frame context: the UART feeds
// the frame FIFO while bit 27 of BAR 1 register 0x0C0 is set.
#pragma once
#include "korva/korva_async_dma.h"
#include "korva/korva_bar.h"

namespace korva {

inline constexpr std::uint32_t LEG_UART_REG = 0x0C0;
inline constexpr std::uint32_t LEG_UART_ENABLE = 1u << 27;

// Null when the pool is exhausted.
t_async_backend* leg_uart_backend_new(t_bar* bar1, const t_log* log);

}  // namespace korva
