// The board's CAN entry point without a CAN back end to forward to.
#include "CANBackendProxy.h"

#include <utility>

namespace can {

namespace {
// ERR_FUNCTION_NOT_IMPLEMENTED: what needs a back end has none to go to.
constexpr int kNoCanBackend = 100011;
}  // namespace

void CANBackendProxy::attachBackends(std::shared_ptr<IfCANBackend> backend,
                                     std::shared_ptr<IfCANDataSimulationBackend> simulation) {
  backend_ = std::move(backend);
  simulation_ = std::move(simulation);
}

void CANBackendProxy::releaseBackend() {
  backend_.reset();
  simulation_.reset();
}

int CANBackendProxy::setAsyncPollingTime(int /*periodMs*/) { return kNoCanBackend; }

}  // namespace can
