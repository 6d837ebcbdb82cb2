// The bring-up of the CAN FD boards ("initKorvaCANFD"): every channel's
// controller core and TCAN1469 transceiver reset, the transceiver loaded with
// its setting through the FPGA's transceiver access block, the cores switched
// into their operating configuration. Bit timing and modes come later, with
// the channel's start.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "CanFDCore.h"

namespace board_init_canfd {

// One register per channel; a channel whose step failed is disengaged and
// left out of every later step on the same list.
using CanFDRegList = std::vector<std::optional<can::CanFDRegAddress>>;

// The registers the steps reach, per channel (BAR 1).
inline constexpr std::uint32_t kCoreModeOffset = 0x04;        // core: write 1 resets, bit 1 set when done
inline constexpr std::uint32_t kCoreRegister68Offset = 0x68;  // core: bit 16 set when done
inline constexpr std::uint32_t kXcvrAccessOffset = 0x04;      // transceiver block: bits 16/17 busy
inline constexpr std::uint32_t kXcvrResetOffset = 0x08;       // transceiver block: bit 0 while the reset runs
inline constexpr std::uint32_t kXcvrReadSelectOffset = 0x0C;  // transceiver block: write 1 starts a read
// The register layout has room for eight channels.
inline constexpr std::uint32_t kMaxCanFDChannels = 8;
// A wait gives up after this many 1 ms pauses (201 reads).
inline constexpr int kCanFDWaitSleeps = 200;

// Each step returns 0 or the merge of its own failures (100010 for every
// failed register access or timed-out wait), logging each failure with its
// channel; no step throws.
int InitKorvaCANFDInitVecs(int nBoardNo, std::uint32_t channels, CanFDRegList& core, CanFDRegList& access,
                           CanFDRegList& reset);
int InitKorvaCANFDReset(int nBoardNo, std::uint32_t channels, CanFDRegList& core, CanFDRegList& reset);
int InitKorvaCANFDResetTransceiverWait(int nBoardNo, std::uint32_t channels, CanFDRegList& reset);
int InitKorvaCANFDSetupTransceiverSelectRd(int nBoardNo, std::uint32_t channels, CanFDRegList& access);
int InitKorvaCANFDSetupTransceiverWaitRd(int nBoardNo, std::uint32_t channels, CanFDRegList& access);
int InitKorvaCANFDSetupTransceiverConfig(int nBoardNo, std::uint32_t channels, CanFDRegList& access);
int InitKorvaCANFDSetupTransceiverWaitWr(int nBoardNo, std::uint32_t channels, CanFDRegList& access);
int InitKorvaCANFDSetupFPGAConfig(int nBoardNo, std::uint32_t channels, CanFDRegList& core);

}  // namespace board_init_canfd

// The whole bring-up over the board's CAN FD channel count: 0 touches
// nothing; otherwise every step runs whatever the earlier ones answered, and
// the answer is the merge of their results.
int initKorvaCANFD(int nBoardNo);
