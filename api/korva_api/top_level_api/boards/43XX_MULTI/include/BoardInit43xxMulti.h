// The bring-up of the 43XX_MULTI boards ("initKorva_43xx_Multi") and the
// write of one channel's relay images.
#pragma once
#include <cstdint>

// Control register 0x140; then, when the board's AI updater is the
// 43XX_MULTI one, every channel's relays: base images, all expander pins
// outputs, 20 ms, the pulse images, 20 ms, the base images again, 20 ms;
// per channel the current range from the chip, the CMR and C-trim and the
// power-up of the AD5627R on the channel's port; the base-board expander's
// pins outputs and every channel's control bits. Every step's result is
// merged, the relay writes' too; a channel beyond the variant gives 120012
// and is left alone.
int initKorva_43xx_Multi(int nBoardNo);

namespace hs_multi {

// The TCA6424 and the second TCA6408 of the channel written without reading
// them first. A failed TCA6424 write (positive) leaves the TCA6408 alone
// and is answered; otherwise the TCA6408's code when positive, else 0.
int updateRelaisI2CDevices(int board, bool eightChannel, int channel, std::uint32_t image24, std::uint32_t image8);

// The calibration index of a channel: the channel itself on the four-
// channel board; on the eight-channel board its FPGA location (0, 4, 1, 5,
// 2, 6, 3, 7). 120012 for a channel beyond the variant.
int calibrationIndex(bool eightChannel, int channel, int& index);

}  // namespace hs_multi
