// The CAN entry point that a board object holds; made by the CAN code
// (through the makeCanProxy seam).
#pragma once
#include <cstdint>
#include <memory>

namespace can {
class IfCANBackend;
class IfCANDataSimulationBackend;
}  // namespace can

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
};
