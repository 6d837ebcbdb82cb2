// The write side of the I/O expanders, the PCA9546 multiplexer, the MCP4725
// DAC, and the per-channel control fields kept in the base-board
// expanders.
#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "ErrorMerge.h"
#include "I2CAccess.h"
#include "I2CBus.h"
#include "I2CRegisters.h"
#include "I2CReporting.h"
#include "I2CTransfer.h"
#include "OnBoardChips.h"
#include "signatures/OnBoardDeviceSignatures.h"

namespace {

constexpr int kDirectWriteAttempts = 11;
constexpr int kTca6424DirectionAttempts = 10;
constexpr int kControlTca6424Address = 0x46;
constexpr int kControlExpanderOutputRegister = 1;

// The bus selection, then one register write of the generic writers; 776
// when that failed.
template <class Scope, class Write>
int selectThenWriteRegister(Scope& trace, int board, std::uint32_t busMask, Write&& write) {
  if (int rc = I2C_SetChnClkSource(board, static_cast<int>(busMask))) return korva_i2c::reportResult(trace, rc);
  if (write() != 0) return korva_i2c::reportResult(trace, ERR_SET_VALUE);
  return ERR_NONE;
}

// The direct writes that select their bus in every attempt and report the
// last failing step's code.
template <class Scope>
int directWrite(Scope& trace, int board, std::uint32_t busMask, int attempts, std::initializer_list<std::uint8_t> bytes,
                const char* retryText) {
  int failed = 0;
  const int rc = korva_i2c::selectAndSendWithRetries(board, busMask, attempts, bytes, failed);
  if (rc != 0) return korva_i2c::reportResult(trace, rc);
  korva_i2c::reportRetries(trace, retryText, failed);
  return ERR_NONE;
}

template <class Scope>
int tca6424Write(Scope& trace, int board, int devAddr, std::uint32_t busMask, std::uint8_t command, std::uint32_t value,
                 int attempts, const char* retryText) {
  return directWrite(trace, board, busMask, attempts,
                     {static_cast<std::uint8_t>(devAddr), command, static_cast<std::uint8_t>(value & 0xFF),
                      static_cast<std::uint8_t>(value >> 8 & 0xFF), static_cast<std::uint8_t>(value >> 16 & 0xFF)},
                     retryText);
}

// The transport drivers: 100010 without a transport, else its answer.
template <class Call>
int throughTransport(int board, Call&& call) {
  const std::shared_ptr<i2c::IfI2CAccess> transport = getBoardI2CAccess(board);
  return transport ? call(*transport) : ERR_INTERNAL_ERROR;
}

bool fourChannelBoard(int board) { return g_boardProps[board].FeatureInfo.Board.MaxChannelCountAI == 4; }

// A read that failed with an error ends the helper; anything else is the
// write's result with warnings dropped.
int controlBitsResult(int writeResult) { return writeResult < 0 ? 0 : writeResult; }

}  // namespace

namespace i2c_generic {

int PCA9535::SetPCA9535OutputPort(int nBoardNo, int HWaddress, std::uint32_t i2cclk, int data) {
  korva_trace::Pca9535OutputTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                        "i2c_generic::PCA9535::SetPCA9535OutputPort", nBoardNo, HWaddress, i2cclk,
                                        data);
  korva_i2c::writeCallRecord(trace);
  return selectThenWriteRegister(trace, nBoardNo, i2cclk, [&] {
    return I2C_WriteReg16B(nBoardNo, (korva_i2c::kPca9535Base | HWaddress) * 2, 2, static_cast<std::uint16_t>(data));
  });
}

int PCA9554::SetPCA9554(int nBoardNo, int HWaddress, std::uint32_t i2cclk, int RegAddress, int data) {
  korva_trace::Pca9554SetTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "i2c_generic::PCA9554::SetPCA9554",
                                     nBoardNo, HWaddress, i2cclk, RegAddress, data);
  korva_i2c::writeCallRecord(trace);
  return selectThenWriteRegister(trace, nBoardNo, i2cclk, [&] {
    return I2C_WriteReg8B(nBoardNo, (korva_i2c::kPca9554Base | HWaddress) * 2, RegAddress,
                          static_cast<std::uint8_t>(data));
  });
}

int PCA9546::selectChannel(int board_no, std::uint32_t address, std::uint32_t i2c_clk, int channel_no) {
  korva_trace::Pca9546SelectTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c_generic::PCA9546::selectChannel",
                                        board_no, address, i2c_clk, channel_no);
  // The multiplexer has four channels; the upper control bits are not
  // channels.
  if (channel_no < 0 || channel_no > 3) return korva_i2c::reportResult(trace, ERR_PARAM_INVALID);
  return throughTransport(board_no, [&](i2c::IfI2CAccess& transport) {
    return transport.writeByte(static_cast<std::uint8_t>(address >> 1 & 0x7F), i2c_clk,
                               static_cast<std::uint8_t>(1u << channel_no));
  });
}

int PCA9546::deselectChannels(int board_no, std::uint32_t address, std::uint32_t i2c_clk) {
  korva_trace::Pca9546DeselectTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "i2c_generic::PCA9546::deselectChannels", board_no, address, i2c_clk);
  return throughTransport(board_no, [&](i2c::IfI2CAccess& transport) {
    return transport.writeByte(static_cast<std::uint8_t>(address >> 1 & 0x7F), i2c_clk, 0);
  });
}

int Set_TCA6408_Data(int nBoardNo, int dev_addr, std::uint32_t i2c_clk, std::bitset<8> reg) {
  korva_trace::Tca6408SetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c_generic::Set_TCA6408_Data", nBoardNo,
                                     dev_addr, static_cast<std::uint32_t>(reg.to_ulong()));
  return throughTransport(nBoardNo, [&](i2c::IfI2CAccess& transport) {
    return transport.writeCommandByte(static_cast<std::uint8_t>(dev_addr >> 1), i2c_clk, 0x01,
                                      static_cast<std::uint8_t>(reg.to_ulong()));
  });
}

int Set_TCA6408_Direction(int nBoardNo, int dev_addr, std::uint32_t i2c_clk, std::uint32_t config_data) {
  korva_trace::Tca6408DirectionTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c_generic::Set_TCA6408_Direction",
                                           nBoardNo, dev_addr, config_data);
  return throughTransport(nBoardNo, [&](i2c::IfI2CAccess& transport) {
    return transport.writeCommandByte(static_cast<std::uint8_t>(dev_addr >> 1), i2c_clk, 0x03,
                                      static_cast<std::uint8_t>(config_data & 0xFF));
  });
}

int Set_TCA6424_Data(int nBoardNo, int dev_addr, std::uint32_t i2c_clk, std::uint32_t i2c_val) {
  korva_trace::Tca6424SetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c_generic::Set_TCA6424_Data", nBoardNo,
                                     dev_addr, i2c_val);
  return tca6424Write(trace, nBoardNo, dev_addr, i2c_clk, 0x84, i2c_val, kDirectWriteAttempts,
                      "Set_TCA6424_Data ok after retires: ");
}

int Set_TCA6424_Direction(int nBoardNo, int dev_addr, std::uint32_t i2c_clk, std::uint32_t i2c_val) {
  korva_trace::Tca6424SetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c_generic::Set_TCA6424_Direction",
                                     nBoardNo, dev_addr, i2c_val);
  return tca6424Write(trace, nBoardNo, dev_addr, i2c_clk, 0x8C, i2c_val, kTca6424DirectionAttempts,
                      "Set_TCA6424_Direction ok after retires: ");
}

int Set_MCP4725(int nBoardNo, int dev_addr, std::uint32_t i2c_clk, std::uint16_t i2c_val) {
  korva_trace::Mcp4725SetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c_generic::Set_MCP4725", nBoardNo,
                                     dev_addr, i2c_clk, i2c_val);
  return directWrite(trace, nBoardNo, i2c_clk, kDirectWriteAttempts,
                     {static_cast<std::uint8_t>(dev_addr), static_cast<std::uint8_t>(i2c_val >> 8 & 0x0F),
                      static_cast<std::uint8_t>(i2c_val & 0xFF)},
                     "Set_MCP4725 ok after retries: ");
}

}  // namespace i2c_generic

int setChannelControlBits(int board, int channel, int flagA, int flagB) {
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  const bool four = fourChannelBoard(board);
  if (channel < 0 || channel >= (four ? 4 : 8)) return ERR_PARAM_INVALID;
  const int field = (flagA != 1) << 1 | (flagB != 1);
  const int expander = four ? 3 : channel & 1;
  const int shift = four ? 2 * channel : channel & ~1;
  std::uint8_t port = 0;
  const int read =
      i2c_generic::PCA9554::GetPCA9554(board, expander, kI2CBaseBoardBusMask, kControlExpanderOutputRegister, &port);
  if (read > 0) return read;
  const int value = (port & ~(3 << shift)) | field << shift;
  return controlBitsResult(i2c_generic::PCA9554::SetPCA9554(board, expander, kI2CBaseBoardBusMask,
                                                            kControlExpanderOutputRegister, value & 0xFF));
}

int setPCA9554Outputs(int board, int HWaddress, std::uint32_t i2cclk, std::uint8_t mask, bool high) {
  std::uint8_t port = 0;
  const int read = i2c_generic::PCA9554::GetPCA9554(board, HWaddress, i2cclk, kControlExpanderOutputRegister, &port);
  if (read > 0) return read;
  const int value = high ? port | mask : port & ~mask;
  return mergeErrorCode(
      read, i2c_generic::PCA9554::SetPCA9554(board, HWaddress, i2cclk, kControlExpanderOutputRegister, value & 0xFF));
}

int setChannelControlBitsTCA6424(int board, int channel, int flagA, int flagB) {
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  const bool four = fourChannelBoard(board);
  if (channel < 0 || channel >= (four ? 4 : 8)) return ERR_PARAM_INVALID;
  const std::uint32_t field = static_cast<std::uint32_t>(flagA != 1) | static_cast<std::uint32_t>(flagB != 1) << 1;
  const int shift = four ? 2 * channel + 16 : 2 * channel;
  const std::uint32_t forced = four ? 0x00FFFFu : 0xFF0000u;
  int ports = 0;
  const int read = i2c_generic::Get_TCA6424_Data(board, kControlTca6424Address, kI2CBaseBoardBusMask, &ports);
  if (read > 0) return read;
  const std::uint32_t value = ((static_cast<std::uint32_t>(ports) & ~(3u << shift)) | field << shift | forced);
  return controlBitsResult(
      i2c_generic::Set_TCA6424_Data(board, kControlTca6424Address, kI2CBaseBoardBusMask, value & 0xFFFFFF));
}
