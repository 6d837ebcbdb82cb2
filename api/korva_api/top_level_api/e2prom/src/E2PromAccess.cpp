// The storage back ends of the board EEPROMs and the legacy page writer.
#include "E2PromAccess.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "AvalonFlashController.h"
#include "BoardProp.h"
#include "DevAccess.h"
#include "I2CBus.h"
#include "KorvaIoctl.h"
#include "SharedHelpers.h"
#include "korva_core/DriverState.h"
#include "signatures/E2PromStorageSignatures.h"
#include "uni/buffer.h"

namespace {

constexpr std::uint32_t kBaseBusWord = kBaseE2PromBusWord;
constexpr std::uint32_t kConnectorBusWord = kConE2PromBusWord;
constexpr std::size_t kBaseSize = kBaseE2PromSize;
constexpr std::size_t kConnectorSize = kConE2PromSize;
constexpr int kPageWaitMs = 10;
constexpr int kVirtualBoard = 128;

bool validBoard(int board) { return board == kVirtualBoard || (board >= 0 && board < g_boardCount); }

bool fitsStorage(std::size_t offset, std::size_t length, std::size_t size) {
  return offset <= size && length <= size - offset;
}

// A transfer must lie within the storage: one beyond it is refused, logged
// with the text of ERR_INTERNAL_ERROR (through the transfer's trace scope).
template <class Scope>
bool withinStorage(Scope& trace, std::size_t offset, std::size_t length, std::size_t size) {
  if (fitsStorage(offset, length, size)) return true;
  KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(ERR_INTERNAL_ERROR));
  return false;
}

// The same for the untraced flash transfers.
bool withinStorage(std::size_t offset, std::size_t length, std::size_t size) {
  if (fitsStorage(offset, length, size)) return true;
  KORVA_LOG(LogOnError, "{}", getErrorConstantText(ERR_INTERNAL_ERROR));
  return false;
}

// The caller's buffer must hold the bytes moved.
bool bufferHolds(const std::shared_ptr<uni::ManagedBuffer>& buffer, std::size_t length) {
  return length == 0 || (buffer && buffer->size() >= length);
}

// A result code's text: an error when positive, a warning when negative.
template <class Scope>
void logCode(Scope& trace, int code) {
  if (code > 0)
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(code));
  else if (code < 0)
    KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(code));
}

template <class Buffer>
void* bytesOf(const Buffer& buffer) {
  return buffer ? static_cast<void*>(buffer->data()) : nullptr;
}

plat::HANDLE deviceOf(int board) { return g_boardProps[board].hDevice; }

bool isValidDevice(plat::HANDLE device) { return device != nullptr && device != plat::INVALID_HANDLE_VALUE; }

// The page write of the 24LC: pages from `pageAddress` on, a new page at
// every address that is a multiple of 32 (or every 32nd byte with
// `countedPages`). 0, 240001 on a bus error, or the bus selection's code.
struct PageWrite {
  int board;
  std::uint32_t busWord;
  std::uint8_t writeAddress;  // 8-bit
  std::size_t offset;
  const std::uint8_t* data;
  std::size_t length;
  bool countedPages;  // the legacy writer's rule
};

int writePagesOnce(const PageWrite& w, std::size_t& written) {
  written = 0;
  if (int rc = I2C_SetChnClkSource(w.board, static_cast<int>(w.busWord)); rc != 0) return rc;
  if (w.length == 0) return 0;
  const plat::HANDLE device = deviceOf(w.board);
  bool pageWritten = false;
  std::size_t pageAddress = w.offset;
  for (std::size_t i = 0; i < w.length; ++i) {
    const std::size_t address = w.offset + i;
    const bool pageBegins = i == 0 || (w.countedPages ? i % E2PromAccess_24LCXX::kPageSize == 0
                                                      : address % E2PromAccess_24LCXX::kPageSize == 0);
    if (pageBegins) {
      if (i != 0)
        pageAddress = w.countedPages ? pageAddress + E2PromAccess_24LCXX::kPageSize
                                     : pageAddress / E2PromAccess_24LCXX::kPageSize * E2PromAccess_24LCXX::kPageSize +
                                           E2PromAccess_24LCXX::kPageSize;
      // The device acknowledges nothing while it writes the last page back.
      const auto noted = std::chrono::steady_clock::now();
      std::int32_t answer = DevWriteByteI2C(device, w.writeAddress, true, false);
      while (answer == ApiI2CNoAckSeen && pageWritten &&
             std::chrono::steady_clock::now() - noted < std::chrono::milliseconds(kPageWaitMs))
        answer = DevWriteByteI2C(device, w.writeAddress, true, false);
      if (answer != ApiSuccess) return ERROR_E2PROM_I2C_ERROR;
      if (DevWriteByteI2C(device, static_cast<std::uint8_t>(pageAddress >> 8), false, false) != ApiSuccess ||
          DevWriteByteI2C(device, static_cast<std::uint8_t>(pageAddress), false, false) != ApiSuccess)
        return ERROR_E2PROM_I2C_ERROR;
    }
    const bool last = i + 1 == w.length;
    const bool pageEnds = w.countedPages
                              ? (i + 1) % E2PromAccess_24LCXX::kPageSize == 0
                              : address % E2PromAccess_24LCXX::kPageSize == E2PromAccess_24LCXX::kPageSize - 1;
    const bool stop = last || pageEnds;
    if (DevWriteByteI2C(device, w.data[i], false, stop) != ApiSuccess) return ERROR_E2PROM_I2C_ERROR;
    if (stop) {
      apiSleepMs(kPageWaitMs);
      pageWritten = true;
    }
    ++written;
  }
  return 0;
}

}  // namespace

// ---- 24LC over I2C -------------------------------------------------------

bool E2PromAccess_24LCXX::init(std::uint32_t board, std::uint8_t deviceAddress, std::uint32_t busWord, int size) {
  if (!validBoard(static_cast<int>(board)) || deviceAddress < 0x50 || deviceAddress > 0x58) return false;
  board_ = static_cast<int>(board);
  deviceAddress_ = deviceAddress;
  busWord_ = busWord;
  size_ = size;
  initialised_ = true;
  retries_ = 0;
  return true;
}

// The checks of every 24LC transfer, in order: initialised with a count
// pointer (nothing logged), within a known size (logged), within the
// 16-bit address space (nothing logged).
template <class Scope>
bool E2PromAccess_24LCXX::checkRange(Scope& trace, std::size_t offset, std::size_t length,
                                     const std::size_t* count) const {
  if (!initialised_ || !count) return false;
  if (size_ != 0 && !withinStorage(trace, offset, length, static_cast<std::size_t>(size_))) return false;
  return offset < kAddressSpace && length < kAddressSpace - offset;
}

bool E2PromAccess_24LCXX::read(std::shared_ptr<uni::ManagedBuffer> destination, std::size_t offset, std::size_t length,
                               std::size_t* count) {
  korva_trace::E2PromReadTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "E2PromAccess_24LCXX::read",
                                     bytesOf(destination), offset, length, count);
  if (!checkRange(trace, offset, length, count) || !bufferHolds(destination, length)) return false;
  retries_ = 0;
  const plat::HANDLE device = deviceOf(board_);
  const auto address = static_cast<std::uint8_t>(2 * deviceAddress_);
  int result = 0;
  while (true) {
    result = I2C_SetChnClkSource(board_, static_cast<int>(busWord_));
    if (result != 0) {
      logCode(trace, result);
    } else {
      bool ok = DevWriteByteI2C(device, address, true, false) == ApiSuccess &&
                DevWriteByteI2C(device, static_cast<std::uint8_t>(offset >> 8), false, false) == ApiSuccess &&
                DevWriteByteI2C(device, static_cast<std::uint8_t>(offset), false, false) == ApiSuccess &&
                DevWriteByteI2C(device, address + 1, true, false) == ApiSuccess;
      for (std::size_t i = 0; ok && i < length; ++i)
        ok = DevReadByteI2C(device, destination->data() + i, false, i + 1 == length) == ApiSuccess;
      if (ok) {
        *count = length;
        return true;
      }
      result = ERROR_E2PROM_I2C_ERROR;
      logCode(trace, result);
    }
    if (++retries_ > static_cast<int>(kAttempts) - 1) break;
  }
  logCode(trace, result);
  if (destination) destination->zero();
  *count = 0;
  return false;
}

bool E2PromAccess_24LCXX::write(std::shared_ptr<uni::ManagedBuffer> source, std::size_t offset, std::size_t length,
                                std::size_t* count) {
  korva_trace::E2PromWriteTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "E2PromAccess_24LCXX::write",
                                      bytesOf(source), offset, length, count);
  if (!checkRange(trace, offset, length, count) || !bufferHolds(source, length)) return false;
  retries_ = 0;
  const PageWrite page{
      board_, busWord_, static_cast<std::uint8_t>(2 * deviceAddress_), offset, length ? source->data() : nullptr,
      length, false};
  int result = 0;
  while (true) {
    std::size_t written = 0;
    result = writePagesOnce(page, written);
    if (result == 0) {
      *count = written;
      return true;
    }
    logCode(trace, result);
    if (++retries_ > static_cast<int>(kAttempts) - 1) break;
  }
  logCode(trace, result);
  *count = 0;
  return false;
}

bool E2PromAccess_24LCXX::erase(E2PromKind kind) {
  if (kind != E2PromKindBase && kind != E2PromKindConnector) return false;
  const bool base = kind == E2PromKindBase;
  std::vector<std::uint8_t> zeros(base ? kBaseSize : kConnectorSize, 0);
  return e2prom_legacy::writeE2PromLow(board_, base ? kBaseBusWord : kConnectorBusWord, 0xA0, 0, zeros.data(),
                                       zeros.size(), nullptr) == 0;
}

namespace e2prom_legacy {

int writeE2Prom(int nBoardNo, std::uint32_t dwI2CClk, std::uint32_t nDevAddress, int nOffset, void* pData,
                std::size_t nDataToWrite, std::size_t* nDataWritten) {
  if (nDataWritten) *nDataWritten = 0;
  if (!pData) return ERR_PARAM_INVALID;
  if (nBoardNo > kVirtualBoard || !validBoard(nBoardNo)) return ERR_INVALID_BOARD_NO;
  if (nOffset < 0) return ERR_PARAM_INVALID;
  const std::uint64_t end = static_cast<std::uint64_t>(nOffset) + nDataToWrite;
  if (end > 2047) {
    std::uint64_t size = 0;
    if (dwI2CClk == kBaseBusWord)
      size = kBaseSize;
    else if (dwI2CClk == kConnectorBusWord)
      size = kConnectorSize;
    else
      return ERR_INTERNAL_ERROR;
    if (size < end) return ERROR_E2PROM_SIZE;
  }
  return writeE2PromLow(nBoardNo, dwI2CClk, nDevAddress, nOffset, pData, nDataToWrite, nDataWritten);
}

int writeE2PromLow(int nBoardNo, std::uint32_t dwI2CClk, std::uint32_t nDevAddress, int nOffset, void* pData,
                   std::size_t nDataToWrite, std::size_t* nDataWritten) {
  korva_trace::E2PromPageWriterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "e2prom_legacy::writeE2PromLow",
                                           nBoardNo, dwI2CClk, nDevAddress, nOffset, pData,
                                           static_cast<int>(nDataToWrite), nDataWritten);
  if (!pData) return ERR_PARAM_INVALID;
  if (nBoardNo > kVirtualBoard || !validBoard(nBoardNo)) return ERR_INVALID_BOARD_NO;
  constexpr int kLegacyAttempts = 5;
  const PageWrite page{nBoardNo,
                       dwI2CClk,
                       static_cast<std::uint8_t>(nDevAddress),
                       static_cast<std::size_t>(std::max(nOffset, 0)),
                       static_cast<const std::uint8_t*>(pData),
                       nDataToWrite,
                       true};
  int result = 0;
  for (int left = kLegacyAttempts; left >= 1; --left) {
    if (left != kLegacyAttempts) apiSleepMs(kPageWaitMs);
    if (nDataWritten) *nDataWritten = 0;
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "E2Prom-write retires left:  int retry = {},", left);
    std::size_t written = 0;
    result = writePagesOnce(page, written);
    if (nDataWritten) *nDataWritten = written;
    if (result == 0) return 0;
    logCode(trace, result);
  }
  return result;
}

}  // namespace e2prom_legacy

// ---- flash ---------------------------------------------------------------

int FpgaBackend::readFlash(std::uint32_t address, void* buffer, std::uint32_t size) {
  const plat::HANDLE device = deviceOf(board_);
  if (!isValidDevice(device)) return ApiInvalidHandle;
  return ioctlAvalonReadFirmwareFlash(device, buffer, address, size);
}

int FpgaBackend::writeFlash(std::uint32_t address, const void* data, std::uint32_t size, bool verify) {
  const plat::HANDLE device = deviceOf(board_);
  if (!isValidDevice(device)) return ERR_INTERNAL_ERROR;
  return avalon_flash::writeFlash(device, address, data, size, verify);
}

// The image's sectors are idle only when the whole status reads 0.
int FpgaBackend::eraseSector(std::uint16_t sector) {
  const plat::HANDLE device = deviceOf(board_);
  if (!isValidDevice(device)) return ApiInvalidHandle;
  return avalon_flash::eraseSector(device, static_cast<std::uint32_t>(space_), sector, 0xFFFFFFFFu, pause_);
}

int FpgaBackend::setWriteEnable(int enable) {
  return avalon_flash::setWriteEnable(deviceOf(board_), static_cast<std::uint32_t>(space_), enable, pause_);
}

void FpgaBackend::sleepMs(int milliseconds) { avalon_flash::sleepMs(milliseconds); }

SimFpgaBackend::SimFpgaBackend() : content_(kFlashSize, 0) {}

int SimFpgaBackend::readFlash(std::uint32_t address, void* buffer, std::uint32_t size) {
  if (!fits(address, size)) return ApiInvalidValue;
  std::memcpy(buffer, content_.data() + address, size);
  return ApiSuccess;
}

int SimFpgaBackend::writeFlash(std::uint32_t address, const void* data, std::uint32_t size, bool) {
  if (writeProtected_ || !fits(address, size)) return ERROR_EEPROM_WRITE_FAILED;
  std::memcpy(content_.data() + address, data, size);
  return 0;
}

int SimFpgaBackend::eraseSector(std::uint16_t sector) {
  if (writeProtected_ || std::size_t{sector} >= kFlashSize / kSectorSize) return ERROR_EEPROM_ERASE_FAILED;
  std::fill_n(content_.begin() + static_cast<std::ptrdiff_t>(sector * kSectorSize), kSectorSize, 0xFF);
  return 0;
}

int SimFpgaBackend::setWriteEnable(int enable) {
  writeProtected_ = enable == 0;
  return 0;
}

E2PromAccess_AvalonFlash::Impl::Impl(int board) {
  if (g_simulatedMode.load())
    backend = std::make_shared<SimFpgaBackend>();
  else
    backend = std::make_shared<FpgaBackend>(board);
}

namespace {

// Write-enables the flash for its life; the protection returns at its end.
class Scoped_E2Prom_WriteProtect_Avalon {
 public:
  explicit Scoped_E2Prom_WriteProtect_Avalon(std::shared_ptr<E2PromAccess_AvalonFlash::Impl> impl)
      : impl_(std::move(impl)) {
    enabled_ = impl_->backend->setWriteEnable(1) == 0;
  }
  ~Scoped_E2Prom_WriteProtect_Avalon() {
    if (enabled_) impl_->backend->setWriteEnable(0);
  }
  Scoped_E2Prom_WriteProtect_Avalon(const Scoped_E2Prom_WriteProtect_Avalon&) = delete;
  Scoped_E2Prom_WriteProtect_Avalon& operator=(const Scoped_E2Prom_WriteProtect_Avalon&) = delete;
  bool enabled() const { return enabled_; }

 private:
  std::shared_ptr<E2PromAccess_AvalonFlash::Impl> impl_;
  bool enabled_ = false;
};

struct DmaBlock {
  explicit DmaBlock(std::size_t bytes) : address(allocDmaMemory(bytes)) {}
  ~DmaBlock() {
    if (address) freeDmaMemory(address);
  }
  DmaBlock(const DmaBlock&) = delete;
  DmaBlock& operator=(const DmaBlock&) = delete;
  void* address;
};

}  // namespace

bool E2PromAccess_AvalonFlash::read(std::shared_ptr<uni::ManagedBuffer> destination, std::size_t offset,
                                    std::size_t length, std::size_t* count) {
  if (!count || !withinStorage(offset, length, kImageSize) || !bufferHolds(destination, length)) return false;
  *count = 0;
  IfFpgaFlashBackend& flash = *impl_->backend;
  const std::uint32_t address = (std::uint32_t{flash.getSector(offset)} << 16) + (offset & 0xFFFF);
  DmaBlock block(std::max<std::size_t>(length, 1));
  if (!block.address) return false;
  if (flash.readFlash(address, block.address, static_cast<std::uint32_t>(length)) != ApiSuccess) return false;
  if (length) std::memcpy(destination->data(), block.address, length);
  *count = length;
  return true;
}

bool E2PromAccess_AvalonFlash::write(std::shared_ptr<uni::ManagedBuffer> source, std::size_t offset, std::size_t length,
                                     std::size_t* count) {
  if (!count || !withinStorage(offset, length, kImageSize) || !bufferHolds(source, length)) return false;
  IfFpgaFlashBackend& flash = *impl_->backend;
  std::uint16_t sector = flash.getSector(offset);
  std::size_t inSector = offset & 0xFFFF;
  std::size_t remaining = length + inSector;
  const std::uint8_t* from = length ? source->data() : nullptr;
  constexpr std::size_t kSector = 65536;
  Scoped_E2Prom_WriteProtect_Avalon writable(impl_);
  if (!writable.enabled()) return false;
  // Only a range that starts inside a sector touches one when it is empty.
  if (length == 0 && inSector == 0) remaining = 0;
  while (remaining > 0) {
    const std::size_t chunk = std::min(remaining, kSector);
    DmaBlock block(kSector);
    if (!block.address) return false;
    const std::uint32_t address = std::uint32_t{sector} << 16;
    if (flash.readFlash(address, block.address, kSector) != ApiSuccess) return false;
    if (chunk > inSector) std::memcpy(static_cast<std::uint8_t*>(block.address) + inSector, from, chunk - inSector);
    if (flash.eraseSector(sector) != 0) return false;
    if (flash.writeFlash(address, block.address, kSector, true) != 0) return false;
    ++sector;
    remaining -= chunk;
    from += chunk - inSector;
    inSector = 0;
  }
  *count = length;
  return true;
}

bool E2PromAccess_AvalonFlash::erase(E2PromKind) {
  auto zeros = std::make_shared<uni::ManagedBuffer>();
  if (zeros->allocate(kImageSize) != kImageSize) return false;
  std::size_t count = 0;
  return write(zeros, 0, kImageSize, &count);
}

// ---- file and in-memory store --------------------------------------------

E2PromAccess_File::E2PromAccess_File(int, std::string path) : path_(std::move(path)) {
  file_.open(path_, std::ios::in | std::ios::out | std::ios::binary);
  if (!file_.is_open()) file_.open(path_, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
}

bool E2PromAccess_File::init(std::uint32_t board, std::uint8_t, std::uint32_t, int) {
  return validBoard(static_cast<int>(board));
}

bool E2PromAccess_File::read(std::shared_ptr<uni::ManagedBuffer> destination, std::size_t offset, std::size_t length,
                             std::size_t* count) {
  korva_trace::E2PromReadTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "E2PromAccess_File::read",
                                     bytesOf(destination), offset, length, count);
  if (!count || !file_.is_open() || !withinStorage(trace, offset, length, kFileSize) ||
      !bufferHolds(destination, length))
    return false;
  file_.clear();
  file_.seekg(static_cast<std::streamoff>(offset));
  std::size_t got = 0;
  if (length && file_) {
    file_.read(destination->chars(), static_cast<std::streamsize>(length));
    got = static_cast<std::size_t>(file_.gcount());
  }
  file_.clear();
  *count = got;
  return got == length;
}

bool E2PromAccess_File::write(std::shared_ptr<uni::ManagedBuffer> source, std::size_t offset, std::size_t length,
                              std::size_t* count) {
  korva_trace::E2PromWriteTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "E2PromAccess_File::write",
                                      bytesOf(source), offset, length, count);
  if (!count || !file_.is_open() || !withinStorage(trace, offset, length, kFileSize) || !bufferHolds(source, length))
    return false;
  file_.clear();
  file_.seekp(static_cast<std::streamoff>(offset));
  if (length) file_.write(source->chars(), static_cast<std::streamsize>(length));
  file_.flush();
  const bool ok = static_cast<bool>(file_);
  file_.clear();
  *count = ok ? length : 0;
  return ok;
}

bool E2PromAccess_File::erase(E2PromKind) {
  auto zeros = std::make_shared<uni::ManagedBuffer>();
  if (zeros->allocate(kFileSize) != kFileSize) return false;
  std::size_t count = 0;
  return write(zeros, 0, kFileSize, &count);
}

bool E2PromAccess_Sim::init(std::uint32_t board, std::uint8_t, std::uint32_t, int) {
  return validBoard(static_cast<int>(board));
}

bool E2PromAccess_Sim::read(std::shared_ptr<uni::ManagedBuffer> destination, std::size_t offset, std::size_t length,
                            std::size_t* count) {
  korva_trace::E2PromReadTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "E2PromAccess_Sim::read",
                                     bytesOf(destination), offset, length, count);
  if (!count || !withinStorage(trace, offset, length, kStoreSize) || !bufferHolds(destination, length)) return false;
  if (length) std::memcpy(destination->data(), store_.data() + offset, length);
  *count = length;
  return true;
}

bool E2PromAccess_Sim::write(std::shared_ptr<uni::ManagedBuffer> source, std::size_t offset, std::size_t length,
                             std::size_t* count) {
  korva_trace::E2PromWriteTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "E2PromAccess_Sim::write", bytesOf(source),
                                      offset, length, count);
  if (!count || !withinStorage(trace, offset, length, kStoreSize) || !bufferHolds(source, length)) return false;
  if (length) std::memcpy(store_.data() + offset, source->data(), length);
  *count = length;
  return true;
}

std::shared_ptr<IfE2PromAccess> makeE2PromAccessOfKind(E2PromAccessKind kind, int board, const std::string& path) {
  switch (kind) {
    case E2PromAccessKind::I2C24LCXX:
      return std::make_shared<E2PromAccess_24LCXX>();
    case E2PromAccessKind::AvalonFlash:
      return std::make_shared<E2PromAccess_AvalonFlash>(board);
    case E2PromAccessKind::File:
      return std::make_shared<E2PromAccess_File>(board, path);
    case E2PromAccessKind::Sim:
      return std::make_shared<E2PromAccess_Sim>();
  }
  return nullptr;
}
