// The back end of the classic CAN controller core: up to four MCP2515
// channels behind the board's FPGA. The driver gathers the received frames
// of all channels into one receive ring of 32-byte raw frames in library
// memory; this back end decodes them into the host records, widens their
// 32-bit time stamps per channel, appends status records, sends frames
// one at a time with a short retry, and finds and programs the bit timing
// of a requested rate. Its simulation side encodes replayed frames and
// loops written ones back for the simulator.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "AcqBuffer.h"
#include "BoardCanProxy.h"
#include "IfCANBackend.h"
#include "SimFrameQueue.h"

namespace can {

// One raw frame of the receive ring, eight little-endian words: Hdr (bit
// 30 extended, 29 remote, 31 reserved; the identifier in bits 0..28, or
// 18..28 when standard), Err (one-hot port in bits 28..31, the DLC code in
// 24..27, status in 0..23), the 32-bit time stamp, the data bytes in
// reverse order at bytes 12..19, three words the readers do not use.
inline constexpr std::size_t kCanRawFrameBytes = 32;

// The MCP2515 bit timing found for a requested rate: prescaler index p
// (a quantum is 2 (p + 1) / 16 MHz), quanta per bit, the rate reached and
// its distance from the request.
struct Mcp2515Timing {
  std::uint32_t achievable = 0;  // the rate rounded to bit/s
  std::uint32_t prescalerIndex = 0;
  std::uint32_t quanta = 0;
  double error = 0.0;
  double rate = 0.0;
};
// The candidate nearest the request over prescaler indices 0..63 and 8..25
// quanta a bit (1,000,000 bit/s with 7 quanta before them); none when no
// prescaler reaches down to the request.
std::optional<Mcp2515Timing> determineBestAchievableBaudRateTimings(std::uint32_t wanted);
// The three configuration register bytes CNF1, CNF2, CNF3 of a timing: the
// prescaler, propagation and phase segment 1 (bit 7 set), phase segment 2
// (sample point near 70 %, jump width one quantum).
std::array<std::uint8_t, 3> mcp2515ConfigBytes(const Mcp2515Timing& timing);

// The per-channel time state and the device requests of the back end.
struct CanChannelTimeState {
  std::uint32_t lastTimeStamp = 0;
  std::uint32_t highWord = 0;
  std::uint64_t lastExtended = 0;
  CanFrameTime lastNg;
};

class CANBackendKorva final : public IfCANBackend, public IfCANDataSimulationBackend {
 public:
  static constexpr int kChannels = 4;
  // Throws "Singleton not instantiated" without a board manager.
  CANBackendKorva(int board, int ex);
  ~CANBackendKorva() override;

  void releaseRxBuffer() override;
  void allocateRxBuffer(std::uint32_t frameCount) override;
  bool isRxBufferAllocated() const override;
  void resetTimeStamps() override;
  void captureAcquisitionStartTime() override {}
  bool wantsAcquisitionStartTime() const override { return false; }
  void setDeviceIndex(int index) override { deviceIndex_ = static_cast<std::uint32_t>(index); }
  bool isChannelStarted(int channel) const override;
  bool isChannelUsed(int channel) const override;
  bool isLoopbackEnabled(int channel) const override;
  int setNumberOfChannels(int count) override;
  bool isStarted() const override { return started_; }
  bool isOpen() const override { return open_; }
  std::shared_ptr<std::uint32_t> calcAchievableBaudRate(std::uint32_t baud, int phase, int channel) override;
  std::vector<CanBitTiming> calcBitTimings(int, std::uint32_t, float, float, float, int) override { return {}; }
  int setChannelProperty(int channel, const BOARD_CAN_FD_PARAM& param) override;
  int setChannelProperty(int channel, const BOARD_CAN_PARAM& param) override;
  int open() override;
  int close() override;
  int startChannel(int channel) override;
  int stopChannel(int channel) override;
  int freeFrames(std::uint32_t count) override;
  int readFrames(BOARD_CAN_FRAME* frames, std::uint32_t max, int* count) override;
  int readRawFrames(void** first, int* count) override;
  int writeFrames(const BOARD_CAN_FRAME* frames, std::uint32_t count, int* written) override;
  int readFramesEx(BOARD_CAN_FD_FRAME* frames, std::uint32_t max, int* count) override;
  int readFramesNg(BOARD_CAN_FD_FRAME_NG* frames, std::uint32_t max, int* count) override;
  int readRawFramesEx(CanFdRawFrame* frames, std::uint32_t max, int* count) override;
  int writeFramesEx(const BOARD_CAN_FD_FRAME* frames, std::uint32_t count, int* written) override;
  int getErrorCounter(int channel, int* value) override;
  int setPollingTime(std::uint32_t milliseconds) override;
  int postUpdateChore(int) override { return 0; }
  double getClockFrequency(int) const override;
  bool isBusFaultSupported() const override { return false; }
  bool isBusFault(int) const override { return false; }
  int getTransceiverInfo(int channel, std::string& text) override;
  int getBitTimingCandidates(int, int, std::vector<CanBitTiming>&) override;
  int setBitTimingCandidates(int, int, const std::vector<CanBitTiming>&) override;
  CanBitTiming defaultBitTiming() const override { return {0.7f, 20, 0, 6, 3}; }
  CanBitTiming defaultBitTimingHigh() const override { return {0.7f, 1, 1, 6, 3}; }

  std::size_t rawFrameSize() const override { return kCanRawFrameBytes; }
  bool encodeSimFrame(int port, double time, const SimulatedCanFrame& frame, void* raw) override;
  void clearSimFrames() override;
  bool hasSimFrames() const override;
  bool popSimFrame(double time, void* raw) override;
  void pushSimFrame(const void* record) override;
  CanFrameTime simFrameTime(const void* raw) const override;

  std::uint32_t pollingTime() const { return pollingTimeMs_; }
  const CanChannelTimeState& timeState(int channel) const { return time_.at(static_cast<std::size_t>(channel)); }

 private:
  struct Decoded;
  template <class Traits, class Record, class Fill, class Status>
  int readRing(Record* frames, std::uint32_t max, int* count, Fill fill, Status status);
  std::optional<Decoded> decode(const std::uint8_t* raw, bool ng);
  // The board time now less twice the polling time, in 100 ns units; none
  // when the board time is smaller.
  std::optional<std::uint64_t> statusTime() const;
  std::uint32_t syncCounterOf(int channel) const;
  std::uint32_t simTimeStampWord(int channel, double time) const;

  SimFrameQueue<std::array<std::uint8_t, kCanRawFrameBytes>> queue_;
  int board_;
  int ex_;
  std::uint32_t pollingTimeMs_ = 100;
  std::uint32_t deviceIndex_ = 0;
  // Read by the reads and the writes, which run at the same time under
  // their own mutexes; changed by open, close, start and stop, which
  // exclude both, and by a read that finds the board idle.
  std::atomic<bool> open_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> idle_{true};
  std::array<std::atomic<bool>, kChannels> channelStarted_{};
  std::array<CanChannelTimeState, kChannels> time_{};
  DmaFrameMemory ring_;
};

// The back end of a board by its archetype: the CAN FD core's for 20
// (KBT_CAN_FD), the socket-CAN one over its in-memory implementation for 18
// (KBT_QUELTA, the network nodes) while the library simulates boards, the
// classic core's for every other. Throws "Singleton not instantiated"
// without a board manager.
struct CanBackendViews {
  std::shared_ptr<IfCANBackend> backend;
  std::shared_ptr<IfCANDataSimulationBackend> simulation;
};
CanBackendViews createCANBackend(int board);

// The bring-up's CAN channel count for the board's back end: its answer,
// a warning logged as such, an error with its text.
int setBoardCanChannelCount(int board, int count);

}  // namespace can
