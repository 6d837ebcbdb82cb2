// The back-end part of a board object: the board's strategy back ends
// (KorvaBackends.h) and its CAN proxy. The board object (KorvaBoard.h) is
// made of this part and its siblings; a caller that needs only the back
// ends reaches them through the board manager's
// `part<BoardBackendAccess>(board)` and includes this header.
#pragma once
#include <memory>

#include "BoardCanProxy.h"
#include "KorvaBackends.h"

class BoardBackendAccess {
 public:
  BoardBackendAccess(const BoardBackendAccess&) = delete;
  BoardBackendAccess& operator=(const BoardBackendAccess&) = delete;

  std::shared_ptr<KorvaBoardBackends> getBackends() const { return backends_; }
  bool hasMCUAccess() const { return backends_->getMCUAccess() != nullptr; }
  std::shared_ptr<acq_path::IfAcqPath> getAcqPath() const { return backends_->getAcqPath(); }
  // The data path's preparation before a ring is set up; 100010 for a board
  // without data path.
  int setupAcqPath() const;
  std::shared_ptr<dma::IfDmaConfig> getDmaConfig() const { return backends_->getDmaConfig(); }
  std::shared_ptr<polling::IfPollingBackend> getPollingBackend() const { return backends_->getPollingBackend(); }
  std::shared_ptr<korva::IfStartStopAcq> getStartStopAcq() const { return backends_->getStartStopAcq(); }
  std::shared_ptr<sync_out::IfSyncOutBackend> getSyncOutBackend() const { return backends_->getSyncOutBackend(); }
  std::shared_ptr<korva::IfUartBackend> getUartBackend() const { return backends_->getUartBackend(); }
  std::shared_ptr<IfBoardCanProxy> getCANBackendProxy() const { return canProxy_; }
  // The CAN entry point, made with the board; it stays through clear, which
  // only releases its back end. Tests put a proxy of their own in its place.
  void setCANBackendProxy(std::shared_ptr<IfBoardCanProxy> proxy) { canProxy_ = std::move(proxy); }

 protected:
  // Empty back ends with the board's injector; a CAN proxy without back end.
  BoardBackendAccess();
  ~BoardBackendAccess();

  std::shared_ptr<KorvaBoardBackends> backends_;
  std::shared_ptr<IfBoardCanProxy> canProxy_;
};
