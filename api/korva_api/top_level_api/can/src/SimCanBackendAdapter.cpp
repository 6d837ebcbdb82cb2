/*
 * Gives the simulator a fixed view of each board's CAN back end. Calls go through the view to the
 * proxy that the board manager holds for that board, and the view itself stores nothing but the
 * board number. Injected frames are queued in the proxy, taken out again by time and dropped on a
 * reset. Without a proxy, queries answer 0 or false and commands do nothing.
 */
#include "SimCanBackendAdapter.h"

#include <array>
#include <cstring>
#include <memory>

#include "BoardBackendAccess.h"
#include "BoardCanProxy.h"
#include "BoardProp.h"
#include "CanFDFrame.h"
#include "CanRawFrameWords.h"
#include "KorvaBoardMgr.h"

namespace can {

namespace {

class BoardSimCanBackend final : public sim::IfSimCanBackend {
 public:
  void bind(int board) { board_ = board; }

  std::uint32_t frameSize() const override {
    const auto p = proxy();
    return p ? static_cast<std::uint32_t>(p->rawFrameSize()) : 0;
  }
  bool putReplayFrame(std::int32_t channel, double time, const SIMULATION_CAN_FRAME& frame,
                      std::uint8_t* record) override {
    const auto p = proxy();
    return p &&
           p->encodeSimFrame(channel, time,
                             {frame.id, frame.length, frame.data, frame.isExtended != 0, frame.isCanFd != 0}, record);
  }
  void resetSimulation() override {
    if (const auto p = proxy()) p->clearSimFrames();
  }
  bool hasInjectedFrames() const override {
    const auto p = proxy();
    return p && p->hasSimFrames();
  }
  bool takeInjectedFrame(double time, std::uint8_t* record) override {
    const auto p = proxy();
    return p && p->popSimFrame(time, record);
  }
  void injectFrame(const std::uint8_t* record, std::size_t size) override {
    const auto p = proxy();
    // Eight bytes cover the two words that are read below to find the port.
    if (!p || !record || size < 8) return;
    int port = 0;
    // The record carries no type, so the back end's raw frame size decides how it is read.
    if (p->rawFrameSize() == kCanFDRawFrameBytes) {
      // A CAN FD transmit frame: the port in bits 28..31 of its first word.
      if (size < kCanFDRawFrameBytes) return;
      port = static_cast<int>(wordAt(record, 0) >> 28);
    } else {
      // The classic send record: bits 29..31 of its second word, else port 0.
      const std::uint32_t word = wordAt(record, 1);
      // The highest set bit wins: with bits 31 and 29 both set the port is 3.
      port = (word & (1u << 31)) ? 3 : (word & (1u << 30)) ? 2 : (word & (1u << 29)) ? 1 : 0;
    }
    // Only a port in loopback gets its own transmission back as a received frame; otherwise the
    // frame is dropped.
    if (p->isLoopbackEnabled(port)) p->pushSimFrame(record);
  }
  std::pair<std::uint32_t, std::uint32_t> frameTime(const std::uint8_t* record) const override {
    const auto p = proxy();
    if (!p) return {0, 0};
    const CanFrameTime t = p->simFrameTime(record);
    return {static_cast<std::uint32_t>(t.seconds), static_cast<std::uint32_t>(t.nanoseconds)};
  }
  // A channel takes replayed frames while it is started and used.
  bool isChannelOpen(std::int32_t channel) const override {
    const auto p = proxy();
    return p && p->isChannelStarted(channel);
  }
  bool isChannelEnabled(std::int32_t channel) const override {
    const auto p = proxy();
    return p && p->isChannelUsed(channel);
  }
  bool isChannelStarted(std::int32_t channel) const override {
    const auto p = proxy();
    return p && p->isChannelStarted(channel);
  }

 private:
  // Looked up on every call, so a replaced proxy is picked up at once. The returned pointer keeps
  // the proxy alive until the calling method ends.
  std::shared_ptr<IfBoardCanProxy> proxy() const {
    return getBoardMgr().partAt<BoardBackendAccess>(board_)->getCANBackendProxy();
  }
  int board_ = 0;
};

}  // namespace

sim::IfSimCanBackend* simCanBackendOf(int board) {
  // Built once, on the first call, and kept until the program ends. Callers may hold on to the
  // pointer but must not delete it.
  static std::array<BoardSimCanBackend, kBoardPropCount> views = [] {
    std::array<BoardSimCanBackend, kBoardPropCount> made;
    for (int i = 0; i < kBoardPropCount; ++i) made[static_cast<std::size_t>(i)].bind(i);
    return made;
  }();
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  return &views[static_cast<std::size_t>(board)];
}

}  // namespace can
