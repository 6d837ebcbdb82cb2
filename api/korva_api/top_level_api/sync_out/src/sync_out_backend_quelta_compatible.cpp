// The sync-output back end of the Bresk modules of the network nodes: they
// have no frequency output, and every frequency reads 1.
#include "ApiErrorCodes.h"
#include "SyncOutBackends.h"
#include "TraceResultLog.h"

namespace sync_out {

RationalScalar SyncOutBackendBRESKCompatible::adjustFrequency(const Prop::Property*, const RationalScalar&) {
  return parseRationalScalarText("1");
}

int SyncOutBackendBRESKCompatible::updateImplicitSettings(BOARD_ACQUISITION_SYNC_OUT_PROP&, int, std::string) {
  return ERR_NONE;
}

int SyncOutBackendBRESKCompatible::setupFrequency(BOARD_ACQUISITION_SYNC_OUT_PROP&, int, std::string,
                                                  const RationalScalar&, const Prop::Property*) {
  return korva_trace::logResult(ERR_FUNCTION_NOT_IMPLEMENTED);
}

int SyncOutBackendBRESKCompatible::setupContinuousOut(BOARD_ACQUISITION_SYNC_OUT_PROP&, int, std::string) {
  return korva_trace::logResult(ERR_FUNCTION_NOT_IMPLEMENTED);
}

}  // namespace sync_out
