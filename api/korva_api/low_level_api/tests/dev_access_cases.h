// The arguments the tests of the device-access tables share: frame memory
// of a given frame size, CAN channel settings of a mode (with a second flag
// that is not sent) and a CAN frame on a port.
#pragma once
#include <cstdint>

#include "DevAccess.h"

namespace korva_test {

inline CanFrameMemory frameMemory(std::uint32_t frameWords) { return {0x10000, frameWords, 8}; }

inline BOARD_CAN_CHANNEL_PROP_EX canSettings(std::uint32_t mode) {
  BOARD_CAN_CHANNEL_PROP_EX settings;
  settings.Cnf1 = 10;
  settings.Cnf2 = 20;
  settings.Cnf3 = 30;
  settings.ListenOnly = 1;
  settings.Flag2 = 5;  // not sent with the first flag
  settings.Mode = mode;
  return settings;
}

inline CanFrameFields canFrame(std::uint32_t port) {
  CanFrameFields frame;
  frame.port = port;
  frame.id = 0x12;
  frame.length = 1;
  frame.data[0] = 0x34;
  return frame;
}

}  // namespace korva_test
