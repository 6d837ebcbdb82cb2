#include "I2CTransfer.h"

#include "I2CBus.h"
#include "I2CReporting.h"
#include "InternalI2C.h"

namespace korva_i2c {

int sendI2CMessage(int board, std::span<const std::uint8_t> bytes, bool stop) {
  std::size_t i = 0;
  for (std::uint8_t byte : bytes) {
    const bool first = i == 0;
    const bool last = ++i == bytes.size();
    int rc = 0;
    if (first)
      rc = VemaI2C_WriteStartNoStop(board, byte);
    else if (last && stop)
      rc = VemaI2C_WriteNoStartStop(board, byte);
    else
      rc = VemaI2C_WriteNoStartNoStop(board, byte);
    if (rc != 0) return rc;
  }
  return 0;
}

int selectAndSendWithRetries(int board, std::uint32_t busMask, int attempts, std::span<const std::uint8_t> bytes,
                             int& failed) {
  return retryTransfer(attempts, failed, [&] {
    if (busMask != 0) {
      if (int rc = I2C_SetChnClkSource(board, static_cast<int>(busMask))) return rc;
    }
    return sendI2CMessage(board, bytes);
  });
}

int receiveI2CBytes(int board, int* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    const int rc =
        i == count - 1 ? VemaI2C_ReadNoStartStop(board, &bytes[i]) : VemaI2C_ReadNoStartNoStop(board, &bytes[i]);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace korva_i2c
