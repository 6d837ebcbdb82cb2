// The bring-up of the 52xx LV ACC boards ("init_Korva3_52xx_LV_ACC"): every
// channel's TCA6424 made all outputs with the word 0x3, after a 20 ms pause
// the word 0x020008 and the divider trim, then a pulse of bit 0 of BAR1
// 0x08.
#pragma once

// The merged result of the steps; a channel whose branch cannot be selected
// adds 12121212 and the others are still set up; 100010 when the board's AI
// updater is not the family's (nothing but BAR1 0x140 written).
int init_Korva3_52xx_LV_ACC(int board_no);
