// Register access of the Avalon DMA path's blocks. Every block lies within
// its BAR (an access outside it is a broken invariant); a read of all ones
// is a board that no longer answers (surprise removal): the device fails
// once, with the line naming the block, and the caller gives up what it
// was doing instead of acting on the value.
#pragma once
#include <cstdint>

#include "korva/korva_bar.h"

namespace korva {

inline constexpr std::uint32_t AV_BOARD_GONE = 0xFFFFFFFF;

// False when the board is gone (the device then is failed).
bool av_read(t_bar* bar, std::uint32_t offset, std::uint32_t* value, const t_log* log, const char* who);
void av_write(t_bar* bar, std::uint32_t offset, std::uint32_t value);
// Fails the device unless it already failed, naming the block.
void av_board_gone(t_bar* bar, const t_log* log, const char* who);

}  // namespace korva
