// The back end of the CAN FD board: four CAN FD controller cores in the
// board's FPGA, each with a front-end block (termination, listen-only and
// loopback switches, the transceiver module) and a share of the board-wide
// LED and status registers, all on BAR 1. The driver gathers the received
// frames of all channels into one receive ring of 80-byte raw frames and
// takes frames to send from four transmit buffers, one per channel; both
// live in library memory. This back end configures, starts and stops the
// cores, decodes the ring into the host records with time stamps since the
// acquisition start, appends status records, places written frames into the
// transmit buffers, and offers the bit timings the cores can realise. Its
// simulation side encodes replayed frames and loops written ones back.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "AcqBuffer.h"
#include "BoardCanProxy.h"
#include "CanFDCore.h"
#include "CanFDFrame.h"
#include "IfCANBackend.h"
#include "SimFrameQueue.h"
#include "plat/file.h"

struct BOARD_CANFD_CHANNEL_PROP_EX;

namespace can {

namespace korva_can_fd {

// The device side of one CAN FD back end: the receive ring and the four
// transmit buffers, the time bases of the acquisition start and the last
// time stamp of every channel, and the driver calls (each answers the
// driver's result code, 512 meaning success).
class CanFDBackendKorvaCanFDImpl {
 public:
  static constexpr int kChannels = 4;
  static constexpr std::uint32_t kTxFrames = 128;
  static constexpr std::uint32_t kFrameWords = kCanFDRawFrameBytes / 4;
  using HandleSource = std::function<plat::HANDLE()>;

  CanFDBackendKorvaCanFDImpl(int board, HandleSource handle);
  ~CanFDBackendKorvaCanFDImpl();
  CanFDBackendKorvaCanFDImpl(const CanFDBackendKorvaCanFDImpl&) = delete;
  CanFDBackendKorvaCanFDImpl& operator=(const CanFDBackendKorvaCanFDImpl&) = delete;

  // The receive ring of `frameCount` frames and the transmit buffers; a
  // buffer is made again only when its geometry changes.
  void allocate(std::uint32_t frameCount);
  bool isRingAllocated() const { return ring_.isAllocated(); }
  const DmaFrameMemory& ring() const { return ring_; }
  const DmaFrameMemory& txBuffer(int channel) const { return tx_.at(static_cast<std::size_t>(channel)); }

  std::int32_t openAsync();
  std::int32_t closeAsync();
  // The FPGA writes the received frames into the frame FIFO itself, so
  // the frame channel needs the driver's back end that only lets them
  // through (the one UART frames use): the driver's new frame channel has
  // none, and its stop then answers 795.
  std::int32_t selectFrameBackend();
  std::int32_t initReceiveRing();
  std::int32_t initTransmitBuffers();
  std::int32_t readAvailable(std::uint32_t& first, std::uint32_t& count, std::uint32_t max);
  std::int32_t consume(std::uint32_t count);
  std::int32_t setPollPeriod(std::uint32_t milliseconds);
  std::int32_t txFreeFrames(int channel, std::uint32_t& count);
  std::int32_t txWritePosition(int channel, std::uint64_t& address);
  std::int32_t txCommit(int channel, std::uint32_t count);
  std::int32_t txStart(int channel);
  std::int32_t txStop(int channel);

  void setAsyncIndex(int index) { asyncIndex_ = static_cast<std::uint32_t>(index); }
  std::uint32_t pollPeriod() const { return pollPeriodMs_; }

  // What taking the time base found.
  enum class TimeBaseState { Valid, NotRunning, ReadFailed };
  // Takes both time bases from the acquisition start registers while the
  // acquisition runs (acquisition state 3); a base already taken stays.
  TimeBaseState ensureTimeBase();
  void resetTimeStamps();
  std::int64_t timeStamp(std::uint64_t seconds, std::uint32_t nanoseconds);
  CanFrameTime timeStampNg(std::uint64_t seconds, std::uint32_t nanoseconds);
  // The status records' time: the board time less twice the poll period,
  // since the acquisition start; none when the board time cannot be read
  // or there is no time base.
  std::optional<std::int64_t> statusTimeStamp();
  std::optional<CanFrameTime> statusTimeStampNg();

  // The time stamp of the channel's last frame, kept under the time-base
  // lock: the acquisition start and stop reset it from another thread.
  std::int64_t lastTimeStamp(int channel);
  CanFrameTime lastTimeStampNg(int channel);
  void setLastTimeStamp(int channel, std::int64_t t);
  void setLastTimeStampNg(int channel, const CanFrameTime& t);

 private:
  TimeBaseState takeTimeBaseLocked();
  bool readBoardTime(std::uint32_t& seconds, std::uint32_t& nanoseconds) const;

  DmaFrameMemory ring_;
  std::array<DmaFrameMemory, kChannels> tx_{};
  std::array<std::int64_t, kChannels> last_{};
  std::array<CanFrameTime, kChannels> lastNg_{};
  std::uint32_t asyncIndex_ = 0;
  std::uint32_t pollPeriodMs_ = 100;
  int board_;
  HandleSource handle_;
  std::mutex timeBaseMutex_;
  CanFDTimeBase base_;
  CanFDTimeBaseNg baseNg_;
};

}  // namespace korva_can_fd

class CANBackendKorvaFD final : public IfCANBackend, public IfCANDataSimulationBackend {
 public:
  static constexpr int kChannels = 4;
  static constexpr int kNotSupported = 774;  // ERR_NOT_SUPPORTED_FUNCTION
  // Throws "Singleton not instantiated" without a board manager.
  explicit CANBackendKorvaFD(int board);
  ~CANBackendKorvaFD() override;

  void releaseRxBuffer() override {}
  void allocateRxBuffer(std::uint32_t frameCount) override { device_->allocate(frameCount); }
  bool isRxBufferAllocated() const override { return device_->isRingAllocated(); }
  void resetTimeStamps() override { device_->resetTimeStamps(); }
  void captureAcquisitionStartTime() override { device_->ensureTimeBase(); }
  bool wantsAcquisitionStartTime() const override { return false; }
  void setDeviceIndex(int index) override { device_->setAsyncIndex(index); }
  bool isChannelStarted(int channel) const override;
  bool isChannelUsed(int channel) const override;
  bool isLoopbackEnabled(int channel) const override;
  int setNumberOfChannels(int) override { return 0; }
  bool isStarted() const override;
  bool isOpen() const override { return open_; }
  std::shared_ptr<std::uint32_t> calcAchievableBaudRate(std::uint32_t baud, int phase, int channel) override;
  std::vector<CanBitTiming> calcBitTimings(int phase, std::uint32_t baud, float spFrom, float spTo, float spStep,
                                           int channel) override;
  int setChannelProperty(int channel, const BOARD_CAN_FD_PARAM& param) override;
  int setChannelProperty(int, const BOARD_CAN_PARAM&) override { return 0; }
  int open() override;
  int close() override;
  int startChannel(int channel) override;
  int stopChannel(int channel) override;
  int freeFrames(std::uint32_t) override { return 0; }
  int readFrames(BOARD_CAN_FRAME*, std::uint32_t, int*) override { return kNotSupported; }
  int readRawFrames(void**, int*) override { return kNotSupported; }
  int writeFrames(const BOARD_CAN_FRAME*, std::uint32_t, int*) override { return kNotSupported; }
  int readFramesEx(BOARD_CAN_FD_FRAME* frames, std::uint32_t max, int* count) override;
  int readFramesNg(BOARD_CAN_FD_FRAME_NG* frames, std::uint32_t max, int* count) override;
  int readRawFramesEx(CanFdRawFrame*, std::uint32_t, int*) override { return kNotSupported; }
  int writeFramesEx(const BOARD_CAN_FD_FRAME* frames, std::uint32_t count, int* written) override;
  int getErrorCounter(int channel, int* value) override;
  int setPollingTime(std::uint32_t milliseconds) override;
  int postUpdateChore(int channel) override;
  double getClockFrequency(int channel) const override;
  bool isBusFaultSupported() const override { return true; }
  bool isBusFault(int channel) const override;
  int getTransceiverInfo(int channel, std::string& text) override;
  int getBitTimingCandidates(int phase, int channel, std::vector<CanBitTiming>& timings) override;
  int setBitTimingCandidates(int phase, int channel, const std::vector<CanBitTiming>& timings) override;
  CanBitTiming defaultBitTiming() const override { return {0.7f, 20, 0, 6, 3}; }
  CanBitTiming defaultBitTimingHigh() const override { return {0.7f, 1, 1, 6, 3}; }

  std::size_t rawFrameSize() const override { return kCanFDRawFrameBytes; }
  bool encodeSimFrame(int port, double time, const SimulatedCanFrame& frame, void* raw) override;
  void clearSimFrames() override;
  bool hasSimFrames() const override;
  bool popSimFrame(double now, void* raw) override;
  void pushSimFrame(const void* raw) override;
  CanFrameTime simFrameTime(const void* raw) const override;

  const std::vector<int>& pendingUpdates() const { return pending_; }
  std::uint32_t pollPeriod() const { return device_->pollPeriod(); }

 private:
  template <class Traits, class Record>
  int readRing(Record* frames, std::uint32_t max, int* count);
  // One register of the channel's blocks (address mode of CanFDRegAddress).
  std::uint32_t address(int channel, std::uint32_t offset, std::uint8_t mode) const;
  std::uint32_t read(std::uint32_t address) const;
  bool write(std::uint32_t address, std::uint32_t value) const;
  // Read, change, write under the board's core lock; false when the write
  // fails. `before`, when given, receives the value read.
  bool modify(std::uint32_t address, const std::function<std::uint32_t(std::uint32_t)>& change,
              std::uint32_t* before = nullptr);
  bool setLed(int channel, std::uint32_t type);
  // Polls CORE_STATE for the ready bit: false after 200 sleeps of 1 ms.
  bool waitCoreReady(int channel);
  const BOARD_CANFD_CHANNEL_PROP_EX* record(int channel) const;

  // A channel's entry is made at its first start and then only toggles.
  std::array<std::atomic<bool>, kChannels> hasEntry_{};
  std::array<std::atomic<bool>, kChannels> started_{};
  std::atomic<bool> open_{false};
  std::shared_ptr<korva_can_fd::CanFDBackendKorvaCanFDImpl> device_;
  int board_;
  CanFDTimingLimits nominal_;
  CanFDTimingLimits data_;
  std::vector<int> pending_;
  CanBitTimingCandidates candidates_;
  // The board-wide LED word and the core mode words are changed by the
  // update pass and the exported calls, which do not exclude each other.
  std::mutex coreMutex_;
  SimFrameQueue<CanFDRawFrame> queue_;
};

}  // namespace can
