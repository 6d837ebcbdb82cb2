// The connector block's routing: baud rate and channel selection.
#include "TEDSHWAccess_XK27R.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "SC18IM700BaudRate.h"
#include "SC18IM700Connection.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace teds {

// Prepares and opens the path to a channel's TEDS. The baud rate comes first because the channel
// selection travels over the same UART; if that step fails, the selection is skipped and
// ERROR_TEDS_NOT_FOUND returned.
int TEDSHWAccess_XK27R::prepareHardware(std::uint32_t board, std::uint32_t channel) {
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "teds::TEDSHWAccess_XK27R::prepareHardware", static_cast<int>(board),
                                       static_cast<int>(channel));
  if (xk27r::bringBridgeTo115200(static_cast<int>(board)) != 0)
    return korva_trace::logResult(trace, ERROR_TEDS_NOT_FOUND);
  // This connection is a temporary that ends with the statement, so it is gone before the caller
  // asks getConnection for its own.
  return korva_trace::logResult(
      trace,
      SC18IM700Connection(static_cast<int>(board), static_cast<int>(channel)).selectChannel(static_cast<int>(channel)));
}

std::shared_ptr<IfTEDSHWConnection> TEDSHWAccess_XK27R::getConnection(std::uint32_t board, std::uint32_t channel) {
  return std::make_shared<SC18IM700Connection>(static_cast<int>(board), static_cast<int>(channel));
}

std::int32_t TEDSHWAccess_XK27R::getI2CBusMask(std::uint32_t, std::uint32_t) { return 0; }

}  // namespace teds
