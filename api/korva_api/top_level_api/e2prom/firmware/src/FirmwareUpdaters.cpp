// The base firmware updaters and their write protection, the installed
// firmware revisions, and the write-protection commands built on them.
#include "FirmwareUpdaters.h"

#include <strings.h>

#include <chrono>
#include <thread>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "KorvaBoardMgr.h"
#include "KorvaIoctl.h"
#include "korva_core/DriverState.h"

namespace {

// The Avalon flash controller in register space 3.
constexpr std::uint32_t kAvalonRegisterSpace = 3;
constexpr std::uint32_t kAvalonStatus = 0x1000000;
constexpr std::uint32_t kAvalonControl = 0x100000C;
constexpr std::uint32_t kAvalonWriteEnable = 4;
// Writes the flash status register with 0 (protect bits cleared) or with
// 0x1F (bits 2, 3 and 4 set).
constexpr std::uint32_t kAvalonUnprotect = 3;
constexpr std::uint32_t kAvalonProtect = 0x1F03;
constexpr std::uint32_t kAvalonProtectBits = 0x40 | 0x1C;

class FirmwareUpdater_BaseFirmware_Avalon final : public IfFirmwareUpdater {
 public:
  explicit FirmwareUpdater_BaseFirmware_Avalon(plat::HANDLE device) : device_(device) {}
  bool IsSimulationSupported() const override { return false; }
  bool HasWriteProtect() const override { return true; }

  int SetWriteEnable(int enable) override {
    if (enable != 0 && enable != 1) return ERR_INTERNAL_ERROR;
    std::int32_t rc = ioctlBarSet(device_, registerSpace_, kAvalonControl, kAvalonWriteEnable);
    if (rc == ApiSuccess)
      rc = ioctlBarSet(device_, registerSpace_, kAvalonControl, enable == 1 ? kAvalonUnprotect : kAvalonProtect);
    // The flash takes its status register write in a few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return rc == ApiSuccess ? ERR_NONE : ERROR_EEPROM_PROTECT_FAILED;
  }

  int GetWriteEnable(int* writable) override {
    std::uint32_t status = 0;
    if (ioctlBarGet(device_, registerSpace_, kAvalonStatus, &status) != ApiSuccess)
      return ERROR_EEPROM_READ_PROTECT_STATUS_FAILED;
    if (writable != nullptr) *writable = (status & kAvalonProtectBits) != 0 ? 0 : 1;
    return ERR_NONE;
  }

 private:
  std::uint32_t registerSpace_ = kAvalonRegisterSpace;
  plat::HANDLE device_;
};

// The flashes without write protection answer 100011 in its slots; callers
// ask HasWriteProtect first.
class UnprotectedFlashUpdater : public IfFirmwareUpdater {
 public:
  bool IsSimulationSupported() const override { return false; }
  bool HasWriteProtect() const override { return false; }
  int SetWriteEnable(int) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
  int GetWriteEnable(int*) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
};

class FirmwareUpdater_BaseFirmware_Cyclone3 final : public UnprotectedFlashUpdater {
 public:
  explicit FirmwareUpdater_BaseFirmware_Cyclone3(int board) : board_(board) {}

 private:
  [[maybe_unused]] int board_;
};

class FirmwareUpdater_BaseFirmware_Lattice_1 final : public UnprotectedFlashUpdater {};

}  // namespace

std::unique_ptr<IfFirmwareUpdater> createBaseFirmwareUpdater(int board) {
  const std::shared_ptr<BoardIdentity> identity = getBoardMgr().part<BoardIdentity>(board);
  if (!identity) return nullptr;
  switch (identity->getFpgaType()) {
    case FpgaType::Avalon:
      return std::make_unique<FirmwareUpdater_BaseFirmware_Avalon>(identity->getDeviceHandle());
    case FpgaType::Lattice_1:
      return std::make_unique<FirmwareUpdater_BaseFirmware_Lattice_1>();
    case FpgaType::Legacy:
      break;
  }
  return std::make_unique<FirmwareUpdater_BaseFirmware_Cyclone3>(board);
}

FirmwareTarget parseFirmwareTarget(const std::string& keyword) {
  if (strcasecmp(keyword.c_str(), "Base") == 0) return FirmwareTarget::Base;
  if (strcasecmp(keyword.c_str(), "MCU") == 0) return FirmwareTarget::MCU;
  if (strcasecmp(keyword.c_str(), "Con") == 0) return FirmwareTarget::Con;
  return FirmwareTarget::Unknown;
}

int getInstalledFirmwareRevision(int board, FirmwareTarget target, std::uint32_t& revision) {
  const std::shared_ptr<BoardIdentity> identity = getBoardMgr().part<BoardIdentity>(board);
  const BOARD_PROP* record = identity ? identity->getRawBoard() : nullptr;
  if (record == nullptr) {
    KORVA_LOG(LogOnError, "Raw board unavailable");
    return ERR_INTERNAL_ERROR;
  }
  switch (target) {
    case FirmwareTarget::Base:
      revision = record->TypeInfo.BaseFWRevision;
      return ERR_NONE;
    case FirmwareTarget::MCU:
      revision = record->TypeInfo.FirmwareWord;
      return ERR_NONE;
    default:
      KORVA_LOG(LogOnError, "Unexpected firmware target");
      return ERR_INTERNAL_ERROR;
  }
}

int SetFirmwareWriteProtect(int board, bool protect) {
  const std::unique_ptr<IfFirmwareUpdater> updater = createBaseFirmwareUpdater(board);
  if (!updater) return ERR_INTERNAL_ERROR;
  if (!updater->HasWriteProtect()) return ERR_FUNCTION_NOT_VALID_FOR_BOARD;
  if (g_simulatedMode.load() && !updater->IsSimulationSupported()) return ERR_NONE;
  return updater->SetWriteEnable(protect ? 0 : 1);
}

int GetFirmwareWriteProtect(int board, std::uint8_t& isProtected) {
  const std::unique_ptr<IfFirmwareUpdater> updater = createBaseFirmwareUpdater(board);
  if (!updater) return ERR_INTERNAL_ERROR;
  if (!updater->HasWriteProtect()) return ERR_FUNCTION_NOT_VALID_FOR_BOARD;
  int writable = 1;
  const int rc = updater->GetWriteEnable(&writable);
  if (rc == ERR_NONE) isProtected = writable == 0 ? 1 : 0;
  return rc;
}
