// The update-parameter commands: which update passes run for a numeric
// update command, in which order, and how their results become one result.
// A property setter only stores its value and raises the board record's
// update-needed flag; these commands carry the stored settings into the
// hardware. The passes are reached through the seams of their subsystems
// (an empty one answers 100011, ERR_FUNCTION_NOT_IMPLEMENTED); the bundled
// commands run again through the numeric switch, on the same
// thread, with the caller's `lockHeld`.
//
// Every pass runs whatever the earlier ones answered; each non-zero pass
// result is logged with its text. The update-needed flags count only when
// they equal 1, and no command clears them.
#pragma once
#include <cstdint>

namespace board_commands {

// The channel argument that addresses every channel of a type.
inline constexpr int32_t kAllChannels = 100000;

}  // namespace board_commands

// 0x0010: 0x0041, 0x0053 (all channels), 0x0012, 0x0011, then the FPGA
// scaling of all channels and the counter threshold DACs; merged with
// mergeErrorCode (a later error wins, a warning never hides a code).
int CmdUpdateParamAll(int nBoardNo, int nCommandId, int nVal, bool lockHeld);
// 0x0011: 0x0013, 0x0014, 0x0015, 0x0016, 0x0036, 0x0037; the first error
// stays (mergeKeepingFirstError).
int CmdUpdateParamAcqAll(int nBoardNo, int nCommandId, int nVal, bool lockHeld);
// 0x0012: the channel passes 0x0017, 0x0033, 0x0018, 0x0019, 0x001A,
// 0x001B, 0x0023, 0x0052 for all channels; mergeErrorCode.
int CmdUpdateParamChnAll(int nBoardNo, int nCommandId, int nVal, bool lockHeld);
// 0x0013: 100015 while the acquisition runs; else, when acqUpdateNeeded is
// set (or updates are forced), the acquisition routing, then 0x0014, the
// external filters, the clock path and the ADC control, then 0x0042;
// mergeKeepingFirstError.
int CmdUpdateParamAcq(int nBoardNo, int nCommandId, int nVal, bool lockHeld);
// 0x0014: when sigRouteUpdateNeeded is set (or forced) routing group
// 0x4000, signal 0x35 and the board-type hook, merged with mergeErrorCode;
// 0 otherwise.
int CmdUpdateParamMux(int nBoardNo, int nCommandId, int nVal);
// 0x0015 / 0x0016: the routing of internal signal 0 (0xC1) or 1 (0xC2)
// when its own flag is set; 0 otherwise.
int CmdUpdateParamIntsig(int nBoardNo, int nCommandId, int nVal);
// 0x001B / 0x0023: the CAN or CAN FD channel pass for channel nVal (100000
// all).
int CmdUpdateParamCAN(int nBoardNo, int nCommandId, int nVal);
int CmdUpdateParamCANFD(int nBoardNo, int nCommandId, int nVal);
// 0x001E: the board's timing updater writes its settings; 100010 without
// one.
int CmdUpdateParamTiming(int nBoardNo, int nCommandId, int nVal);
// 0x0036 / 0x0037: the routing of signal 0xD1 / 0xD2; 512 for any other
// code.
int CmdUpdateParamFreqOutExtTrig(int nBoardNo, int nCommandId);
// 0x0041: 100015 while the acquisition runs; the clock path when
// acqUpdateNeeded is set (or forced); 0 otherwise.
int CmdUpdateParamAcqSampleRate(int nBoardNo, int nCommandId, int nVal, bool lockHeld);
// 0x0042: 100010 without DMA configuration, 100015 while the acquisition
// runs; with the sync DMA enabled (exactly 1) the rings are set up and
// started (its result), otherwise the open rings are closed (0).
int CmdUpdateParamAcqBuffer(int nBoardNo, int nCommandId, int nVal, bool lockHeld);
// 0x0103: routing group 0x8000, whatever the flags.
int CmdUpdateParamAcqSigRoute(int nBoardNo, int nCommandId, int nVal);

// The result of two passes when the first error must stay: `next` replaces
// `running` only while `running` is not an error (so until an error comes,
// the latest warning is kept).
constexpr int32_t mergeKeepingFirstError(int32_t running, int32_t next) {
  return running <= 0 && next != 0 ? next : running;
}
