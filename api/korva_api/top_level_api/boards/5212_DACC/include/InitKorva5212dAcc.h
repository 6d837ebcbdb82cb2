// The init function of the 5212 dACC boards.
#pragma once

// The LM73 alert pin; then the base-board bus, the channel expanders, the
// control-bit pulse, the base-board PCA9554, the front ends, the
// common-mode trims by the board's own strategy and the counter DACs. The
// result is the last failed step's; a warning never replaces an earlier
// error.
int initKorva_5212dACC(int nBoardNo);
