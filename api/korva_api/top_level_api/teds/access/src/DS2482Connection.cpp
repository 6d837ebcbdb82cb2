// The DS2482 1-Wire link.
#include "DS2482Connection.h"

#include "ApiErrorCodes.h"
#include "DS2482Commands.h"
#include "Ds2482.h"
#include "InternalI2C.h"

namespace teds {
namespace {

using namespace i2c_generic::DS2482;
using ds2482::kPresence, ds2482::kReadByte, ds2482::kReadDataRegister, ds2482::kShort, ds2482::kSingleBit,
    ds2482::kSingleBitResult, ds2482::kTriplet, ds2482::kWriteByte, ds2482::kWriteConfig;

constexpr int kDetectReads = 10;
constexpr int kTripletBusyReads = 11;

}  // namespace

// A failed reset leaves onStatus_ as it was. A failed reset and a failed line check give the same
// code, so a caller cannot tell them apart.
int DS2482Connection::resetBus() {
  if (OW_ResetLine(board_, address_, busMask_) != 0) return ERROR_TEDS_NOT_FOUND;
  // The reset leaves the read pointer on the status register.
  onStatus_ = true;
  if (OW_CheckLine_Fast(board_, address_, busMask_) != 0) return ERROR_TEDS_NOT_FOUND;
  return 0;
}

int DS2482Connection::readByte(std::uint8_t& value) {
  if (int rc = OW_SetRegister(board_, address_, busMask_, kReadByte)) return rc;
  onStatus_ = true;
  // The byte is in the read-data register only once the 1-Wire read has finished, so this wait
  // must come before the fetch.
  if (OW_CheckLine_Fast(board_, address_, busMask_) != 0) return ERROR_TEDS_COMMUNICATION;
  const int rc = OW_ReadRegister(board_, address_, busMask_, kReadDataRegister, &value);
  // The read pointer now rests on the read-data register: the next line
  // check must point it at the status register again.
  onStatus_ = false;
  return rc;
}

// The wait comes before the command, not after it: on return the byte may still be going out, and
// the next checkLine() waits for it.
int DS2482Connection::writeByte(std::uint8_t value) {
  if (checkLine() != 0) return ERROR_TEDS_COMMUNICATION;
  onStatus_ = true;
  return OW_WriteRegister(board_, address_, busMask_, kWriteByte, value);
}

// A 1-Wire read slot is a write-1 slot in which the device may pull the line low, hence
// writeBit(1). The sampled level comes back in status bit 0x20; bit stays untouched on an error.
int DS2482Connection::readBit(std::uint8_t& bit) {
  if (int rc = writeBit(1)) return rc;
  std::uint8_t status = 0;
  const int rc = OW_ReadRegister(board_, address_, busMask_, kStatusRegister, &status);
  onStatus_ = true;
  if (rc == 0) bit = (status & kSingleBitResult) ? 1 : 0;
  return rc;
}

int DS2482Connection::writeBit(std::uint8_t bit) {
  if (checkLine() != 0) return ERROR_TEDS_COMMUNICATION;
  onStatus_ = true;
  return OW_WriteRegister(board_, address_, busMask_, kSingleBit, static_cast<std::uint8_t>(bit ? 0x80 : 0x00));
}

int DS2482Connection::triplet(std::uint8_t direction, std::uint8_t& status) {
  if (checkLine() != 0) return ERROR_TEDS_COMMUNICATION;
  const auto write = static_cast<std::uint32_t>(address_);
  // The whole step is one I2C transfer: command and direction go to the write address, then a
  // repeated start at the read address (0x30 | 1 = 0x31) lets the status be read without giving up
  // the bus.
  if (VemaI2C_WriteStartNoStop(board_, write) != 0 || VemaI2C_WriteNoStartNoStop(board_, kTriplet) != 0 ||
      VemaI2C_WriteNoStartStop(board_, direction ? 0x80u : 0x00u) != 0 ||
      VemaI2C_WriteStartNoStop(board_, write | 1u) != 0) {
    return ERROR_TEDS_COMMUNICATION;
  }
  // Starting as busy forces at least one read.
  int byte = kStatusBusy;
  for (int i = 0; i < kTripletBusyReads && (byte & kStatusBusy); ++i) {
    if (VemaI2C_ReadNoStartNoStop(board_, &byte) != 0) {
      VemaI2C_ReadNoStartStop(board_, &byte);  // ends the transfer
      return ERROR_TEDS_COMMUNICATION;
    }
  }
  // This closing read ends the transfer and supplies the status that is used: if the third read in
  // the loop shows idle, the fourth one is stored.
  if (VemaI2C_ReadNoStartStop(board_, &byte) != 0) return ERROR_TEDS_COMMUNICATION;
  onStatus_ = true;
  // A status taken while the bridge is still searching holds no search
  // bits: taking it would steer the search down a wrong branch.
  if (byte & kStatusBusy) return ERROR_TEDS_COMMUNICATION;
  status = static_cast<std::uint8_t>(byte);
  return 0;
}

// Write Configuration moves the read pointer to the configuration register. Clearing the flag
// first makes the next checkLine() set the pointer again, even if this write fails.
int DS2482Connection::writeConfig(std::uint8_t config) {
  onStatus_ = false;
  return OW_WriteRegister(board_, address_, busMask_, kWriteConfig, config);
}

// Presence and short are bits left by the last 1-Wire reset, so resetBus() must come first. Short
// is tested before presence.
int DS2482Connection::detect1WNodeDevice() {
  int last = 0;
  for (int i = 0; i < kDetectReads; ++i) {
    std::uint8_t status = 0;
    last = OW_ReadRegister(board_, address_, busMask_, kStatusRegister, &status);
    if (last != 0) continue;
    onStatus_ = true;
    if (status & kShort) return 3;
    if (status & kPresence) return 2;
  }
  // The last read decides: nine good reads without presence and a failed tenth give 0, not 1.
  return last == 0 ? 1 : 0;
}

int DS2482Connection::checkLine() {
  // The fast check needs the pointer on the status register. A new link, readByte() and
  // writeConfig() leave the flag false, which leads to the full check below.
  if (onStatus_) return OW_CheckLine_Fast(board_, address_, busMask_);
  const int rc = OW_CheckLine(board_, address_, busMask_);
  onStatus_ = true;
  return rc;
}

}  // namespace teds
