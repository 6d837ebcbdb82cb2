// The firmware download of a board's target, the choice of its updater,
// the firmware file, the write-protection commands, the installed firmware
// revisions and the FPGA register temperature.
#include <strings.h>

#include <fstream>
#include <new>
#include <pugixml.hpp>
#include <system_error>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardIdentity.h"
#include "DataFolders.h"
#include "FirmwareUpdaters.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "korva_core/DriverState.h"
#include "signatures/E2PromStorageSignatures.h"

namespace {

// Three attempts; there is no rollback between them.
constexpr int kDownloadAttempts = 3;

}  // namespace

int isMcuFirmwareUpdatable(int board) {
  const std::shared_ptr<BoardDocuments> documents = getBoardMgr().part<BoardDocuments>(board);
  if (!documents) return 1;
  const char* type = documents->getBaseBoardNode().child_value("McuType");
  return strcasecmp(type, "MCU_STM32_PTP_TIMING_V3") == 0 || strcasecmp(type, "MCU_STM32_PTP_CC2") == 0 ? 0 : 1;
}

std::unique_ptr<IfFirmwareUpdater> createFirmwareUpdater(int board, FirmwareTarget target) {
  if (target == FirmwareTarget::MCU) {
    if (isMcuFirmwareUpdatable(board) != 0) return nullptr;
    const std::shared_ptr<BoardBackendAccess> backends = getBoardMgr().part<BoardBackendAccess>(board);
    if (!backends) return nullptr;
    return std::make_unique<FirmwareUpdater_MCUFirmware_STM32>(backends->getBackends()->getMCUAccess());
  }
  if (target != FirmwareTarget::Base) return nullptr;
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

int readFirmwareFile(const char* path, std::vector<std::uint8_t>& buffer, std::size_t& size, std::uint32_t& checksum) {
  if (path == nullptr || !pathExists(path)) return WARNING_FIRMWARE_FILE_NOT_FOUND;
  std::uint64_t length = 0;
  try {
    length = fileSize(path);
  } catch (const std::exception&) {
    return ERROR_FIRMWARE_FILE_ERROR;
  }
  if (length == 0) return ERROR_FIRMWARE_FILE_ERROR;
  try {
    buffer.assign(static_cast<std::size_t>(length), 0);
  } catch (const std::bad_alloc&) {
    return ERR_INTERNAL_ERROR;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    buffer.clear();
    return WARNING_FIRMWARE_FILE_NOT_FOUND;
  }
  file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
  size = static_cast<std::size_t>(file.gcount());
  checksum = 0;
  for (std::size_t i = 0; i < size; ++i) checksum += buffer[i];
  return size == buffer.size() ? ERR_NONE : ERROR_FIRMWARE_FILE_ERROR;
}

int DownloadFirmware(int BoardNo, FirmwareTarget target, const char* FirmwareFile) {
  korva_trace::DownloadFirmwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "DownloadFirmware", BoardNo,
                                           static_cast<std::uint32_t>(target), FirmwareFile);
  const std::unique_ptr<IfFirmwareUpdater> updater = createFirmwareUpdater(BoardNo, target);
  if (!updater) return ERR_INTERNAL_ERROR;
  std::vector<std::uint8_t> image;
  std::size_t size = 0;
  std::uint32_t checksum = 0;
  if (const int rc = readFirmwareFile(FirmwareFile, image, size, checksum)) return korva_trace::logResult(trace, rc);
  if (g_simulatedMode.load() && !updater->IsSimulationSupported()) return ERR_NONE;
  int rc = ERR_NONE;
  for (int attempt = 1; attempt <= kDownloadAttempts; ++attempt) {
    rc = korva_trace::logResult(trace, updater->WriteFirmware(image.data(), size, checksum));
    if (rc == ERR_NONE) break;
  }
  return rc;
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
  const std::unique_ptr<IfFirmwareUpdater> updater = createFirmwareUpdater(board, FirmwareTarget::Base);
  if (!updater) return ERR_INTERNAL_ERROR;
  if (!updater->HasWriteProtect()) return ERR_FUNCTION_NOT_VALID_FOR_BOARD;
  if (g_simulatedMode.load() && !updater->IsSimulationSupported()) return ERR_NONE;
  return updater->SetWriteEnable(protect ? 0 : 1);
}

int GetFirmwareWriteProtect(int board, std::uint8_t& isProtected) {
  const std::unique_ptr<IfFirmwareUpdater> updater = createFirmwareUpdater(board, FirmwareTarget::Base);
  if (!updater) return ERR_INTERNAL_ERROR;
  if (!updater->HasWriteProtect()) return ERR_FUNCTION_NOT_VALID_FOR_BOARD;
  int writable = 1;
  const int rc = updater->GetWriteEnable(&writable);
  if (rc == ERR_NONE) isProtected = writable == 0 ? 1 : 0;
  return rc;
}

int readFpgaTemperatureRegister(int board, int registerSpace, std::uint32_t offset, double* value) {
  if (value == nullptr) return ERR_INTERNAL_ERROR;
  if (registerSpace < 0 || registerSpace > 2) {
    KORVA_LOG(LogOnError, "Unknwon Bar Index");
    return ERR_INTERNAL_ERROR;
  }
  const std::shared_ptr<BoardIdentity> identity = getBoardMgr().part<BoardIdentity>(board);
  if (!identity) return ERR_INTERNAL_ERROR;
  std::uint32_t raw = 0;
  if (const int rc = identity->readRegister(static_cast<std::uint32_t>(registerSpace), offset, raw)) return rc;
  // The register counts in 1/4096 degrees.
  *value = static_cast<double>(raw) / 4096.0;
  return ERR_NONE;
}
