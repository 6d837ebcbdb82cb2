// The exported CAN calls' work: each checks the board, takes the board's
// CAN entry point and calls one back-end operation. The exports hold the
// CAN mutexes; the library's own callers (closing all acquisitions, the
// CAN self test) serialise themselves.
//
// The board check, in order: 256 without boards, 768 for a board number
// outside them, 261 for a board not open, 774 for a board without CAN and
// CAN FD channels.
#pragma once
#include <cstdint>

#include "vmpxi_api.h"

// A second open answers 0 and makes no second frame ring.
int InternalOpenCAN(int nBoardNo);
// Stops the running channels first.
int InternalCloseCAN(int nBoardNo);
// -1: every used channel; 769 for a channel below -1 or above 3; a channel
// 0..3 the board lacks starts nothing (0). 773 when a channel refused.
int InternalStartCAN(int nBoardNo, int nChannelNo);
// 0 when nothing runs; 1028 when a channel refused to stop.
int InternalStopCAN(int nBoardNo, int nChannelNo);
// 100010 for a null array or count; the count 0 first on every other path;
// 100007 for a negative maximum (nothing read); 1030 while no channel
// runs. A maximum of 0 reads nothing.
int InternalReadCAN(int nBoardNo, BOARD_CAN_FRAME* pCanFrames, int nMaxFrameCount, int32_t* nRealFrameCount);
int InternalReadCANEx(int nBoardNo, BOARD_CAN_FD_FRAME* pCanFrames, int nMaxFrameCount, int32_t* nRealFrameCount);
int InternalReadCANNg(int nBoardNo, BOARD_CAN_FD_FRAME_NG* pCanFrames, int nMaxFrameCount, int32_t* nRealFrameCount);
// *written is 0 on every early path; 100010 for a null count or a null
// array with frames to send, 100007 for a negative count.
int InternalWriteCAN(int nBoardNo, const BOARD_CAN_FRAME* pCanFrames, int nFrameCount, int32_t* written);
int InternalWriteCANEx(int nBoardNo, const BOARD_CAN_FD_FRAME* pCanFrames, int nFrameCount, int32_t* written);
// 1026 when the CAN frame channel is not open, 769 for a channel the board
// lacks, 100010 for a null count.
int InternalErrorCntCAN(int nBoardNo, int nChannelNo, int32_t* count);
// A count below 1 answers 0 without touching the board.
int InternalFreeFramesCAN(int nBoardNo, int nFrameCount);
