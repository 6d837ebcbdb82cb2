// The effective threshold of a board counter, from its stored threshold and
// retrigger level: the threshold when it lies above the retrigger level,
// else twice the retrigger level (also when either is not a number).
#pragma once

// 0 with *pEffThresHold written; 256 for a board outside 0..128, 130012 for
// a channel outside 0..15, 100007 without an output; nothing written then.
int CheckBdCntThreshHold(int nBoardNo, int nChannelNo, float* pEffThresHold);
