// The init function of the 5212 dSTG boards.
#pragma once

// The LM73 alert pin; then the control-bit pulse, the PCA9554 at hardware
// address 1 on the base-board bus made all outputs, the channel expanders,
// and on bus 0x8000000 one PCA9554 per two described AI channels (hardware
// addresses 0, 1, ...). The result is the last failed step's; a warning
// never replaces an earlier error.
int initKorva_5212dSTG(int nBoardNo);
