// The numeric command dispatch: the implementations behind VeMaSetParam_i32,
// VeMaGetParam_i32, VeMaSetParam_i64 and VeMaGetParam_i64. Each checks the
// board index and the board's open state, then hands the command to its
// handler through the direction's table (NumericTables.cpp).
//
// The library calls these functions itself (update-all, board reset, self
// tests, background measurement), always with the API lock held and
// `locked` true. None of them takes a lock of its own.
#pragma once
#include <cstdint>

// `commandWord`: the command code in the low 16 bits; for the raw register
// commands 0x0501-0x0503 the register offset, for the microcontroller reads
// 0x0510/0x0511 the address in the high 16 bits.
int InternalSetParam_i32(int nBoardNo, uint32_t commandWord, int32_t nVal, bool locked);
int InternalGetParam_i32(int nBoardNo, uint32_t commandWord, int32_t* pVal);
int InternalSetParam_i64(int nBoardNo, uint32_t commandWord, int64_t nVal, bool locked);
// `locked` is accepted for symmetry and not used.
int InternalGetParam_i64(int nBoardNo, uint32_t commandWord, int64_t* pVal, bool locked);
// InternalGetParam_i64 into a temporary that starts at 0; the temporary is
// stored through pVal whatever the result.
int InternalGetParam_Ptr(int nBoardNo, uint32_t commandWord, void** pVal);
