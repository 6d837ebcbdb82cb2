// Bresk module access.
#include "BreskAccess.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "AcqBuffer.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "DevAccess.h"
#include "FunctionTraceScope.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "signatures/DeviceAccessSignatures.h"

// A leading 0x is accepted too, and reading stops at the first character that is not a hex digit.
// A value beyond 32 bits sets the stream's fail bit and so gives 0, the same as an unset variable.
std::uint32_t breskBaseModelFromEnvironment() {
  const char* text = std::getenv("VEMA_BASE_MODEL");
  if (!text) return 0;
  std::istringstream stream(text);
  std::uint32_t value = 0;
  stream >> std::hex >> value;
  return stream.fail() ? 0 : value;
}

std::int32_t forcedBreskBoardCount() {
  if (breskBaseModelFromEnvironment() != 0) return 1;
  // The module count query has no implementation here: it reports success
  // without a count.
  return 0;
}

bool initBreskBoardProps(std::int32_t count) {
  const std::uint32_t baseModel = breskBaseModelFromEnvironment();
  // A count above kBoardPropCount is cut to the size of the record array; 0 or less prepares
  // nothing.
  for (std::int32_t i = 0; i < count && i < kBoardPropCount; ++i) {
    BOARD_PROP& record = g_boardProps[i];
    record.DeviceIndex = i;
    record.hDevice = nullptr;
    std::memset(record.DriverName, 0, sizeof record.DriverName);
    record.NoDeviceAccess = true;
    record.Simulated = true;
    // Without a forced model the type already in the record stays.
    if (baseModel != 0) record.TypeInfo.FPGAType = baseModel;
    // Slots are numbered from 2 upwards: record 0 gets slot 2, record 1 slot 3.
    record.SystemInfo.SlotNo = i + 2;
    record.SystemInfo.BoardInternalSegmentNo = -1;
  }
  return true;
}

namespace bresk {

namespace {
int breskFailure(const char* line, int code) {
  std::cerr << line << '\n';
  return code;
}

// The I2C transfers have no implementation here: an error line with the
// code's text, through the transfer's scope.
template <class Scope>
int notImplemented(Scope& trace) {
  KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(ERR_FUNCTION_NOT_IMPLEMENTED));
  return ERR_FUNCTION_NOT_IMPLEMENTED;
}
}  // namespace

// Asks the driver for a ring geometry, reads back what it granted and records that in the ring
// object. A positive result is a failure that ends the set-up; a negative one from the data path
// is a warning, carried in kept to the final return.
int devInitSelectedDma(int boardIndex, int ring) {
  korva_trace::RingSetupTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "bresk::devInitSelectedDma", boardIndex);
  KorvaBoard& board = *getBoardMgr().getBoard(boardIndex);
  auto ringObject = std::dynamic_pointer_cast<MMAPBuffer>(board.getDmaBuffer(static_cast<std::size_t>(ring)));
  // A module's rings are windows of its driver's memory; anything else
  // cannot be handed to it.
  if (!ringObject) return breskFailure("devInitSelectedDma: no driver memory", ERR_BUFFER_NOT_ASSIGNED);
  if (!board.hasScanDescriptor(ring)) return breskFailure("devInitSelectedDma: no scan desc", 0);

  int kept = updateAcqDataPath(board);
  if (kept > 0) {
    KORVA_LOG(LogOnError, "{}", getErrorConstantText(kept));
    return breskFailure("updateAcqDataPath: failed", kept);
  }
  if (kept < 0) KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(kept));

  // Starts as the ring's own block size and goes to the driver as the request; devDmaBufferGet
  // later overwrites it with the granted one.
  std::uint32_t blockSize = ringObject->blockSize();
  if (board.updateScanDescriptor(ring) != 0) {
    logRingFailure("updateScanDescriptor failed", ERR_DMA_CANNOT_START);
    return breskFailure("updateScanDescriptor: failed", ERR_DMA_CANNOT_START);
  }
  if (!board.hasScanDescriptor(ring)) return breskFailure("getScanDescriptor: failed", 0);

  std::uint32_t blockCount = ringObject->blockCount();
  const std::int32_t scanSize = board.getScanSize(ring);
  // Block size and count are read before the release, so the request does not depend on what it
  // leaves in the ring.
  ringObject->release();

  std::int32_t rc =
      devDmaBufferInit(board.getDeviceHandle(), ring, reinterpret_cast<std::uint64_t>(board.getDmaBufferAddress(ring)),
                       static_cast<std::uint32_t>(scanSize), blockSize, blockCount);
  if (rc != ApiSuccess) {
    logRingFailure("Error DevDmaBufferInit()\n", ERR_BUFFER_INVALID_BLOCK_COUNT);
    return breskFailure("devDmaBufferInit: failed", ERR_BUFFER_INVALID_BLOCK_COUNT);
  }
  std::uint64_t address = 0;
  std::uint32_t acceptedScan = 0;
  // blockSize and blockCount are overwritten here: from this call on they hold the driver's
  // geometry, which may differ from the request.
  rc = devDmaBufferGet(board.getDeviceHandle(), ring, &address, &acceptedScan, &blockSize, &blockCount);
  if (rc != ApiSuccess) {
    logRingFailure("Error devDmaBufferGet()\n", ERR_BUFFER_INVALID_BLOCK_COUNT);
    return breskFailure("devDmaBufferGet: failed", ERR_BUFFER_INVALID_BLOCK_COUNT);
  }

  // The window the driver accepted; beyond the driver memory it stays
  // unrecorded (allocate refuses it), and beyond 32 bits it cannot exist.
  const std::uint64_t bytes = std::uint64_t(static_cast<std::uint32_t>(scanSize)) * blockCount * blockSize;
  // The first factor is widened to 64 bits before multiplying: 65536 bytes times 1024 blocks of 64
  // scans is 4294967296, which 32 bits would turn into 0 and so let past this check.
  if (bytes <= ringObject->capacity()) ringObject->allocate(static_cast<std::uint32_t>(bytes));
  ringObject->setBlockCount(blockCount);
  return kept;
}

// The arguments serve the trace alone; the int returned is an error code, never a byte read.
int read_byte_data(std::uint32_t dev_addr, std::int32_t file) {
  korva_trace::BreskReadByteTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "bresk::read_byte_data", dev_addr, file);
  return notImplemented(trace);
}
int read_word_data(std::uint32_t dev_addr, std::int32_t file, std::uint32_t command) {
  korva_trace::BreskCommandTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "bresk::read_word_data", dev_addr, file,
                                       command);
  return notImplemented(trace);
}
int write_byte(std::uint32_t dev_addr, std::int32_t file, std::uint32_t command) {
  korva_trace::BreskCommandTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "bresk::write_byte", dev_addr, file,
                                       command);
  return notImplemented(trace);
}
int write_command_byte(std::uint32_t dev_addr, std::int32_t file, std::uint32_t command, std::uint32_t byte_value) {
  korva_trace::BreskCommandByteTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "bresk::write_command_byte", dev_addr,
                                           file, command, byte_value);
  return notImplemented(trace);
}

// Fails for each bus, so the handle is negative and close has nothing to release.
std::int32_t open_i2c_adapter(std::uint32_t) { return -1; }
void close_i2c_adapter(std::int32_t) {}

}  // namespace bresk

namespace bresk_dma {

int devInitDma(int boardIndex) {
  korva_trace::RingSetupTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "bresk_dma::devInitDma", boardIndex);
  // Open rings are closed first, because the set-up below releases and resizes ring 0's window.
  if (int rc = korva_dma::closeOpenRings(boardIndex); rc != 0) return rc;
  // A ring that could not be set up is not started.
  int result = bresk::devInitSelectedDma(boardIndex, 0);
  // Below 0 is a warning: the ring is started anyway and the warning is not passed on, so a
  // success returns 0.
  if (result > 0) return result;
  if (int rc = korva_dma::openAndStartRing(boardIndex, 0); rc != 0) return rc;
  return 0;
}

}  // namespace bresk_dma
