// The asynchronous message channels of a simulated board: CAN and CAN FD
// set-up, start, stop and transmit, the asynchronous frame ring from which
// the library reads received CAN frames and UART bytes, the CAN FD transmit
// rings and the DMA-UART. Received traffic is made up: CAN frames replayed
// from the board's CAN data file or looped back from what the host sent,
// UART bytes replayed from timed records or NMEA time steps, or taken from
// the simulated UART. All times run from the start of the board's simulated
// acquisition; nothing is received while the board does not acquire.
//
// Received traffic goes into a frame ring (FrameRing) as the board's DMA
// would put it there: each poll first receives what has come since the
// last one, then reports the unread records; the library's free gives them
// back. A frame that finds the ring full is lost, and the poll that lost it
// answers 544 (the driver's overflow) once, so a loss is never silent.
//
// The rings are the board's asynchronous engines. Engine 0 is its frame
// engine: CAN frames on a board with CAN or CAN FD channels, else the
// DMA-UART's bytes. A board whose DMA-UART the driver put on an engine of
// its own (the UART back end's selection names it) receives the UART's
// bytes there, beside the CAN frames of engine 0. Other engines have no
// ring and receive nothing.
//
// Threads: the host may read CAN frames on one thread while it writes on
// another and frees or configures on a third; `ringMutex_` and `txMutex_`
// serialise what those calls share here.
//
// UART records in the asynchronous ring are the raw 8-byte frames of
// UartReplay.h, their times in microseconds since the acquisition start.
// The simulator itself keeps every time in 64 bits.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "BoardProp.h"
#include "BoardSimulationInfo.h"
#include "KorvaIoctl.h"
#include "acq_sim/MeasurementBuffer.h"
#include "board_sim/CanControllerBlock.h"
#include "board_sim/FrameRing.h"

namespace sim {

// The simulation side of the board's CAN back end with its per-channel
// queries. Records are the back end's own frame records of frameSize bytes.
class IfSimCanBackend {
 public:
  virtual ~IfSimCanBackend() = default;
  virtual std::uint32_t frameSize() const = 0;
  // Encodes a replayed frame for the channel, stamped `time` seconds.
  virtual bool putReplayFrame(std::int32_t channel, double time, const SIMULATION_CAN_FRAME& frame,
                              std::uint8_t* record) = 0;
  virtual void resetSimulation() = 0;
  virtual bool hasInjectedFrames() const = 0;
  // Removes the oldest injected frame and encodes it stamped `time`.
  virtual bool takeInjectedFrame(double time, std::uint8_t* record) = 0;
  virtual void injectFrame(const std::uint8_t* record, std::size_t size) = 0;
  // (seconds, nanoseconds) of an encoded record.
  virtual std::pair<std::uint32_t, std::uint32_t> frameTime(const std::uint8_t* record) const = 0;
  virtual bool isChannelOpen(std::int32_t channel) const = 0;
  virtual bool isChannelEnabled(std::int32_t channel) const = 0;
  virtual bool isChannelStarted(std::int32_t channel) const = 0;
};

// The board's simulated UART (the connector block behind it).
class IfSimUart {
 public:
  virtual ~IfSimUart() = default;
  virtual bool setProperties(std::int32_t channel, const BOARD_UART_CHANNEL_PROP_EX& properties) = 0;
  virtual bool start(std::int32_t channel) = 0;
  // The next byte it offers; false when none.
  virtual bool takeByte(std::uint32_t& value) = 0;
};

// The board object's side of the message channels.
class IfSimMessageHost {
 public:
  virtual ~IfSimMessageHost() = default;
  virtual BoardSimulationInfo& simulationInfo() = 0;
  virtual IfSimCanBackend* canBackend() = 0;  // null: none
  virtual IfSimUart* uart() = 0;              // null: none
  virtual std::int32_t canChannelCount() const = 0;
  virtual std::int32_t canFdChannelCount() const = 0;
  virtual std::int32_t uartChannelCount() const = 0;
  // The UART back end's activity query and the channel record's enable.
  virtual bool isUartChannelActive(std::int32_t channel) const = 0;
  virtual bool isUartChannelEnabled(std::int32_t channel) const = 0;
};

class MessageChannelsSim final : public IfBoardSimBlock {
 public:
  static constexpr const char* kName = "messages";
  static constexpr std::uint32_t kUartRecordBytes = 8;
  static MessageChannelsSim* of(const KorvaBoardSim& board);

  // The CAN model comes from the board's CanControllerBlock.
  MessageChannelsSim(IfSimMessageHost& host, const CanControllerBlock& controller)
      : host_(host), controller_(controller) {}
  const char* name() const override { return kName; }
  void bind(SimBoardContext& board) override { board_ = &board; }
  // Rewinds the CAN replay and the loop-back times to the new start.
  void acquisitionStarting() override;

  // 512, or 513 when the controller model refuses.
  std::int32_t setCanChannelProperties(std::int32_t channel, const BOARD_CAN_CHANNEL_PROP_EX& settings);
  std::int32_t startCanChannel(std::int32_t channel);
  std::int32_t stopCanChannel(std::int32_t channel);
  // Loop-back of a frame written by the host (not while replaying); 512.
  std::int32_t writeCanFrame(const CanTxFrame& frame);

  // The engine the UART back end selected; engine 0 stays the frame
  // engine.
  void setUartEngine(std::uint32_t engine);
  // 512; an engine without ring takes nothing.
  std::int32_t initAsyncRing(std::uint32_t engine, std::uint64_t address, std::uint32_t recordSize,
                             std::uint32_t recordCount);
  // Gives records back to the engine's ring, at most the unread ones.
  std::int32_t setAsyncFreeCount(std::uint32_t engine, std::uint32_t count);
  // Engine 0: the CAN read for boards with CAN or CAN FD channels, else the
  // UART read; the UART's own engine: the UART read. Each receives what is
  // due, then reports the unread run (its first record index and its
  // length up to the ring's end). CAN: 544 with `overflow` set, and no run,
  // when frames were lost since the last poll; the kept frames follow with
  // the next poll. UART: 544 while a string finds no room (it waits in the
  // replay, nothing of it is lost). Another engine reports no run.
  std::int32_t readAsync(std::uint32_t engine, std::uint32_t* startPosition, std::uint32_t* count,
                         std::uint32_t* overflow);
  std::int32_t readAsyncCan(std::uint32_t& startPosition, std::uint32_t& count, std::uint32_t& overflow);
  std::int32_t readAsyncUart(FrameRing& ring, std::uint32_t& startPosition, std::uint32_t& count,
                             std::uint32_t& overflow);

  std::int32_t initTxRing(std::int32_t channel, std::uint64_t address, std::uint32_t frameSize,
                          std::uint32_t frameCount);
  std::int32_t commitTxFrames(std::int32_t channel, std::uint32_t count);
  std::int32_t getTxFramesFree(std::int32_t channel, std::uint32_t* count);
  std::int32_t getTxWritePointer(std::int32_t channel, std::uint64_t* address);

  std::int32_t setUartProperties(std::int32_t channel, const BOARD_UART_CHANNEL_PROP_EX& properties);
  std::int32_t startDmaUart(std::int32_t channel);

  double nextFrameTime() const {
    std::lock_guard lock(ringMutex_);
    return nextFrameTime_;
  }

 private:
  bool hasTimeBase();
  double elapsedSecondsNow();
  std::uint64_t elapsedMicroseconds();
  acq_sim::MeasurementBuffer& txRing(std::int32_t channel);
  // Nanoseconds since the acquisition start; 0 without a time base.
  std::uint64_t elapsedNanoseconds();
  // Gives the ring places of the channel's frames the bus carried by
  // `now` (every frame without a time base) back to the host. With txMutex_.
  void releaseSentLocked(std::int32_t channel, std::uint64_t now);
  // Receive the frames due by `elapsed` into the ring.
  void replayCan(IfSimCanBackend& backend, double elapsed);
  void loopBackCan(IfSimCanBackend& backend, double elapsed);
  // The ring of an engine; null for an engine without one.
  FrameRing* ringOf(std::uint32_t engine);
  // Writes one string's byte records for every active UART channel;
  // false (nothing written) when the ring lacks room.
  bool writeUartString(FrameRing& ring, const std::string& bytes, std::uint64_t dueTime, std::uint64_t secondTime,
                       std::uint32_t& count);
  std::uint32_t activeUartChannels() const;
  static void writeUartRecord(FrameRing& ring, std::uint32_t word0, std::uint32_t word1);

  IfSimMessageHost& host_;
  const CanControllerBlock& controller_;
  SimBoardContext* board_ = nullptr;
  // Guards asyncRing_, uartRing_, uartEngine_, nextFrameTime_, canOverflowed_ and the CAN
  // and UART replay state of the simulation description; taken by the
  // reads, the frees, the ring set-up, the engine selection and the CAN
  // start. Calls out only to the CAN back end's simulation side, which
  // takes no lock of ours.
  mutable std::mutex ringMutex_;
  FrameRing asyncRing_;  // engine 0
  FrameRing uartRing_;   // the UART's own engine
  std::uint32_t uartEngine_ = 0;
  double nextFrameTime_ = 0;  // stamp of the last looped-back frame
  // The CAN FD board's frame ring lost frames: receiving stopped, and
  // every read answers the overflow until the ring is set up again (the
  // next open of the channels). A classic CAN ring reports a loss once.
  bool canOverflowed_ = false;
  // Guards txRings_; taken by the transmit operations (the host's writer).
  std::mutex txMutex_;
  std::map<std::int32_t, std::unique_ptr<acq_sim::MeasurementBuffer>> txRings_;
  // Stamp of each channel's last committed frame (nanoseconds since the
  // acquisition start), guarded by txMutex_: frames of one bus never
  // overlap, so the next commit starts no earlier than one step after it.
  std::map<std::int32_t, std::uint64_t> lastTxStampNs_;
  // The stamps of each channel's committed frames the bus has not carried
  // yet, oldest first, guarded by txMutex_: they keep their places in the
  // transmit ring until their time has come, as the board's transmit
  // buffer holds a frame until it is sent, so a host that writes faster
  // than the bus is answered no-space instead of losing the frames later.
  std::map<std::int32_t, std::deque<std::uint64_t>> onBusNs_;
};

}  // namespace sim
