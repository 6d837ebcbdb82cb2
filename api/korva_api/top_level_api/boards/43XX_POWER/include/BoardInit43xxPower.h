// The bring-up of the 43xx POWER boards (both generations) and of the 43xx
// SUB boards: the expanders of AI channels 4..7 behind the PCA9546 with
// their trims, then the TMP112 board temperature sensor.
#pragma once

int initKorva_43xx_Power(int board_no);
int init_Korva3_43xx_Power_V2(int board_no);
int initKorva_43xx_Sub(int board_no);
