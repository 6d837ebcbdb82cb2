// The CAN entry point that a board object holds (CANBackendProxy.h, made
// with the board); the life cycle attaches the board's CAN back end to it
// when it binds the board's back ends.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

namespace can {
class IfCANBackend;
class IfCANDataSimulationBackend;
}  // namespace can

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
  bool TimingGiven = false;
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
// back ends are made and released when the board is cleared.
class IfBoardCanProxy {
 public:
  virtual ~IfBoardCanProxy() = default;
  virtual void attachBackends(std::shared_ptr<can::IfCANBackend> backend,
                              std::shared_ptr<can::IfCANDataSimulationBackend> simulation) = 0;
  virtual void setFrameDmaChannel(std::uint32_t channel) = 0;
  virtual void releaseBackend() = 0;

  // The polling period of the asynchronous data path, in ms: 0, or 773
  // (ERR_INVALID_IOCTL) when the back end's device layer refuses it.
  virtual int setAsyncPollingTime(int periodMs) = 0;
  virtual bool isOpen() const = 0;
  // Whether a CAN channel of the board runs.
  virtual bool isStarted() const = 0;
  // Whether the back end reports bus faults (only the CAN FD back end
  // does), and the bus-fault state of one channel.
  virtual bool supportsBusFaultReport() const = 0;
  virtual bool isBusFault(int channel) const = 0;
  // An acquisition of the board starts or stops: the back end clears its
  // per-channel counters.
  virtual void notifyAcquisitionStartStop() = 0;

  // What the CAN channel update passes use. A proxy that leaves them out
  // configures nothing: no channel is started, every rate is taken as it
  // is, and the configuration answers 100011 (ERR_FUNCTION_NOT_IMPLEMENTED).
  virtual bool isChannelStarted(int /*channel*/) const { return false; }
  // The bit rate the controller reaches for `rate` in a phase (0 the
  // nominal or classic phase, 1 the CAN FD data phase); none when it cannot.
  virtual std::optional<std::uint32_t> getAchievableBaudRate(std::uint32_t rate, int /*phase*/, int /*channel*/) {
    return rate;
  }
  // Library result codes.
  virtual int setChannelPropertyCAN(int /*channel*/, const BOARD_CAN_PARAM& /*param*/) { return 100011; }
  virtual int setChannelProperty(int /*channel*/, const BOARD_CAN_FD_PARAM& /*param*/) { return 100011; }
  // The proxy answers the back end's post-update chore itself.
  virtual int postUpdateChore(int /*channel*/) { return 0; }
};
