// The Avalon flash controller's steps over the driver's register and
// firmware-flash requests.
#include "AvalonFlashController.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"
#include "KorvaIoctl.h"
#include "plat/processor_slots.h"

namespace avalon_flash {
namespace {

// In the control register the low byte holds the command and the bits above it the operand: a
// sector number for an erase, the new status value for a protection write.
constexpr std::uint32_t kWriteEnable = 4;
constexpr std::uint32_t kErase = 2;
// Writes the flash status register with 0 (protect bits cleared) or with
// 0x1F (bits 2, 3 and 4 set).
constexpr std::uint32_t kUnprotect = 3;
constexpr std::uint32_t kProtect = 0x1F03;

}  // namespace

void sleepMs(int milliseconds) {
  const plat::WaitWithoutSlot wait;
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// For sector 240 the two writes are 0xF004 (write enable) and 0xF002 (erase). The erase runs on in
// the flash after the request returns, so the status register is polled until none of the caller's
// busyBits is set.
int eraseSector(plat::HANDLE device, std::uint32_t space, std::uint32_t sector, std::uint32_t busyBits, Pause pause) {
  ioctlBarSet(device, space, kControlRegister, (sector << 8) | kWriteEnable);
  if (ioctlBarSet(device, space, kControlRegister, (sector << 8) | kErase) != ApiSuccess)
    return ERROR_EEPROM_ERASE_FAILED;
  for (int read = 1;; ++read) {
    std::uint32_t status = 0;
    if (ioctlBarGet(device, space, kStatusRegister, &status) != ApiSuccess) return ERROR_EEPROM_ERASE_FAILED;
    if ((status & busyBits) == 0) return ERR_NONE;
    // The limit is tested before the pause, so the last read is not followed by a wait: N reads
    // take at most N - 1 pauses.
    if (read == kEraseStatusReads) return ApiTimeout;
    pause(kEraseStatusPauseMs);
  }
}

// Values other than 0 and 1 are refused before the register is touched. The status write follows
// only when the write enable went through, but the pause is taken after a failure too.
int setWriteEnable(plat::HANDLE device, std::uint32_t space, int enable, Pause pause) {
  if (enable != 0 && enable != 1) return ERR_INTERNAL_ERROR;
  std::int32_t answer = ioctlBarSet(device, space, kControlRegister, kWriteEnable);
  if (answer == ApiSuccess) answer = ioctlBarSet(device, space, kControlRegister, enable == 1 ? kUnprotect : kProtect);
  pause(kProtectionPauseMs);
  return answer == ApiSuccess ? ERR_NONE : ERROR_EEPROM_PROTECT_FAILED;
}

// With verify set, the written range is read back into a DMA buffer and compared. A read or
// checksum error therefore means that the write request itself had already succeeded, so the flash
// content has changed.
int writeFlash(plat::HANDLE device, std::uint32_t address, const void* data, std::uint32_t size, bool verify) {
  if (ioctlAvalonWriteFirmwareFlash(device, data, address, size) != ApiSuccess) return ERROR_EEPROM_WRITE_FAILED;
  if (!verify) return ERR_NONE;
  void* back = allocDmaMemory(size);
  if (!back) return ERROR_EEPROM_READ_FAILED;
  int result = ERR_NONE;
  if (ioctlAvalonReadFirmwareFlash(device, back, address, size) != ApiSuccess)
    result = ERROR_EEPROM_READ_FAILED;
  else if (std::memcmp(back, data, size) != 0)
    result = ERROR_EEPROM_CHECKSUM_FAILED;
  freeDmaMemory(back);
  return result;
}

}  // namespace avalon_flash
