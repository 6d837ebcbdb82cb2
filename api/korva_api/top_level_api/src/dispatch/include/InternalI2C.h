// One byte over the I2C master of a board's FPGA. Callers compose whole
// transactions: the address byte (7-bit address shifted left, read flag in
// bit 0) with a START, data bytes without conditions, the last byte with a
// STOP. A read always follows the address write that turns the bus round and
// never raises a START. Choosing the FPGA's I2C channel and clock is the
// caller's business, as is holding the API lock from the first byte of a
// transaction to its last.
//
// Results: 0 moved (reads: stored zero-extended at pData), 256 no board,
// 768 index outside the boards, 261 board not open, 776 (ERR_SET_VALUE) when
// the device access layer did not answer success; its own code is not
// passed on, and a failed read leaves *pData unchanged. A null pData is
// refused with ERR_PARAM_INVALID before the bus is touched.
#pragma once
#include <cstdint>

int VemaI2C_ReadNoStartNoStop(int nBoardNo, int* pData);
int VemaI2C_ReadNoStartStop(int nBoardNo, int* pData);
int VemaI2C_WriteNoStartNoStop(int nBoardNo, uint32_t nData);
int VemaI2C_WriteNoStartStop(int nBoardNo, uint32_t nData);
int VemaI2C_WriteStartNoStop(int nBoardNo, uint32_t nData);
