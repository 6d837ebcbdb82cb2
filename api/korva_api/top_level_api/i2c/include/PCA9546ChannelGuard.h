// A scope guard around accesses behind a PCA9546 multiplexer: the caller
// selects a port and fills the guard; when the scope ends, normally or by
// an exception, the guard deselects every port (control byte 0), whatever
// the selection answered. The deselection's result is not reported.
#pragma once
#include <cstdint>

#include "OnBoardChips.h"

namespace i2c_generic {

struct PCA9546ChannelGuard {
  std::int32_t selected = 0;  // 1 when the selection answered below 1
  std::int32_t board = 0;
  std::uint32_t address = 0;  // 8-bit form
  std::uint32_t busMask = 0;

  PCA9546ChannelGuard(int selectResult, int boardIndex, std::uint32_t muxAddress, std::uint32_t bus)
      : selected(selectResult < 1 ? 1 : 0), board(boardIndex), address(muxAddress), busMask(bus) {}
  PCA9546ChannelGuard(const PCA9546ChannelGuard&) = delete;
  PCA9546ChannelGuard& operator=(const PCA9546ChannelGuard&) = delete;
  ~PCA9546ChannelGuard() {
    try {
      PCA9546::deselectChannels(board, address, busMask);
    } catch (...) {
      // Nothing leaves a destructor.
    }
  }
};

}  // namespace i2c_generic
