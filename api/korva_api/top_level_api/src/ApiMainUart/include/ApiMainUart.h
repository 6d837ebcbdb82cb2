// The exported DMA-UART calls' work and the library's own use of a board's
// DMA-UART: open, start, read (frame records or raw ring frames in place),
// write, stop and close through the board's UART back end, the state
// queries of the scoped UART access, the driver back-end selection of the
// bring-up, and the line reader and flush of the GNSS receiver set-up.
//
// The board checks, in order, of every call but the back-end selection:
// 256 without boards, 768 for a board number outside them, 261 for a board
// not open, then 773 for a board without DMA-UART back end. Counts handed
// out are 0 on every early path.
//
// The exports hold the DMA-UART mutex around each call; the line reader and
// the flush, which run under the API mutex of their commands, take it for
// each read of the ring.
#pragma once
#include <cstdint>
#include <string>

#include "vmpxi_api.h"

// A second open answers 0 and sets no second ring up; 1792 when the ring
// cannot be set up, 773 when the driver refuses.
int InternalOpenDmaUart(int nBoardNo);
// Stops a started port first; 0 also for a port that is not open.
int InternalCloseDmaUart(int nBoardNo);
// Channel 0 or -1 (the port as a whole): 1031 for a port not open, 769 for
// another channel, 0 for a running port, 773 when the driver refuses.
int InternalStartDmaUart(int nBoardNo, int nChannelNo);
int InternalStopDmaUart(int nBoardNo, int nChannelNo);
// Up to nMaxDataCount records into pData, the frames given back to the
// ring: 1034 before the start; 100007 for a maximum below 1 or a null
// array (nothing consumed); 2305, 2307 or 2306 for the ring's FIFO-full,
// overwrite or interrupt error and 100010 for another failure (nothing
// consumed).
int InternalReadDmaUart(int nBoardNo, BOARD_UART_FRAME* pData, int nMaxDataCount, int32_t* nRealDataCount);
// The waiting frames in place: their address (null when none) and count;
// they stay in the ring until InternalFreeDmaUartRawFrame.
int InternalReadDmaUartRawFrame(int nBoardNo, uint64_t* pFrameAddress, int32_t* nRealFrameCount);
// 100007 for a negative count; 2306 when the driver refuses.
int InternalFreeDmaUartRawFrame(int nBoardNo, int nFrameCount);
// The byte of each of nDataCount records: 769 for a channel but 0, 1034
// before the start, 2560 with the bytes sent so far when the transmitter
// does not take one.
int InternalWriteDmaUart(int nBoardNo, int nChannelNo, const BOARD_UART_FRAME* pData, uint32_t nDataCount,
                         int32_t* nDataWritten);
// The flag is false on every early path.
int InternalIsDmaUartOpen(int nBoardNo, bool& open);
int InternalIsDmaUartStarted(int nBoardNo, bool& started);
// 0 for a board without back end or when the driver took the selection,
// else 773.
int selectBoardUartBackend(int nBoardNo);

// One received line ended by a CR, which stays at its end (a LF after it
// begins the next line): 0, 100010 when no CR came within to_ms (sLine
// holds what came), or the read's error. Polls without sleeping.
int readUARTLine(int nBoardNo, int nChannelNo, uint32_t to_ms, std::string& sLine);
// Discards what waits, in reads of 4,096 frames, until a read brings fewer
// or to_ms passed: 0, or the read's error.
int swFlushUART(int boardno, int chn_no, uint32_t to_ms);
