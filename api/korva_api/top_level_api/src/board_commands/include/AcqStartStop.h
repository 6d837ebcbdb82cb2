// Starting and stopping the acquisition of one board and reading its state
// (CMD_START_ACQUISITION 0x0004, CMD_STOP_ACQUISITION 0x0005, CMD_ACQ_STATE
// 0x0032), and the 64-bit sample positions of the two rings that the
// buffer commands read.
//
// The handlers keep the library's view of an acquisition around the board's
// start/stop back end: the running flag of the board record (set once the
// board started, cleared once it stopped), the ring positions, the CAN
// counters, the FPGA scaling, a background measurement and the TEDS sensor
// list. They run under the API lock, except the state query and the sample
// positions, which only read the hardware and move the positions forward
// atomically.
#pragma once
#include <cstdint>

// 0 or the back end's warning; 256, 768 or 261 for the board checks, 514
// when the acquisition already runs, 100010 without start/stop back end, the
// back end's error, or 512 when the device side did not start (the back end
// is stopped again and the board is not marked running).
int CmdStartAcq(int nBoardNo, int nCommandId, int nVal);
// 0; 256, 768 or 261 for the board checks, -100402 when nothing runs (the
// back end is not called), 100010 without start/stop back end, or the back
// end's error: the board stays marked running, so the next stop tries
// again.
int CmdStopAcq(int nBoardNo);
// Stops the acquisition of an open board before the board layer closes or
// reopens it (RtClose and RtOpen leave a running acquisition alone): nothing
// for a closed board, a board that acquires nothing or an index outside the
// records; otherwise CmdStopAcq, whose non-zero answer is logged as a
// warning and does not keep the board from closing.
void stopAcquisitionBeforeClose(int nBoardNo);
// How many starts and stops of the board's acquisition began or ended: odd
// while one is under way, 0 for an index outside the records. A poll that
// reads it before and after its device request knows whether a start or a
// stop overlapped the request.
std::uint64_t acqRunChanges(int nBoardNo);
// The acquisition state: 0 idle, 1 armed, 3 running, 0xFFFF for anything
// else and for a board without start/stop back end. 100007 for a null
// pValue, else 0.
int CmdGetAcqState(int nBoardNo, uint32_t nCommandId, int32_t* pValue);
// The back end's state 0, 1 or 3; -1 for any other value and without back
// end.
int GetAcqState(int nBoardNo);

// The board's raw 32-bit sample counter (both rings read the same one; any
// other ring gives 0 without a read). -100402 with count 0 when the
// acquisition state is not running; 100010, count untouched, when the
// register read fails.
int getSampleCountfromHW(int nBoardNo, int bs, uint32_t* count);
// Refreshes the 64-bit sample position of ring `bs` from the hardware
// counter and reports it through `count` (which may be null): 0, the
// position reset to 0 when nothing runs, or the counter read's error (the
// count untouched). A counter that wrapped continues the position; the
// position never moves backwards. A raw count of 0xFFFFFFFF is what a
// failed bus read delivers: it is logged and the position kept.
int updateSampleCount(int nBoardNo, int bs, uint64_t* count);
