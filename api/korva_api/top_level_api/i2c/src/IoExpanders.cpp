// The I/O expanders PCA9535, PCA9554, TCA6408 and TCA6424.
#include "I2CBus.h"
#include "I2CRegisters.h"
#include "I2CReporting.h"
#include "I2CTransfer.h"
#include "InternalI2C.h"
#include "OnBoardChips.h"
#include "signatures/OnBoardDeviceSignatures.h"

namespace {

constexpr int kExpanderAttempts = 11;

// The read of an expander's output ports: the command byte without STOP,
// then a repeated START with the read address. A chip that does not
// acknowledge its read address fails the attempt: the bytes that follow
// would be the idle bus, not the ports.
int readExpanderPorts(int board, int devAddr, std::uint32_t busMask, std::uint8_t command, int* bytes, int count) {
  if (busMask != 0) {
    if (int rc = I2C_SetChnClkSource(board, static_cast<int>(busMask))) return rc;
  }
  if (int rc = korva_i2c::sendI2CMessage(board, {static_cast<std::uint8_t>(devAddr), command}, false)) return rc;
  if (int rc = VemaI2C_WriteStartNoStop(board, static_cast<std::uint32_t>(devAddr | 1))) return rc;
  return korva_i2c::receiveI2CBytes(board, bytes, count);
}

}  // namespace

namespace i2c_generic {

int PCA9535::InitPCA9535(int nBoardNo, int HWaddress, int i2cclk, std::uint16_t ConfRegVal,
                         std::uint16_t PolInversion) {
  korva_trace::Pca9535InitTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "i2c_generic::PCA9535::InitPCA9535",
                                      nBoardNo, HWaddress, ConfRegVal, PolInversion);
  korva_i2c::writeCallRecord(trace);
  if (int rc = I2C_SetChnClkSource(nBoardNo, i2cclk)) return korva_i2c::reportResult(trace, rc);
  const int address = (korva_i2c::kPca9535Base | HWaddress) * 2;
  int result = ERR_NONE;
  if (I2C_WriteReg16B(nBoardNo, address, 6, ConfRegVal)) result = korva_i2c::reportResult(trace, ERR_SET_VALUE);
  if (I2C_WriteReg16B(nBoardNo, address, 4, PolInversion)) result = korva_i2c::reportResult(trace, ERR_SET_VALUE);
  return result;
}

int PCA9535::GetPCA9535InputPort(int nBoardNo, int HWaddress, std::uint32_t i2cclk, std::uint16_t* data) {
  korva_trace::Pca9535InputTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                       "i2c_generic::PCA9535::GetPCA9535InputPort", nBoardNo, HWaddress, i2cclk, data);
  korva_i2c::writeCallRecord(trace);
  if (data == nullptr) return korva_i2c::reportResult(trace, ERR_INTERNAL_ERROR);
  *data = 0;
  if (I2C_ReadReg16B(nBoardNo, (korva_i2c::kPca9535Base | HWaddress) * 2, 0, data, static_cast<int>(i2cclk)))
    return korva_i2c::reportResult(trace, ERR_SET_VALUE);
  return ERR_NONE;
}

int PCA9554::InitPCA9554(int nBoardNo, int HWaddress, std::uint32_t i2cclk, int ConfRegVal, int PolInvertRegVal) {
  korva_trace::Pca9554InitTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "i2c_generic::PCA9554::InitPCA9554",
                                      nBoardNo, HWaddress, i2cclk, ConfRegVal, PolInvertRegVal);
  korva_i2c::writeCallRecord(trace);
  if (int rc = I2C_SetChnClkSource(nBoardNo, static_cast<int>(i2cclk))) return korva_i2c::reportResult(trace, rc);
  const int address = (korva_i2c::kPca9554Base | HWaddress) * 2;
  int result = ERR_NONE;
  if (I2C_WriteReg8B(nBoardNo, address, 3, static_cast<std::uint8_t>(ConfRegVal)))
    result = korva_i2c::reportResult(trace, ERR_SET_VALUE);
  if (I2C_WriteReg8B(nBoardNo, address, 2, static_cast<std::uint8_t>(PolInvertRegVal)))
    result = korva_i2c::reportResult(trace, ERR_SET_VALUE);
  return result;
}

int PCA9554::GetPCA9554(int nBoardNo, int HWaddress, std::uint32_t i2cclk, int RegAddress, std::uint8_t* data) {
  korva_trace::Pca9554GetTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "i2c_generic::PCA9554::GetPCA9554",
                                     nBoardNo, HWaddress, i2cclk, RegAddress, data);
  korva_i2c::writeCallRecord(trace);
  if (I2C_ReadReg8B(nBoardNo, (korva_i2c::kPca9554Base | HWaddress) * 2, RegAddress, data, static_cast<int>(i2cclk)))
    return korva_i2c::reportResult(trace, ERR_GET_VALUE);
  return ERR_NONE;
}

int Get_TCA6408_Data(int nBoardNo, int dev_addr, std::uint32_t i2cclk, int* data) {
  korva_trace::Tca6408GetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c_generic::Get_TCA6408_Data", nBoardNo,
                                     dev_addr);
  if (data == nullptr) return korva_i2c::reportResult(trace, ERR_INTERNAL_ERROR);
  *data = 0;
  int failed = 0;
  const int rc = korva_i2c::retryTransfer(kExpanderAttempts, failed, [&] {
    int port[1] = {0};
    const int step = readExpanderPorts(nBoardNo, dev_addr, i2cclk, 1, port, 1);
    if (step == 0) *data = port[0] & 0xFF;
    return step;
  });
  if (rc != 0) return korva_i2c::reportResult(trace, rc);
  korva_i2c::reportRetries(trace, "Get_TCA6408_Data ok after retries: ", failed);
  return ERR_NONE;
}

int Get_TCA6424_Data(int nBoardNo, int dev_addr, std::uint32_t i2c_val, int* data) {
  korva_trace::Tca6424GetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c_generic::Get_TCA6424_Data", nBoardNo,
                                     dev_addr, reinterpret_cast<const std::uint32_t*>(data));
  if (data == nullptr) return korva_i2c::reportResult(trace, ERR_INTERNAL_ERROR);
  int failed = 0;
  const int rc = korva_i2c::retryTransfer(kExpanderAttempts, failed, [&] {
    *data = 0;
    int ports[3] = {0, 0, 0};
    const int step = readExpanderPorts(nBoardNo, dev_addr, i2c_val, 0x84, ports, 3);
    if (step == 0) *data = (ports[0] & 0xFF) | (ports[1] & 0xFF) << 8 | (ports[2] & 0xFF) << 16;
    return step;
  });
  if (rc != 0) return korva_i2c::reportResult(trace, rc);
  korva_i2c::reportRetries(trace, "Get_TCA6424_Data ok after retires: ", failed);
  return ERR_NONE;
}

int Get_TCA6424_Data24(int nBoardNo, int dev_addr, std::uint32_t i2c_val, int* data) {
  if (data == nullptr) return Get_TCA6424_Data(nBoardNo, dev_addr, i2c_val, data);
  int value = 0;
  const int rc = Get_TCA6424_Data(nBoardNo, dev_addr, i2c_val, &value);
  *data = value & 0xFFFFFF;
  return rc;
}

}  // namespace i2c_generic
