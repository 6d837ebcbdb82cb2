// The board reset: a board back to the defaults of its description, step
// by step. Every function answers an API result code (0 success, positive
// an error, negative a warning) and logs its steps' non-zero results.
// They run under the API lock (their nested numeric commands are issued
// with the lock held) and touch only the board they are given. Without a
// board manager they throw "Singleton not instantiated".
#pragma once
#include <cstdint>
#include <string>

namespace Prop {
class Board;
}  // namespace Prop

// The whole sequence: acquisition, CAN and DMA-UART stopped, the record's
// defaults, the signal-source tables rebuilt, the ADC bypass cleared out
// (only with `bClearOutADCByPass`), the GNSS receiver set up, the updates
// 0x0010 and 0x001E, the board kind's own step. Every step runs; the
// results merge with mergeErrorCode (a later error wins).
int ResetBoard(int nBoardNo, bool bClearOutADCByPass);

// Stops a running acquisition, a started CAN and a started DMA-UART, and
// closes CAN and the DMA-UART where open. Merged results.
int CloseAllAcq(int nBoardNo);

// The record's acquisition defaults, the default acquisition control and
// the channel resets, without hardware access: the first error (warnings
// are dropped); `configValid` is set when none of them failed. With
// `bSettingsOnly` (a read of the default configuration) the discrete
// outputs and the polling are left as they are.
int ResetBoardLogical(int nBoardNo, bool bSettingsOnly = false);

// The channel resets over every channel of the board, the discrete outputs
// cleared on boards with DIO features, polling switched off (both skipped
// with `bSettingsOnly`). Merged results; the board index's check code when
// the board is refused.
int _ResetChannelsBoard(int nBoardNo, bool bSettingsOnly = false);

// Switches the board's asynchronous polling off; 0 without polling back end.
int _ResetPolling(int nBoardNo);

// The board kind's own reset step (the modular network node's CAN
// expander pulse on early modules): 0, or the chip writes' results merged
// (every write runs).
int executeBoardSpecificResetCode(int boardno);

// One short acquisition of every AI channel with a fixed set-up, its
// samples thrown away, the configuration saved before and restored after
// (with the buffer geometry). The first error wins (mergeErrorCodeKeepFirst).
int clearOutADCByPass(int nBoardNo);

// Sets the receiver's init lines ("AcqProp/Timing/GPSReceiverInit") over
// the board's DMA-UART: 0 without UART channel or lines, 100010 without
// GNSS receiver access, else the merged results of the lines.
int InitGPSReceiver(int nBoardNo);

// One channel back to its description's default mode and "Used" (counters
// also "UsedSub") through the string router. The board index is the
// caller's to check.
int _ResetChannelAI(int nBoardNo, int nChannelNo);
int _ResetChannelARef(int nBoardNo, int nChannelNo);
int _ResetChannelCNT(int nBoardNo, int nChannelNo);
int _ResetChannelBDCNT(int nBoardNo, int nChannelNo);
int _ResetChannelDI(int nBoardNo, int nChannelNo);
int _ResetChannelCAN(int nBoardNo, int nChannelNo);
int _ResetChannelCANFD(int nBoardNo, int nChannelNo);
int _ResetChannelUART(int nBoardNo, int nChannelNo);

// The value name of the channel property's "Default" code in the channel
// type's value-name table (the value kind in bits 16..31); "False" when
// the property or its "Default" is missing and for the analog reference
// (type 6); "" for a code without a name.
std::string getChannelPropertyDefaultName(const Prop::Board& model, int nChannelNo, std::uint32_t channelType,
                                          std::uint32_t valueKind, const std::string& propertyName);
