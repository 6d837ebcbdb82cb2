// The board service commands: small handlers that each hand one board
// operation to the board's back end for it — the timing state and time
// (0x001F, 0x0034), the polling period of the asynchronous CAN path
// (0x001C), the CAN bus faults (0x0038), the discrete outputs (0x0050,
// 0x0051, 0x0060/0x0061), the identification LED (0x0070, 0x0071), the
// peripheral EEPROM of the connector block (0x0350) and the write
// protection of the base firmware (0x0409).
//
// They keep no state. Each answers a library result code; a non-zero back
// end result is logged with its text. Every handler throws
// std::runtime_error "Singleton not instantiated" without a board manager.
#pragma once
#include <cstdint>

// Channel number that addresses every discrete channel of a board.
inline constexpr int kAllDiscretChannels = 100000;

// Timing: 256 for a board index outside 0..128, 100010 without timing
// updater. The get answers 100007 for a null pVal; the set ignores nVal
// and answers -270001 when the board has no timing hardware. The time
// refresh never writes pVal: 0 in timing mode, else -270001.
int CmdGetTimingState(int nBoardNo, int nCommandId, std::int32_t* pVal);
int CmdSetTimingState(int nBoardNo, int nCommandId, int nVal);
int CmdGetTimingTime(int nBoardNo, int nCommandId, std::int32_t* pVal);

// 771 for a period outside 10..1000 ms; otherwise the CAN proxy's answer
// (100010 when the board has no CAN proxy).
int CmdSetAsyncPollingTime(int nBoardNo, int nPeriodMs);

// The board's LED updater with the colour, or with 0 (off).
int CmdIDLEDBoard_On(int boardno, int cmdid, int ledcol);
int CmdIDLEDBoard_Off(int boardno, int cmdid, int ledcol);

// Discrete outputs: 768 for a board index outside 0..128; 0 for a board
// without discrete access. The numeric switch clears with force false; the
// board's channel reset clears every channel with force true.
int CmdDiscretStateSet(int boardno, int cmdid, int chn);
int CmdDiscretStateClear(int boardno, int cmdid, int chn, bool force);
// The group is the low 4 bits of cmdid. 150012 for a group that holds no
// channel of the board (32 x group not below the discrete channel count).
int CmdDiscretGroup32Set(int boardno, int cmdid, int val);

// Bit i set for each of the first min(CAN channels, 32) channels in
// bus-fault state. 100007 for a null pVal, 100010 without CAN proxy, 1026
// while CAN is not open, 100018 when the back end reports no bus faults.
int CmdGetBusFaultAll(int nBoardNo, std::int32_t* pVal);

// 1 protected, 0 not; pVal (when not null) receives 0 on any failure.
int CmdGetFwWriteProtect(int nBoardNo, std::int32_t* pVal);
// 100007 for a value other than 0 and 1; 1 switches the protection on.
int CmdSetFwWriteProtect(int nBoardNo, int value);

// Writes the device XML of the board's peripheral `index` into the EEPROM
// of its connector block: 0 once written; 100007 for an index that names
// no peripheral; 260104 when the block is missing, its access is not
// confirmed, the peripheral has no document, the text does not fit the
// block's EEPROM, or the write fails.
int CmdWritePeripheralEEPROM(int nBoardNo, int nCommandId, int index);
