// The digital potentiometers AD5245 and TPL0401A (through the board's I2C
// transport).
#include "I2CAccess.h"
#include "I2CReporting.h"
#include "I2CTransfer.h"
#include "OnBoardChips.h"
#include "signatures/OnBoardDeviceSignatures.h"

namespace {
constexpr int kAd5245Attempts = 11;
constexpr int kAd5245Base = 0x2C;
}  // namespace

int I2C_SetAD5245(int nBoardNo, int HWaddress, std::uint8_t S_RegVal) {
  korva_trace::Ad5245SetTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "I2C_SetAD5245", nBoardNo, HWaddress,
                                    S_RegVal);
  korva_i2c::writeCallRecord(trace);
  const auto address = static_cast<std::uint8_t>((kAd5245Base | HWaddress) * 2);
  int failed = 0;
  const int rc = korva_i2c::retryTransfer(kAd5245Attempts, failed, [&] {
    return korva_i2c::sendI2CMessage(nBoardNo, {address, 0x00, S_RegVal});
  });
  if (rc != 0) return korva_i2c::reportResult(trace, ERR_SET_VALUE);
  korva_i2c::reportRetries(trace, "I2C_SetAD5245 ok after retires: ", failed);
  return ERR_NONE;
}

namespace i2c_generic {

int I2C_SetTPL0401A(int nBoardNo, int dev_addr, std::uint32_t i2cclk, std::uint8_t i2c_val) {
  korva_trace::Tpl0401aSetTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "i2c_generic::I2C_SetTPL0401A", nBoardNo,
                                      dev_addr, i2cclk, i2c_val);
  korva_i2c::writeCallRecord(trace);
  const std::shared_ptr<i2c::IfI2CAccess> transport = getBoardI2CAccess(nBoardNo);
  if (!transport) return korva_i2c::reportResult(trace, ERR_INTERNAL_ERROR);
  return korva_i2c::reportResult(
      trace, transport->writeCommandByte(static_cast<std::uint8_t>((dev_addr >> 1) & 0xFF), i2cclk, 0x00, i2c_val));
}

}  // namespace i2c_generic
