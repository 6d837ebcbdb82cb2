// The bring-up of the 43xx ACC boards ("initKorva_43xx_ACC") and the write
// of one channel's relay images.
#pragma once
#include <cstdint>

// Control register 0x140; then, when the board's AI updater is the 43xx ACC
// one, every channel's relays: base images, all expander pins outputs,
// 20 ms, the pulse images, 20 ms, the base images again, 20 ms; then per
// channel the CMR trim and (unless it failed) the C-trim. Every step's
// result is merged, the relay-image writes' too.
int initKorva_43xx_ACC(int nBoardNo);

namespace korva_43xx_acc {

// The TCA6424 (24-bit image) and the second TCA6408 (8-bit image) of the
// channel written without reading them first. A failed TCA6424 write
// (positive code) leaves the TCA6408 alone and is answered; otherwise the
// TCA6408's code when positive, else 0 (warnings are logged only).
int updateRelaisI2CDevices(int nBoardNo, int channel, const std::uint32_t* image24, const std::uint32_t* image8);

}  // namespace korva_43xx_acc
