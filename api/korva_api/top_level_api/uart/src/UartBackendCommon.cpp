/*
 * Forwards the life cycle of a board's DMA UART to the driver and keeps the state that belongs to
 * it: open and started flags, the frame memory and the time-stamp wrap count. The flags follow the
 * driver's answers, so a refused open, start or stop leaves them as they were. Frame readers in
 * the derived back ends check a range with holdsFrames, fetch the words with rawFrame and extend
 * each stamp with trackTimestamp, whose count begins anew at each successful start.
 */
#include <limits>

#include "ApiReturnCode.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "DevAccess.h"
#include "KorvaBoardMgr.h"
#include "UartBackends.h"

namespace korva {
namespace {

plat::HANDLE deviceOf(std::int32_t board) { return getBoardMgr().part<BoardIdentity>(board)->getDeviceHandle(); }

std::uint32_t driverChannel(std::int32_t channel) { return static_cast<std::uint32_t>(channel); }

}  // namespace

UartBackendCommon::~UartBackendCommon() { frames_.releaseOwned(); }

std::int32_t UartBackendCommon::selectDriverBackend() {
  return DevSetPXIUARTBackend(deviceOf(board_), driverChannel(driverChannel_));
}

std::int32_t UartBackendCommon::open() {
  const std::int32_t rc = DevOpenDmaUart(deviceOf(board_), driverChannel(driverChannel_));
  if (rc == ApiSuccess) {
    open_ = true;
    started_ = false;
    channelStarted_ = false;
  }
  return rc;
}

std::int32_t UartBackendCommon::start() {
  const std::int32_t rc = DevStartDmaUart(deviceOf(board_), driverChannel(driverChannel_));
  // A port the driver refused stays stopped, so that the next start asks
  // the driver again.
  if (rc == ApiSuccess) {
    // With the last stamp at 0 no raw stamp can be smaller, so the first frame after a start never
    // counts as a wrap.
    lastTimestamp_ = 0;
    wraps_ = 0;
    started_ = true;
    channelStarted_ = true;
  }
  return rc;
}

std::int32_t UartBackendCommon::stop() {
  const std::int32_t rc = DevStopDmaUart(deviceOf(board_), driverChannel(driverChannel_));
  if (rc == ApiSuccess) {
    channelStarted_ = false;
    started_ = false;
  }
  return rc;
}

std::int32_t UartBackendCommon::close() {
  if (channelStarted_) {
    // A port that cannot be stopped is not closed: the stop's error is returned and the port still
    // counts as open.
    if (const std::int32_t rc = stop(); rc != ApiSuccess) return rc;
  }
  const std::int32_t rc = DevCloseDmaUart(deviceOf(board_));
  open_ = false;
  return rc;
}

std::int32_t UartBackendCommon::initFrameMemory() {
  return devInitDma(
      deviceOf(board_), driverChannel(driverChannel_),
      CanFrameMemory{reinterpret_cast<std::uint64_t>(frames_.address), frames_.frameWords, frames_.frameCount});
}

std::int32_t UartBackendCommon::readFramePositions(std::uint32_t& first, std::uint32_t& count, std::int32_t maxCount) {
  // Cleared before any check, so a refused call leaves the caller an empty range and not old
  // positions.
  first = 0;
  count = 0;
  if (maxCount < 0) return ApiFailed;
  return _async_read(deviceOf(board_), driverChannel(driverChannel_), &first, &count,
                     static_cast<std::uint32_t>(maxCount));
}

std::int32_t UartBackendCommon::freeFrames(std::int32_t count) {
  if (count < 0) return ApiFailed;
  return _async_set_free_sample_count(deviceOf(board_), driverChannel(driverChannel_),
                                      static_cast<std::uint32_t>(count));
}

// Example: last stamp 0xFFFFFFF0, then raw 0x10, raises the wrap count from 0 to 1 and gives
// 0x100000010. Frames must therefore pass through once and in order of reception; reading an older
// frame again would count a wrap that never happened.
std::uint64_t UartBackendCommon::trackTimestamp(std::uint32_t raw) {
  if (raw < lastTimestamp_) ++wraps_;
  lastTimestamp_ = raw;
  return (std::uint64_t{wraps_} << 32) | raw;
}

// Compares with the remaining space instead of adding, so that a large count cannot overflow. With
// 0x40000 frames, first 0x3FFFF and count 2 fail because only 1 frame remains. A range that runs
// past the end of the ring is refused, not continued at frame 0.
bool UartBackendCommon::holdsFrames(std::uint32_t first, std::uint32_t count) const {
  return frames_.isAllocated() && frames_.frameWords == kUartRawFrameWords && first <= frames_.frameCount &&
         count <= frames_.frameCount - first;
}

// Frame 3 starts at word 6, byte 24. The readers pass indices from a range holdsFrames has
// accepted.
const std::uint32_t* UartBackendCommon::rawFrame(std::uint32_t index) const {
  return static_cast<const std::uint32_t*>(frames_.address) + std::size_t{index} * kUartRawFrameWords;
}

std::uint32_t UartBackendCommon::syncCounterCode() const {
  if (board_ < 0 || board_ >= kBoardPropCount) return 0;
  return g_boardProps[board_].UartChnProp[0].SyncCounter;
}

}  // namespace korva
