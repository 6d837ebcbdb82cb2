// The defaults of an AI (or analog-output) channel for a mode: the whole
// channel record rebuilt from the mode's entries in the board property
// model, with the settings that follow from others (range, bridge
// resistance, shunt, excitation, filters, output coefficients) derived
// again, the channel marked for update and the board family's updater
// asked for the shunt resistance and the effective delay compensation.
#pragma once

#include "BoardProp.h"

// valueRecord.Mode holds the new mode code. 256 or 120012 for a board or
// channel out of range and -1 for a mode without entry, each with nothing
// changed; else every step runs and the updater's codes are merged into
// the result (0 when there are none). Used is kept.
int setChannelPropAiDefault(int nBoardNo, int nChannelNo, const BOARD_AI_CHANNEL_PROP& valueRecord);
