// The dual DACs of the AD5627R / AD5667 family and the DAC7678.
#include "I2CBus.h"
#include "I2CReporting.h"
#include "I2CTransfer.h"
#include "OnBoardChips.h"
#include "signatures/OnBoardDeviceSignatures.h"

namespace {

constexpr int kDacAttempts = 11;
constexpr int kDac7678Base = 0x48;

// Command bits 5..3 by update mode: write input register, write and update
// the channel, write and update all.
bool ad5xx7Command(std::uint32_t update, std::uint8_t& command) {
  // The codes do not rise with the mode: 1 gives 0x18 and 2 gives 0x10. An unknown mode leaves
  // command unchanged and answers false, so the caller must test the result before using it.
  switch (update) {
    case 0:
      command = 0x00;
      return true;
    case 1:
      command = 0x18;
      return true;
    case 2:
      command = 0x10;
      return true;
    default:
      return false;
  }
}

// Channel bits 2..0: A, B, both.
bool ad5xx7Channel(int dacaddr, std::uint8_t& channel) {
  // Both channels are the code 7, not 2, so the index cannot be copied straight into the command
  // byte.
  switch (dacaddr) {
    case 0:
      channel = 0;
      return true;
    case 1:
      channel = 1;
      return true;
    case 2:
      channel = 7;
      return true;
    default:
      return false;
  }
}

// The DAC7678 channel bits spread over the two data bytes.
struct Dac7678Channel {
  std::uint8_t first, second;
};
Dac7678Channel dac7678Channel(std::uint32_t dacAddress) {
  // Read as one 16-bit word, the channels are consecutive bits from 0x0020 for index 0 to 0x1000
  // for index 7. The boundary between the bytes falls between index 2 (0x80 in second) and index 3
  // (0x01 in first). Index 8 sets all eight bits, 0x1FE0.
  static constexpr Dac7678Channel kChannels[] = {
      {0x00, 0x20}, {0x00, 0x40}, {0x00, 0x80}, {0x01, 0x00}, {0x02, 0x00},
      {0x04, 0x00}, {0x08, 0x00}, {0x10, 0x00}, {0x1F, 0xE0},
  };
  // An index past the table yields no channel bits at all, so the power command built from it
  // names no channel.
  return dacAddress < std::size(kChannels) ? kChannels[dacAddress] : Dac7678Channel{0, 0};
}

}  // namespace

namespace AD5XX7 {

// Sends one channel value on whichever bus is currently selected. Unlike I2C_SetAD5667y it makes
// no bus selection, so the caller has to do that first.
int I2C_SetAD5XX7(int boardno, int i2caddress, int dacaddr, int dacval, std::uint16_t dacmask, std::uint32_t update,
                  bool bnostop_on_5d) {
  korva_trace::Ad5xx7SetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "AD5XX7::I2C_SetAD5XX7", boardno, i2caddress,
                                    dacaddr, dacval, dacmask, update);
  std::uint8_t command = 0, channel = 0;
  // A bad update mode or channel is refused before anything is sent, with the same code as a
  // failed transfer.
  if (!ad5xx7Command(update, command) || !ad5xx7Channel(dacaddr, channel)) return ERR_SET_VALUE;
  // Bits above the low 16 are dropped along with those the mask clears: with mask 0xFFF0, 0x1234F
  // becomes 0x2340.
  const auto data = static_cast<std::uint16_t>(static_cast<std::uint32_t>(dacval) & dacmask);
  // The transfer stays open for the caller's next one.
  const bool stop = !(bnostop_on_5d && (dacval & 0xFF) == 0x5D);
  int failed = 0;
  const int rc = korva_i2c::retryTransfer(kDacAttempts, failed, [&] {
    // Command and channel share one byte without overlapping: update 1 on both channels gives 0x18
    // | 7 = 0x1F. The data follows high byte first.
    return korva_i2c::sendI2CMessage(
        boardno,
        {static_cast<std::uint8_t>(i2caddress), static_cast<std::uint8_t>(command | channel),
         static_cast<std::uint8_t>(data >> 8), static_cast<std::uint8_t>(data & 0xFF)},
        stop);
  });
  if (rc != 0) return korva_i2c::reportResult(trace, ERR_SET_VALUE);
  korva_i2c::reportRetries(trace, "I2C_SetAD5XX7 ok after retires: ", failed);
  return ERR_NONE;
}

// The caller does the alignment: the 12-bit code 0xABC must arrive as 0xABC0. Passed as 0x0ABC, it
// would be masked to 0x0AB0 and lose its low digit. The last argument is false, so this variant
// ends its transfer with a STOP whatever the value.
int I2C_SetAD5627R(int boardno, int i2caddress, int dacaddr, int dacval, std::uint32_t update) {
  korva_trace::Ad5627rSetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "AD5XX7::I2C_SetAD5627R", boardno,
                                     i2caddress, dacaddr, dacval, update);
  // 12 bits, left-aligned.
  return I2C_SetAD5XX7(boardno, i2caddress, dacaddr, dacval, 0xFFF0, update, false);
}

int I2C_SetAD5667R(int boardno, int i2caddress, int dacaddr, int dacval, std::uint32_t update, bool bnostop_on_5d) {
  korva_trace::Ad5667rSetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "AD5XX7::I2C_SetAD5667R", boardno,
                                     i2caddress, dacaddr, dacval, update);
  return I2C_SetAD5XX7(boardno, i2caddress, dacaddr, dacval, 0xFFFF, update, bnostop_on_5d);
}

// Loads both channels in one transaction so that the outputs change together. Command 0x00 puts A
// into its input register without updating the output; 0x11 (write and update all, channel B) then
// loads B and updates both. Swapping the two commands' roles would let one output move before the
// other value has arrived.
int I2C_SetAD5667y(int boardno, int i2caddress, int i2cclk, std::uint16_t DacValA, std::uint16_t DacValB,
                   bool bldacsetup_on_5d) {
  korva_trace::Ad5667ySetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "AD5XX7::I2C_SetAD5667y", boardno,
                                     i2caddress, i2cclk, DacValA, DacValB);
  const auto address = static_cast<std::uint8_t>(i2caddress);
  const auto aHigh = static_cast<std::uint8_t>(DacValA >> 8), aLow = static_cast<std::uint8_t>(DacValA & 0xFF);
  // The low byte of B is the last data byte of the ordinary message, so it alone decides about the
  // longer form. DacValB 0x125D with the flag set appends 0x30, 0x00, 0x00; the same low byte in
  // DacValA has no effect.
  const auto bHigh = static_cast<std::uint8_t>(DacValB >> 8), bLow = static_cast<std::uint8_t>(DacValB & 0xFF);
  // With the flag and a low byte of 0x5D the LDAC set-up follows in the
  // same transfer.
  const bool ldacSetup = bldacsetup_on_5d && bLow == 0x5D;
  int failed = 0;
  const int rc = korva_i2c::retryTransfer(kDacAttempts, failed, [&] {
    // The bus is selected anew on each attempt, and a failed selection counts as a failed attempt.
    if (int step = I2C_SetChnClkSource(boardno, i2cclk)) return step;
    if (ldacSetup)
      return korva_i2c::sendI2CMessage(boardno, {address, 0x00, aHigh, aLow, 0x11, bHigh, bLow, 0x30, 0x00, 0x00});
    return korva_i2c::sendI2CMessage(boardno, {address, 0x00, aHigh, aLow, 0x11, bHigh, bLow});
  });
  if (rc != 0) return korva_i2c::reportResult(trace, ERR_SET_VALUE);
  korva_i2c::reportRetries(trace, "I2C_SetAD5667 ok after retries: ", failed);
  return ERR_NONE;
}

int I2C_PowerUpDownAD5627R(int nBoardNo, int I2CAddress, int DacAddress, bool bpower_up) {
  korva_trace::Ad5627rPowerTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "AD5XX7::I2C_PowerUpDownAD5627R",
                                       nBoardNo, I2CAddress, DacAddress, bpower_up);
  korva_i2c::writeCallRecord(trace);
  if (DacAddress < 0 || DacAddress > 2) return ERR_SET_VALUE;
  // Here the channels are a bit mask, not the codes used for setting values: 0, 1 and 2 become 1
  // (A), 2 (B) and 3 (both). Powering down both therefore sends 3 | 0x30 = 0x33, powering up sends
  // 0x03.
  const auto channels = static_cast<std::uint8_t>(DacAddress + 1);
  // Power-down mode 11: three-state output.
  const auto data = static_cast<std::uint8_t>(bpower_up ? channels : channels | 0x30);
  int failed = 0;
  const int rc = korva_i2c::retryTransfer(kDacAttempts, failed, [&] {
    return korva_i2c::sendI2CMessage(nBoardNo, {static_cast<std::uint8_t>(I2CAddress), 0x20, 0x00, data});
  });
  if (rc != 0) return korva_i2c::reportResult(trace, ERR_SET_VALUE);
  korva_i2c::reportRetries(trace, "I2C_PowerUpDownAD5627R ok after retries: ", failed);
  return ERR_NONE;
}

int I2C_SetIntRefAD5627R(int nBoardNo, int I2CAddress, std::uint8_t binternalsrc_on) {
  korva_trace::Ad5627rInternalRefTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "AD5XX7::I2C_SetIntRefAD5627R",
                                             nBoardNo, I2CAddress, binternalsrc_on);
  korva_i2c::writeCallRecord(trace);
  int failed = 0;
  const int rc = korva_i2c::retryTransfer(kDacAttempts, failed, [&] {
    // The argument goes out unchanged as the last data byte and is not reduced to 0 or 1, so
    // callers should pass exactly the value the register is to receive.
    return korva_i2c::sendI2CMessage(nBoardNo, {static_cast<std::uint8_t>(I2CAddress), 0x38, 0x00, binternalsrc_on});
  });
  if (rc != 0) return korva_i2c::reportResult(trace, ERR_SET_VALUE);
  korva_i2c::reportRetries(trace, "I2C_SetIntRefAD5627R ok after retries: ", failed);
  return ERR_NONE;
}

}  // namespace AD5XX7

namespace i2c_generic {

// The DAC7678 transfers: the bus selected once (its failure returned), then
// up to 11 attempts of the address and three bytes; 776 after the last.
template <class Scope>
int sendDac7678(Scope& trace, int boardno, int devadr, std::uint32_t i2cclk, std::uint8_t first, std::uint8_t second,
                std::uint8_t third, const char* retryText) {
  // The selection stands outside the retried step: it is tried once and its own code is passed on,
  // whereas failed messages end in ERR_SET_VALUE. Retries below rely on the bus staying selected.
  if (int rc = I2C_SetChnClkSource(boardno, static_cast<int>(i2cclk))) return korva_i2c::reportResult(trace, rc);
  // Doubling turns the 7-bit address into the 8-bit bus form: devadr 1 gives 0x49, sent as 0x92.
  // Because the base is ORed in, a devadr that already contains it (0x49) gives the same result.
  const auto address = static_cast<std::uint8_t>((kDac7678Base | devadr) * 2);
  int failed = 0;
  const int rc = korva_i2c::retryTransfer(kDacAttempts, failed, [&] {
    return korva_i2c::sendI2CMessage(boardno, {address, first, second, third});
  });
  if (rc != 0) return korva_i2c::reportResult(trace, ERR_SET_VALUE);
  korva_i2c::reportRetries(trace, retryText, failed);
  return ERR_NONE;
}

int DAC7678::PowerUpDownDAC7678(int boardno, int devadr, std::uint32_t i2cclk, std::uint32_t DacAddress,
                                std::uint32_t pwrstate) {
  korva_trace::Dac7678PowerTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "i2c_generic::DAC7678::PowerUpDownDAC7678", boardno, devadr, i2cclk, DacAddress,
                                       pwrstate);
  // Power-down mode 11 (high impedance) or power up.
  const std::uint8_t mode = pwrstate == 1 ? 0x60 : 0x00;
  // The mode occupies bits 6 and 5 of the first data byte and the channel bits reach no higher
  // than bit 4, so they can be ORed. Powering down all channels sends 0x7F, 0xE0. Any pwrstate
  // other than 1 powers up.
  const Dac7678Channel channel = dac7678Channel(DacAddress);
  return sendDac7678(trace, boardno, devadr, i2cclk, 0x40, static_cast<std::uint8_t>(mode | channel.first),
                     channel.second, "PowerUpDownDAC7678 ok after retires: ");
}

int DAC7678::SetDAC7678(int boardno, int devadr, std::uint32_t i2cclk, devdac_t DacAddress, std::uint32_t DacVal,
                        std::uint32_t update) {
  korva_trace::Dac7678SetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c_generic::DAC7678::SetDAC7678", boardno,
                                     devadr, i2cclk, DacAddress, DacVal, update);
  // Channel codes 0..7, 0xF for all; anything else addresses channel A.
  const std::uint8_t channel = DacAddress < kAllChannels    ? static_cast<std::uint8_t>(DacAddress)
                               : DacAddress == kAllChannels ? 0x0F
                                                            : 0x00;
  // The upper half of the byte is the command, the lower half the channel: 0x00 loads just the
  // input register, 0x30 also updates the output. Channel 2 with update set gives 0x32.
  const std::uint8_t command = static_cast<std::uint8_t>((update != 0 ? 0x30 : 0x00) | channel);
  // The 12-bit value is passed right-aligned, unlike for the AD5627R, and is shifted here: 0xABC
  // goes out as 0xAB, 0xC0. Bits above bit 11 are lost, so 0x1ABC sends the same two bytes.
  return sendDac7678(trace, boardno, devadr, i2cclk, command, static_cast<std::uint8_t>(DacVal >> 4 & 0xFF),
                     static_cast<std::uint8_t>(DacVal << 4 & 0xFF), "SetDAC7678 ok after retires: ");
}

int DAC7678::SetIntRefDAC7678(int boardno, int devadr, std::uint32_t i2cclk, bool binternalsrc_on) {
  korva_trace::Dac7678InternalRefTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                             "i2c_generic::DAC7678::SetIntRefDAC7678", boardno, devadr, i2cclk,
                                             binternalsrc_on);
  // The switch for the reference is bit 4 of the last byte; the middle byte stays zero.
  return sendDac7678(trace, boardno, devadr, i2cclk, 0x80, 0x00, binternalsrc_on ? 0x10 : 0x00,
                     "SetIntRefDAC7678 ok after retires: ");
}

}  // namespace i2c_generic
