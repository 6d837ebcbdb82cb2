// The commands of a board's two DMA rings (ring 0 the acquisition ring, 1
// the second ring): their geometry, where they lie in the host's memory,
// how many scans wait, the read and write positions, freeing and committing
// scans, the free room, the board's own memory in front of a ring, the
// sample count, the current-value array and the new-sample callback
// commands, which the library does not offer.
//
// Counts are in scans, sizes in bytes, pointers and positions are 64-bit
// host addresses. The available, position, wait, free and sample-count
// commands of ring 0 run without the API lock (the front door decides):
// they read the record's running flag and ring state, call the device layer
// and move the board's atomic counters only.
#pragma once
#include <cstdint>

// Geometry. Not ready (ring not open or without memory): output 0 with
// 100301 when the record's sync DMA is enabled, else -100301.
// Block size, block count and scan size: 100007 for a null output.
int CmdGetBufferBlockSize(int nBoardNo, int bs, int32_t* pVal);
int CmdGetBufferBlockCount(int nBoardNo, int bs, int32_t* pVal);
int CmdGetBufferOneScanSize(int nBoardNo, int bs, int32_t* pVal);
// Start and end pointer and total size: 256 outside 0..128, 100007 for a
// null output.
int CmdGetBufferStartPointer(int nBoardNo, int bs, uint64_t* pVal64);
int CmdGetBufferEndPointer(int nBoardNo, int bs, uint64_t* pVal64);
int CmdGetBufferTotalMemSize(int nBoardNo, int bs, int32_t* pVal);
// The scan size of ring 0 with -100017 (the command is deprecated).
int CmdGetBufferOneBlockSize(int nBoardNo, int32_t* pVal);
// Stores the value when it lies within the property's ProgMin..ProgMax of
// "DMABuffer0"/"DMABuffer1" (0), else 776 and nothing stored. The rings
// take it at their next set-up.
int CmdSetBufferBlockSize(int nBoardNo, int bs, int nVal);
int CmdSetBufferBlockCount(int nBoardNo, int bs, int nVal);

// The position the device layer reports for the ring (ring 0: the oldest
// unread scan). 1794 on an overrun; any other failure gives 0 and 100010.
int CmdGetBufferActSamplePos(int nBoardNo, int bs, uint64_t* pVal64);
// Scans waiting (the wait blocks in the device layer). 0 and 0 when the
// ring is not ready or nothing runs. 1794 overrun, 1796 invalid start
// position, 100010 for other failures, each also reported to the board's
// background measurement; no data (and an interrupted wait) gives 0 and 0.
int CmdGetNumAvailableSamples(int nBoardNo, int bs, int32_t* pVal);
int CmdWaitNumAvailableSamples(int nBoardNo, int bs, int32_t* pVal);
// The read loop's two queries of ring 0 (0x0025 scans waiting, 0x0026 the
// read position) as the export frame answers them when the log level
// writes nothing of a successful call: true and the answer of result 0 for
// an open board whose ring is not ready or not running (scans only: 0), or
// from what the device published for this moment; false, nothing written
// and nothing reported, when the poll must go the way of the numeric
// dispatch (any refusal or error, a block due, a device without published
// answers, the level-2 trace records of LogKernelCalls).
bool quietScansWaiting(int nBoardNo, int32_t& scans) noexcept;
bool quietReadPosition(int nBoardNo, uint64_t& position) noexcept;
// The free of ring 0 (0x0027) the same way: true when nVal scans of an open
// board's ready ring were freed with result 0 by a call that needs no API
// lock (no background measurement registered), a running device freeing
// them without a refusal's side effects, or when nVal is 0 (nothing to
// free, result 0, whatever the ring); false, nothing freed, otherwise.
bool quietFreeSamples(int nBoardNo, int nVal) noexcept;
// Hands nVal consumed scans back. With `lockHeld` the free-samples hook of
// the background acquisitions runs first; its error is returned unless the
// device layer refuses the free, its warning when nothing else fails. 768 outside 0..128, 100007
// for a negative count, the device layer's refusal mapped to 1794..1798 or
// 100010.
int CmdSetFreeSamples(int nBoardNo, int bs, int nVal, bool lockHeld);
// Tells the device layer that the host wrote nVal scans into an output
// ring, then refreshes the ring's sample position.
int CmdSetBufferCommitSamples(int nBoardNo, int bs, int nVal);
// Free room of a ring as the device layer counts it; the wait blocks.
int CmdGetBufferAvailFreeMem(int nBoardNo, int bs, int32_t* pVal);
int CmdGetBufferWaitAvailFreeMem(int nBoardNo, int bs, int32_t* pVal);

// The board's own memory (bytes): 256, 100007, or 773 when the device layer
// fails. Scans in it: (size - free) / scan size, 0 without a scan size.
int CmdGetBufferBoardMemSize(int nBoardNo, int bs, int32_t* pVal);
int CmdGetBufferFreeBoardMemSize(int nBoardNo, int bs, int32_t* pVal);
int CmdGetBufferNumSamplesInBoardMem(int nBoardNo, int bs, int32_t* pVal);

// The board's sample counter extended to 64 bits and divided by the skip
// factor: the scans delivered. 256, 100007, or the counter read's error
// (the output is written in every case).
int CmdGetBufferCurSampleCount(int nBoardNo, int bs, int32_t* pVal);
int CmdGetBufferCurSampleCount64(int nBoardNo, int bs, uint64_t* pVal64);

// The current-value array: its entry count, and its address after a fresh
// read of the values (output 0 and the read's error when it fails).
int CmdGetActSampleValueCount(int nBoardNo, int32_t* pVal);
int CmdGetActSampleValuePointer(int nBoardNo, uint64_t* pVal64);

// The new-sample callback and its context: not offered, 100011, nothing
// written.
int CmdGetNewSampleCallbackPointer(int nBoardNo, uint64_t* val);
int CmdGetNewSampleCallbackContext(int nBoardNo, uint64_t* val);
int CmdSetNewSampleCallbackPointer(int nBoardNo, uint64_t val);
int CmdSetNewSampleCallbackContext(int nBoardNo, uint64_t val);
