// The passes the update commands and the acquisition start run, as one
// table: the library's wiring installs the providers, tests install
// recorders. A pass the installed table leaves empty answers 100011
// (ERR_FUNCTION_NOT_IMPLEMENTED). Installed before the first command runs
// and not changed while commands run, so calls read it without a lock.
#pragma once
#include <cstdint>
#include <functional>
#include <type_traits>

#include "vmpxi_api_codes.h"

namespace board_commands {

// The channel argument that addresses every channel of a type.
inline constexpr int32_t kAllChannels = 100000;

struct UpdatePasses {
  // The signal-routing registers of a routing group (0x8000, 0x4000) or of
  // one routing signal (0x35, 0xC1, 0xC2, 0xD1, 0xD2), and the board-type
  // hook of the routing updater.
  std::function<int(int board, int32_t group)> routingGroup;
  std::function<int(int board, int32_t signal)> routingSignal;
  std::function<int(int board)> routingBoardTypeHook;
  // The external clock and trigger input filters.
  std::function<int(int board)> acqExtFilter;
  // The acquisition clock path, then the ADC control register.
  std::function<int(int board)> clockPath;
  std::function<int(int board)> adcControl;
  // The CAN and CAN FD channel passes (a channel or 100000 for all).
  std::function<int(int board, int32_t channel)> canChannels;
  std::function<int(int board, int32_t channel)> canFdChannels;
  // The FPGA linear gain and offset scaling from the calibration data (a
  // channel or 100000 for all).
  std::function<int(int board, int32_t channel)> calData;
  // The trigger threshold DACs of all counter channels.
  std::function<int(int board)> thresholdDacs;
};

void installUpdatePasses(UpdatePasses passes);
const UpdatePasses& installedUpdatePasses();

// Runs one pass of the installed table; 100011 when it is empty.
template <class... Args>
int runPass(const std::function<int(int, Args...)>& pass, int board, std::type_identity_t<Args>... args) {
  return pass ? pass(board, args...) : ERR_FUNCTION_NOT_IMPLEMENTED;
}

}  // namespace board_commands
