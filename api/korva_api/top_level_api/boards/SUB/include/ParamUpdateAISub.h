// The SUB modules with a switchable front end, as the 43xx POWER and SUB
// channel updaters set them while they update a channel whose TEDS carries
// template 57: the current transducer's two I/O ports on its DS2406, the
// voltage module's range byte in an FPGA register of the board. Each
// object is built for one call.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "BoardProp.h"

namespace paramupdateai {

// The "AmplifierType" of a template-57 module that is a current transducer;
// every other is a voltage module.
inline constexpr int kSubCurrentTransducer = 13;

class ParamUpdateAISubCT {
 public:
  // romcode: the raw ROM code of the channel's DS2406, as the channel-module
  // document holds it ("AI<n>/PortIOROMCodeRaw").
  ParamUpdateAISubCT(int board, int channel, std::vector<std::uint8_t> romcode)
      : board_(board), channel_(channel), romcode_(std::move(romcode)) {}

  // Port 0 on unless the input type is "DIFF", port 1 on for a hardware
  // range below 1 A. Writes them through the board's TEDS access only when
  // they differ from the ports of the channel's cached DS2406, and keeps
  // them there once written. 0 without a cached DS2406 of that ROM code;
  // 100010 (logged) when the board has no TEDS access; else the write's
  // result, the cache unchanged after a failure so that the next update
  // tries again.
  int updateIOPorts(const BOARD_AI_CHANNEL_PROP& record);

 private:
  int board_;
  int channel_;
  std::vector<std::uint8_t> romcode_;
};

class ParamUpdateAISubXV {
 public:
  ParamUpdateAISubXV(int board, int channel) : board_(board), channel_(channel) {}

  // The range code of the hardware range maximum (1 V: 3, 10 V: 2, 100 V:
  // 1, 1000 V: 0), bit 7 for auto-ranging, into the channel's byte lane of
  // BAR1 0x340 (AI0..AI3) or 0x344 (AI4..AI7); the other lanes kept. 100010
  // (logged) for another range, a channel outside 0..7 or a register that
  // cannot be read or written; nothing written then.
  int updateRange(const BOARD_AI_CHANNEL_PROP& record);

 private:
  int board_;
  int channel_;
};

}  // namespace paramupdateai
