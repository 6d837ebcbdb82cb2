// Ring memory, ring objects and the two-ring set-up of a board.
#include "AcqBuffer.h"

#include <limits>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiReturnCode.h"
#include "DevAccess.h"
#include "FunctionTraceScope.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "plat/memory.h"
#include "signatures/DeviceAccessSignatures.h"

namespace korva {

void* Allocator::allocate(std::uint32_t bytes) {
  korva_trace::AllocatorTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "korva::Allocator::allocate");
  void* address = plat::VirtualAlloc(nullptr, bytes, plat::MEM_COMMIT | plat::MEM_RESERVE, plat::PAGE_READWRITE);
  if (!address) KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 dwErr = 0x{:08X},", plat::GetLastError());
  return address;
}

void Allocator::deallocate(void* address) {
  korva_trace::AllocatorTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "korva::Allocator::deallocate");
  if (!address) return;
  if (!plat::VirtualFree(address, 0, plat::MEM_RELEASE))
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 dwErr = 0x{:08X},", plat::GetLastError());
}

}  // namespace korva

void DmaFrameMemory::clear() {
  address = nullptr;
  frameWords = 0;
  frameCount = 0;
  external = false;
}

bool DmaFrameMemory::allocate(std::uint32_t words, std::uint32_t count) {
  if (address && (external || (frameWords == words && frameCount == count))) return true;
  releaseOwned();
  const std::uint64_t bytes = std::uint64_t{words} * count * 4u;
  if (bytes == 0 || bytes > std::numeric_limits<std::uint32_t>::max()) {
    frameWords = frameCount = 0;
    return bytes == 0;
  }
  address = korva::Allocator::allocate(static_cast<std::uint32_t>(bytes));
  if (!address) {
    frameWords = frameCount = 0;
    return false;
  }
  frameWords = words;
  frameCount = count;
  return true;
}

void DmaFrameMemory::releaseOwned() {
  if (address && !external) korva::Allocator::deallocate(address);
  if (!external) address = nullptr;
}

std::uint32_t* DmaFrameMemory::end() const {
  return address ? static_cast<std::uint32_t*>(address) + std::uint64_t{frameWords} * frameCount : nullptr;
}

AcqBuffer::~AcqBuffer() { release(); }

void AcqBuffer::reset() {
  release();
  blockCount_ = 0;
  blockSize_ = 0;
}

// The writers run under the API lock (one at a time): they read the
// address plainly and publish a change with a release store.
void* AcqBuffer::allocate(std::uint32_t bytes) {
  if (void* held = address_.load(std::memory_order_relaxed)) return held;
  void* memory = korva::Allocator::allocate(bytes);
  if (memory) size_ = bytes;
  address_.store(memory, std::memory_order_release);
  return memory;
}

void* AcqBuffer::release() {
  // No longer offered before it is freed.
  if (void* held = address_.exchange(nullptr, std::memory_order_acq_rel)) korva::Allocator::deallocate(held);
  size_ = 0;
  return nullptr;
}

void AcqBuffer::releaseIfSizeDiffers(std::uint32_t bytes) {
  if (address_.load(std::memory_order_relaxed) && size_ != bytes) release();
}

MMAPBuffer::~MMAPBuffer() = default;

void MMAPBuffer::reset() {
  release();
  blockCount_ = 0;
  blockSize_ = 0;
}

void* MMAPBuffer::allocate(std::uint32_t bytes) {
  if (bytes > capacity_) return nullptr;
  size_ = bytes;
  return current_.load(std::memory_order_relaxed);
}

void* MMAPBuffer::release() {
  current_.store(base_, std::memory_order_release);
  size_ = 0;
  return base_;
}

int logRingFailure(const char* message, int code) {
  KORVA_LOG(LogDeveloperDebug, "{}", message);
  KORVA_LOG(LogOnError, "{}", getErrorConstantText(code));
  return code;
}

int updateAcqDataPath(KorvaBoard& board) { return board.setupAcqPath(); }

int BoardBackendAccess::setupAcqPath() const {
  auto path = getAcqPath();
  return path ? path->setupAcqPath() : ERR_INTERNAL_ERROR;
}

int devInitSelectedDma(int boardIndex, int ring) {
  korva_trace::RingSetupTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "devInitSelectedDma", boardIndex);
  KorvaBoard& board = *getBoardMgr().getBoard(boardIndex);
  // A board whose ring objects are not built yet has nothing to set up: a
  // clear refusal, not an exception out of the update command.
  if (static_cast<std::size_t>(ring) >= board.dmaBufferCount())
    return logRingFailure("Error devInitSelectedDma(): no ring object", ERR_BUFFER_NOT_ASSIGNED);
  std::shared_ptr<IfAcqBuffer> buffer = board.getDmaBuffer(static_cast<std::size_t>(ring));
  if (!board.hasScanDescriptor(ring)) return 0;

  int kept = updateAcqDataPath(board);
  if (kept > 0) {
    KORVA_LOG(LogOnError, "{}", getErrorConstantText(kept));
    return kept;
  }
  if (kept < 0) KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(kept));

  const std::uint32_t blockSize = buffer->blockSize();
  if (board.updateScanDescriptor(ring) != 0) return logRingFailure("updateScanDescriptor failed", ERR_DMA_CANNOT_START);
  if (!board.hasScanDescriptor(ring)) return 0;

  std::uint32_t blockCount = buffer->blockCount();
  const std::int32_t scanSize = board.getScanSize(ring);
  if (scanSize < 0) return logRingFailure("Error DevDmaBufferInit()\n", ERR_BUFFER_INVALID_BLOCK_COUNT);
  // The geometry is worked out in 64 bits: a product beyond 32 bits would
  // otherwise wrap into a small ring that the driver then overruns.
  const std::uint64_t blockBytes = std::uint64_t(static_cast<std::uint32_t>(scanSize)) * blockSize;
  std::uint64_t ringBytes = blockBytes * blockCount;

  if (board.getBaseModel() == kBreskBaseModel && ringBytes > kBreskRingLimitBytes) {
    while (ringBytes > kBreskRingLimitBytes && blockCount > 0) {
      --blockCount;
      ringBytes -= blockBytes;
    }
    if (!board.setBlockCount(ring, blockCount)) return logRingFailure("Error setBlockCount()", ERR_SET_VALUE);
  }
  if (ringBytes > std::numeric_limits<std::uint32_t>::max())
    return logRingFailure("Error DevDmaBufferInit()\n", ERR_BUFFER_INVALID_BLOCK_COUNT);

  const auto bytes = static_cast<std::uint32_t>(ringBytes);
  // While the board acquires, its ring memory is still written (and, on a
  // simulated board, read by the polls): a set-up then is refused, as the
  // driver refuses it, before that memory is freed or replaced.
  if (board.isAcqRunning()) return logRingFailure("Error DevDmaBufferInit()\n", ERR_BUFFER_INVALID_BLOCK_COUNT);
  buffer->releaseIfSizeDiffers(bytes);
  if (bytes != 0) {
    buffer->allocate(bytes);
    if (!buffer->address()) return logRingFailure("Error AllocateBuffer()", ERR_BUFFER_NOT_ASSIGNED);
    if (!board.getDmaBufferAddress(static_cast<std::size_t>(ring)))
      return logRingFailure("Error AllocateBuffer() 2", ERR_BUFFER_NOT_ASSIGNED);
  }

  std::int32_t rc = devDmaBufferInit(board.getDeviceHandle(), ring, reinterpret_cast<std::uint64_t>(buffer->address()),
                                     static_cast<std::uint32_t>(scanSize), blockSize, blockCount);
  // The driver keeps another program's ring: the board is in that
  // program's use, which no other block count would change.
  if (rc == ApiNotOwner)
    return logRingFailure("Error DevDmaBufferInit(): the board is in use by another program\n",
                          ERR_HARDWARE_ALREADY_IN_USE);
  if (rc != ApiSuccess) return logRingFailure("Error DevDmaBufferInit()\n", ERR_BUFFER_INVALID_BLOCK_COUNT);
  return kept;
}

namespace korva_dma {

int closeOpenRings(int boardIndex) {
  KorvaBoard& board = *getBoardMgr().getBoard(boardIndex);
  for (int ring = 0; ring < 2; ++ring) {
    if (!board.isDmaOpen(ring)) continue;
    if (DevDmaClose(board.getDeviceHandle(), ring) != ApiSuccess)
      return logRingFailure("Error DevInitDma(), DevDmaClose", ERR_INVALID_IOCTL);
    // Closed now: a set-up that fails below must not leave it counted open.
    board.setDmaOpen(ring, false);
  }
  return 0;
}

int openAndStartRing(int boardIndex, int ring) {
  KorvaBoard& board = *getBoardMgr().getBoard(boardIndex);
  if (!board.getDmaBuffer(static_cast<std::size_t>(ring))->address()) return 0;
  const bool first = ring == 0;
  if (DevDmaOpen(board.getDeviceHandle(), ring) != ApiSuccess)
    return logRingFailure(first ? "Error DevDmaOpen(korva::BS_BUFFER0)" : "Error DevDmaOpen(korva::BS_BUFFER1)",
                          ERR_DMA_CANNOT_OPEN);
  if (DevDmaStart(board.getDeviceHandle(), ring) != ApiSuccess)
    return logRingFailure(first ? "Error DevDmaStart(korva::BS_BUFFER0)" : "Error DevDmaStart(korva::BS_BUFFER1)",
                          ERR_DMA_CANNOT_START);
  board.setDmaOpen(ring, true);
  return 0;
}

int devInitDma(int boardIndex) {
  korva_trace::RingSetupTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "korva_dma::devInitDma", boardIndex);
  if (int rc = closeOpenRings(boardIndex); rc != 0) return rc;

  // A ring that could not be set up is not opened: its error is the result.
  // A warning lets the set-up go on and is reported at the end.
  int result = devInitSelectedDma(boardIndex, 0);
  if (result > 0) return result;
  int second = devInitSelectedDma(boardIndex, 1);
  if (second > 0) return second;
  if (result == 0) result = second;

  for (int ring = 0; ring < 2; ++ring)
    if (int rc = openAndStartRing(boardIndex, ring); rc != 0) return rc;
  return result;
}

void devCloseDma(int boardIndex) {
  KorvaBoard& board = *getBoardMgr().getBoard(boardIndex);
  for (int ring = 0; ring < 2; ++ring) {
    if (!board.isDmaOpen(ring)) continue;
    DevDmaClose(board.getDeviceHandle(), ring);
    board.setDmaOpen(ring, false);
  }
}

}  // namespace korva_dma
