/*
 * Writes AK4452 registers over a board's I2C bus, either a single register or the whole 13-entry
 * map in one transaction. Both routes follow the same path: trace the call, then select the bus
 * and send the message inside the retried step, then note any failed attempts. A failure that
 * outlasts the attempts comes back as ERR_SET_VALUE, whichever of the two steps caused it.
 */
#include "Ak4452.h"

#include "I2CBus.h"
#include "I2CReporting.h"
#include "I2CTransfer.h"
#include "signatures/OnBoardDeviceSignatures.h"

namespace {
constexpr int kAk4452Attempts = 11;
}  // namespace

namespace i2c_ak4452 {

int set_AK4452Reg(int nBoardNo, int dev_addr, int i2cclk, int regAddress, const AK4452RegEntry& entry) {
  korva_trace::Ak4452RegisterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "i2c_ak4452::set_AK4452Reg", nBoardNo,
                                         dev_addr, i2cclk);
  korva_i2c::writeCallRecord(trace);
  int failed = 0;
  const int rc = korva_i2c::retryTransfer(kAk4452Attempts, failed, [&] {
    // Selecting the bus is part of the attempt, so a retry after a failed message starts again
    // from a known bus setting.
    if (int step = I2C_SetChnClkSource(nBoardNo, i2cclk)) return step;
    return korva_i2c::sendI2CMessage(
        nBoardNo, {static_cast<std::uint8_t>(dev_addr), static_cast<std::uint8_t>(regAddress), entry.value});
  });
  if (rc != 0) return korva_i2c::reportResult(trace, ERR_SET_VALUE);
  korva_i2c::reportRetries(trace, "Set_AK4452Reg ok after retries: ", failed);
  return ERR_NONE;
}

int set_AK4452RegMap(int nBoardNo, int dev_addr, int i2cclk, const AK4452RegMap& regMap) {
  korva_trace::Ak4452RegisterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "i2c_ak4452::set_AK4452RegMap",
                                         nBoardNo, dev_addr, i2cclk);
  korva_i2c::writeCallRecord(trace);
  // One transaction from register 0 on: address byte, 0, the 13 values.
  std::array<std::uint8_t, 2 + std::tuple_size_v<AK4452RegMap>> message{};
  message[0] = static_cast<std::uint8_t>(dev_addr);
  // Entry i lands at message[2 + i], so regMap[3] is byte 5. message[1] keeps its zero
  // initialisation and is the start register, which makes the order of the map the register order.
  for (std::size_t i = 0; i < regMap.size(); ++i) message[2 + i] = regMap[i].value;
  int failed = 0;
  const int rc = korva_i2c::retryTransfer(kAk4452Attempts, failed, [&] {
    if (int step = I2C_SetChnClkSource(nBoardNo, i2cclk)) return step;
    return korva_i2c::sendI2CMessage(nBoardNo, message);
  });
  if (rc != 0) return korva_i2c::reportResult(trace, ERR_SET_VALUE);
  korva_i2c::reportRetries(trace, "Set_AK4452RegMap ok after retries: ", failed);
  return ERR_NONE;
}

}  // namespace i2c_ak4452
