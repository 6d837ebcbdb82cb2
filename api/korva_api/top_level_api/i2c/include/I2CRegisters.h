// Generic register transfers of the chips on the on-board I2C buses.
// Addresses are 8-bit write addresses (the read address is one more); 16-bit
// registers go low byte first (the register at nRegAddress holds the low
// byte). Reads select the bus on every attempt; writes use the bus selected
// before (I2C_SetChnClkSource). A failing step ends an attempt and the next
// one starts at once.
#pragma once
#include <cstdint>

namespace i2c_generic {

// 25 attempts. 0; 1 for a null pRegData (no traffic); 775 after the last
// failed attempt, with 0 stored.
int I2C_ReadReg8B(int nBoardNo, int nI2CAdress, int nRegAddress, std::uint8_t* pRegData, int ClkSource);
// 26 attempts. 0; 1 for a null pRegData; 775 after the last failed attempt,
// the output untouched.
int I2C_ReadReg16B(int nBoardNo, int nI2CAdress, int nRegAddress, std::uint16_t* pRegData, int ClkSource);
// 11 attempts each; 0 or 776.
int I2C_WriteReg8B(int nBoardNo, int nI2CAddress, int nRegAddress, std::uint8_t RegData);
int I2C_WriteReg16B(int nBoardNo, int nI2CAddress, int nRegAddress, std::uint16_t RegData);

}  // namespace i2c_generic
