// The CAN entry point every board object is made with. It holds the CAN
// back end the board's back-end set made for it (and the same object's
// simulation side) and stands for it towards the rest of the library.
//
// The library has no CAN back ends yet: no factory fills the board's CAN
// slot, so the proxy never holds one and answers as a proxy without a back
// end: CAN is neither open nor started, no bus fault is reported, the
// polling period finds no back end to take it (100011) and the channel
// configuration answers 100011 (the defaults of IfBoardCanProxy).
#pragma once
#include <cstdint>
#include <memory>

#include "BoardCanProxy.h"

namespace can {

class CANBackendProxy final : public IfBoardCanProxy {
 public:
  void attachBackends(std::shared_ptr<IfCANBackend> backend,
                      std::shared_ptr<IfCANDataSimulationBackend> simulation) override;
  void setFrameDmaChannel(std::uint32_t channel) override { frameDmaChannel_ = channel; }
  void releaseBackend() override;

  int setAsyncPollingTime(int periodMs) override;
  bool isOpen() const override { return false; }
  bool isStarted() const override { return false; }
  bool supportsBusFaultReport() const override { return false; }
  bool isBusFault(int /*channel*/) const override { return false; }
  void notifyAcquisitionStartStop() override {}

 private:
  // Both views of one back-end object (one owner count), and the DMA
  // channel of its frames, kept for the back end.
  std::shared_ptr<IfCANBackend> backend_;
  std::shared_ptr<IfCANDataSimulationBackend> simulation_;
  std::uint32_t frameDmaChannel_ = 0;
};

}  // namespace can
