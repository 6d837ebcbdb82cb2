// The write procedures of the firmware updaters and the Avalon flash's
// write protection.
#include "FirmwareUpdaters.h"

#include <array>
#include <memory>
#include <stdexcept>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiReturnCode.h"
#include "BoardRegisters.h"
#include "KorvaIoctl.h"
#include "McuAccess.h"
#include "TraceResultLog.h"

namespace {

constexpr std::uint32_t kAvalonBusy = 0x01;
constexpr std::uint32_t kAvalonProtectBits = 0x40 | 0x1C;

// The flash takes the configuration bits least significant first.
constexpr std::array<std::uint8_t, 256> makeBitReversal() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    unsigned reversed = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
      if (value & (1u << bit)) reversed |= 0x80u >> bit;
    table[value] = static_cast<std::uint8_t>(reversed);
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kBitReversal = makeBitReversal();

void FirmwareBufferDelete(std::uint8_t* buffer) {
  if (buffer != nullptr) freeDmaMemory(buffer);
}
using DmaBuffer = std::unique_ptr<std::uint8_t, decltype(&FirmwareBufferDelete)>;
DmaBuffer allocDmaBuffer(std::size_t bytes) {
  return DmaBuffer(static_cast<std::uint8_t*>(allocDmaMemory(bytes)), &FirmwareBufferDelete);
}

bool isValidDeviceHandle(plat::HANDLE device) { return device != nullptr && device != plat::INVALID_HANDLE_VALUE; }

// The Cyclone III loader's registers in register space 1.
constexpr int kLoaderSpace = 1;
constexpr int kLoaderControl = 0x0C;
constexpr int kLoaderStep = 0x08;
constexpr int kLoaderChecksum = 0x10;
constexpr int kLoaderData = 0x14;
constexpr std::uint32_t kLoaderErase = 0x01;
constexpr std::uint32_t kLoaderProgram = 0x02;
constexpr std::uint32_t kLoaderSum = 0x04;
constexpr std::uint32_t kLoaderBusy = 0x80;

}  // namespace

int UnprotectedFlashUpdater::SetWriteEnable(int) { return ERR_FUNCTION_NOT_IMPLEMENTED; }
int UnprotectedFlashUpdater::GetWriteEnable(int*) { return ERR_FUNCTION_NOT_IMPLEMENTED; }

// ---- Avalon -----------------------------------------------------------------

int FirmwareUpdater_BaseFirmware_Avalon::SetWriteEnable(int enable) {
  return avalon_flash::setWriteEnable(device_, registerSpace_, enable, pause_);
}

int FirmwareUpdater_BaseFirmware_Avalon::GetWriteEnable(int* writable) {
  std::uint32_t status = 0;
  if (ioctlBarGet(device_, registerSpace_, avalon_flash::kStatusRegister, &status) != ApiSuccess)
    return ERROR_EEPROM_READ_PROTECT_STATUS_FAILED;
  if (writable != nullptr) *writable = (status & kAvalonProtectBits) != 0 ? 0 : 1;
  return ERR_NONE;
}

int FirmwareUpdater_BaseFirmware_Avalon::WriteFirmware(const std::uint8_t data[], std::size_t size, std::uint32_t) {
  if (!isValidDeviceHandle(device_)) return ERR_INVALID_BOARD_NO;
  // A larger image would run into the sectors of the board's EEPROM image.
  if (size > kMaxImageSize) {
    KORVA_LOG(LogOnError, "Firmware image of {} bytes exceeds the {} bytes below the EEPROM image", size,
              kMaxImageSize);
    return ERROR_FIRMWARE_FILE_ERROR;
  }
  DmaBuffer image = allocDmaBuffer(std::max<std::size_t>(size, 1));
  if (!image) return ERR_INTERNAL_ERROR;
  for (std::size_t i = 0; i < size; ++i) image.get()[i] = kBitReversal[data[i]];

  Scoped_Firmware_WriteProtect protection(this);
  try {
    if (SetWriteEnable(1) != ERR_NONE) throw std::runtime_error("Failed to unprotect Firmware");
  } catch (const std::runtime_error& error) {
    KORVA_LOG(LogOnError, "{}", error.what());
    return ERROR_EEPROM_PROTECT_FAILED;
  }
  return writeSectors(image.get(), size);
}

int FirmwareUpdater_BaseFirmware_Avalon::writeSectors(const std::uint8_t* image, std::size_t size) {
  std::uint32_t sector = 0;
  for (std::size_t done = 0; done < size; done += avalon_flash::kSectorSize, ++sector) {
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(size - done, avalon_flash::kSectorSize));
    const int erased = avalon_flash::eraseSector(device_, registerSpace_, sector, kAvalonBusy, pause_);
    if (erased != ERR_NONE) return erased;
    const int written =
        avalon_flash::writeFlash(device_, sector * avalon_flash::kSectorSize, image + done, length, true);
    if (written != ERR_NONE) return written;
  }
  return ERR_NONE;
}

// ---- Cyclone III --------------------------------------------------------------

void FirmwareUpdater_BaseFirmware_Cyclone3::setBit(int offset, std::uint32_t bit) {
  RtWriteRegister(board_, kLoaderSpace, offset, RtReadRegister(board_, kLoaderSpace, offset) | bit);
}

bool FirmwareUpdater_BaseFirmware_Cyclone3::waitWhileBusy() {
  for (int poll = 1;; ++poll) {
    if ((RtReadRegister(board_, kLoaderSpace, kLoaderControl) & kLoaderBusy) == 0) return true;
    if (poll == kBusyPolls) return false;
    pause_(kBusyPollMs);
  }
}

int FirmwareUpdater_BaseFirmware_Cyclone3::WriteFirmware(const std::uint8_t data[], std::size_t size,
                                                         std::uint32_t checksum) {
  setBit(kLoaderControl, kLoaderErase);
  if (!waitWhileBusy()) return ERROR_EEPROM_ERASE_FAILED;
  setBit(kLoaderStep, 0x01);
  pause_(1);
  if (!waitWhileBusy()) return ERROR_EEPROM_BUSY;
  // The loader takes the bytes from offset 1 on and one 0xFF after them;
  // it programs every full page of 256.
  for (std::size_t k = 0; k < size; ++k) {
    RtWriteRegisterChecked(board_, kLoaderSpace, kLoaderData, k + 1 < size ? data[k + 1] : 0xFF);
    if ((k & 0xFF) == 0xFF) {
      setBit(kLoaderControl, kLoaderProgram);
      if (!waitWhileBusy()) return ERROR_EEPROM_WRITE_FAILED;
    }
  }
  setBit(kLoaderStep, 0x01);
  pause_(1);
  setBit(kLoaderControl, kLoaderSum);
  if (!waitWhileBusy()) return ERROR_EEPROM_READ_FAILED;
  return RtReadRegister(board_, kLoaderSpace, kLoaderChecksum) == checksum ? ERR_NONE : ERROR_EEPROM_CHECKSUM_FAILED;
}

// ---- STM32 ----------------------------------------------------------------------

int FirmwareUpdater_MCUFirmware_STM32::WriteFirmware(const std::uint8_t data[], std::size_t size, std::uint32_t) {
  if (!access_) return ERR_INTERNAL_ERROR;
  mcu_access::IfMCUAccess& mcu = *access_;
  // A refusal stops the update; a warning lets it go on.
  const auto step = [](int rc) { return korva_trace::logResult(rc) > 0; };
  int rc = mcu.resetDevice(mcu_access::kBootLoader);
  if (step(rc)) return rc;
  rc = mcu.eraseFlash();
  if (step(rc)) return rc;
  rc = mcu.writeData(mcu.flashBaseAddress(), std::vector<std::uint8_t>(data, data + size));
  if (step(rc)) return rc;
  rc = mcu.clearReceiveBuffer(kDrainMs);
  if (step(rc)) return rc;
  rc = korva_trace::logResult(mcu.resetDevice(mcu_access::kApplication));
  return rc < 0 ? ERR_NONE : rc;
}
