// The discrete update pass: when a selected discrete channel is flagged the
// board's discrete updater runs once for the whole board.
#pragma once

// nChannelNo: 0..63, 100000 for all, 100001 for the discrete group. 100010
// (with a "Condition ... failed" line) for any other channel or without a
// board manager, 256 for a board outside 0..128. Flags of a board update
// that failed (a positive result) stay raised.
int paramUpdateChannelDI(int nBoardNo, int nChannelNo);
