// The init function of the 4326 dACC boards.
#pragma once

// The LM73 alert pin; then (results taken) the base-board bus, the channel
// expanders, the control-bit pulse, the base-board PCA9554, the front ends
// and the base-board bus again; then (results merged) every channel's
// common-mode trim loaded into the shared AD5245 while that channel alone
// has expander outputs 12 and 13 high, every expander's outputs restored,
// and the counter DACs. A channel whose expander cannot be read is left
// alone. A trim text that is not a decimal integer throws.
int initKorva_4326dACC(int nBoardNo);
