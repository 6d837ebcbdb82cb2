// The CAN back end of the modular DAQ nodes: their CAN FD channels are
// socket-CAN style network interfaces named "can" and the channel number,
// whose bit-timing limits, clock, bit timing, control modes and link state
// are read and set by interface name. Channel and frame work goes to an
// implementation behind IfSocketCANImpl; the in-memory SocketCANImplMock is
// the one this library has: it keeps the open and started states, receives
// no frames and takes written ones without sending them. The interface
// calls reach the board's simulated socket-CAN model while the library
// simulates boards and fail otherwise.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CanFDCore.h"
#include "IfCANBackend.h"

namespace can {

// The bit-timing limits of one phase of an interface, in the field order
// of the Linux CAN netlink constants.
struct SocketCanTimingLimits {
  char name[16] = {};
  std::uint32_t tseg1Min = 0, tseg1Max = 0;
  std::uint32_t tseg2Min = 0, tseg2Max = 0;
  std::uint32_t sjwMax = 0;
  std::uint32_t brpMin = 0, brpMax = 0, brpInc = 0;
};

// One bit timing of an interface, in the field order of the Linux CAN
// netlink bit-timing record.
struct SocketCanTiming {
  std::uint32_t bitrate = 0, samplePoint = 0, tq = 0;
  std::uint32_t propSeg = 0, phaseSeg1 = 0, phaseSeg2 = 0;
  std::uint32_t sjw = 0, brp = 0;
};

// The interface calls of a board's channels (each answers 0 or -1). With
// the kernel driver or without devices every call fails, but for the link
// state without devices, which answers 0; the interface name is then empty.
namespace socket_can {
std::string interfaceName(int channel);
int timingLimits(int board, const std::string& name, int phase, SocketCanTimingLimits& limits);
int clock(int board, const std::string& name, std::uint32_t& hz);
int setBitTiming(int board, const std::string& name, const SocketCanTiming& nominal, const SocketCanTiming& data);
int setListenOnly(int board, const std::string& name, bool on);
int setLoopback(int board, const std::string& name, bool on);
int setOneShot(int board, const std::string& name, bool on);
// 2 stopped, 1 running.
int setLinkState(int board, const std::string& name, int state);
}  // namespace socket_can

class IfSocketCANImpl {
 public:
  virtual ~IfSocketCANImpl() = default;
  virtual bool isOpen() const = 0;
  virtual bool open() = 0;
  virtual bool close() = 0;
  virtual bool isChannelStarted(int channel) const = 0;
  virtual bool startChannel(int channel) = 0;
  virtual bool stopChannel(int channel) = 0;
  virtual bool isStarted() const = 0;
  virtual int readFramesEx(BOARD_CAN_FD_FRAME* frames, std::uint32_t max, int* count) = 0;
  virtual int readRawFramesEx(CanFdRawFrame* frames, std::uint32_t max, int* count) = 0;
  virtual int readFramesNg(BOARD_CAN_FD_FRAME_NG* frames, std::uint32_t max, int* count) = 0;
  virtual int writeFrame(const BOARD_CAN_FD_FRAME* frame) = 0;
  virtual void setRxBufferSize(std::uint32_t frames) = 0;
  virtual bool isRxBufferAllocated() const = 0;
  virtual void releaseRxBuffer() = 0;
  virtual void resetTimeStamps() = 0;
  virtual void captureAcquisitionStartTime() = 0;
};

namespace mock {
struct SocketCANPrivateImpl {
  std::uint8_t open = 0;
  std::uint8_t started = 0;
  std::map<int, bool> channels;
  int rxBufferSize = 0;
};
}  // namespace mock

class SocketCANImplMock final : public IfSocketCANImpl {
 public:
  explicit SocketCANImplMock(int board);
  ~SocketCANImplMock() override;

  bool isOpen() const override { return state_->open != 0; }
  bool open() override;
  // Clears the open and started flags and forgets the started channels,
  // so that a channel opened again starts again.
  bool close() override;
  bool isChannelStarted(int channel) const override;
  bool startChannel(int channel) override;
  // The started flag stays until the next close.
  bool stopChannel(int channel) override;
  bool isStarted() const override { return state_->started != 0; }
  int readFramesEx(BOARD_CAN_FD_FRAME* frames, std::uint32_t max, int* count) override;
  int readRawFramesEx(CanFdRawFrame* frames, std::uint32_t max, int* count) override;
  int readFramesNg(BOARD_CAN_FD_FRAME_NG* frames, std::uint32_t max, int* count) override;
  int writeFrame(const BOARD_CAN_FD_FRAME*) override { return 0; }
  void setRxBufferSize(std::uint32_t frames) override { state_->rxBufferSize = static_cast<int>(frames); }
  bool isRxBufferAllocated() const override { return state_->rxBufferSize > 0; }
  void releaseRxBuffer() override {}
  void resetTimeStamps() override {}
  void captureAcquisitionStartTime() override {}

 private:
  std::shared_ptr<mock::SocketCANPrivateImpl> state_;
  int board_;
};

class CANBackendSocket final : public IfCANBackend, public IfCANDataSimulationBackend {
 public:
  static constexpr int kNotSupported = 774;  // ERR_NOT_SUPPORTED_FUNCTION
  // Reads the limits and the clock of "can0"; failed reads leave zeros.
  // Throws "Singleton not instantiated" without the simulator.
  CANBackendSocket(int board, std::shared_ptr<IfSocketCANImpl> impl);

  void releaseRxBuffer() override { impl_->releaseRxBuffer(); }
  void allocateRxBuffer(std::uint32_t frameCount) override { impl_->setRxBufferSize(frameCount); }
  bool isRxBufferAllocated() const override { return impl_->isRxBufferAllocated(); }
  void resetTimeStamps() override { impl_->resetTimeStamps(); }
  void captureAcquisitionStartTime() override { impl_->captureAcquisitionStartTime(); }
  bool wantsAcquisitionStartTime() const override { return false; }
  void setDeviceIndex(int) override {}
  bool isChannelStarted(int channel) const override { return impl_->isChannelStarted(channel); }
  bool isChannelUsed(int channel) const override;
  bool isLoopbackEnabled(int channel) const override;
  int setNumberOfChannels(int) override { return 0; }
  bool isStarted() const override { return impl_->isStarted(); }
  bool isOpen() const override { return impl_->isOpen(); }
  std::shared_ptr<std::uint32_t> calcAchievableBaudRate(std::uint32_t baud, int phase, int channel) override;
  std::vector<CanBitTiming> calcBitTimings(int phase, std::uint32_t baud, float spFrom, float spTo, float spStep,
                                           int channel) override;
  int setChannelProperty(int channel, const BOARD_CAN_FD_PARAM& param) override;
  int setChannelProperty(int, const BOARD_CAN_PARAM&) override { return 100011; }  // ERR_FUNCTION_NOT_IMPLEMENTED
  int open() override;
  int close() override;
  int startChannel(int channel) override;
  int stopChannel(int channel) override;
  int freeFrames(std::uint32_t) override { return 0; }
  int readFrames(BOARD_CAN_FRAME*, std::uint32_t, int*) override { return kNotSupported; }
  int readRawFrames(void**, int*) override { return kNotSupported; }
  int writeFrames(const BOARD_CAN_FRAME*, std::uint32_t, int*) override { return kNotSupported; }
  int readFramesEx(BOARD_CAN_FD_FRAME* frames, std::uint32_t max, int* count) override {
    return impl_->readFramesEx(frames, max, count);
  }
  int readFramesNg(BOARD_CAN_FD_FRAME_NG* frames, std::uint32_t max, int* count) override {
    return impl_->readFramesNg(frames, max, count);
  }
  int readRawFramesEx(CanFdRawFrame* frames, std::uint32_t max, int* count) override {
    return impl_->readRawFramesEx(frames, max, count);
  }
  int writeFramesEx(const BOARD_CAN_FD_FRAME* frames, std::uint32_t count, int* written) override;
  int getErrorCounter(int channel, int* value) override;
  int setPollingTime(std::uint32_t) override { return -100011; }  // WARNING_FUNCTION_NOT_IMPLEMENTED
  int postUpdateChore(int) override { return 0; }
  double getClockFrequency(int) const override { return clockHz_; }
  bool isBusFaultSupported() const override { return false; }
  bool isBusFault(int) const override { return false; }
  int getTransceiverInfo(int, std::string& text) override {
    text.clear();
    return -100011;
  }
  int getBitTimingCandidates(int phase, int channel, std::vector<CanBitTiming>& timings) override {
    return candidates_.get(phase, channel, timings);
  }
  int setBitTimingCandidates(int phase, int channel, const std::vector<CanBitTiming>& timings) override {
    return candidates_.set(phase, channel, timings);
  }
  CanBitTiming defaultBitTiming() const override { return {0.7f, 20, 0, 6, 3}; }
  CanBitTiming defaultBitTimingHigh() const override { return {0.85f, 8, 20, 16, 3}; }

  // The socket back end delivers no frames: nothing to simulate.
  std::size_t rawFrameSize() const override { return 0; }
  bool encodeSimFrame(int, double, const SimulatedCanFrame&, void*) override { return false; }
  void clearSimFrames() override {}
  bool hasSimFrames() const override { return false; }
  bool popSimFrame(double, void*) override { return false; }
  void pushSimFrame(const void*) override {}
  CanFrameTime simFrameTime(const void*) const override { return {}; }

  const SocketCanTimingLimits& limits(int phase) const { return phase == 0 ? nominal_ : data_; }

 private:
  // The search limits of a phase; zeros for any phase but 0 and 1.
  CanFDTimingLimits searchLimits(int phase) const;

  std::shared_ptr<IfSocketCANImpl> impl_;
  int board_;
  int device_;  // the simulated board the interface calls reach
  SocketCanTimingLimits nominal_;
  SocketCanTimingLimits data_;
  int clockHz_ = 0;
  CanBitTimingCandidates candidates_;
};

}  // namespace can
