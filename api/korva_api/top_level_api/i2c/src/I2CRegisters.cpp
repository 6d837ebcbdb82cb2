#include "I2CRegisters.h"

#include "I2CBus.h"
#include "I2CReporting.h"
#include "I2CTransfer.h"
#include "InternalI2C.h"
#include "signatures/OnBoardDeviceSignatures.h"

namespace {

constexpr int kRead8Attempts = 25;
constexpr int kRead16Attempts = 26;
constexpr int kWriteAttempts = 11;

// One register read: bus selection, the register pointer with STOP, the
// read address, then `count` bytes (the last with STOP).
int readRegisterBytes(int board, int address, int reg, int clkSource, int count, int* bytes) {
  if (int rc = I2C_SetChnClkSource(board, clkSource)) return rc;
  const auto write = static_cast<std::uint8_t>(address);
  if (int rc = korva_i2c::sendI2CMessage(board, {write, static_cast<std::uint8_t>(reg)})) return rc;
  if (int rc = VemaI2C_WriteStartNoStop(board, static_cast<std::uint32_t>(address + 1))) return rc;
  return korva_i2c::receiveI2CBytes(board, bytes, count);
}

// The whole read up to `attempts` times; true when one succeeded.
bool readRegisterRetried(int board, int address, int reg, int clkSource, int attempts, int count, int* bytes) {
  int failed = 0;
  return korva_i2c::retryTransfer(attempts, failed,
                                  [&] { return readRegisterBytes(board, address, reg, clkSource, count, bytes); }) == 0;
}

// Address, register pointer and data on the selected bus, up to 11 times;
// true when one attempt succeeded.
bool writeRegisterRetried(int board, std::initializer_list<std::uint8_t> message) {
  int failed = 0;
  return korva_i2c::retryTransfer(kWriteAttempts, failed, [&] { return korva_i2c::sendI2CMessage(board, message); }) ==
         0;
}

}  // namespace

namespace i2c_generic {

int I2C_ReadReg8B(int nBoardNo, int nI2CAdress, int nRegAddress, std::uint8_t* pRegData, int ClkSource) {
  korva_trace::I2cReadReg8Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "i2c_generic::I2C_ReadReg8B", nBoardNo,
                                      nI2CAdress, nRegAddress, pRegData);
  korva_i2c::writeCallRecord(trace);
  if (pRegData == nullptr) return 1;
  int bytes[1] = {0};
  if (!readRegisterRetried(nBoardNo, nI2CAdress, nRegAddress, ClkSource, kRead8Attempts, 1, bytes)) {
    *pRegData = 0;
    return korva_i2c::reportResult(trace, ERR_GET_VALUE);
  }
  *pRegData = static_cast<std::uint8_t>(bytes[0]);
  return ERR_NONE;
}

int I2C_ReadReg16B(int nBoardNo, int nI2CAdress, int nRegAddress, std::uint16_t* pRegData, int ClkSource) {
  korva_trace::I2cReadReg16Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "i2c_generic::I2C_ReadReg16B", nBoardNo,
                                       nI2CAdress, nRegAddress, pRegData);
  korva_i2c::writeCallRecord(trace);
  if (pRegData == nullptr) return 1;
  int bytes[2] = {0, 0};
  if (!readRegisterRetried(nBoardNo, nI2CAdress, nRegAddress, ClkSource, kRead16Attempts, 2, bytes))
    return korva_i2c::reportResult(trace, ERR_GET_VALUE);
  *pRegData = static_cast<std::uint16_t>((bytes[1] & 0xFF) << 8 | (bytes[0] & 0xFF));
  return ERR_NONE;
}

int I2C_WriteReg8B(int nBoardNo, int nI2CAddress, int nRegAddress, std::uint8_t RegData) {
  korva_trace::I2cWriteReg8Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "i2c_generic::I2C_WriteReg8B", nBoardNo,
                                       nI2CAddress, nRegAddress, RegData);
  korva_i2c::writeCallRecord(trace);
  if (!writeRegisterRetried(nBoardNo,
                            {static_cast<std::uint8_t>(nI2CAddress), static_cast<std::uint8_t>(nRegAddress), RegData}))
    return korva_i2c::reportResult(trace, ERR_SET_VALUE);
  return ERR_NONE;
}

int I2C_WriteReg16B(int nBoardNo, int nI2CAddress, int nRegAddress, std::uint16_t RegData) {
  korva_trace::I2cWriteReg16Trace trace(getDevLogger(), 3, __FILE__, __LINE__, "i2c_generic::I2C_WriteReg16B", nBoardNo,
                                        nI2CAddress, nRegAddress, RegData);
  korva_i2c::writeCallRecord(trace);
  if (!writeRegisterRetried(nBoardNo,
                            {static_cast<std::uint8_t>(nI2CAddress), static_cast<std::uint8_t>(nRegAddress),
                             static_cast<std::uint8_t>(RegData & 0xFF), static_cast<std::uint8_t>(RegData >> 8)}))
    return korva_i2c::reportResult(trace, ERR_SET_VALUE);
  return ERR_NONE;
}

}  // namespace i2c_generic
