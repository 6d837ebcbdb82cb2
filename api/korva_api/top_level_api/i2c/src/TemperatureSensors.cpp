// The temperature sensors LM73 (through the board's I2C transport) and
// TMP112.
#include "I2CAccess.h"
#include "I2CBus.h"
#include "I2CReporting.h"
#include "I2CTransfer.h"
#include "InternalI2C.h"
#include "OnBoardChips.h"
#include "signatures/OnBoardDeviceSignatures.h"

namespace {

constexpr int kTmp112Attempts = 11;
constexpr double kLm73DegreesPerCount = 0.0078125;
constexpr double kTmp112DegreesPerCount = 0.0625;

// A mask of 0 keeps the bus that is already selected and counts as success.
int selectBusIfGiven(int board, std::uint32_t busMask) {
  return busMask != 0 ? I2C_SetChnClkSource(board, static_cast<int>(busMask)) : 0;
}

}  // namespace

namespace i2c_generic {

// Reads the sensor's register 0 as one word through the transport. The output is zeroed before the
// transfer, so after a failure it holds 0.0 and only the return code tells that from a real
// reading.
int LM73::GetTemperature(int boardno, std::uint8_t dev_addr, std::uint32_t i2c_clk, double* temperature) {
  korva_trace::TemperatureSensorTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c_generic::LM73::GetTemperature",
                                            boardno, dev_addr, i2c_clk);
  const std::shared_ptr<i2c::IfI2CAccess> transport = getBoardI2CAccess(boardno);
  if (!transport || temperature == nullptr) return ERR_INTERNAL_ERROR;
  *temperature = 0.0;
  std::uint16_t word = 0;
  // The transport takes the 7-bit address, while dev_addr carries it shifted up by one: 0x90
  // becomes 0x48.
  const int rc = transport->readCommandWord(static_cast<std::uint8_t>((dev_addr >> 1) & 0x7F), i2c_clk, 0, word);
  // Negative codes still deliver a reading; only positive ones leave 0.0. The word is signed:
  // 0x0C80 is 3200 counts, or 25 degrees before the small correction, and 0xFF80 is -128 counts,
  // or -1 degree.
  if (rc <= 0) {
    // The sensor's count scaled by 65536 / 65535 as the board calibration
    // expects.
    const double counts = static_cast<std::int16_t>(word);
    *temperature = counts * 65536.0 / 65535.0 * kLm73DegreesPerCount;
  }
  return rc;
}

// Sends register number 1 and then the configuration value, high byte first: 0x60A0 goes out as 60
// A0. The failed attempts are counted so that a late success can be logged.
int TMP112::InitTMP112(int nBoardNo, std::uint8_t dev_address, std::uint32_t i2c_clk, std::uint16_t conf_reg_val) {
  korva_trace::Tmp112InitTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c_generic::TMP112::InitTMP112", nBoardNo,
                                     dev_address, i2c_clk, conf_reg_val);
  int failed = 0;
  const int rc = korva_i2c::selectAndSendWithRetries(
      nBoardNo, i2c_clk, kTmp112Attempts,
      {dev_address, 1, static_cast<std::uint8_t>(conf_reg_val >> 8), static_cast<std::uint8_t>(conf_reg_val & 0xFF)},
      failed);
  if (rc != 0) return korva_i2c::reportResult(trace, rc);
  korva_i2c::reportRetries(trace, "InitTMP112 ok after retires: ", failed);
  return ERR_NONE;
}

int TMP112::GetTemperature(int boardno, std::uint8_t dev_addr, std::uint32_t i2c_clk, double* temperature) {
  korva_trace::TemperatureSensorTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "i2c_generic::TMP112::GetTemperature", boardno, dev_addr, i2c_clk);
  if (temperature == nullptr) return korva_i2c::reportResult(trace, ERR_INTERNAL_ERROR);
  *temperature = 0.0;
  int bytes[2] = {0, 0};
  int failed = 0;
  // An attempt runs the whole sequence, bus selection included, and its first nonzero step ends
  // it. A retry therefore never continues halfway through a transaction.
  const int rc = korva_i2c::retryTransfer(kTmp112Attempts, failed, [&] {
    if (int step = selectBusIfGiven(boardno, i2c_clk)) return step;
    // Points the sensor at register 0, the temperature, before the read.
    if (int step = korva_i2c::sendI2CMessage(boardno, {dev_addr, 0})) return step;
    // Addresses the chip again with the read bit set, for example 0x91 for 0x90.
    if (int step = VemaI2C_WriteStartNoStop(boardno, dev_addr | 1u)) return step;
    return korva_i2c::receiveI2CBytes(boardno, bytes, 2);
  });
  if (rc != 0) return korva_i2c::reportResult(trace, rc);
  // 12-bit two's complement, 0.0625 degrees per count.
  int counts = (bytes[0] & 0xFF) << 4 | (bytes[1] & 0xFF) >> 4;
  // Sign extension from 12 bits. Bytes 19 00 give 0x190, 400 counts, 25.0 degrees; bytes E7 00
  // give 0xE70, which becomes -400 and so -25.0 degrees.
  if (counts & 0x800) counts -= 0x1000;
  *temperature = counts * kTmp112DegreesPerCount;
  korva_i2c::reportRetries(trace, "LM73::GetTemperature ok after retires: ", failed);
  return ERR_NONE;
}

}  // namespace i2c_generic
