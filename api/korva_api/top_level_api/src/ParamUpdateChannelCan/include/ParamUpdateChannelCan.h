// The CAN and CAN FD update passes: every selected channel whose
// update-needed byte is 1 gets its bus termination and its configuration
// record handed to the board's CAN back end (through the board's CAN proxy).
//
// The channel argument is a channel index or 100000 / 100001 (every channel:
// CAN channels have no group list). Only channels 0..3 are ever updated. A
// channel's flag is cleared after its update unless the update failed with
// an error (a positive code), so a change refused, for example while the
// channel runs (1029), is still pending at the next update. Results merge
// with mergeErrorCode. Throws "Singleton not instantiated" without a board
// manager.
#pragma once

int ParamUpdateChannelCAN(int nBoardNo, int nChannelNo);
// Also runs the post-update step of every CAN FD channel of the board.
int ParamUpdateChannelCANFD(int nBoardNo, int nChannelNo);

// One channel. 261 for a board that is not open, 1029 for a started
// channel, 100011 while the board has no CAN proxy; 100010 (merged) when
// the board has no termination updater, the configuration being sent all
// the same; 143012 / 149003 when the controller reaches no rate for the
// request (CAN FD also when the data rate is below the nominal one or a
// TSeg value does not fit a byte), the back end not called.
int updateChannelCAN(int nBoardNo, int nChannelNo);
int updateChannelCANFD(int nBoardNo, int nChannelNo);
int postUpdateChannelCANFD(int nBoardNo, int nChannelNo);
