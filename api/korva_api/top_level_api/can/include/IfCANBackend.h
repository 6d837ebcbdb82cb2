// The CAN back-end interfaces: the operations of one board's CAN core
// (classic controller, CAN FD core or socket-CAN interfaces) and the side
// through which the simulator fills its receive ring and loops written
// frames back. Result codes are the library's (0 success).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vmpxi_api.h"

struct BOARD_CAN_PARAM;
struct BOARD_CAN_FD_PARAM;

namespace can {

// One bit timing: sample point (fraction of the bit), prescaler, time
// quanta per bit, TSeg1, TSeg2.
struct CanBitTiming {
  float samplePoint = 0.0f;
  std::uint32_t prescaler = 0;
  std::uint32_t btl = 0;
  std::uint32_t tSeg1 = 0;
  std::uint32_t tSeg2 = 0;
};

// The raw-frame record of VeMaReadCANRawFrameEx, which no operation fills.
struct CanFdRawFrame;

class IfCANBackend {
 public:
  virtual ~IfCANBackend() = default;
  virtual void releaseRxBuffer() = 0;
  virtual void allocateRxBuffer(std::uint32_t frameCount) = 0;
  virtual bool isRxBufferAllocated() const = 0;
  virtual void resetTimeStamps() = 0;
  virtual void captureAcquisitionStartTime() = 0;
  virtual bool wantsAcquisitionStartTime() const = 0;
  virtual void setDeviceIndex(int index) = 0;
  virtual bool isChannelStarted(int channel) const = 0;
  virtual bool isChannelUsed(int channel) const = 0;
  virtual bool isLoopbackEnabled(int channel) const = 0;
  virtual int setNumberOfChannels(int count) = 0;
  virtual bool isStarted() const = 0;
  virtual bool isOpen() const = 0;
  // The nearest achievable rate; empty when none (phase 0 nominal, 1 data).
  virtual std::shared_ptr<std::uint32_t> calcAchievableBaudRate(std::uint32_t baud, int phase, int channel) = 0;
  virtual std::vector<CanBitTiming> calcBitTimings(int phase, std::uint32_t baud, float spFrom, float spTo,
                                                   float spStep, int channel) = 0;
  virtual int setChannelProperty(int channel, const BOARD_CAN_FD_PARAM& param) = 0;
  virtual int setChannelProperty(int channel, const BOARD_CAN_PARAM& param) = 0;
  virtual int open() = 0;
  virtual int close() = 0;
  virtual int startChannel(int channel) = 0;
  virtual int stopChannel(int channel) = 0;
  virtual int freeFrames(std::uint32_t count) = 0;
  // `count` grows by one per record written.
  virtual int readFrames(BOARD_CAN_FRAME* frames, std::uint32_t max, int* count) = 0;
  virtual int readRawFrames(void** first, int* count) = 0;
  virtual int writeFrames(const BOARD_CAN_FRAME* frames, std::uint32_t count, int* written) = 0;
  virtual int readFramesEx(BOARD_CAN_FD_FRAME* frames, std::uint32_t max, int* count) = 0;
  virtual int readFramesNg(BOARD_CAN_FD_FRAME_NG* frames, std::uint32_t max, int* count) = 0;
  virtual int readRawFramesEx(CanFdRawFrame* frames, std::uint32_t max, int* count) = 0;
  virtual int writeFramesEx(const BOARD_CAN_FD_FRAME* frames, std::uint32_t count, int* written) = 0;
  virtual int getErrorCounter(int channel, int* value) = 0;
  virtual int setPollingTime(std::uint32_t milliseconds) = 0;
  virtual int postUpdateChore(int channel) = 0;
  virtual double getClockFrequency(int channel) const = 0;
  virtual bool isBusFaultSupported() const = 0;
  virtual bool isBusFault(int channel) const = 0;
  virtual int getTransceiverInfo(int channel, std::string& text) = 0;
  virtual int getBitTimingCandidates(int phase, int channel, std::vector<CanBitTiming>& timings) = 0;
  virtual int setBitTimingCandidates(int phase, int channel, const std::vector<CanBitTiming>& timings) = 0;
  virtual CanBitTiming defaultBitTiming() const = 0;
  virtual CanBitTiming defaultBitTimingHigh() const = 0;
};

// One frame of the simulation data file.
struct SimulatedCanFrame {
  std::uint32_t id = 0;
  std::uint32_t length = 0;
  const std::uint8_t* data = nullptr;  // `length` bytes
  bool extended = false;
  bool fd = false;  // a CAN FD frame
};

// A time since the acquisition start.
struct CanFrameTime {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;
};

class IfCANDataSimulationBackend {
 public:
  virtual ~IfCANDataSimulationBackend() = default;
  // Bytes of one raw frame of the receive ring.
  virtual std::size_t rawFrameSize() const = 0;
  virtual bool encodeSimFrame(int port, double time, const SimulatedCanFrame& frame, void* raw) = 0;
  virtual void clearSimFrames() = 0;
  virtual bool hasSimFrames() const = 0;
  virtual bool popSimFrame(double time, void* raw) = 0;
  // Queues a written frame (the driver's 32-byte send record).
  virtual void pushSimFrame(const void* record) = 0;
  virtual CanFrameTime simFrameTime(const void* raw) const = 0;
};

}  // namespace can
