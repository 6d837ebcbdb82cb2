// The CAN entry point that a board object holds (CANBackendProxy.h, made
// with the board); the life cycle attaches the board's CAN back end to it
// when it binds the board's back ends.
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "IfCANBackend.h"

// The configuration of one classic CAN channel that the update pass hands to
// the CAN back end.
struct BOARD_CAN_PARAM {
  std::uint8_t Leading = 0;  // always 0
  bool Used = false;
  std::uint32_t BaudRate = 0;  // the requested rate, bit/s
  bool ListenOnly = false;
  bool Loopback = false;
  std::uint32_t Termination = 0;
  std::uint32_t PhyLayer = 0;
  std::uint32_t SyncCounter = 0;
  // The four bytes of the channel record behind "WriteFrameRetransmit".
  std::uint8_t RecordBytes[4] = {};
  // The bit-timing register bytes; the back end fills them.
  std::uint8_t BitTimingBytes[3] = {};
  std::uint32_t AchievableBaudRate = 0;
};

// One phase's bit timing in a CAN FD channel configuration.
struct BOARD_CAN_FD_TIMING {
  float SamplePoint = 0.0f;
  std::uint8_t Sjw = 0;  // synchronisation jump width in time quanta
  std::uint8_t TSeg1 = 0;
  std::uint8_t TSeg2 = 0;
  std::uint32_t Prescaler = 0;
};

// The configuration of one CAN FD channel that the update pass hands to the
// CAN back end.
struct BOARD_CAN_FD_PARAM {
  bool Used = false;
  std::uint32_t NominalBitRate = 0;  // achievable rates, bit/s
  std::uint32_t DataBitRate = 0;
  bool ListenOnly = false;
  bool Loopback = false;
  bool WriteFrameRetransmit = false;
  std::uint32_t Termination = 0;
  std::uint32_t PhyLayer = 0;
  std::uint32_t SyncCounter = 0;
  BOARD_CAN_FD_TIMING NominalTiming;
  BOARD_CAN_FD_TIMING DataTiming;
  bool TxSelfAcknowledge = false;
};

// The CAN entry point of a board: its back end is attached when the board's
// back ends are made and released when the board is cleared. Every
// back-end operation goes to the attached back end; the answers given here
// are those of an entry point without one: nothing is open or started,
// what needs a back end answers 774 (ERR_NOT_SUPPORTED_FUNCTION) and
// touches no output, and the simulation side has no frames.
class IfBoardCanProxy : public can::IfCANBackend, public can::IfCANDataSimulationBackend {
 public:
  static constexpr int kNoBackend = 774;

  ~IfBoardCanProxy() override = default;
  virtual void attachBackends(std::shared_ptr<can::IfCANBackend> backend,
                              std::shared_ptr<can::IfCANDataSimulationBackend> simulation) = 0;
  // The index of the board's frame channel in the back end's requests.
  virtual void setFrameDmaChannel(std::uint32_t channel) = 0;
  virtual void releaseBackend() = 0;

  // The polling period of the asynchronous data path, in ms: 0, or 773
  // (ERR_INVALID_IOCTL) when the back end's device layer refuses it.
  virtual int setAsyncPollingTime(int periodMs) = 0;
  bool isOpen() const override = 0;
  // Whether a CAN channel of the board runs.
  bool isStarted() const override = 0;
  // Whether the back end reports bus faults (only the CAN FD back end
  // does), and the bus-fault state of one channel.
  virtual bool supportsBusFaultReport() const = 0;
  bool isBusFault(int channel) const override = 0;
  // An acquisition of the board starts or stops: the back end clears its
  // per-channel time stamps.
  virtual void notifyAcquisitionStartStop() = 0;

  // What the CAN channel update passes use. A proxy that leaves them out
  // configures nothing: no channel is started, every rate is taken as it
  // is, and the configuration answers 100011 (ERR_FUNCTION_NOT_IMPLEMENTED).
  bool isChannelStarted(int /*channel*/) const override { return false; }
  // The bit rate the controller reaches for `rate` in a phase (0 the
  // nominal or classic phase, 1 the CAN FD data phase); none when it cannot.
  virtual std::optional<std::uint32_t> getAchievableBaudRate(std::uint32_t rate, int /*phase*/, int /*channel*/) {
    return rate;
  }
  // Library result codes.
  virtual int setChannelPropertyCAN(int /*channel*/, const BOARD_CAN_PARAM& /*param*/) { return 100011; }
  int setChannelProperty(int /*channel*/, const BOARD_CAN_FD_PARAM& /*param*/) override { return 100011; }
  int setChannelProperty(int channel, const BOARD_CAN_PARAM& param) override {
    return setChannelPropertyCAN(channel, param);
  }
  // The proxy answers the back end's post-update chore itself.
  int postUpdateChore(int /*channel*/) override { return 0; }

  // The other back-end operations.
  void releaseRxBuffer() override {}
  void allocateRxBuffer(std::uint32_t /*frameCount*/) override {}
  bool isRxBufferAllocated() const override { return false; }
  void resetTimeStamps() override {}
  void captureAcquisitionStartTime() override {}
  bool wantsAcquisitionStartTime() const override { return false; }
  void setDeviceIndex(int /*index*/) override {}
  bool isChannelUsed(int /*channel*/) const override { return false; }
  bool isLoopbackEnabled(int /*channel*/) const override { return false; }
  int setNumberOfChannels(int /*count*/) override { return kNoBackend; }
  std::shared_ptr<std::uint32_t> calcAchievableBaudRate(std::uint32_t /*baud*/, int /*phase*/,
                                                        int /*channel*/) override {
    return nullptr;
  }
  std::vector<can::CanBitTiming> calcBitTimings(int, std::uint32_t, float, float, float, int) override { return {}; }
  int open() override { return kNoBackend; }
  int close() override { return kNoBackend; }
  int startChannel(int /*channel*/) override { return kNoBackend; }
  int stopChannel(int /*channel*/) override { return kNoBackend; }
  int freeFrames(std::uint32_t /*count*/) override { return kNoBackend; }
  int readFrames(BOARD_CAN_FRAME*, std::uint32_t, int*) override { return kNoBackend; }
  int readRawFrames(void**, int*) override { return kNoBackend; }
  int writeFrames(const BOARD_CAN_FRAME*, std::uint32_t, int*) override { return kNoBackend; }
  int readFramesEx(BOARD_CAN_FD_FRAME*, std::uint32_t, int*) override { return kNoBackend; }
  int readFramesNg(BOARD_CAN_FD_FRAME_NG*, std::uint32_t, int*) override { return kNoBackend; }
  int readRawFramesEx(can::CanFdRawFrame*, std::uint32_t, int*) override { return kNoBackend; }
  int writeFramesEx(const BOARD_CAN_FD_FRAME*, std::uint32_t, int*) override { return kNoBackend; }
  int getErrorCounter(int, int*) override { return kNoBackend; }
  int setPollingTime(std::uint32_t /*milliseconds*/) override { return kNoBackend; }
  double getClockFrequency(int /*channel*/) const override { return std::nan(""); }
  bool isBusFaultSupported() const override { return supportsBusFaultReport(); }
  int getTransceiverInfo(int /*channel*/, std::string& text) override {
    text.clear();
    return -100011;
  }
  int getBitTimingCandidates(int, int, std::vector<can::CanBitTiming>&) override { return kNoBackend; }
  int setBitTimingCandidates(int, int, const std::vector<can::CanBitTiming>&) override { return kNoBackend; }
  can::CanBitTiming defaultBitTiming() const override { return {0.7f, 20, 0, 6, 3}; }
  can::CanBitTiming defaultBitTimingHigh() const override { return {0.7f, 1, 1, 6, 3}; }

  // The simulation side.
  std::size_t rawFrameSize() const override { return 0; }
  bool encodeSimFrame(int, double, const can::SimulatedCanFrame&, void*) override { return false; }
  void clearSimFrames() override {}
  bool hasSimFrames() const override { return false; }
  bool popSimFrame(double, void*) override { return false; }
  void pushSimFrame(const void*) override {}
  can::CanFrameTime simFrameTime(const void*) const override { return {}; }
};
