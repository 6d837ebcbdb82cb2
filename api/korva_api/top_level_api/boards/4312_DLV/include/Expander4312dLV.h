// The central TCA6424 expander of the 4312 dLV boards (8-bit address 0x44 on
// I2C bus 0x10000) and the one place its output image is put together.
//
// Output bits: 0..15 the input switches (one per channel on the 16-channel
// board, one per channel pair on the 32-channel board), 16 and 21 as the
// channels' contribution words carry them, 17..19 the source selection,
// 20 the CAN termination (0 switches it on), 22 and 23 the identification
// LED. The AI updater, the ID-LED updater and the CAN termination updater
// all write the image composed here, so none of them drops another's bits.
#pragma once
#include <cstdint>

namespace expander_4312 {

inline constexpr int kAddress = 0x44;
inline constexpr std::uint32_t kBus = 0x10000;
inline constexpr std::uint32_t kSwitchBits = 0xFFFF;
inline constexpr std::uint32_t kCopiedBits = 0x210000;  // bits 16 and 21
inline constexpr std::uint32_t kSourceBits = 0xE0000;
inline constexpr std::uint32_t kTerminationOff = 0x100000;
inline constexpr std::uint32_t kLedBits = 0xC00000;

// The LED bits of a colour code (0 → 0xC00000, 1 → 0x800000, 2 → 0x400000,
// 3 → 0); false for any other colour.
bool ledBits(std::uint32_t colour, std::uint32_t& bits);

// The LED bits last written to the board's expander (colour 2 until the
// LED is set); kept per board index, under the API lock.
std::uint32_t lastLedBits(int board);
void rememberLedBits(int board, std::uint32_t bits);

// The board's expander image: the OR of the AI channels' contribution
// words (switches and bits 16 and 21), the source selection of the board's
// AI updater (its short selection while any channel is "Short", else its
// analog-reference selection; none without a 4312 updater), the
// termination of CAN channel 0 (off without a CAN channel) and the LED bits.
std::uint32_t composeImage(int board, std::uint32_t led);

// Writes composeImage(board, led) to the expander; the bus result.
int writeImage(int board, std::uint32_t led);

}  // namespace expander_4312
