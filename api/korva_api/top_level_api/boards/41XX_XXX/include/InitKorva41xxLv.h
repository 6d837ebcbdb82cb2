// The init functions of the 4130 LV boards, which the board descriptions of
// the family name in their init sequences.
#pragma once

// The LM73 alert pin, control register 0x140, every AI channel's TCA6424
// (all outputs, control word 0x10000), then the common-mode and C-trims.
// Results merged, the two trims taken (a later warning never replaces an
// earlier error). A failed direction write still writes the channel's
// data; a channel beyond the eighth is refused (100010).
int initKorva_4130LV(int nBoardNo);

// As initKorva_4130LV, with the control register written without the
// bring-up lock and a channel whose direction write failed left without its
// data write; then the two PCA9554 (hardware addresses 1 and 3, the latter
// pulsing its six low outputs for 10 ms) and the DAC7678 (hardware address
// 2, all channels powered up, internal reference on) on bus 0x8000000.
// Every result merged.
int initKorva_4130LV_L1B(int nBoardNo);
