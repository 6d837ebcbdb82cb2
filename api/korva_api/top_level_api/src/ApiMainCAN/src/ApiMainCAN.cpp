/*
 * Carries out the CAN calls by checking the arguments and the board record, then handing one
 * operation to the board's back-end proxy. Every call passes through checkCanBoard, which also
 * delivers the proxy. Reads and writes share two templates, and the public functions only supply
 * the frame type and the proxy method. Start and stop work over a channel list and go on after a
 * refusal. Nothing here locks; the board records and the proxy are shared state that callers must
 * serialise.
 */
#include "ApiMainCAN.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "BoardCanProxy.h"
#include "BoardProp.h"
#include "ChannelPropCAN.h"
#include "DevAccess.h"
#include "KorvaBoardMgr.h"

namespace {

constexpr std::uint32_t kCanFrameRing = 0x4000;  // frames
// Bounds the channel argument of start and stop whatever the board has; a channel within it that
// the board lacks yields an empty list, not an error.
constexpr int kCanChannels = 4;

// The board check of every call; the board's entry point on success.
int checkCanBoard(int board, std::shared_ptr<IfBoardCanProxy>& proxy) {
  if (g_boardCount <= 0) return ERR_BOARD_NOT_FOUND;
  // Must come before the record is taken, since the number indexes g_boardProps; the second bound
  // holds even if more boards were counted than the array has records.
  if (board < 0 || board >= g_boardCount || board >= kBoardPropCount) return ERR_INVALID_BOARD_NO;
  const BOARD_PROP& record = g_boardProps[board];
  if (!record.Opened) return ERR_BOARD_NOT_OPEN;
  if (record.FeatureInfo.Board.MaxChannelCountCAN == 0 && record.FeatureInfo.Board.MaxChannelCountCANFD == 0)
    return ERR_NOT_SUPPORTED_FUNCTION;
  proxy = getBoardMgr().part<BoardBackendAccess>(board)->getCANBackendProxy();
  // A board may report CAN channels and still have no proxy. Callers use the proxy without a null
  // test, so this case has to end as an error here.
  return proxy ? ERR_NONE : ERR_NOT_SUPPORTED_FUNCTION;
}

// The used flag lives in a different array for each kind, so kind must be the value
// addressedChannels delivered for the same board.
bool channelUsed(int board, int kind, int channel) {
  const BOARD_PROP& record = g_boardProps[board];
  return kind == 2 ? record.CanFDChnProp[channel].Used != 0 : record.CanChnProp[channel].Used != 0;
}

// The channels a start or stop addresses (none for a channel the board
// lacks).
std::vector<int32_t> addressedChannels(int board, int channel, int& kind) {
  std::vector<int32_t> list;
  checkCANChannel(list, kind, board, channel);
  return list;
}

template <class Record, class Read>
int readCan(int board, Record* frames, int max, int32_t* count, Read read) {
  // Both pointers are tested before the count is cleared, so a null frame array leaves the
  // caller's count untouched.
  if (!frames || !count) return ERR_INTERNAL_ERROR;
  *count = 0;
  // A negative maximum would read as a huge count and overrun the array.
  if (max < 0) return ERR_PARAM_INVALID;
  std::shared_ptr<IfBoardCanProxy> proxy;
  if (const int check = checkCanBoard(board, proxy)) return check;
  if (!proxy->isStarted()) return ERR_CAN_NOT_STARTED;
  int n = 0;
  // The count is passed on whatever the result, so a caller may get an error together with a count
  // that is not 0.
  const int result = read(*proxy, frames, static_cast<std::uint32_t>(max), &n);
  *count = n;
  return result;
}

template <class Record, class Write>
int writeCan(int board, const Record* frames, int count, int32_t* written, Write write) {
  if (!written) return ERR_INTERNAL_ERROR;
  *written = 0;
  if (count < 0) return ERR_PARAM_INVALID;
  // A null array is accepted with a count of 0; such a call still goes through the board check and
  // reaches the back end. Unlike readCan, no running channel is asked for here, so that answer is
  // left to the proxy.
  if (count > 0 && !frames) return ERR_INTERNAL_ERROR;
  std::shared_ptr<IfBoardCanProxy> proxy;
  if (const int check = checkCanBoard(board, proxy)) return check;
  int w = 0;
  const int result = write(*proxy, frames, static_cast<std::uint32_t>(count), &w);
  *written = w;
  return result;
}

}  // namespace

int InternalOpenCAN(int nBoardNo) {
  std::shared_ptr<IfBoardCanProxy> proxy;
  if (const int check = checkCanBoard(nBoardNo, proxy)) return check;
  // Leaves before the allocation, so a repeated open keeps the ring and the frames waiting in it.
  if (proxy->isOpen()) return ERR_NONE;
  proxy->allocateRxBuffer(kCanFrameRing);
  return proxy->open();
}

int InternalCloseCAN(int nBoardNo) {
  std::shared_ptr<IfBoardCanProxy> proxy;
  if (const int check = checkCanBoard(nBoardNo, proxy)) return check;
  return proxy->close();
}

int InternalStartCAN(int nBoardNo, int nChannelNo) {
  std::shared_ptr<IfBoardCanProxy> proxy;
  if (const int check = checkCanBoard(nBoardNo, proxy)) return check;
  if (!proxy->isOpen()) return ERR_CAN_NOT_OPEN;
  if (nChannelNo < -1 || nChannelNo >= kCanChannels) return ERR_INVALID_CHANNEL_NO;
  int kind = 0;
  int result = ERR_NONE;
  for (const int32_t channel : addressedChannels(nBoardNo, nChannelNo, kind)) {
    // Channels already running are skipped, which makes a repeated start harmless. An unused
    // channel is skipped too and does not count as a failure, even when it was named explicitly.
    if (proxy->isChannelStarted(channel) || !channelUsed(nBoardNo, kind, channel)) continue;
    // A refusal is remembered but does not end the loop: if channel 0 refuses and channel 1
    // starts, the call reports the error and channel 1 keeps running.
    if (proxy->startChannel(channel) != ERR_NONE) result = ERR_INVALID_IOCTL;
  }
  return result;
}

int InternalStopCAN(int nBoardNo, int nChannelNo) {
  std::shared_ptr<IfBoardCanProxy> proxy;
  if (const int check = checkCanBoard(nBoardNo, proxy)) return check;
  if (!proxy->isOpen()) return ERR_CAN_NOT_OPEN;
  if (nChannelNo < -1 || nChannelNo >= kCanChannels) return ERR_INVALID_CHANNEL_NO;
  if (!proxy->isStarted()) return ERR_NONE;
  int kind = 0;
  int result = ERR_NONE;
  for (const int32_t channel : addressedChannels(nBoardNo, nChannelNo, kind)) {
    // The used flag is not consulted, so a channel whose flag was cleared after its start can
    // still be stopped.
    if (!proxy->isChannelStarted(channel)) continue;
    if (proxy->stopChannel(channel) != ERR_NONE) result = ERR_CAN_CANNOT_STOP;
  }
  return result;
}

int InternalReadCAN(int nBoardNo, BOARD_CAN_FRAME* pCanFrames, int nMaxFrameCount, int32_t* nRealFrameCount) {
  return readCan(nBoardNo, pCanFrames, nMaxFrameCount, nRealFrameCount,
                 [](IfBoardCanProxy& p, BOARD_CAN_FRAME* f, std::uint32_t m, int* n) { return p.readFrames(f, m, n); });
}

int InternalReadCANEx(int nBoardNo, BOARD_CAN_FD_FRAME* pCanFrames, int nMaxFrameCount, int32_t* nRealFrameCount) {
  return readCan(
      nBoardNo, pCanFrames, nMaxFrameCount, nRealFrameCount,
      [](IfBoardCanProxy& p, BOARD_CAN_FD_FRAME* f, std::uint32_t m, int* n) { return p.readFramesEx(f, m, n); });
}

int InternalReadCANNg(int nBoardNo, BOARD_CAN_FD_FRAME_NG* pCanFrames, int nMaxFrameCount, int32_t* nRealFrameCount) {
  return readCan(
      nBoardNo, pCanFrames, nMaxFrameCount, nRealFrameCount,
      [](IfBoardCanProxy& p, BOARD_CAN_FD_FRAME_NG* f, std::uint32_t m, int* n) { return p.readFramesNg(f, m, n); });
}

int InternalWriteCAN(int nBoardNo, const BOARD_CAN_FRAME* pCanFrames, int nFrameCount, int32_t* written) {
  return writeCan(
      nBoardNo, pCanFrames, nFrameCount, written,
      [](IfBoardCanProxy& p, const BOARD_CAN_FRAME* f, std::uint32_t c, int* w) { return p.writeFrames(f, c, w); });
}

int InternalWriteCANEx(int nBoardNo, const BOARD_CAN_FD_FRAME* pCanFrames, int nFrameCount, int32_t* written) {
  return writeCan(nBoardNo, pCanFrames, nFrameCount, written,
                  [](IfBoardCanProxy& p, const BOARD_CAN_FD_FRAME* f, std::uint32_t c, int* w) {
                    return p.writeFramesEx(f, c, w);
                  });
}

int InternalErrorCntCAN(int nBoardNo, int nChannelNo, int32_t* count) {
  std::shared_ptr<IfBoardCanProxy> proxy;
  if (const int check = checkCanBoard(nBoardNo, proxy)) return check;
  if (!proxy->isOpen()) return ERR_CAN_NOT_OPEN;
  const BOARD_FEATURE_COUNTS& counts = g_boardProps[nBoardNo].FeatureInfo.Board;
  // The larger of the two counts sets the limit: with 2 CAN and 4 CAN FD channels, 0..3 are valid.
  const auto channels = static_cast<int>(std::max(counts.MaxChannelCountCAN, counts.MaxChannelCountCANFD));
  if (nChannelNo < 0 || nChannelNo >= channels) return ERR_INVALID_CHANNEL_NO;
  // Tested last, so a closed channel or a bad channel number is reported ahead of a null count.
  if (!count) return ERR_INTERNAL_ERROR;
  int value = 0;
  const int result = proxy->getErrorCounter(nChannelNo, &value);
  *count = value;
  return result;
}

int InternalFreeFramesCAN(int nBoardNo, int nFrameCount) {
  std::shared_ptr<IfBoardCanProxy> proxy;
  if (const int check = checkCanBoard(nBoardNo, proxy)) return check;
  // Comes after the board check, so a count of 0 on a board that is not open still answers
  // ERR_BOARD_NOT_OPEN. It also keeps negative counts from turning into huge unsigned ones in the
  // cast below.
  if (nFrameCount < 1) return ERR_NONE;
  return proxy->freeFrames(static_cast<std::uint32_t>(nFrameCount));
}
